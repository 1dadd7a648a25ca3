// The main window's notification routing: control names split into prefix and index, tables
// matched without regard to case, and real notifications from the keyboard page's controls
// reaching the keyboard and its profile.
#include <gtest/gtest.h>

#include "app/ControlNames.h"
#include "app/WindowFixture.h"
#include "devices/DeviceKinds.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "profiles/JsonFile.h"
#include "support/EventLoop.h"
#include "windows/DeviceOption.h"
#include "windows/DeviceProfile.h"

using namespace std::chrono_literals;

namespace {

TEST(ControlNames, SplitAtTheLastUnderscoreWithTheRestAsANumber) {
  struct Case {
    const char* name;
    bool splits;
    const char* prefix;
    int index;
  };
  const Case cases[] = {
      {"key_12", true, "key_", 12},
      {"key_", true, "key_", 0},  // nothing after the underscore: index 0
      {"DPI_enable_check_2", true, "DPI_enable_check_", 2},
      {"closebtn", false, "", 0},
      {"key_x7", true, "key_", 0},  // not a number
      {"key_7x", true, "key_", 7},  // digits up to the first other character
      {"key_-3", true, "key_", -3},
      {"key_ 4", true, "key_", 4},
      {"key_99999999999", true, "key_", 2147483647},
  };
  for (const Case& c : cases) {
    const auto split = app::SplitControlName(c.name);
    ASSERT_EQ(split.has_value(), c.splits) << c.name;
    if (!split) continue;
    EXPECT_EQ(split->prefix, c.prefix) << c.name;
    EXPECT_EQ(split->index, c.index) << c.name;
  }
}

TEST(ControlNames, TablesMatchWithoutRegardToCaseAndPrefixesFallThrough) {
  int index = -1;
  const auto* route = CMainWnd::FindRoute(CMainWnd::ClickRoutes(), "CloseBtn", index);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->name, "closebtn");
  route = CMainWnd::FindRoute(CMainWnd::ClickRoutes(), "KEY_5", index);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->name, "key_");
  EXPECT_EQ(index, 5);
  // "key_butt_keysave" splits into "key_butt_": the key buttons' prefix does not take it.
  route = CMainWnd::FindRoute(CMainWnd::ClickRoutes(), "key_butt_keysave", index);
  EXPECT_TRUE(route == nullptr || route->name != "key_");
  route = CMainWnd::FindRoute(CMainWnd::SelectRoutes(), "SYSTEM_op_TAB", index);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(index, 4);
  route = CMainWnd::FindRoute(CMainWnd::SelectRoutes(), "polling_rate_option_3", index);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(CMainWnd::FindRoute(CMainWnd::SelectRoutes(), "no_such_control", index), nullptr);
  // The window's own notification types each have a table; others are not routed.
  EXPECT_NE(CMainWnd::RoutesOf("click"), nullptr);
  EXPECT_NE(CMainWnd::RoutesOf("killfocus"), nullptr);
  EXPECT_EQ(CMainWnd::RoutesOf("msenter"), nullptr);
}

class Routing : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    hid::UseVirtualBackend();
    emulator_ = std::make_unique<emu::Emulator>();
    window_ = new CMainWnd;
    ASSERT_NE(
        window_->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return window_->WorkerRunning(CMainWnd::kDetectionSlot); }));
    keyboard_ = static_cast<CTarnwellKeyboardDevice*>(
        window_->Pages(device::PageType::Keyboard).front()->GetInterface("TarnwellKeyboardDevice"));
    ASSERT_NE(keyboard_, nullptr);
    keyboard_->SetAttachedHandler([this] { ++attaches_; });
    emulator_->PlugCable(emu::Kind::Keyboard);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return attaches_ > 0; }, 10s));
    ASSERT_EQ(window_->CurrentPage(), keyboard_);
  }
  void TearDown() override {
    if (window_) Destroy(window_);
    emulator_.reset();
    Windows::TearDown();
  }
  template <typename T = CControlUI>
  T* Control(std::string_view name) {
    return static_cast<T*>(window_->PaintManager().FindSubControlByName(keyboard_, name));
  }
  std::uint8_t BlockByte(std::size_t at) {
    return emulator_->DeviceOf(emu::Kind::Keyboard)->Memory(emu::command::ReadSettings)[at];
  }
  bool Settled() {
    return testsupport::PumpUntil([&] { return keyboard_->Worker().Idle(); });
  }

  std::unique_ptr<emu::Emulator> emulator_;
  CMainWnd* window_ = nullptr;
  CTarnwellKeyboardDevice* keyboard_ = nullptr;
  int attaches_ = 0;
};

TEST_F(Routing, TheKeyboardsSystemControlsReachItsSettingsAndTheDevice) {
  auto* polling = Control<COptionUI>("polling_rate_option_2");
  ASSERT_NE(polling, nullptr);
  polling->Selected(true);  // notifies as a click does
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->SystemSettings().pollingRate, 2);
  EXPECT_EQ(BlockByte(22), 2);

  auto* six = Control<COptionUI>("6flag_option");
  ASSERT_NE(six, nullptr);
  six->Selected(true);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->SystemSettings().key6Flag, 1);
  EXPECT_EQ(BlockByte(20), 1);
  six->Selected(false);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(BlockByte(20), 0);

  auto* slider = Control<CSliderUI>("repeat_rate_slider");
  ASSERT_NE(slider, nullptr);
  slider->SetValue(9);
  window_->PaintManager().SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  EXPECT_EQ(keyboard_->SystemSettings().repeat, 9);

  auto* delay = Control<COptionUI>("repeat_delay_check_3");
  ASSERT_NE(delay, nullptr);
  delay->Selected(true);
  EXPECT_EQ(keyboard_->SystemSettings().repeatDelay, 3);
  EXPECT_TRUE(Control("repeat_delay_time_label1")->GetText().ends_with("1000ms"));
}

TEST_F(Routing, FunctionTabsSwitchThePagesPanels) {
  auto* system = Control<COptionUI>("system_Op_tab");
  ASSERT_NE(system, nullptr);
  system->Selected(true);
  auto* panels = Control<CTabLayoutUI>("device_function_switch");
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->GetCurSel(), 3);
  Control<COptionUI>("deng_Op_tab")->Selected(true);
  EXPECT_EQ(panels->GetCurSel(), 0);
}

TEST_F(Routing, AfterADeleteThePageNoLongerSavesIntoTheDeletedProfile) {
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  ASSERT_NE(store, nullptr);
  store->CreateProfile();
  ASSERT_EQ(store->CurrentProfileIndex(), 0);
  const std::string deleted = store->CurrentProfileUuid();
  const std::filesystem::path deletedFile = keyboard_->DataFolder() / (deleted + ".Json");
  ASSERT_TRUE(std::filesystem::exists(deletedFile));
  window_->PaintManager().SendNotify(Control("device_sub_btn"), DUI_MSGTYPE_CLICK);
  ASSERT_NE(store->CurrentProfileUuid(), deleted);
  // A setting changed at once, before the list's delayed load: it belongs to the profile now shown.
  const int polling = (keyboard_->SystemSettings().pollingRate + 1) % 4;
  Control<COptionUI>("polling_rate_option_" + std::to_string(polling))->Selected(true);
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(std::filesystem::exists(deletedFile));
  EXPECT_EQ(keyboard_->GetProfileTag(),
            (keyboard_->DataFolder() / (store->CurrentProfileUuid() + ".Json")).string());
}

TEST_F(Routing, AProfileChosenOnAPageLoadsThereEvenWhenAnotherPageTakesTheView) {
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  ASSERT_NE(store, nullptr);
  store->CreateProfile();
  ASSERT_EQ(store->ProfileCount(), 2);
  const std::string chosen = store->ProfilePathAt(1).stem().string();
  CTarnwellUSBDevice* mouse = window_->Pages(device::PageType::Mouse).front();
  emulator_->PlugCable(emu::Kind::Mouse);
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return mouse->Channel().IsOpen() && window_->VisibleTabs() == 2; }, 10s));
  static_cast<CDeviceOptionUI*>(keyboard_->SelectorTab())->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), keyboard_);

  // The user picks the second profile and turns to the mouse before the choice is loaded.
  Control<CComboUI>("device_profile_combo")->SelectItem(1, false, true);
  static_cast<CDeviceOptionUI*>(mouse->SelectorTab())->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), mouse);
  ASSERT_NE(mouse->ProfileStore(), nullptr);
  const std::string mouseProfile = mouse->ProfileStore()->CurrentProfileUuid();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return store->CurrentProfileUuid() == chosen; }, 5s));
  EXPECT_EQ(keyboard_->GetProfileTag(), (keyboard_->DataFolder() / (chosen + ".Json")).string());
  EXPECT_EQ(mouse->ProfileStore()->CurrentProfileUuid(), mouseProfile);
}

TEST_F(Routing, AProfileFileDeletedBehindTheProgramsBackComesBackWithItsNameWhenChosen) {
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  ASSERT_NE(store, nullptr);
  store->CreateProfile();
  ASSERT_EQ(store->ProfileCount(), 2);
  const std::filesystem::path file = store->ProfilePathAt(1);
  const std::string uuid = file.stem().string();
  ASSERT_TRUE(std::filesystem::remove(file));
  Control<CComboUI>("device_profile_combo")->SelectItem(1, false, true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return store->CurrentProfileUuid() == uuid; }, 5s));
  ASSERT_TRUE(Settled());
  // Without its name and identifier the file could neither be listed again nor imported.
  const Json::Value document = LoadJsonFile(file);
  EXPECT_EQ(document["profileUUID"].asString(), uuid);
  EXPECT_EQ(document["profilename"].asString(), "profile2");
  EXPECT_TRUE(document["Device"].isArray());
}

TEST_F(Routing, AProfileOfAnotherKindImportedAndChosenLoadsWithoutHarm) {
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  ASSERT_NE(store, nullptr);
  // Sections the keyboard knows, each with a type it does not expect.
  Json::Value other;
  other["profilename"] = "mouse";
  other["profileUUID"] = "2020_01_01_00_00_00_000";
  Json::Value& entry = other["Device"][0];
  entry["KeyList"] = Json::Value(Json::objectValue);
  entry["KeyList"]["x"] = 1;
  entry["LightInfo"] = Json::Value(Json::arrayValue);
  entry["LightInfo"].append(-7);
  entry["AudioLightInfo"] = "loud";
  entry["SystemStages"] = 3.5;
  entry["CustomLightMode"] = Json::Value(Json::arrayValue);
  entry["DPIInfo"][0]["DPI"] = 800;
  const std::filesystem::path source = keyboard_->DataFolder().parent_path() / "mouse.json";
  ASSERT_EQ(SaveJsonFile(source, other), 0);
  store->ImportProfile(source);
  ASSERT_EQ(store->ProfileCount(), 2);
  const std::string imported = store->ProfilePathAt(1).stem().string();
  Control<CComboUI>("device_profile_combo")->SelectItem(1, false, true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return store->CurrentProfileUuid() == imported; }, 5s));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetProfileTag(), store->ProfilePathAt(1).string());
  EXPECT_TRUE(keyboard_->Channel().IsOpen());
  // The page still works on it.
  const int polling = (keyboard_->SystemSettings().pollingRate + 1) % 4;
  Control<COptionUI>("polling_rate_option_" + std::to_string(polling))->Selected(true);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(BlockByte(22), polling);
}

}  // namespace
