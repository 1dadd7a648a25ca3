#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/os/AtomicFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Shell.h"

namespace fs = std::filesystem;

class Settings : public testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::path(dir_.path().toStdString()) / "config" / "settings.json";
    os::SettingsStore::UseFile(file_);
  }
  void TearDown() override { os::SettingsStore::UseFile(os::SettingsStore::DefaultFile()); }
  QTemporaryDir dir_;
  fs::path file_;
};

TEST_F(Settings, OpeningAMissingKeyFailsCreatingItMakesItAndValuesPersist) {
  const std::string key = "SOFTWARE\\Halvex R40 GamingDevice";
  EXPECT_FALSE(os::SettingsStore::OpenKey(key).has_value());
  EXPECT_FALSE(fs::exists(file_));
  auto created = os::SettingsStore::CreateKey(key);
  ASSERT_TRUE(created.has_value());
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_FALSE(created->GetInt("LANGUAGE").has_value());
  EXPECT_TRUE(created->SetInt("LANGUAGE", 0xFFFFFFFEu));
  EXPECT_TRUE(created->SetString("DisplayVersion", "1.0.0.0"));

  os::SettingsStore::UseFile(file_);  // read back from the file
  auto opened = os::SettingsStore::OpenKey(key);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->GetInt("LANGUAGE"), 0xFFFFFFFEu);
  EXPECT_EQ(opened->GetString("DisplayVersion"), "1.0.0.0");
  // Types are kept apart, as the registry keeps them.
  EXPECT_FALSE(opened->GetString("LANGUAGE").has_value());
  EXPECT_FALSE(opened->GetInt("DisplayVersion").has_value());
  EXPECT_TRUE(opened->DeleteValue("LANGUAGE"));
  EXPECT_FALSE(opened->GetInt("LANGUAGE").has_value());
  EXPECT_TRUE(os::SettingsStore::DeleteKey(key));
  EXPECT_FALSE(os::SettingsStore::OpenKey(key).has_value());
}

TEST_F(Settings, ADamagedFileReadsAsEmptyAndIsReplacedWhole) {
  fs::create_directories(file_.parent_path());
  for (const char* damaged : {"{\"keys\": {\"A\": ", "[1,2]", "\x01\x02garbage", "{\"keys\": 5}"}) {
    std::ofstream(file_, std::ios::trunc) << damaged;
    os::SettingsStore::UseFile(file_);
    EXPECT_FALSE(os::SettingsStore::OpenKey("A").has_value()) << damaged;
    auto key = os::SettingsStore::CreateKey("A");
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->SetInt("V", 3));
    os::SettingsStore::UseFile(file_);
    EXPECT_EQ(os::SettingsStore::OpenKey("A")->GetInt("V"), 3u) << damaged;
  }
  // No temporary files are left beside it; each damaged original is kept under its own name.
  int files = 0, kept = 0;
  for (const auto& entry : fs::directory_iterator(file_.parent_path()))
    ++(entry.path().filename().string().rfind("settings.json.broken-", 0) == 0 ? kept : files);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(kept, 4);
}

TEST_F(Settings, AnUnwritableStoreFailsToCreateAKey) {
  os::SettingsStore::UseFile("/proc/halvex-cannot-write/settings.json");
  EXPECT_FALSE(os::SettingsStore::CreateKey("K").has_value());
  EXPECT_FALSE(os::SettingsStore::OpenKey("K").has_value());
}

TEST(Folders, XdgFoldersFollowTheEnvironmentAndIgnoreRelativeValues) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  ::setenv("HOME", base.c_str(), 1);
  EXPECT_EQ(os::LocalDataFolder(), fs::path(base) / "data");
  EXPECT_EQ(os::ConfigFolder(), fs::path(base) / ".config");
  EXPECT_TRUE(os::EnsureFolder(os::LocalDataFolder() / "Halvex Keyboard Device" / "keyboard"));
  EXPECT_TRUE(fs::is_directory(fs::path(base) / "data" / "Halvex Keyboard Device" / "keyboard"));
  EXPECT_TRUE(fs::exists(os::ProgramFolder()));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Folders, APrivateFolderOpenToOthersIsRefused) {
  QTemporaryDir dir;
  const fs::path open = fs::path(dir.path().toStdString()) / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  EXPECT_FALSE(os::EnsurePrivateFolder(open));
  const fs::path mine = fs::path(dir.path().toStdString()) / "mine";
  EXPECT_TRUE(os::EnsurePrivateFolder(mine));
  EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Shell, OpenGoesToTheReplaceableOpenerWithTheTargetUntouched) {
  std::vector<std::string> opened;
  os::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_TRUE(os::ShellOpen("/tmp/a folder; rm -rf ~"));
  EXPECT_FALSE(os::ShellOpen(""));
  os::SetShellOpener(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"/tmp/a folder; rm -rf ~"});
}

TEST(Shell, DialogFiltersMatchWithoutRegardToCase) {
  const os::FileFilter shoot{"Recoil", {"*.Shoot"}};
  EXPECT_TRUE(os::MatchesFilter("/x/ShootData_0.Shoot", shoot));
  EXPECT_TRUE(os::MatchesFilter("/x/a.SHOOT", shoot));
  EXPECT_FALSE(os::MatchesFilter("/x/a.Shoot.bak", shoot));
  EXPECT_TRUE(os::MatchesFilter("keyboard.Json", {"Profiles", {"*.txt", "*.json"}}));
}

TEST(Shell, ProvidersAnswerWithoutAUserUntilReplaced) {
  EXPECT_FALSE(os::FileDialogs().OpenFile({}).has_value());
  EXPECT_EQ(os::MessageBoxes().Show({0, "c", "t", os::MessageBoxButtons::YesNo}),
            os::MessageBoxAnswer::No);
  struct Yes final : os::MessageBoxProvider {
    os::MessageBoxAnswer Show(const os::MessageBoxRequest&) override {
      return os::MessageBoxAnswer::Yes;
    }
  };
  os::SetMessageBoxProvider(std::make_unique<Yes>());
  EXPECT_EQ(os::MessageBoxes().Show({}), os::MessageBoxAnswer::Yes);
  os::SetMessageBoxProvider(nullptr);
  EXPECT_EQ(os::MessageBoxes().Show({0, "", "", os::MessageBoxButtons::Ok}),
            os::MessageBoxAnswer::Ok);
}
