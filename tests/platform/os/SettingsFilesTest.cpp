// The settings store read from a damaged or hostile file: no crash and no hang, the original kept
// aside before the store writes its own, what is well formed kept, defaults for the rest.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/os/Settings.h"
#include "profiles/DamagedFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "SOFTWARE\\Halvex R40 GamingDevice";

// A store as written by hand: the language entry given, and one good value beside it.
std::string StoreWith(const std::string& language) {
  return R"({"keys": {"SOFTWARE\\Halvex R40 GamingDevice": {"LANGUAGE": )" + language +
         R"(, "Other": {"type": "string", "value": "kept"}}}})";
}

class SettingsFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    storedjson::TakeKeptAside();
  }
  void TearDown() override { os::SettingsStore::UseFile(os::SettingsStore::DefaultFile()); }
  fs::path Folder(int n) const {
    const fs::path folder = fs::path(dir_.path().toStdString()) / std::to_string(n);
    fs::create_directories(folder);
    return folder;
  }
  QTemporaryDir dir_;
};

TEST_F(SettingsFiles, ADamagedStoreIsKeptAsideAndStartsFromWhatIsWellFormed) {
  struct Case {
    damaged::Damage damage;
    bool othersKept;  // the good value beside the damage survives
  };
  std::vector<Case> cases;
  for (damaged::Damage& damage : damaged::Common()) cases.push_back({std::move(damage), false});
  for (const char* language :
       {R"({"type": "dword", "value": -7})", R"({"type": "dword", "value": "1033"})",
        R"({"type": "dword", "value": 4294967296})", R"({"type": "qword", "value": 1})",
        R"({"type": ["dword"], "value": 1})", R"({"type": "string", "value": 1033})", R"([1033])",
        R"("English")"})
    cases.push_back({damaged::Text(language, StoreWith(language), true), true});
  cases.push_back({damaged::Text("keys of the wrong type", R"({"keys": 5})", true), false});
  cases.push_back({damaged::Text("a key of the wrong type",
                                 R"({"keys": {"SOFTWARE\\Halvex R40 GamingDevice": []}})", true),
                   false});

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage.name);
    const fs::path file = Folder(++n) / "settings.json";
    c.damage.make(file);
    const fs::file_type type = damaged::EntryType(file);
    const auto original = storedjson::ReadBytes(file);

    std::optional<os::SettingsKey> key;
    damaged::RunBounded(c.damage.name, [&] {
      os::SettingsStore::UseFile(file);
      key = os::SettingsStore::CreateKey(kKey);
    });
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->GetInt("LANGUAGE"), std::nullopt);  // the default applies
    EXPECT_EQ(key->GetString("Other"),
              c.othersKept ? std::optional<std::string>("kept") : std::nullopt);
    EXPECT_TRUE(key->SetInt("LANGUAGE", 1033));

    // The original beside it, untouched, and reported once for the notice.
    const auto kept = damaged::KeptBeside(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(damaged::EntryType(kept[0]), type);
    if (original) {
      EXPECT_EQ(storedjson::ReadBytes(kept[0]), original);
    }
    EXPECT_EQ(storedjson::TakeKeptAside(), kept);

    // What the store wrote reads back whole, with nothing more to keep aside.
    os::SettingsStore::UseFile(file);
    const auto reopened = os::SettingsStore::OpenKey(kKey);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(reopened->GetInt("LANGUAGE"), 1033u);
    EXPECT_EQ(damaged::KeptBeside(file).size(), 1u);
    EXPECT_TRUE(storedjson::TakeKeptAside().empty());
  }
}

TEST_F(SettingsFiles, AWellFormedStoreIsNeverKeptAside) {
  const fs::path file = Folder(0) / "settings.json";
  // A null entry is what a value looked up but never set once left behind: not damage.
  damaged::WriteBytes(
      file, StoreWith(R"({"type": "dword", "value": 2052}, "Empty": null, "Unset": null)"));
  os::SettingsStore::UseFile(file);
  auto key = os::SettingsStore::OpenKey(kKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->GetInt("LANGUAGE"), 2052u);
  EXPECT_EQ(key->GetString("Other"), "kept");
  // Looking a value up adds nothing to the file.
  EXPECT_EQ(key->GetString("Nothing"), std::nullopt);
  EXPECT_TRUE(key->SetString("Other", "changed"));
  EXPECT_EQ(storedjson::ReadBytes(file)->find("Nothing"), std::string::npos);
  EXPECT_TRUE(damaged::KeptBeside(file).empty());
  EXPECT_TRUE(storedjson::TakeKeptAside().empty());
}

TEST_F(SettingsFiles, AStoreThatCannotBeMovedAsideIsNotWrittenOver) {
  // Not JSON, and /proc refuses the rename: the store stays unwritten rather than replaced.
  os::SettingsStore::UseFile("/proc/self/status");
  EXPECT_FALSE(os::SettingsStore::CreateKey(kKey).has_value());
  EXPECT_FALSE(os::SettingsStore::OpenKey(kKey).has_value());
  EXPECT_TRUE(storedjson::TakeKeptAside().empty());
}

}  // namespace
