// The profile data of a device page: reading sections into records as the stored files hold them,
// repairing a profile from the factory one, and the files and names it is handed.
#include "profiles/ProfileData.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <fstream>
#include <iterator>
#include <regex>

#include "profiles/DamagedFiles.h"
#include "profiles/JsonFile.h"
#include "profiles/StoredJson.h"

namespace fs = std::filesystem;

namespace {

Json::Value Parsed(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(storedjson::Parse(text, value)) << text;
  return value;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small factory profile: enough sections to tell it from anything a test writes.
constexpr const char* kDefaultProfile = R"({
  "profilename": "", "profileUUID": "",
  "Device": [{
    "LightInfo": {"SelectItem": 6, "Light": 4, "Speed": 2, "Fx": 0, "MultiColor": 0,
                  "Red": 255, "Green": 16, "Blue": 32, "ZZCCLedMode": 0, "CustomGroup": 1,
                  "OldLedmode": 0},
    "KeyList": [{"Assignment": 2097193, "DefaultAssignment": 2097193},
                {"Assignment": 2097210, "DefaultAssignment": 2097210}],
    "SystemStages": {"Repeat": 16, "RepeatDelay": 1, "Key6Flag": 0, "PollingRate": 0,
                     "WFlag": 0, "WinFlag": 0}
  }]
})";

class ProfileData : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    storedjson::TakeKeptAside();
    defaultPath_ = Path("default.Json");
    Write(defaultPath_, kDefaultProfile);
    data_.SetDefaultProfilePath(defaultPath_);
    data_.SetProfilePath(Path("p.Json"));
  }
  void TearDown() override { storedjson::TakeKeptAside(); }

  fs::path Path(const std::string& name) const {
    return fs::path(dir_.path().toStdString()) / name;
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Opens a profile whose only entry is `entry` (JSON text).
  void OpenEntry(const std::string& entry) {
    Write(Path("p.Json"), R"({"profilename": "P", "profileUUID": "2024_01_02_03_04_05_006",
                              "Device": [)" +
                              entry + "]}");
    data_.OpenProfile(Path("p.Json"));
  }
  Json::Value DefaultEntry() const { return LoadJsonFile(defaultPath_)["Device"][0]; }

  QTemporaryDir dir_;
  fs::path defaultPath_;
  CKeyboardProfiledata data_;
};

TEST_F(ProfileData, AMissingProfileIsCreatedFromTheFactoryProfile) {
  const Json::Value entry = data_.OpenProfile(Path("p.Json"));
  EXPECT_EQ(entry, DefaultEntry());
  EXPECT_EQ(data_.ProfileTree(), DefaultEntry());
  Json::Value expected;
  expected["Device"].append(DefaultEntry());
  // Written as every stored file: styled, three-space indentation, a line feed at the end.
  const std::string text = Bytes(Path("p.Json"));
  EXPECT_EQ(text, storedjson::StyledText(expected));
  EXPECT_EQ(text.substr(0, 16), "{\n   \"Device\" : ");
  EXPECT_EQ(text.substr(text.size() - 4), "]\n}\n");
  EXPECT_EQ(data_.GetLightInfo().mode, 6);
  EXPECT_EQ(data_.GetSystemStages().repeat, 16);

  // The factory profile itself is only read.
  const std::string factory = Bytes(defaultPath_);
  EXPECT_EQ(data_.OpenProfile(defaultPath_), DefaultEntry());
  EXPECT_EQ(Bytes(defaultPath_), factory);
}

TEST_F(ProfileData, AnEmptyDeviceListWithoutAFactoryProfileIsWrittenWithANullEntry) {
  data_.SetDefaultProfilePath(Path("missing-default.Json"));
  Write(Path("p.Json"), R"({"profilename": "P", "profileUUID": "id", "Device": []})");
  EXPECT_TRUE(data_.OpenProfile(Path("p.Json")).isNull());
  const Json::Value file = LoadJsonFile(Path("p.Json"));
  ASSERT_EQ(file["Device"].size(), 1u);
  EXPECT_TRUE(file["Device"][0].isNull());
  EXPECT_EQ(file["profilename"], "P");  // the names stay
  EXPECT_EQ(file["profileUUID"], "id");

  EXPECT_EQ(data_.GetLightInfo(), LightSetting{});
  EXPECT_EQ(data_.GetAudioLightInfo(), AudioLightSetting{});
  EXPECT_TRUE(data_.GetLightList().empty());
  EXPECT_TRUE(data_.GetKeyList().empty());
  EXPECT_EQ(data_.GetSystemStages(), KeyboardSystemSettings{});
  EXPECT_EQ(data_.GetCustomGroupIndex(), 0);
  EXPECT_EQ(data_.GetCustomColours(0, 3), std::vector<LightColor>(3));
  EXPECT_TRUE(data_.ProfileTree().isNull());  // reading a null tree adds nothing
}

TEST_F(ProfileData, ReadingAnAbsentSectionAddsItAsNullAndASaveWritesIt) {
  OpenEntry(R"({"LightInfo": {"Light": 2}})");
  EXPECT_EQ(data_.GetAudioLightInfo(), AudioLightSetting{});  // colour type too: no object
  EXPECT_TRUE(data_.GetKeyList().empty());
  ASSERT_TRUE(data_.Save());
  const Json::Value file = LoadJsonFile(Path("p.Json"));
  const Json::Value& entry = file["Device"][0];
  ASSERT_TRUE(entry.isMember("AudioLightInfo"));
  EXPECT_TRUE(entry["AudioLightInfo"].isNull());
  ASSERT_TRUE(entry.isMember("KeyList"));
  EXPECT_TRUE(entry["KeyList"].isNull());
  EXPECT_EQ(entry["LightInfo"]["Light"], 2);
  EXPECT_EQ(file["profilename"], "P");  // a save keeps the names
  EXPECT_EQ(file["profileUUID"], "2024_01_02_03_04_05_006");
}

TEST_F(ProfileData, ValuesAreReadAsTheFilesHoldThem) {
  OpenEntry(R"({
    "LightInfo": {"SelectItem": 3, "Light": 300, "Speed": 1, "Fx": 1, "MultiColor": 5,
                  "Red": 1, "Green": 2, "Blue": 3, "ZZCCLedMode": 4, "CustomGroup": 5,
                  "OldLedmode": 7},
    "AudioLightInfo": {"AudioMode": 2, "BkColorR": 10, "FgColorB": 20, "7ColorFlags": 9,
                       "ColorTypeFlags": 0},
    "LightList": [null, {"LEDREGMode": 4, "LEDBrightness": 3, "LEDSpeed": 2, "LEDDirection": 7,
                         "LEDMultiColor": 2, "red": 9, "green": 8, "blue": 7}],
    "SystemStages": {"Repeat": 70000, "RepeatDelay": 2, "Key6Flag": 1, "PollingRate": 3,
                     "WFlag": 1, "WinFlag": 1}})");

  const LightSetting light = data_.GetLightInfo();
  EXPECT_EQ(light.brightness, 44);  // cut to the field's width
  EXPECT_EQ(light.multiColour, 1);  // a truth value
  EXPECT_EQ(light.mode, 3);
  EXPECT_EQ(light.oldLedMode, 7);
  EXPECT_EQ(light.present, 0);

  const AudioLightSetting audio = data_.GetAudioLightInfo();
  EXPECT_EQ(audio.colourType, 1);  // not read: 1 whenever the object exists
  EXPECT_EQ(audio.sevenColour, 1);
  EXPECT_EQ(audio.bkRed, 10);
  EXPECT_EQ(audio.fgBlue, 20);

  const std::vector<LightSetting> list = data_.GetLightList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], LightSetting{});
  EXPECT_EQ(list[1].present, 1);
  EXPECT_EQ(list[1].direction, 1);
  EXPECT_EQ(list[1].multiColour, 1);
  EXPECT_EQ(list[1].mode, 4);
  EXPECT_EQ(list[1].blue, 7);

  const KeyboardSystemSettings stages = data_.GetSystemStages();
  EXPECT_EQ(stages.repeat, 70000 & 0xFFFF);
  EXPECT_EQ(stages.pollingRate, 3);
  EXPECT_EQ(stages.winFlag, 1);
}

TEST_F(ProfileData, MembersOfTheWrongTypeReadAsZero) {
  const std::pair<const char*, int> cases[] = {
      {R"("12")", 0},     {R"("abc")", 0}, {R"({"a": 1})", 0}, {"[1, 2]", 0},
      {"null", 0},        {"2.0", 2},      {"2.5", 0},         {"true", 1},
      {"4294967340", 44}, {"-1", 255},     {"1e300", 0},       {"18446744073709551615", 255},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    OpenEntry(std::string(R"({"LightInfo": {"Light": )") + value + R"(, "Red": )" + value +
              R"(}, "KeyList": [{"Assignment": )" + value + "}]}");
    EXPECT_EQ(data_.GetLightInfo().brightness, expected);
    EXPECT_EQ(data_.GetLightInfo().red, expected);
    EXPECT_EQ(data_.GetKeyList().at(0).assignment.param2, expected);
  }
  // Sections of the wrong type read as absent, and setters replace them.
  OpenEntry(R"({"LightInfo": "x", "KeyList": {"a": 1}, "SystemStages": [1, 2],
                "LightList": 5, "CustomLightMode": [3], "AudioLightInfo": true})");
  EXPECT_EQ(data_.GetLightInfo(), LightSetting{});
  EXPECT_EQ(data_.GetAudioLightInfo(), AudioLightSetting{});
  EXPECT_TRUE(data_.GetKeyList().empty());
  EXPECT_TRUE(data_.GetLightList().empty());
  EXPECT_EQ(data_.GetSystemStages(), KeyboardSystemSettings{});
  EXPECT_EQ(data_.GetCustomGroupIndex(), 0);
  data_.SetSystemStages({1, 2, 3, 0, 1, 0});
  data_.SetKeyList({{{0, 0x20, 0, 4}, {}}});
  data_.SetCustomColours({{1, 2, 3, 4}}, 2);
  data_.SetCustomGroupIndex(2);
  EXPECT_EQ(data_.GetSystemStages(), (KeyboardSystemSettings{1, 2, 3, 0, 1, 0}));
  EXPECT_EQ(data_.GetKeyList().at(0).assignment.Packed(), 0x200004u);
  EXPECT_EQ(data_.GetCustomColours(2, 1), std::vector<LightColor>({{1, 2, 3, 4}}));
  EXPECT_EQ(data_.GetCustomGroupIndex(), 2);

  // A profile entry that is not an object is repaired like a missing one.
  OpenEntry("42");
  EXPECT_EQ(data_.ProfileTree(), DefaultEntry());
  EXPECT_EQ(LoadJsonFile(Path("p.Json"))["Device"][0], DefaultEntry());
}

TEST_F(ProfileData, SetKeyListWritesOnlyTheAssignment) {
  OpenEntry(R"({"KeyList": [{"Assignment": 1, "DefaultAssignment": 2097193},
                            {"Assignment": 2, "DefaultAssignment": 2097210}]})");
  const std::vector<KeyListEntry> list = {{{0, 0x70, 1, 0}, {0, 0x20, 0, 0x29}},
                                          {{1, 0x20, 0, 5}, {1, 0x99, 9, 9}},  // defaults ignored
                                          {{2, 0x20, 2, 0}, {2, 0x20, 0, 0x3b}}};
  data_.SetKeyList(list);
  const Json::Value& keys = data_.ProfileTree()["KeyList"];
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].getMemberNames(), std::vector<std::string>{"Assignment"});
  EXPECT_EQ(keys[1]["DefaultAssignment"], 2097210);

  const std::vector<KeyListEntry> read = data_.GetKeyList();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].assignment, (KeyAssignment{0, 0x70, 1, 0}));
  EXPECT_EQ(read[0].defaults, (KeyAssignment{0, 0x20, 0, 0x29}));
  EXPECT_EQ(read[1].defaults, (KeyAssignment{1, 0x20, 0, 0x3a}));
  EXPECT_EQ(read[2].assignment, (KeyAssignment{2, 0x20, 2, 0}));
  EXPECT_EQ(read[2].defaults, (KeyAssignment{2, 0, 0, 0}));  // key index is the position

  // The other profile is a tree of its own.
  Write(Path("other.Json"), R"({"Device": [{"KeyList": [{"Assignment": 5}]}]})");
  data_.OpenOtherProfile(Path("other.Json"));
  data_.SetOtherKeyList({{{0, 0x20, 0, 6}, {}}});
  ASSERT_TRUE(data_.SaveOtherProfile(Path("other.Json")));
  EXPECT_EQ(LoadJsonFile(Path("other.Json"))["Device"][0]["KeyList"][0]["Assignment"], 0x200006);
  EXPECT_EQ(data_.GetKeyList().size(), 3u);
}

TEST_F(ProfileData, CustomColoursAreWrittenAsTheyAreRead) {
  OpenEntry(R"({"LightInfo": {}})");
  const std::vector<LightColor> colours = data_.GetCustomColours(3, 170);
  EXPECT_EQ(colours, std::vector<LightColor>(170));
  const Json::Value& groups = data_.ProfileTree()["CustomLightMode"]["LightColorInfo"];
  ASSERT_EQ(groups.size(), 4u);
  ASSERT_EQ(groups[3].size(), 170u);
  EXPECT_EQ(groups[3][169], Parsed(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})"));

  // Set, save, read back; a null slot inside a group is filled with zeros.
  data_.SetCustomColours({{1, 2, 3, 4}, {5, 6, 7, 8}}, 3);
  data_.ProfileTree()["CustomLightMode"]["LightColorInfo"][3][5] = Json::Value();
  data_.SetCustomGroupIndex(3);
  ASSERT_TRUE(data_.Save());
  CKeyboardProfiledata reopened;
  reopened.OpenProfile(Path("p.Json"));
  EXPECT_EQ(reopened.GetCustomGroupIndex(), 3);
  const std::vector<LightColor> read = reopened.GetCustomColours(3, 6);
  EXPECT_EQ(read, (std::vector<LightColor>{{1, 2, 3, 4}, {5, 6, 7, 8}, {}, {}, {}, {}}));
  EXPECT_TRUE(reopened.ProfileTree()["CustomLightMode"]["LightColorInfo"][3][5].isObject());
}

TEST_F(ProfileData, HostileGroupIndexesAndCountsAllocateNothing) {
  OpenEntry(R"({"CustomLightMode": {"CustomLightModeGroupIndex": 4000000000,
                                    "LightColorInfo": [[{"Red": 1}]]}})");
  const Json::Value before = data_.ProfileTree();
  EXPECT_EQ(data_.GetCustomGroupIndex(), 0);
  const std::pair<int, int> cases[] = {
      {INT_MAX, 170}, {-1, 1}, {profiles::kMaxCustomGroups, 1},
      {0, INT_MAX},   {0, -5}, {0, profiles::kMaxCustomColours + 1}};
  for (const auto& [group, count] : cases) {
    SCOPED_TRACE(testing::Message() << group << ", " << count);
    EXPECT_TRUE(data_.GetCustomColours(group, count).empty());
    EXPECT_EQ(data_.ProfileTree(), before);
  }
  for (const int group : {INT_MAX, INT_MIN, -1, profiles::kMaxCustomGroups})
    data_.SetCustomColours({{9, 9, 9, 9}}, group);
  data_.SetCustomColours(std::vector<LightColor>(profiles::kMaxCustomColours + 1), 0);
  EXPECT_EQ(data_.ProfileTree(), before);
  data_.ProfileTree()["CustomLightMode"]["CustomLightModeGroupIndex"] = -3;
  EXPECT_EQ(data_.GetCustomGroupIndex(), 0);
  data_.ProfileTree()["CustomLightMode"]["CustomLightModeGroupIndex"] = 15;
  EXPECT_EQ(data_.GetCustomGroupIndex(), 15);
  EXPECT_EQ(data_.GetCustomColours(0, 1), std::vector<LightColor>({{1, 0, 0, 0}}));

  // Long lists are read up to a bound.
  Json::Value entry;
  for (int i = 0; i < 600; ++i) {
    entry["KeyList"][i]["Assignment"] = i;
    entry["LightList"][i]["LEDREGMode"] = 1;
  }
  data_.ProfileTree() = entry;
  EXPECT_EQ(data_.GetKeyList().size(), profiles::kMaxListEntries);
  EXPECT_EQ(data_.GetLightList().size(), profiles::kMaxListEntries);
}

TEST_F(ProfileData, LightSettingsRoundTripThroughTheFile) {
  OpenEntry("{}");
  LightSetting light{};
  light.mode = 20;
  light.brightness = 3;
  light.speed = 1;
  light.direction = 1;
  light.multiColour = 1;
  light.red = 200;
  light.zzccLedMode = 2;
  light.customGroup = 4;
  light.oldLedMode = 9;
  data_.SetLightInfo(light);
  const AudioLightSetting audio{1, 2, 3, 4, 5, 6, 7, 1, 0};
  data_.SetAudioLightInfo(audio);
  EXPECT_EQ(data_.ProfileTree()["AudioLightInfo"]["ColorTypeFlags"], 0);  // written, not read
  EXPECT_EQ(data_.ProfileTree()["LightInfo"].size(), 11u);
  ASSERT_TRUE(data_.Save());

  CKeyboardProfiledata reopened;
  reopened.OpenProfile(Path("p.Json"));
  EXPECT_EQ(reopened.GetLightInfo(), light);
  AudioLightSetting expected = audio;
  expected.colourType = 1;
  EXPECT_EQ(reopened.GetAudioLightInfo(), expected);
}

TEST_F(ProfileData, TextAfterAZeroByteIsIgnored) {
  const std::string bytes =
      std::string(R"({"Device": [{"LightInfo": {"Light": 3}}]})") + '\0' + "garbage {";
  Write(Path("p.Json"), bytes);
  data_.OpenProfile(Path("p.Json"));
  EXPECT_EQ(data_.GetLightInfo().brightness, 3);
  EXPECT_EQ(Bytes(Path("p.Json")), bytes);  // usable as it is: not rewritten
}

TEST_F(ProfileData, AnUnreadableProfileIsKeptAsideThenRepaired) {
  const std::string broken = R"({"profilename": "P", "Device": [{"LightInfo": )";
  Write(Path("p.Json"), broken);
  EXPECT_EQ(data_.OpenProfile(Path("p.Json")), DefaultEntry());
  const std::vector<fs::path> kept = damaged::KeptBeside(Path("p.Json"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Bytes(kept[0]), broken);
  EXPECT_EQ(storedjson::TakeKeptAside(), kept);
  const Json::Value file = LoadJsonFile(Path("p.Json"));
  EXPECT_EQ(file["Device"][0], DefaultEntry());
  EXPECT_FALSE(file.isMember("profilename"));  // nothing could be read from it

  // Every kind of damage: the damaged thing is moved aside, the profile is repaired.
  int n = 0;
  for (const damaged::Damage& damage : damaged::Common()) {
    SCOPED_TRACE(damage.name);
    const fs::path path = Path("d" + std::to_string(n++) + ".Json");
    damage.make(path);
    damaged::RunBounded(damage.name, [&] { EXPECT_EQ(data_.OpenProfile(path), DefaultEntry()); });
    EXPECT_EQ(damaged::KeptBeside(path).size(), 1u);
    EXPECT_EQ(LoadJsonFile(path)["Device"][0], DefaultEntry());
  }
}

TEST_F(ProfileData, AFailedSaveIsReported) {
  OpenEntry(R"({"LightInfo": {"Light": 1}})");
  Write(Path("folder"), "a file, not a folder");
  data_.SetProfilePath(Path("folder") / "p.Json");
  EXPECT_FALSE(data_.Save());
  EXPECT_FALSE(data_.WriteWholeFile(Json::Value(1), Path("folder") / "x.Json"));
  EXPECT_FALSE(data_.SaveOtherProfile(Path("folder") / "o.Json"));
  EXPECT_EQ(Bytes(Path("folder")), "a file, not a folder");
  data_.SetProfilePath(Path("p.Json"));
  EXPECT_TRUE(data_.Save());
}

class LedEffect : public ProfileData {
 protected:
  void SetUp() override {
    ProfileData::SetUp();
    fs::create_directories(Path("device"));
    Write(Path("device") / "kb.light", R"({"LEDEffectList": [{"LEDREGMode": 1, "Time": 100}]})");
    Write(Path("device") / "ms.light",
          R"({"LEDEffectList": [{"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 4,
              "LEDDirection": 1, "LEDMultiColor": 1, "red": 5, "green": 6, "blue": 7,
              "Time": 70000, "Cyle": -2}, {"LEDREGMode": 3}]})");
    Write(Path("x.light"), R"({"LEDEffectList": [{"LEDREGMode": 9}]})");
    data_.SetEffectFolder(Path("device"));
  }
  std::vector<LedEffectStep> Effect(const std::string& guid, int pageType, int mode) {
    Write(Path("qupra_light.config"),
          R"({"LightInfo": [[{"LightName": "k", "Guid": "kb"}], [{"LightName": "m", "Guid": ")" +
              guid + R"("}]]})");
    data_.OpenLightConfig(Path("qupra_light.config"));
    data_.SetPageType(pageType);
    LightSetting light{};
    light.mode = static_cast<std::uint8_t>(mode);
    data_.SetLightInfo(light);
    return data_.GetLedEffect();
  }
};

TEST_F(LedEffect, TheEffectIsNamedByThePageTypesListAndReadFromTheEffectFolder) {
  const std::vector<LedEffectStep> steps = Effect("ms", 1, 0);
  ASSERT_EQ(steps.size(), 2u);
  LedEffectStep first{};
  first.mode = 2;
  first.brightness = 3;
  first.speed = 4;
  first.direction = 1;
  first.multiColour = 1;
  first.red = 5;
  first.green = 6;
  first.blue = 7;
  first.time = 70000;
  first.cycle = -2;
  EXPECT_EQ(steps[0], first);
  EXPECT_EQ(steps[1].mode, 3);
  EXPECT_EQ(Effect("ms", 0, 0).at(0).time, 100);  // keyboard: list 0
}

TEST_F(LedEffect, GuidsThatAreNotPlainNamesAndMissingItemsGiveNoSteps) {
  for (const char* guid : {"../x", "", "..", "/tmp/x", "a\\\\b"}) {
    SCOPED_TRACE(guid);
    EXPECT_TRUE(Effect(guid, 1, 0).empty());
  }
  EXPECT_TRUE(Effect("ms", 1, 1).empty());  // beyond the list
  EXPECT_TRUE(Effect("ms", 2, 0).empty());  // no list for the page type
  EXPECT_TRUE(Effect("ms", -1, 0).empty());
  EXPECT_TRUE(Effect("none", 1, 0).empty());  // no such file
}

TEST(ProfileNames, TimeStampNamesHaveTheFormatAndAvoidTakenOnes) {
  const std::regex form(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3})");
  const std::string first = profiles::TimeStampName();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(profiles::IsPlainIdentifier(first));

  std::string rejected;
  int offers = 0;
  const std::string next = profiles::TimeStampName([&](const std::string& name) {
    ++offers;
    if (!rejected.empty()) return false;
    rejected = name;  // the first candidate is in use
    return true;
  });
  EXPECT_TRUE(std::regex_match(next, form)) << next;
  EXPECT_EQ(offers, 2);
  EXPECT_NE(next, rejected);

  // Every candidate taken: no name rather than a taken one.
  EXPECT_EQ(profiles::TimeStampName([](const std::string&) { return true; }), "");
}

TEST(ProfileNames, PlainIdentifiers) {
  const std::pair<std::string, bool> cases[] = {
      {"2024_01_02_03_04_05_006", true},
      {"Profile-1_a", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"a b", false},
      {"a.Json", false},
      {"名前", false},
  };
  for (const auto& [id, plain] : cases) EXPECT_EQ(profiles::IsPlainIdentifier(id), plain) << id;
}

class NameTables : public ProfileData {};

TEST_F(NameTables, MissingFilesAndSectionsLeaveTheListsButTheMacroList) {
  profiles::NameTables tables;
  tables.macroNames = {"old macro"};
  tables.lightNames = {"old"};
  tables.lightVisible = {true};
  tables.lightValues = {7};
  tables.areaLightNames = {"old area"};
  tables.customLightNames = {"old custom"};
  const profiles::NameTables before = tables;
  profiles::LoadNameTables(tables, 0, Path("none1"), Path("none2"), Path("none3"));
  EXPECT_TRUE(tables.macroNames.empty());
  EXPECT_EQ(tables.lightNames, before.lightNames);
  EXPECT_EQ(tables.lightValues, before.lightValues);
  EXPECT_EQ(tables.areaLightNames, before.areaLightNames);
  EXPECT_EQ(tables.customLightNames, before.customLightNames);

  Write(Path("macro.config"),
        R"({"MacroInfo": [{"MacroName": "宏一", "Guid": "g1"}, {"Guid": "g2"}, 5]})");
  Write(Path("default_light.json"), R"({"DefaultLightName": [[], [
      {"LightName": "a", "visible": true, "value": 3},
      {"LightName": "b", "visible": 0, "value": "x"},
      {"LightName": 4, "visible": 2, "value": 9}]]})");
  Write(Path("qupra_light.config"), R"({"LightInfo": [[{"LightName": "c"}], null]})");
  tables = before;
  profiles::LoadNameTables(tables, 1, Path("macro.config"), Path("default_light.json"),
                           Path("qupra_light.config"));
  EXPECT_EQ(tables.macroNames, (std::vector<std::string>{"宏一", "", ""}));
  EXPECT_EQ(tables.lightNames, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(tables.lightVisible, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(tables.lightValues, (std::vector<int>{3, 0, 9}));
  EXPECT_EQ(tables.areaLightNames, before.areaLightNames);      // no "AreaLightName"
  EXPECT_EQ(tables.customLightNames, before.customLightNames);  // list 1 is null

  profiles::LoadNameTables(tables, 0, Path("macro.config"), Path("default_light.json"),
                           Path("qupra_light.config"));
  EXPECT_TRUE(tables.lightNames.empty());  // an empty list is a list
  EXPECT_EQ(tables.customLightNames, std::vector<std::string>{"c"});
}

// The shipped factory files: what the pages and the keyboard emulator rely on.
TEST_F(NameTables, TheShippedLightNamesAndKeyboardProfileAreComplete) {
  const fs::path data = HALVEX_DEFAULT_DATA;
  const int sizes[] = {31, 12, 9, 9};
  std::string english = Bytes(fs::path(HALVEX_SKIN) / "lan_en.xml");
  std::string chinese = Bytes(fs::path(HALVEX_SKIN) / "lan_cn.xml");
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    profiles::NameTables tables;
    profiles::LoadNameTables(tables, type, {}, data / "default_light.json", {});
    ASSERT_EQ(tables.lightNames.size(), static_cast<std::size_t>(sizes[type]));
    for (std::size_t i = 0; i < tables.lightNames.size(); ++i) {
      EXPECT_EQ(tables.lightValues[i], static_cast<int>(i) + 1);
      const std::string id = "id=\"" + tables.lightNames[i] + "\"";
      EXPECT_NE(english.find(id), std::string::npos) << id;
      EXPECT_NE(chinese.find(id), std::string::npos) << id;
    }
    EXPECT_TRUE(tables.lightVisible[0]);  // the emulator's code 1 is a mode the user can pick
  }

  CKeyboardProfiledata keyboard;
  keyboard.SetDefaultProfilePath(data / "keyboard.Json");
  ASSERT_TRUE(keyboard.OpenProfile(data / "keyboard.Json").isObject());
  const std::vector<KeyListEntry> keys = keyboard.GetKeyList();
  ASSERT_EQ(keys.size(), 170u);
  for (const KeyListEntry& key : keys) EXPECT_EQ(key.assignment, key.defaults);
  EXPECT_EQ(keys[0].defaults, (KeyAssignment{0, 0x20, 0, 0x29}));
  EXPECT_EQ(keys[16].defaults, (KeyAssignment{16, 0xa0, 0x1b, 0}));
  EXPECT_EQ(keys[124].defaults, (KeyAssignment{124, 0xd0, 0xa2, 0x05}));
  EXPECT_EQ(keys[169].defaults, (KeyAssignment{169, 0x20, 0, 0}));
  const LightSetting light = keyboard.GetLightInfo();
  EXPECT_LT(light.mode, 31);
  EXPECT_LE(light.brightness, profiles::kMaxLevel);
  EXPECT_LE(light.speed, profiles::kMaxLevel);
  EXPECT_EQ(keyboard.GetAudioLightInfo().colourType, 1);
  EXPECT_EQ(keyboard.GetSystemStages().repeatDelay, 1);
  EXPECT_EQ(keyboard.GetCustomGroupIndex(), 0);
  const Json::Value file = LoadJsonFile(data / "keyboard.Json");
  EXPECT_TRUE(file["profilename"].isString());
  EXPECT_TRUE(file["profileUUID"].isString());
}

}  // namespace
