// The reading path of stored JSON files: every damaged or hostile file reads as unusable within a
// bound, a file the program replaces is kept aside first, and typed reads never throw.
#include "profiles/StoredJson.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "profiles/DamagedFiles.h"
#include "profiles/JsonFile.h"

namespace fs = std::filesystem;
using storedjson::State;

namespace {

class StoredJson : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    storedjson::TakeKeptAside();
  }
  fs::path Path(const std::string& name) const {
    return fs::path(dir_.path().toStdString()) / name;
  }
  QTemporaryDir dir_;
};

// The file a reader replaces when it cannot use it: an object with a "Device" object.
bool HasDevice(const Json::Value& file) {
  return storedjson::Object(file, "Device") != nullptr;
}

TEST_F(StoredJson, EveryDamagedFileIsReadWithinABoundAndKeptAsideBeforeItIsReplaced) {
  auto cases = damaged::Common();
  cases.push_back(damaged::Text("of the wrong shape", R"({"Device": [1, 2]})", true));
  int n = 0;
  for (const damaged::Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const fs::path path = Path("case" + std::to_string(++n) + ".json");
    damage.make(path);
    const fs::file_type type = damaged::EntryType(path);

    storedjson::Result read;
    damaged::RunBounded(damage.name, [&] { read = storedjson::Read(path); });
    EXPECT_EQ(read.state, damage.parses ? State::Read : State::Unusable);
    if (!damage.parses) {
      EXPECT_TRUE(read.value.isNull());
      EXPECT_FALSE(read.problem.empty());
    }
    EXPECT_TRUE(LoadJsonFile(path).isNull() || damage.parses);

    UserJsonFile file;
    damaged::RunBounded(damage.name, [&] { file = OpenUserJsonFile(path, HasDevice); });
    EXPECT_FALSE(file.usable);
    EXPECT_TRUE(file.mayWrite);
    EXPECT_TRUE(file.value.isNull());
    // The original moved, as it was (a FIFO stays a FIFO, a link stays a link); the name is free.
    const auto kept = damaged::KeptBeside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(damaged::EntryType(kept[0]), type);
    EXPECT_EQ(damaged::EntryType(path), fs::file_type::not_found);
    EXPECT_EQ(storedjson::TakeKeptAside(), kept);
  }
  EXPECT_TRUE(storedjson::TakeKeptAside().empty());  // told once
}

TEST_F(StoredJson, UsableAndMissingFilesStayWhereTheyAre) {
  const fs::path good = Path("good.json");
  damaged::WriteBytes(good, "{\r\n \"Device\": {\"a\": 1} // comment\r\n}\0trailing");
  const UserJsonFile file = OpenUserJsonFile(good, HasDevice);
  EXPECT_TRUE(file.usable);
  EXPECT_EQ(file.value["Device"]["a"].asInt(), 1);
  EXPECT_EQ(damaged::EntryType(good), fs::file_type::regular);
  // A link to a regular file is read through.
  fs::create_symlink(good, Path("link.json"));
  EXPECT_TRUE(OpenUserJsonFile(Path("link.json"), HasDevice).usable);

  EXPECT_EQ(storedjson::Read(Path("missing.json")).state, State::Missing);
  const UserJsonFile missing = OpenUserJsonFile(Path("missing.json"), HasDevice);
  EXPECT_FALSE(missing.usable);
  EXPECT_TRUE(missing.mayWrite);
  EXPECT_TRUE(storedjson::TakeKeptAside().empty());
}

TEST_F(StoredJson, AFileThatCannotBeMovedAsideIsNotToBeWritten) {
  // Not JSON, and /proc refuses the rename.
  const UserJsonFile file = OpenUserJsonFile("/proc/self/status", HasDevice);
  EXPECT_FALSE(file.usable);
  EXPECT_FALSE(file.mayWrite);
  EXPECT_TRUE(storedjson::TakeKeptAside().empty());
}

TEST_F(StoredJson, NestingAndSizeCapsAreExact) {
  Json::Value value;
  const int depth = storedjson::kMaxDepth;
  EXPECT_TRUE(storedjson::Parse(std::string(depth, '[') + std::string(depth, ']'), value));
  std::string problem;
  EXPECT_FALSE(storedjson::Parse(std::string(depth + 1, '[') + std::string(depth + 1, ']'), value,
                                 &problem));
  EXPECT_NE(problem.find("nested deeper"), std::string::npos) << problem;

  // Exactly the cap is read; one byte more is not, whatever the file says it holds.
  const std::string filler(storedjson::kMaxBytes - 8, ' ');
  damaged::WriteBytes(Path("cap.json"), "{\"a\":1}" + filler + "\n");
  ASSERT_EQ(fs::file_size(Path("cap.json")), storedjson::kMaxBytes);
  EXPECT_EQ(storedjson::Read(Path("cap.json")).state, State::Read);
  damaged::WriteBytes(Path("over.json"), "{\"a\":1}" + filler + "\n\n");
  EXPECT_EQ(storedjson::Read(Path("over.json")).state, State::Unusable);
}

TEST_F(StoredJson, KeptAsideNamesCarryTheTimeAndNeverReplaceAnEarlierCopy) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(storedjson::AsideName("/d/settings.json", 1797198600),
            "/d/settings.json.broken-2026-12-13T21-50-00");
  ::unsetenv("TZ");
  ::tzset();

  // Three in the same second (a fixed clock is not needed: the names only have to differ).
  const fs::path path = Path("a.json");
  std::vector<std::string> contents = {"first", "second", "third"};
  for (const std::string& text : contents) {
    damaged::WriteBytes(path, text);
    ASSERT_TRUE(storedjson::KeepAside(path).has_value());
  }
  const auto kept = storedjson::TakeKeptAside();
  ASSERT_EQ(kept.size(), 3u);
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(storedjson::ReadBytes(kept[i]), contents[i]);
  EXPECT_FALSE(storedjson::KeepAside(Path("nothing.json")).has_value());
}

TEST_F(StoredJson, ValuesOfTheWrongTypeReadAsAbsent) {
  Json::Value object;
  ASSERT_TRUE(storedjson::Parse(R"({"int": -7, "big": 4294967296, "u32": 4294967295, "text": "1033",
                                   "real": 2052.0, "half": 1.5, "flag": true, "list": [1], "obj": {}})",
                                object));
  EXPECT_EQ(storedjson::Int(object, "int"), -7);
  EXPECT_EQ(storedjson::UInt32(object, "int"), std::nullopt);
  EXPECT_EQ(storedjson::UInt32(object, "big"), std::nullopt);
  EXPECT_EQ(storedjson::Int(object, "big"), 4294967296);
  EXPECT_EQ(storedjson::UInt32(object, "u32"), 4294967295u);
  EXPECT_EQ(storedjson::UInt32(object, "text"), std::nullopt);
  EXPECT_EQ(storedjson::String(object, "text"), "1033");
  EXPECT_EQ(storedjson::UInt32(object, "real"), 2052u);
  EXPECT_EQ(storedjson::Int(object, "half"), std::nullopt);
  EXPECT_EQ(storedjson::Bool(object, "flag"), true);
  EXPECT_EQ(storedjson::Bool(object, "int"), std::nullopt);
  EXPECT_EQ(storedjson::String(object, "obj"), std::nullopt);
  EXPECT_NE(storedjson::Array(object, "list"), nullptr);
  EXPECT_EQ(storedjson::Array(object, "obj"), nullptr);
  EXPECT_NE(storedjson::Object(object, "obj"), nullptr);
  EXPECT_EQ(storedjson::Member(object, "missing"), nullptr);
  // jsoncpp's own lookups throw on these; the typed reads answer nothing.
  for (const Json::Value& other : {object["list"], object["text"], object["int"], Json::Value()}) {
    EXPECT_EQ(storedjson::Member(other, "a"), nullptr);
    EXPECT_EQ(storedjson::Int(other, "a"), std::nullopt);
  }
}

}  // namespace
