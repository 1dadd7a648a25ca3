#include "profiles/JsonFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class JsonFile : public testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(dir_.path().toStdString()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(JsonFile, BadFilesReadAsNull) {
  const std::pair<const char*, std::string> cases[] = {{"empty", ""},
                                                       {"not json", "{\"a\": "},
                                                       {"only a zero", std::string("\0{}", 3)},
                                                       {"garbage", "\xff\xfe\x01"}};
  for (const auto& [what, bytes] : cases)
    EXPECT_TRUE(LoadJsonFile(Write("f.json", bytes)).isNull()) << what;
  EXPECT_TRUE(LoadJsonFile(fs::path(dir_.path().toStdString()) / "missing.json").isNull());
  EXPECT_EQ(readjsonFile(fs::path(dir_.path().toStdString()) / "missing.json"), "");
}

TEST_F(JsonFile, TextEndsAtTheFirstZeroAndCommentsAreAllowed) {
  const auto path = Write("f.json", std::string("{\"a\": 1 // one\n}\0trailing", 25));
  EXPECT_EQ(readjsonFile(path), "{\"a\": 1 // one\n}");
  EXPECT_EQ(LoadJsonFile(path)["a"].asInt(), 1);
}

TEST_F(JsonFile, SaveWritesStyledTextWithSortedMembersAndReadsBack) {
  Json::Value value;
  value["b"] = 2;
  value["a"]["x"] = "名前";
  value["list"].append(1);
  const auto path = fs::path(dir_.path().toStdString()) / "out.json";
  EXPECT_EQ(SaveJsonFile(path, value), 0);
  const std::string text = readjsonFile(path);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
  EXPECT_NE(text.find("\n   \"a\""), std::string::npos);  // three-space indentation
  EXPECT_EQ(LoadJsonFile(path), value);
  // A failed write is reported and leaves no file behind.
  EXPECT_EQ(SaveJsonFile(fs::path(dir_.path().toStdString()) / "no" / "such" / "dir.json", value),
            -1);
  EXPECT_FALSE(fs::exists(fs::path(dir_.path().toStdString()) / "no"));
}

// Comments read with a file are written back; one ending in a blank must not swallow what follows.
TEST_F(JsonFile, CommentsReadWithAFileAreWrittenBackWithoutSwallowingValues) {
  const auto path = fs::path(dir_.path().toStdString()) / "commented.json";
  for (const char* text : {"[1, // one \n 2]", "{\"a\": 1, // one\t \n \"b\": [2, 3] // two  \n}",
                           "// before \n{\"a\": /* inside */ 1}"}) {
    SCOPED_TRACE(text);
    Json::Value read;
    ASSERT_TRUE(storedjson::Parse(text, read));
    EXPECT_EQ(SaveJsonFile(path, read), 0);
    EXPECT_EQ(LoadJsonFile(path), read);
    EXPECT_NE(readjsonFile(path).find("//"), std::string::npos);  // comments kept
  }
}

}  // namespace
