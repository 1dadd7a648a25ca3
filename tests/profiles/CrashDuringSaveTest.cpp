// A process killed while it saves a profile leaves the old file or the new one, never a broken
// one: the save writes a temporary file and renames it over the profile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <thread>

#include "profiles/JsonFile.h"
#include "profiles/ProfileData.h"

namespace {

// A profile large enough that writing it takes a while.
Json::Value Profile(int mark) {
  Json::Value file;
  file["profilename"] = "p";
  file["profileUUID"] = "2026_12_14_03_00_00_000";
  Json::Value& entry = file["Device"][0];
  for (int i = 0; i < 170; ++i) {
    entry["KeyList"][i]["Assignment"] = mark * 1000 + i;
    entry["KeyList"][i]["DefaultAssignment"] = i;
  }
  for (int g = 0; g < 8; ++g)
    for (int i = 0; i < 170; ++i) entry["CustomLightMode"]["LightColorInfo"][g][i]["Red"] = mark;
  return file;
}

TEST(CrashDuringSave, AKilledSaveLeavesTheOldOrTheNewProfile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path path = dir.path().toStdString() + "/profile1.Json";
  const Json::Value first = Profile(1), second = Profile(2);
  ASSERT_EQ(SaveJsonFile(path, first), 0);
  std::mt19937 random(7);
  for (int round = 0; round < 15; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the two profiles in turn through the profile data, until killed.
      CKeyboardProfiledata profile;
      profile.SetProfilePath(path);
      for (int i = 0;; ++i) {
        profile.ProfileTree() = (i % 2 ? first : second)["Device"][0];
        profile.Save();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Json::Value read = LoadJsonFile(path);
    ASSERT_FALSE(read.isNull()) << "round " << round << ": the profile does not parse";
    const Json::Value& keys = read["Device"][0]["KeyList"];
    EXPECT_TRUE(read["Device"][0] == first["Device"][0] || read["Device"][0] == second["Device"][0])
        << "round " << round;
    EXPECT_EQ(keys.size(), 170u);
  }
}

}  // namespace
