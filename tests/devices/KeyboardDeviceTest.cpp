// The keyboard page on the real keyboard layout, in a real window, against the emulated keyboard on
// its cable and through its receiver: what it reads and writes, byte for byte, and what it keeps
// when the keyboard answers badly.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "device/ChannelFixture.h"
#include "device/DataFolder.h"
#include "devices/KeyboardDevice.h"
#include "platform/dui/DuiTest.h"
#include "profiles/JsonFile.h"
#include "support/EventLoop.h"
#include "support/Waits.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceOption.h"
#include "windows/SelectPanel.h"

using namespace duitest;
namespace kb = devices::keyboard;
namespace fs = std::filesystem;

namespace {

std::string ReadLayout() {
  QFile file(HALVEX_KEYBOARD_LAYOUT);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

// The device code of each page mode, as the program ships them.
std::vector<int> ShippedModeCodes() {
  const Json::Value names = LoadJsonFile(device::DefaultDataFolder() / "default_light.json");
  std::vector<int> codes;
  for (const Json::Value& mode : names["DefaultLightName"][0])
    codes.push_back(mode["value"].asInt());
  return codes;
}

constexpr std::uint16_t kKeyboardCable = 0x5055;

class KeyboardPage : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    setenv("XDG_DATA_HOME", data_.path().toStdString().c_str(), 1);
    hid::UseVirtualBackend();
    REGIST_DUICONTROL(CDeviceKeyButtonUI);
    REGIST_DUICONTROL(CSelectPanelUI);
    window_ = std::make_unique<TestWindow>(ReadLayout());
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (!EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return nullptr;
      page_ = new CTarnwellKeyboardDevice;
      return page_;
    };
    window_->Create(0, "page", WS_POPUP, 0, 0, 0, 1040, 600);
    ASSERT_NE(page_, nullptr);
    page_->SetPageLayoutPath("XML/DeviceXml/keyboarddevice.xml");
    page_->SetMainWindow(window_->GetHWND());
    page_->SetKeyButtonCount(170);
    page_->SetLedCount(170);
    page_->SetKindName("keyboard");
    page_->SetLightConfigStem("qupra_light");
    page_->SetInterfaceEntry(device::InterfaceTable()[0]);
    page_->InitPage();
    page_->SetAttachedHandler([this] { ++attaches_; });
  }

  void TearDown() override {
    if (page_) page_->StopThreads(std::chrono::milliseconds(1000));
    window_.reset();
  }

  bool Receiver() const { return GetParam(); }
  emu::Firmware& Keyboard() { return *emulator_.DeviceOf(emu::Kind::Keyboard); }
  fs::path Folder() const {
    return fs::path(data_.path().toStdString()) / "Halvex Keyboard Device" / "keyboard";
  }

  // Plugs the keyboard on the side under test, attaches the page and waits for the attach.
  void Attach() {
    const auto ids = emu::IdsOf(emu::Kind::Keyboard);
    ASSERT_TRUE(Receiver() ? emulator_.PlugReceiver(emu::Kind::Keyboard)
                           : emulator_.PlugCable(emu::Kind::Keyboard));
    const std::string path = testsupport::FindPath(Receiver() ? ids.receiver : ids.cable, 4);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(page_->Link().Attach(path, Receiver()));
    Keyboard().ClearTraffic();
    const int before = attaches_;
    page_->OnAttached();
    ASSERT_TRUE(Pump([&] { return attaches_ > before; }));
  }

  // Runs the window's posted work until the predicate holds.
  static bool Pump(const std::function<bool()>& done) {
    return testsupport::WaitUntil([&] {
      QCoreApplication::processEvents();
      return done();
    });
  }

  // Waits until the page's thread ran what it was given (its jobs post nothing further here).
  void Drain() {
    ASSERT_TRUE(Pump([&] { return page_->Worker().Idle(); }));
    QCoreApplication::processEvents();
  }

  std::vector<std::uint8_t> Block(int n) {
    const auto settings = Keyboard().Memory(emu::command::ReadSettings);
    return {settings.begin() + 64 * n, settings.begin() + 64 * n + 64};
  }

  std::vector<emu::TrafficRecord> Requests() {
    std::vector<emu::TrafficRecord> out;
    for (const auto& r : Keyboard().Traffic())
      if (r.request) out.push_back(r);
    return out;
  }

  void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  QTemporaryDir data_;
  emu::Emulator emulator_;
  std::unique_ptr<TestWindow> window_;
  CTarnwellKeyboardDevice* page_ = nullptr;
  int attaches_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Sides, KeyboardPage, testing::Values(false, true),
                         [](const auto& side) { return side.param ? "Receiver" : "Cable"; });

TEST_P(KeyboardPage, AttachLearnsTheLayoutReadsTheActiveBlockAndKeepsItInTheProfile) {
  Keyboard().SetMemory(emu::command::ReadSettings, 0, std::vector<std::uint8_t>{3});
  const std::uint8_t block3[] = {0, 0x01, 2, 1, 1, 1, 10, 20, 30};
  Keyboard().SetMemory(emu::command::ReadSettings, 3 * 64 + 1, std::span(block3).subspan(1));
  Keyboard().SetMemory(emu::command::ReadSettings, 3 * 64 + 19, std::vector<std::uint8_t>{1, 1, 0});
  Attach();

  // The order of the exchanges: layout read inside one configuration bracket, then the block.
  std::vector<std::uint8_t> commands;
  for (const auto& r : Requests())
    if (commands.empty() || commands.back() != r.command) commands.push_back(r.command);
  const std::vector<std::uint8_t> expected = {
      emu::command::ConfigBegin, emu::command::ReadInfo,  emu::command::ReadKeyMap,
      emu::command::ReadLedMap,  emu::command::ConfigEnd, emu::command::ReadSettings};
  EXPECT_EQ(commands, expected);

  // 104 keys: 104 positions tied to a key and an LED slot, the other 66 to none.
  const auto& maps = page_->Maps();
  const auto tied = std::count_if(maps.keyIndex.begin(), maps.keyIndex.end(),
                                  [](std::uint8_t k) { return k != kb::kNone; });
  EXPECT_EQ(tied, 104);
  EXPECT_EQ(std::count(maps.ledSlot.begin(), maps.ledSlot.end(), kb::kNone), 66);
  EXPECT_EQ(maps.keyIndex[0], 0);  // Esc is the keyboard's first key
  const auto leds = Keyboard().Memory(emu::command::ReadLedMap);
  EXPECT_EQ(maps.ledSlot[0], leds[0]);

  // The block's values: brightness 2, speed 4 - 1, the colour, the flags; the device's values
  // replace the profile's, which is saved.
  EXPECT_EQ(page_->ActiveBlock(), 3);
  EXPECT_EQ(page_->StoredBlock()[0], 3);
  const LightSetting light = page_->GetLightParameters();
  // The block's mode code 0x01 is the page's mode that the shipped list gives that code.
  const std::vector<int> codes = ShippedModeCodes();
  const auto listed = std::find(codes.begin(), codes.end(), 0x01);
  ASSERT_NE(listed, codes.end());
  EXPECT_EQ(light.mode, listed - codes.begin());
  EXPECT_EQ(light.brightness, 2);
  EXPECT_EQ(light.speed, 3);
  EXPECT_EQ(light.red, 10);
  EXPECT_EQ(light.blue, 30);
  const Json::Value file = LoadJsonFile(Folder() / "profile1.Json");
  const Json::Value& profile = file["Device"][0];
  EXPECT_EQ(profile["LightInfo"]["Light"].asInt(), 2);
  EXPECT_EQ(profile["LightInfo"]["Green"].asInt(), 20);
  EXPECT_EQ(profile["SystemStages"]["WFlag"].asInt(), 1);
  EXPECT_EQ(profile["SystemStages"]["Key6Flag"].asInt(), 1);
  EXPECT_EQ(profile["SystemStages"]["WinFlag"].asInt(), 0);
  EXPECT_EQ(profile["KeyList"].size(), 170u);

  // Read again with nothing changed: the file is left as it is (a write would replace it).
  struct stat before {};
  ASSERT_EQ(::stat((Folder() / "profile1.Json").c_str(), &before), 0);
  page_->RefreshFromDevice();
  Drain();
  struct stat after {};
  ASSERT_EQ(::stat((Folder() / "profile1.Json").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The keyboard changed: the profile follows.
  Keyboard().SetMemory(emu::command::ReadSettings, 3 * 64 + 2, std::vector<std::uint8_t>{4});
  page_->RefreshFromDevice();
  Drain();
  EXPECT_EQ(LoadJsonFile(Folder() / "profile1.Json")["Device"][0]["LightInfo"]["Light"].asInt(), 4);
}

TEST_P(KeyboardPage, TheFirstAttachTakesTheKeyboardsModeThroughTheModeList) {
  // The keyboard runs page mode 5; the profile says mode 1. Nothing has read the mode list yet.
  const std::vector<int> codes = ShippedModeCodes();
  ASSERT_GE(codes.size(), 31u);
  const std::uint8_t code = static_cast<std::uint8_t>(codes[5]);
  Keyboard().SetMemory(emu::command::ReadSettings, 1, std::span(&code, 1));
  Attach();
  EXPECT_EQ(page_->GetLightParameters().mode, 5);
  EXPECT_EQ(page_->GetLightingState().mode, 5);
  EXPECT_EQ(page_->StoredBlock()[1], 5);
  const Json::Value file = LoadJsonFile(Folder() / "profile1.Json");
  EXPECT_EQ(file["Device"][0]["LightInfo"]["SelectItem"].asInt(), 5);
}

TEST_P(KeyboardPage, SettingsWriteLaysOutTheBlockAndAnUnlistedModeWritesModeZero) {
  Attach();
  const std::vector<int> codes = ShippedModeCodes();
  ASSERT_GE(codes.size(), 31u);
  LightSetting light{};
  light.mode = 5;
  light.brightness = 3;
  light.speed = 1;
  light.direction = 1;
  light.multiColour = 1;
  light.red = 0x11, light.green = 0x22, light.blue = 0x33;
  light.zzccLedMode = 7;
  light.customGroup = 2;
  page_->SetLightParameters(light);
  page_->SetPollingRateOption(2);
  Drain();
  EXPECT_EQ(page_->WriteSettingsToDevice(0, 0, 1, 0, 0), 1);
  std::vector<std::uint8_t> expected(64, 0);
  expected[1] = static_cast<std::uint8_t>(codes[5]);
  expected[2] = 3, expected[3] = 3, expected[4] = 1, expected[5] = 1;
  expected[6] = 0x11, expected[7] = 0x22, expected[8] = 0x33;
  expected[18] = 7;
  const KeyboardSystemSettings system = page_->SystemSettings();
  expected[19] = static_cast<std::uint8_t>(system.wFlag);
  expected[20] = static_cast<std::uint8_t>(system.key6Flag);
  expected[21] = static_cast<std::uint8_t>(system.winFlag);
  expected[22] = 2;
  expected[25] = 2;
  EXPECT_EQ(Block(0), expected);

  light.mode = 31;
  page_->SetLightParameters(light);
  EXPECT_EQ(page_->WriteSettingsToDevice(0, 0, 1, 0, 0), 1);
  EXPECT_EQ(Block(0)[1], codes[0]);
}

TEST_P(KeyboardPage, AModeCodeTheListLacksIsWrittenBackUnchanged) {
  Keyboard().SetMemory(emu::command::ReadSettings, 1, std::vector<std::uint8_t>{0xEE});
  Attach();
  EXPECT_EQ(page_->WriteSettingsToDevice(0, 0, 1, 0, 0), 1);
  EXPECT_EQ(Block(0)[1], 0xEE);
}

TEST_P(KeyboardPage, KeyMapRenumbersMacrosInKeyOrderAndDropsUnknownOnes) {
  Attach();
  WriteFile(Folder() / "macro.config",
            R"({"MacroInfo": [{"MacroName": "a", "Guid": "m0"}, {"MacroName": "b", "Guid": "m1"},
                {"MacroName": "c", "Guid": "m2"}, {"MacroName": "d", "Guid": "m3"},
                {"MacroName": "e", "Guid": "m4"}]})");
  std::vector<KeyListEntry> keys = page_->KeyList();
  ASSERT_EQ(keys.size(), 170u);
  // Positions 22, 23, 24 (1, 2, 3) play macros 4, 1, 4; position 25 macro 7 (not in the list).
  const auto macro = [](std::uint8_t index) { return KeyAssignment{0, 0x70, index, 1}; };
  keys[22].assignment = macro(4);
  keys[23].assignment = macro(1);
  keys[24].assignment = macro(4);
  keys[25].assignment = macro(7);
  EXPECT_EQ(page_->WriteKeyMapToDevice(keys), 1);
  const auto map = Keyboard().Memory(emu::command::ReadKeyMap);
  const auto& maps = page_->Maps();
  const auto at = [&](int position) {
    const std::size_t k = maps.keyIndex[static_cast<std::size_t>(position)];
    return std::vector<std::uint8_t>(map.begin() + 3 * k, map.begin() + 3 * k + 3);
  };
  EXPECT_EQ(at(22), (std::vector<std::uint8_t>{0x70, 0, 1}));
  EXPECT_EQ(at(23), (std::vector<std::uint8_t>{0x70, 1, 1}));
  EXPECT_EQ(at(24), (std::vector<std::uint8_t>{0x70, 0, 1}));
  const kb::Code def = kb::DefaultCode(25);
  EXPECT_EQ(at(25), (std::vector<std::uint8_t>{def[0], def[1], def[2]}));
  EXPECT_EQ(at(0), (std::vector<std::uint8_t>{0x20, 0, 0x29}));  // untouched keys keep theirs
}

TEST_P(KeyboardPage, RepairResetsKeysOfMissingMacrosButNotWhenTheListCannotBeRead) {
  Attach();
  Json::Value file = LoadJsonFile(Folder() / "profile1.Json");
  file["Device"][0]["KeyList"][22]["Assignment"] = 0x700101;  // macro 1
  file["Device"][0]["KeyList"][23]["Assignment"] = 0x710401;  // macro 4
  SaveJsonFile(Folder() / "profile1.Json", file);
  page_->LoadProfile();
  const auto macroOf = [&](int position) {
    return page_->KeyList()[static_cast<std::size_t>(position)].assignment.type;
  };
  ASSERT_EQ(macroOf(22), 0x70);
  ASSERT_EQ(macroOf(23), 0x71);

  // A list that exists but does not parse says nothing about which macros are gone.
  WriteFile(Folder() / "macro.config", R"({"MacroInfo": [{"Guid": "a"}, )");
  page_->RepairMacroKeys();
  EXPECT_EQ(macroOf(22), 0x70);
  EXPECT_EQ(macroOf(23), 0x71);
  EXPECT_EQ(LoadJsonFile(Folder() / "profile1.Json")["Device"][0]["KeyList"][23]["Assignment"],
            0x710401);

  // Two macros: macro 4 is gone and its key gets its default back.
  WriteFile(Folder() / "macro.config", R"({"MacroInfo": [{"Guid": "a"}, {"Guid": "b"}]})");
  page_->RepairMacroKeys();
  EXPECT_EQ(macroOf(22), 0x70);
  const kb::Code def = kb::DefaultCode(23);
  EXPECT_EQ(page_->KeyList()[23].assignment.Packed(),
            static_cast<std::uint32_t>(def[0] << 16 | def[1] << 8 | def[2]));
}

TEST_P(KeyboardPage, MacroImageCarriesTheFilesEventsAndATooLargeOneSendsNothing) {
  Attach();
  WriteFile(
      Folder() / "macro.config",
      R"({"MacroInfo": [{"MacroName": "a", "Guid": "small"}, {"MacroName": "b", "Guid": "big"},
                {"MacroName": "c", "Guid": "../escape"}]})");
  WriteFile(Folder() / "small.mac",
            R"({"Events": [{"Action": "down", "Button": 4, "Type": 9, "Delay": "300"},
                           {"Action": "up", "Button": 4, "Type": 9, "Delay": 0}]})");
  Json::Value big;
  for (int i = 0; i < 252; ++i) {
    Json::Value e;
    e["Action"] = "down", e["Button"] = 5, e["Type"] = 9, e["Delay"] = "1";
    big["Events"].append(e);
  }
  SaveJsonFile(Folder() / "big.mac", big);

  // 16 + 6 + 4 x 252 = 1030 bytes on 8 x 128: two events too many; nothing is sent.
  Keyboard().ClearTraffic();
  EXPECT_EQ(page_->WriteMacrosToDevice({1}), 2);
  for (const auto& r : Requests()) EXPECT_NE(r.command, emu::command::WriteMacro);

  EXPECT_EQ(page_->WriteMacrosToDevice({0, 2}), CTarnwellKeyboardDevice::kMacrosWritten);
  const auto image = Keyboard().Memory(emu::command::WriteMacro);
  EXPECT_EQ(image[0], 0xAA);
  EXPECT_EQ(image[1], 0x55);
  EXPECT_EQ(image[4], 2);  // two macros; the one named by a path carries no events
  const std::size_t first = image[16] | image[17] << 8;
  EXPECT_EQ(image[first], 2);                         // two events
  const std::uint8_t down[] = {0x2C, 0x01, 0x89, 4};  // 300 ms, type 9 with "down", button 4
  EXPECT_TRUE(std::equal(std::begin(down), std::end(down), image.begin() + first + 4));
  const std::size_t second = image[18] | image[19] << 8;
  EXPECT_EQ(image[second], 0);

  // A list that cannot be read says nothing about the macros; no list at all is no macros, so
  // keys can still be saved to a keyboard that never had one.
  { std::ofstream(Folder() / "macro.config") << "{\"MacroInfo\": ["; }
  EXPECT_EQ(page_->WriteMacrosToDevice({0}), CTarnwellKeyboardDevice::kMacroListUnreadable);
  fs::remove(Folder() / "macro.config");
  EXPECT_EQ(page_->WriteMacrosToDevice({}), CTarnwellKeyboardDevice::kMacrosWritten);
}

TEST_P(KeyboardPage, ListenerReportsSwitchTheActiveBlockAndAskForARefresh) {
  Attach();
  int refreshes = 0;
  page_->SetRefreshRequestHandler([&] { ++refreshes; });
  const auto ids = emu::IdsOf(emu::Kind::Keyboard);
  const std::string consumer = testsupport::FindPath(Receiver() ? ids.receiver : ids.cable, 3);
  ASSERT_FALSE(consumer.empty());
  page_->AttachListener(consumer, Receiver());
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, 0x1125));
  ASSERT_TRUE(Pump([&] { return page_->ActiveBlock() == 5; }));
  EXPECT_EQ(page_->StoredBlock()[0], 5);
  EXPECT_EQ(page_->StoredBlock()[26], 2);
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, 0x1003));
  ASSERT_TRUE(Pump([&] { return page_->ActiveBlock() == 3; }));
  EXPECT_EQ(page_->StoredBlock()[26], 2);  // 0x10nn leaves the slot
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, 0x0401));
  ASSERT_TRUE(Pump([&] { return refreshes == 1; }));
  // 0x0402 asks only on the cable.
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, 0x0402));
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, 0x0401));
  ASSERT_TRUE(Pump([&] { return refreshes >= 2; }));
  Drain();
  EXPECT_EQ(refreshes, Receiver() ? 2 : 3);
  page_->DetachListener(Receiver());
}

TEST_P(KeyboardPage, BadRepliesKeepThePreviousValues) {
  Attach();
  const auto block = page_->StoredBlock();
  const LightSetting light = page_->GetLightParameters();
  // An active block beyond the memory: the read fails, nothing changes.
  Keyboard().SetMemory(emu::command::ReadSettings, 0, std::vector<std::uint8_t>{200});
  page_->RefreshFromDevice();
  Drain();
  EXPECT_EQ(page_->StoredBlock(), block);
  EXPECT_EQ(page_->GetLightParameters(), light);
  // A refused read, and on the cable a keyboard that does not answer at all (through the receiver
  // that costs the receiver's long time-outs).
  Keyboard().SetMemory(emu::command::ReadSettings, 0, std::vector<std::uint8_t>{1});
  Keyboard().InjectFault({emu::FaultKind::StatusError, 1});
  page_->RefreshFromDevice();
  Drain();
  EXPECT_EQ(page_->StoredBlock(), block);
  if (!Receiver()) {
    Keyboard().InjectFault({emu::FaultKind::NoReply, 4});
    page_->RefreshFromDevice();
    Drain();
    EXPECT_EQ(page_->StoredBlock(), block);
  }
  Keyboard().ClearFaults();
}

TEST_P(KeyboardPage, MoreThan170KeysLeavesNoLayoutAndWritesNoKeyMap) {
  Keyboard().SetMemory(emu::command::ReadInfo, 5, std::vector<std::uint8_t>{200});
  Attach();
  const auto& maps = page_->Maps();
  EXPECT_EQ(std::count(maps.keyIndex.begin(), maps.keyIndex.end(), kb::kNone), 170);
  Keyboard().ClearTraffic();
  EXPECT_EQ(page_->WriteKeyMapToDevice(page_->KeyList()), 0);
  for (const auto& r : Requests()) EXPECT_NE(r.command, emu::command::WriteKeyMap);
  page_->SetLightingState({.mode = 29});
  EXPECT_EQ(page_->SendLiveFrame(), 1);
  EXPECT_EQ(Keyboard().FramesCompleted(), 0);
}

TEST_P(KeyboardPage, LiveFramesGoOutOnlyInTheStreamingModesAtEachKeysSlot) {
  Attach();
  page_->SetLightingState({.mode = 5});
  page_->SetLedColour(0, 0xFF0000FF);  // Esc red at full brightness
  EXPECT_EQ(page_->SendLiveFrame(), 1);
  EXPECT_EQ(Keyboard().FramesCompleted(), 0);
  page_->SetLightingState({.mode = 29});
  page_->SetLedColour(0, 0xFF0000FF);
  ASSERT_EQ(page_->SendLiveFrame(), 1);
  ASSERT_EQ(Keyboard().FramesCompleted(), 1);
  const auto frame = Keyboard().LastFrame();
  const std::size_t slot = page_->Maps().ledSlot[0];
  EXPECT_EQ(frame[3 * slot], 254);
  EXPECT_EQ(frame[3 * slot + 1], 0);
}

TEST_P(KeyboardPage, CustomColoursGoToEachKeysSlotScaledByTheirBrightness) {
  Attach();
  LightSetting light = page_->GetLightParameters();
  light.customGroup = 3;
  page_->SetLightParameters(light);
  std::vector<LightColor> colours(170);
  colours[0] = {200, 100, 50, 128};    // Esc at half brightness
  colours[18] = {255, 255, 255, 255};  // a position without a key: nothing
  ASSERT_EQ(page_->Maps().ledSlot[18], kb::kNone);
  EXPECT_EQ(page_->WriteCustomColours(colours), 1);
  const auto memory = Keyboard().Memory(emu::command::WriteColours);
  const std::size_t slot = page_->Maps().ledSlot[0];
  const std::size_t at = 3 * 512 + 3 * slot;  // the group's table, then the key's slot
  EXPECT_EQ(memory[at], 100);
  EXPECT_EQ(memory[at + 1], 50);
  EXPECT_EQ(memory[at + 2], 25);
  const auto lit = std::count_if(memory.begin() + 3 * 512, memory.begin() + 4 * 512,
                                 [](std::uint8_t b) { return b != 0; });
  EXPECT_EQ(lit, 3);
}

TEST_P(KeyboardPage, ACustomGroupPastTheAddressRangeOverwritesNoOtherGroup) {
  Attach();
  // Group 128 starts at 128 x 512 = 0x10000, which a 16-bit address takes as group 0.
  for (const std::uint8_t group : {128, 255}) {
    LightSetting light = page_->GetLightParameters();
    light.customGroup = group;
    page_->SetLightParameters(light);
    EXPECT_EQ(page_->WriteCustomColours(std::vector<LightColor>(170, {255, 255, 255, 255})), 0);
  }
  const auto memory = Keyboard().Memory(emu::command::WriteColours);
  EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), static_cast<long>(memory.size()));
}

TEST_P(KeyboardPage, TheKeyPictureShowsTheProfilesCustomColoursInTheCustomMode) {
  // The keyboard runs the custom mode; the profile keeps its colours in its chosen group 1.
  const std::vector<int> codes = ShippedModeCodes();
  ASSERT_GE(codes.size(), 31u);
  const std::uint8_t code = static_cast<std::uint8_t>(codes[20]);
  Keyboard().SetMemory(emu::command::ReadSettings, 1, std::span(&code, 1));
  Json::Value profile;
  Json::Value& custom = profile["Device"][0]["CustomLightMode"];
  custom["CustomLightModeGroupIndex"] = 1;
  for (const int p : {0, 1, 40}) {
    Json::Value& colour = custom["LightColorInfo"][1][p];
    colour["Red"] = 0x10 + p, colour["Green"] = 0x20, colour["Blue"] = 0x30, colour["Alpha"] = 255;
  }
  WriteFile(Folder() / "profile1.Json", profile.toStyledString());
  Attach();  // as after a restart
  ASSERT_EQ(page_->GetLightParameters().mode, 20);
  for (const int p : {0, 1, 40})
    EXPECT_EQ(page_->GetLedColour(p) & 0xFFFFFF, 0x302010u + p) << "position " << p;

  // Back from another effect, the keys show their own colours again, not the effect's last ones.
  LightSetting light = page_->GetLightParameters();
  light.mode = 6;
  light.red = 0xFF;
  page_->SetLightParameters(light);
  ASSERT_TRUE(Pump([&] { return (page_->GetLedColour(40) & 0xFF) == 0xFF; }));
  light.mode = 20;
  page_->SetLightParameters(light);
  ASSERT_TRUE(Pump([&] { return (page_->GetLedColour(40) & 0xFFFFFF) == 0x302038u; }));
  EXPECT_EQ(page_->GetLedColour(2) & 0xFFFFFF, 0u);  // a key the profile left dark

  // Another profile in the same mode shows its own colours.
  custom["LightColorInfo"][1][40]["Red"] = 0x99;
  profile["Device"][0]["LightInfo"]["SelectItem"] = 20;
  WriteFile(Folder() / "other.Json", profile.toStyledString());
  page_->SetProfileId("other");
  page_->LoadProfile();
  EXPECT_EQ(page_->GetLedColour(40) & 0xFFFFFF, 0x302099u);
}

// The window's synchronised effect paints every key; when it ends, every key shows the page's own
// effect again, including those the effect does not repaint at each step (the custom colours, the
// resting keys of a reactive effect).
TEST_P(KeyboardPage, AtTheEndOfTheSynchronisedEffectEveryKeyShowsThePagesEffectAgain) {
  Json::Value profile;
  Json::Value& custom = profile["Device"][0]["CustomLightMode"];
  custom["CustomLightModeGroupIndex"] = 0;
  Json::Value& colour = custom["LightColorInfo"][0][40];
  colour["Red"] = 0x50, colour["Green"] = 0x20, colour["Blue"] = 0x30, colour["Alpha"] = 255;
  WriteFile(Folder() / "profile1.Json", profile.toStyledString());
  Attach();
  // What each key shows: its colour at its brightness, as the device gets it.
  const auto lights = [&] {
    std::vector<std::uint32_t> all;
    for (int i = 0; i < static_cast<int>(page_->LedCount()); ++i) {
      const std::uint32_t c = page_->GetLedColour(i), level = c >> 24;
      all.push_back((c & 0xFF) * level / 256 | ((c >> 8) & 0xFF) * level / 256 << 8 |
                    ((c >> 16) & 0xFF) * level / 256 << 16);
    }
    return all;
  };
  // Custom colours, a reactive effect at rest, a steady colour.
  for (const int mode : {20, 8, 6}) {
    SCOPED_TRACE(mode);
    LightSetting light = page_->GetLightParameters();
    light.mode = static_cast<std::uint8_t>(mode);
    light.brightness = 4;
    light.red = 0x11, light.green = 0x22, light.blue = 0x33;
    page_->SetLightParameters(light);
    Drain();
    testsupport::PumpFor(std::chrono::milliseconds(100));
    const std::vector<std::uint32_t> own = lights();
    ASSERT_NE(own[40], 0x00FE00u);
    // Synchronised, as the window paints it: every LED in the same colour.
    page_->SetLightSync(1);
    for (int i = 0; i < static_cast<int>(page_->LedCount()); ++i)
      page_->SetLedColour(i, 0xFF00FF00u);
    Drain();
    page_->SetLightSync(0);
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return lights() == own; }, std::chrono::milliseconds(600)))
        << std::hex << "key 40 " << page_->GetLedColour(40) << ", was " << own[40] << "; key 2 "
        << page_->GetLedColour(2) << ", was " << own[2];
  }
}

TEST_P(KeyboardPage, AnEffectOfOurOwnDesignLeavesNoKeyLitFromTheModeBefore) {
  Attach();
  LightSetting light = page_->GetLightParameters();
  light.mode = 6;
  light.brightness = 4;
  light.red = 0xFF, light.green = 0, light.blue = 0;
  page_->SetLightParameters(light);
  ASSERT_TRUE(Pump([&] { return (page_->GetLedColour(169) & 0xFFFFFF) == 0xFF; }));
  // Music without sound: nothing of the static red stays on any key.
  light.mode = 29;
  page_->SetLightParameters(light);
  ASSERT_TRUE(Pump([&] {
    for (int p = 0; p < 170; ++p)
      if ((page_->GetLedColour(p) & 0xFFFFFF) == 0xFF) return false;
    return true;
  }));
}

TEST_P(KeyboardPage, AProfileWithLightingOutOfRangeShowsAndWritesTheSameSaneValues) {
  Attach();
  Json::Value profile;
  Json::Value& light = profile["Device"][0]["LightInfo"];
  light["SelectItem"] = 200, light["Light"] = 9, light["Speed"] = 9, light["Red"] = 5;
  WriteFile(Folder() / "hostile.Json", profile.toStyledString());
  page_->SetProfileId("hostile");
  page_->LoadProfile();
  const LightSetting shown = page_->GetLightParameters();
  EXPECT_EQ(shown.mode, 0);
  EXPECT_EQ(shown.brightness, 4);
  EXPECT_EQ(shown.speed, 4);
  EXPECT_EQ(shown.red, 5);
  EXPECT_EQ(page_->GetLightingState().mode, 0);
  EXPECT_EQ(page_->WriteSettingsToDevice(0, 0, 1, 0, 0), 1);
  const std::vector<std::uint8_t> block = Block(0);
  EXPECT_EQ(block[1], ShippedModeCodes().at(0));
  EXPECT_EQ(block[2], 4);  // what the page shows, not the file's 9
  EXPECT_EQ(block[3], 0);
}

TEST_P(KeyboardPage, TheLightingThreadAnimatesTheModesThatMoveAndShowsTheStillOnes) {
  Attach();
  page_->SetLightingState({.mode = 6, .brightness = 4, .red = 9, .green = 8, .blue = 7});
  ASSERT_TRUE(Pump([&] { return page_->GetLedColour(0) == 0xFF070809u; }));
  EXPECT_EQ(page_->GetLedColour(169), 0xFF070809u);
  // Breathing: the colours move step by step.
  page_->SetLightingState({.mode = 5, .brightness = 4, .speed = 4, .multiColour = 1});
  const std::uint64_t steps = page_->LightingSteps();
  ASSERT_TRUE(Pump([&] { return page_->LightingSteps() >= steps + 3; }));
  const std::uint32_t before = page_->GetLedColour(0);
  ASSERT_TRUE(Pump([&] { return page_->GetLedColour(0) != before; }));
  // While the window animates every device, the page's thread leaves the colours alone.
  page_->SetLightSync(1);
  page_->SetLightingState({.mode = 6, .brightness = 4, .red = 1});
  page_->SetLedColour(0, 0x11223344);
  const std::uint64_t synced = page_->LightingSteps();
  page_->SetLightingState({.mode = 6, .brightness = 4, .red = 2});
  Drain();
  EXPECT_EQ(page_->GetLedColour(0), 0x11223344u);
  EXPECT_LE(page_->LightingSteps(), synced + 1);  // a step already under way may end
  // The thread sleeps while the window animates; the end of the synchronised effect wakes it (its
  // own bound is a second), and the page shows its mode again.
  testsupport::PumpFor(std::chrono::milliseconds(150));
  page_->SetLightSync(0);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return page_->GetLedColour(0) == 0xFF000002u; },
                                     std::chrono::milliseconds(600)));
}

TEST_P(KeyboardPage, WirelessStatusReachesThePowerPanel) {
  QFile file(HALVEX_POWER_LAYOUT);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  CMpDevicePowerUI* panel = nullptr;
  TestWindow host(file.readAll().toStdString());
  host.factory = [&](std::string_view tag) -> CControlUI* {
    if (!EqualsAsciiNoCase(tag, "MpDevicePower")) return nullptr;
    panel = new CMpDevicePowerUI;
    return panel;
  };
  host.Create(0, "power", WS_POPUP, 0, 0, 0, 300, 40);
  ASSERT_NE(panel, nullptr);
  page_->SetPowerPanel(panel);
  Attach();
  page_->ReadWirelessStatus();
  ASSERT_TRUE(Pump([&] { return panel->PowerStatus()[0] == 85; }));
  EXPECT_EQ(panel->PowerStatus()[3], Receiver() ? 1 : 0);
  EXPECT_EQ(host.pm().FindControl("device_power_value")->GetText(), "85%");
  EXPECT_EQ(static_cast<CProgressUI*>(host.pm().FindControl("device_Power_progress"))->GetValue(),
            15);
  EXPECT_EQ(host.pm().FindControl("device_wuxian_logo")->IsVisible(), Receiver());
  // A hidden window asks for nothing.
  Keyboard().ClearTraffic();
  page_->SetWindowHidden(true);
  page_->ReadWirelessStatus();
  EXPECT_TRUE(Requests().empty());
  page_->SetPowerPanel(nullptr);
}

TEST_P(KeyboardPage, SystemControlsShowAndChangeTheSettings) {
  Attach();
  CPaintManagerUI& pm = window_->pm();
  auto* option = static_cast<COptionUI*>(pm.FindSubControlByName(page_, "repeat_delay_check_2"));
  ASSERT_NE(option, nullptr);
  page_->SetRepeatDelayOption(2);
  Drain();
  EXPECT_TRUE(option->IsSelected());
  EXPECT_EQ(page_->SystemSettings().repeatDelay, 2);
  CControlUI* label = pm.FindSubControlByName(page_, "repeat_delay_time_label1");
  ASSERT_NE(label, nullptr);
  const std::string text = label->GetText();
  EXPECT_TRUE(text.ends_with("750ms")) << text;
  EXPECT_GT(text.size(), 5u);
  EXPECT_NE(text.find_first_not_of("0123456789ms"), std::string::npos);
  auto* slider = static_cast<CSliderUI*>(pm.FindSubControlByName(page_, "repeat_rate_slider"));
  ASSERT_NE(slider, nullptr);
  page_->SetRepeatRate(7);
  Drain();
  EXPECT_EQ(slider->GetValue(), 7);
  EXPECT_EQ(pm.FindSubControlByName(page_, "repeat_rate_value_label")->GetText(), "7");
  auto* lock = static_cast<COptionUI*>(pm.FindSubControlByName(page_, "winlockflag_option"));
  ASSERT_NE(lock, nullptr);
  page_->SetLockOption("winlockflag_option", true);
  Drain();
  EXPECT_TRUE(lock->IsSelected());
  EXPECT_EQ(page_->SystemSettings().winFlag, 1);
  EXPECT_EQ(Block(0)[21], 1);
  const Json::Value file = LoadJsonFile(Folder() / "profile1.Json");
  EXPECT_EQ(file["Device"][0]["SystemStages"]["RepeatDelay"].asInt(), 2);
  EXPECT_EQ(file["Device"][0]["SystemStages"]["WinFlag"].asInt(), 1);
  EXPECT_EQ(file["Device"][0]["SystemStages"]["Repeat"].asInt(), 7);
  // A stored option past the range shows option 0.
  Json::Value edited = file;
  edited["Device"][0]["SystemStages"]["PollingRate"] = 9;
  SaveJsonFile(Folder() / "profile1.Json", edited);
  page_->LoadProfile();
  page_->RefreshPage();
  for (int i = 0; i < 4; ++i) {
    auto* polling = static_cast<COptionUI*>(
        pm.FindSubControlByName(page_, "polling_rate_option_" + std::to_string(i)));
    ASSERT_NE(polling, nullptr);
    EXPECT_EQ(polling->IsSelected(), i == 0) << i;
  }
}

TEST_P(KeyboardPage, APageDestroyedWhileItsAttachWaitsOnTheKeyboardGoesCleanly) {
  const auto ids = emu::IdsOf(emu::Kind::Keyboard);
  ASSERT_TRUE(Receiver() ? emulator_.PlugReceiver(emu::Kind::Keyboard)
                         : emulator_.PlugCable(emu::Kind::Keyboard));
  const std::string path = testsupport::FindPath(Receiver() ? ids.receiver : ids.cable, 4);
  ASSERT_TRUE(page_->Link().Attach(path, Receiver()));
  Keyboard().ClearTraffic();
  Keyboard().SetReplyDelay(std::chrono::milliseconds(100));
  page_->OnAttached();
  ASSERT_TRUE(Pump([&] { return !Requests().empty(); }));
  window_.reset();  // deletes the page while its thread waits on a reply
  page_ = nullptr;
  Keyboard().SetReplyDelay(std::chrono::milliseconds(0));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(attaches_, 0);
}

TEST_P(KeyboardPage, ListenersComeAndGoWhileTheKeyboardReports) {
  // Each stop and restart closes the interface; a thread still unpacking a report must not read
  // what the close freed (the address sanitizer build sees it).
  Attach();
  const auto ids = emu::IdsOf(emu::Kind::Keyboard);
  const std::string consumer = testsupport::FindPath(Receiver() ? ids.receiver : ids.cable, 3);
  ASSERT_FALSE(consumer.empty());
  std::atomic<bool> done{false};
  std::thread keyboard([&] {
    for (std::uint16_t n = 0; !done; ++n) {
      emulator_.SendConsumer(emu::Kind::Keyboard, static_cast<std::uint16_t>(0x1100 | (n & 0xFF)));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int i = 0; i < 300; ++i) {
    page_->AttachListener(consumer, Receiver());
    QCoreApplication::processEvents();
    if (i % 2) page_->DetachListener(Receiver());
  }
  done = true;
  keyboard.join();
  page_->DetachListener(Receiver());
  QCoreApplication::processEvents();
  EXPECT_FALSE(page_->Link().Listener(Receiver()).isOpen());
}

}  // namespace
