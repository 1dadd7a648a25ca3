// The main window's notification routing: control names split into prefix and index, tables
// matched without regard to case, and real notifications from the keyboard page's controls
// reaching the keyboard and its profile.
#include <gtest/gtest.h>

#include <set>

#include "app/AppIds.h"
#include "app/ControlNames.h"
#include "app/WindowFixture.h"
#include "devices/DeviceKinds.h"
#include "emulator/Emulator.h"
#include "panels/DeviceHook.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "platform/hid/Hid.h"
#include "profiles/JsonFile.h"
#include "profiles/MacroFiles.h"
#include "support/EventLoop.h"
#include "windows/DeviceKeyButton.h"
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

// ---- macros ----

// Answers every message box, and keeps the texts asked.
struct Answers final : os::MessageBoxProvider {
  std::vector<std::string> asked;
  std::string refuse;  // the text answered with "cancel"
  os::MessageBoxAnswer Show(const os::MessageBoxRequest& r) override {
    asked.push_back(r.text);
    return r.text == refuse ? os::MessageBoxAnswer::Cancel : os::MessageBoxAnswer::Ok;
  }
};

// A backend that hands the test its handlers instead of reading the desktop.
struct FakeHook final : hook::InputHook {
  hook::Handlers* handlers;
  hook::Unavailable reason;
  FakeHook(hook::Handlers* h, hook::Unavailable r) : handlers(h), reason(r) {}
  bool Start(os::WindowHandle, hook::Handlers h) override {
    if (reason != hook::Unavailable::None) return false;
    *handlers = std::move(h);
    return true;
  }
  void Stop() override { *handlers = {}; }
  bool Running() const override { return static_cast<bool>(handlers->key); }
  hook::Backend Kind() const override { return hook::Backend::X11; }
  hook::Unavailable Reason() const override { return reason; }
};

class Macros : public Routing {
 protected:
  void SetUp() override {
    Routing::SetUp();
    auto answers = std::make_unique<Answers>();
    answers_ = answers.get();
    os::SetMessageBoxProvider(std::move(answers));
    UseHook(hook::Unavailable::None);
    Control<COptionUI>("macro_Op_tab")->Selected(true);
    panel_ = keyboard_->MacroPanel();
    ASSERT_NE(panel_, nullptr);
  }
  void UseHook(hook::Unavailable reason) {
    window_->DeviceHook().SetBackendFactory(
        [this, reason] { return std::make_unique<FakeHook>(&handlers_, reason); });
  }
  void Click(std::string_view name) {
    window_->PaintManager().SendNotify(Control(name), DUI_MSGTYPE_CLICK);
  }
  std::vector<KeyListEntry> WithMacroKeys(std::vector<KeyListEntry> list) {
    list.at(10).assignment = {10, 0x70, 1, 0};
    list.at(11).assignment = {11, 0x70, 2, 0};
    list.at(12).assignment = {12, 0x71, 3, 5};
    list.at(13).assignment = {13, 0x70, 4, 1};
    list.at(14).assignment = {14, 0x70, 0, 0};
    return list;
  }

  Answers* answers_ = nullptr;
  hook::Handlers handlers_;
  hook::Handlers reactive_;  // what the reactive lighting's reader was given
  CMacroControlUI* panel_ = nullptr;
};

TEST_F(Macros, DeletingMacro2Of5RenumbersTheKeysOfEveryProfileOfTheDevice) {
  for (int i = 0; i < 5; ++i) Click("macro_btn_name_add");
  ASSERT_EQ(panel_->MacroNameList().size(), 5u);
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  store->CreateProfile();
  ASSERT_EQ(store->ProfileCount(), 2);
  keyboard_->SetProfileId(store->CurrentProfileUuid());
  std::filesystem::path other;
  for (int i = 0; i < store->ProfileCount(); ++i)
    if (store->ProfilePathAt(i).stem() != store->CurrentProfileUuid())
      other = store->ProfilePathAt(i);
  ASSERT_FALSE(other.empty());

  keyboard_->Profile().SetKeyList(WithMacroKeys(keyboard_->KeyList()));
  keyboard_->SaveProfile();
  keyboard_->LoadProfile();
  CKeyboardProfiledata file;
  ASSERT_FALSE(file.OpenOtherProfile(other).isNull());
  file.SetOtherKeyList(WithMacroKeys(file.GetOtherKeyList()));
  ASSERT_TRUE(file.SaveOtherProfile(other));
  const std::vector<KeyListEntry> before = keyboard_->KeyList();

  // The user says no when told that a key plays the macro: nothing changes.
  static_cast<CListUI*>(Control("macro_name_list"))->SelectItem(1);
  answers_->refuse = "message_text_2";
  Click("macro_btn_name_sub");
  EXPECT_EQ(answers_->asked, (std::vector<std::string>{"message_text_4", "message_text_2"}));
  EXPECT_EQ(panel_->MacroNameList().size(), 5u);
  EXPECT_EQ(keyboard_->KeyList(), before);

  answers_->refuse.clear();
  Click("macro_btn_name_sub");
  EXPECT_EQ(panel_->MacroNameList(),
            (std::vector<std::string>{"macro_1", "macro_3", "macro_4", "macro_5"}));
  ASSERT_TRUE(Settled());
  CKeyboardProfiledata reread;
  ASSERT_FALSE(reread.OpenOtherProfile(other).isNull());
  for (const auto& keys : {keyboard_->KeyList(), reread.GetOtherKeyList()}) {
    ASSERT_GT(keys.size(), 14u);
    EXPECT_EQ(keys[10].assignment.Packed(), keys[10].defaults.Packed());  // played macro 2
    EXPECT_EQ(keys[11].assignment.Packed(), 0x700100u);
    EXPECT_EQ(keys[12].assignment.Packed(), 0x710205u);
    EXPECT_EQ(keys[13].assignment.Packed(), 0x700301u);
    EXPECT_EQ(keys[14].assignment.Packed(), 0x700000u);  // before the deleted one: untouched
  }
}

TEST_F(Macros, RecordingLocksThePageAndEndsWhenTheWindowLosesTheUser) {
  Click("macro_btn_name_add");
  Click("macro_btn_starredio");
  ASSERT_TRUE(handlers_.key);
  EXPECT_FALSE(window_->PaintManager().FindControl("device_select_layout")->IsEnabled());
  EXPECT_FALSE(keyboard_->ProfileStore()->IsEnabled());
  EXPECT_TRUE(Control("macro_btn_stopredio")->IsVisible());
  handlers_.key({true, 0x1E, false});
  handlers_.key({false, 0x1E, false});
  handlers_.button({hook::MouseButton::Right, true, 5000, 5000});
  EXPECT_EQ(panel_->RowCount(), 3);

  // Another program takes the focus: the desktop's input is let go and the recording kept.
  os::SendMessage(window_->GetHWND(), WM_ACTIVATE, 0, 0);
  EXPECT_FALSE(handlers_.key);
  EXPECT_FALSE(panel_->IsRecording());
  EXPECT_TRUE(window_->PaintManager().FindControl("device_select_layout")->IsEnabled());
  EXPECT_TRUE(keyboard_->ProfileStore()->IsEnabled());
  const auto file = profiles::ReadMacroFile(
      keyboard_->DataFolder(),
      static_cast<CListUI*>(Control("macro_name_list"))->GetItemAt(0)->GetUserData());
  ASSERT_EQ(file.events.size(), 3u);
  EXPECT_EQ(file.events[2].type, 1);
  EXPECT_EQ(file.events[2].button, 0x02);

  // The stop button ends a recording the same way; the row menu inserts mouse actions.
  Click("macro_btn_starredio");
  ASSERT_TRUE(handlers_.key);
  Click("macro_btn_stopredio");
  EXPECT_FALSE(handlers_.key);
  EXPECT_TRUE(Control("macro_btn_starredio")->IsVisible());
}

TEST_F(Macros, WithoutABackendThePanelSaysWhyAndHowToFixIt) {
  UseHook(hook::Unavailable::WaylandNoAccess);
  Click("macro_btn_name_add");
  Click("macro_btn_starredio");
  CControlUI* hint = Control("macro_hook_hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->IsVisible());
  EXPECT_EQ(hint->GetText(), CResourceManager::GetInstance()->GetText("macro_hook_wayland"));
  EXPECT_NE(hint->GetText(), "macro_hook_wayland");
  Click("macro_btn_stopredio");
  EXPECT_FALSE(panel_->IsRecording());
}

TEST_F(Macros, UnpluggingDuringARecordingEndsIt) {
  Click("macro_btn_name_add");
  Click("macro_btn_starredio");
  ASSERT_TRUE(panel_->IsRecording());
  emulator_->UnplugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel_->IsRecording(); }, 10s));
  EXPECT_FALSE(handlers_.key);
  EXPECT_TRUE(window_->PaintManager().FindControl("device_select_layout")->IsEnabled());
}

TEST_F(Macros, AKeyboardLostWhileTheMachineSleepsEndsItsRecording) {
  Click("macro_btn_name_add");
  Click("macro_btn_starredio");
  ASSERT_TRUE(panel_->IsRecording());
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerSuspend, 0);
  emulator_->UnplugCable(emu::Kind::Keyboard);
  auto* tab = static_cast<CDeviceOptionUI*>(keyboard_->SelectorTab());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !tab->IsTabVisible(); }, 10s));
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerResume, 0);
  // Back awake, the hidden page holds neither the desktop's input nor the device selection.
  EXPECT_FALSE(panel_->IsRecording());
  EXPECT_FALSE(handlers_.key);
  EXPECT_TRUE(window_->PaintManager().FindControl("device_select_layout")->IsEnabled());
}

// ---- keys ----

class Keys : public Macros {
 protected:
  void SetUp() override {
    Macros::SetUp();
    Tab("key_Op_tab");
    keys_ = keyboard_->KeySetPanel();
    ASSERT_NE(keys_, nullptr);
  }
  void TearDown() override {
    // A focused edit's native field goes before the window that holds it.
    if (window_) window_->PaintManager().SetFocus(nullptr);
    Macros::TearDown();
  }
  void Tab(std::string_view name) { Control<COptionUI>(name)->Selected(true); }
  // An item chosen as the user does: the combo notifies.
  void Choose(std::string_view combo, int index) {
    Control<CComboUI>(combo)->SelectItem(index, false, true);
  }
  int Shown(std::string_view combo) { return Control<CComboUI>(combo)->GetCurSel(); }
  std::uint32_t Stored(std::size_t position) {
    return keyboard_->KeyList().at(position).assignment.Packed();
  }
  CKeySetControlUI* keys_ = nullptr;
};

TEST_F(Keys, AKeyChosenOnTheLightingTabShowsItsFunctionOnTheKeysTab) {
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(7));
  Choose("keyset_media_combo", 6);  // volume up
  ASSERT_EQ(Stored(5), 0x30E900u);
  // The key picture is also the lighting tab's: a click there chooses the key for both.
  Tab("deng_Op_tab");
  Click("key_6");
  Click("key_5");
  Tab("key_Op_tab");
  EXPECT_EQ(keys_->SelectedCategory(), 7);
  EXPECT_EQ(Shown("keyset_media_combo"), 6);
  Click("key_butt_keysave");
  EXPECT_EQ(Stored(5), 0x30E900u);
}

TEST_F(Keys, AfterAProfileSwitchThePanelShowsTheChosenKeyOfThatProfile) {
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(7));
  Choose("keyset_media_combo", 6);
  ASSERT_EQ(Stored(5), 0x30E900u);
  keyboard_->SaveProfile();
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  store->CreateProfile();
  ASSERT_EQ(store->ProfileCount(), 2);
  const int other = store->CurrentProfileIndex() == 0 ? 1 : 0;
  const std::string chosen = store->ProfilePathAt(other).stem().string();
  Control<CComboUI>("device_profile_combo")->SelectItem(other, false, true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return store->CurrentProfileUuid() == chosen; }, 5s));
  const KeyListEntry key = keyboard_->KeyList().at(5);
  ASSERT_EQ(key.assignment.Packed(), key.defaults.Packed());
  EXPECT_EQ(keys_->SelectedCategory(), 0);
  // "Cancel" shows what the key has, and saving that keeps this profile's key as it is.
  Click("key_butt_keycancel");
  EXPECT_EQ(keys_->SelectedCategory(), 0);
  Click("key_butt_keysave");
  EXPECT_EQ(Stored(5), key.defaults.Packed());
}

TEST_F(Keys, AfterAMacroIsDeletedThePanelFollowsTheRenumberedKey) {
  Tab("macro_Op_tab");
  for (int i = 0; i < 4; ++i) Click("macro_btn_name_add");
  Tab("key_Op_tab");
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(9));
  Choose("keyset_macro_combo", 2);
  ASSERT_EQ(Stored(5), 0x700200u);
  Tab("macro_Op_tab");
  static_cast<CListUI*>(Control("macro_name_list"))->SelectItem(0);
  Click("macro_btn_name_sub");
  ASSERT_EQ(panel_->MacroNameList().size(), 3u);
  ASSERT_EQ(Stored(5), 0x700100u);  // the same macro, one place up
  Tab("key_Op_tab");
  EXPECT_EQ(Shown("keyset_macro_combo"), 1);
  Click("key_butt_keycancel");
  EXPECT_EQ(Shown("keyset_macro_combo"), 1);
  Click("key_butt_keysave");
  EXPECT_EQ(Stored(5), 0x700100u);
}

TEST_F(Keys, KeyCaptureLetsTheDesktopGoWhenTheWindowIsLeftAsTheMachineSleeps) {
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(6));
  CPaintManagerUI& pm = window_->PaintManager();
  pm.SetFocus(Control("keyset_keyboard_text_edit"));
  ASSERT_TRUE(handlers_.key);
  // The hook message is not handled asleep; the hook goes all the same.
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerSuspend, 0);
  os::SendMessage(window_->GetHWND(), WM_ACTIVATE, 0, 0);
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerResume, 0);
  EXPECT_FALSE(handlers_.key);
}

TEST_F(Keys, BackInTheWindowTheFocusedKeyFieldCapturesAgain) {
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(6));
  CPaintManagerUI& pm = window_->PaintManager();
  pm.SetFocus(Control("keyset_keyboard_text_edit"));
  ASSERT_TRUE(handlers_.key);
  os::SendMessage(window_->GetHWND(), WM_ACTIVATE, 0, 0);
  EXPECT_FALSE(handlers_.key);
  os::SendMessage(window_->GetHWND(), WM_ACTIVATE, 1, 0);
  ASSERT_EQ(pm.GetFocus(), Control("keyset_keyboard_text_edit"));
  ASSERT_TRUE(handlers_.key);
  handlers_.key({true, 0x30, false});  // B
  EXPECT_EQ(Stored(5), 0x200005u);
}

TEST_F(Keys, AKeyboardLostWhileTheMachineSleepsLetsTheKeyCaptureGo) {
  Click("key_5");
  Choose("keyset_function_combo", keys_->CategoryItemIndex(6));
  window_->PaintManager().SetFocus(Control("keyset_keyboard_text_edit"));
  ASSERT_TRUE(handlers_.key);
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerSuspend, 0);
  emulator_->UnplugCable(emu::Kind::Keyboard);
  auto* tab = static_cast<CDeviceOptionUI*>(keyboard_->SelectorTab());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !tab->IsTabVisible(); }, 10s));
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerResume, 0);
  EXPECT_FALSE(handlers_.key);
}

}  // namespace

namespace {
TEST_F(Macros, ANewMacroCanBeChosenForAKeyAtOnce) {
  Click("macro_btn_name_add");
  Control<COptionUI>("key_Op_tab")->Selected(true);
  Click("key_61");
  auto* functions = Control<CComboUI>("keyset_function_combo");
  ASSERT_NE(functions, nullptr);
  CKeySetControlUI* panel = keyboard_->KeySetPanel();
  ASSERT_NE(panel, nullptr);
  functions->SelectItem(panel->CategoryItemIndex(9));
  auto* macros = Control<CComboUI>("keyset_macro_combo");
  ASSERT_EQ(macros->GetCount(), 1);
  EXPECT_TRUE(macros->IsVisible());
  EXPECT_EQ(macros->GetItemAt(0)->GetText(), "macro_1");
  EXPECT_TRUE(macros->SelectItem(0));  // notifies: the key is committed
  EXPECT_EQ(keyboard_->KeyList().at(61).assignment.Packed(), 0x700000u);
}
// The keyboard page's lighting panel, from the skin.
class LightRouting : public Routing {
 protected:
  void SetUp() override {
    Routing::SetUp();
    if (HasFatalFailure()) return;
    panel_ = keyboard_->LightPanel();
    ASSERT_NE(panel_, nullptr);
    keyboard_->ShowProfile();
    ASSERT_TRUE(Settled());
  }
  void Show(std::uint8_t mode) {
    LightSetting s = keyboard_->GetLightParameters();
    s.mode = mode;
    keyboard_->SetLightParameters(s);
    keyboard_->ShowProfile();
  }
  void Type(std::string_view edit, std::string_view text) {
    Control(edit)->SetText(text);
    window_->PaintManager().SendNotify(Control(edit), DUI_MSGTYPE_KILLFOCUS);
  }
  Json::Value SavedProfile() { return LoadJsonFile(keyboard_->GetProfileTag())["Device"][0]; }

  CLightControlUI* panel_ = nullptr;
};

TEST_F(LightRouting, AModeAndAPaletteColourReachThePageTheProfileAndTheDevice) {
  LightSetting s = keyboard_->GetLightParameters();
  s.multiColour = 1;
  keyboard_->SetLightParameters(s);
  keyboard_->ShowProfile();
  keyboard_->SetLightSync(1);
  ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(6, false, true));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetLightParameters().mode, 6);
  EXPECT_EQ(keyboard_->LightSync(), 0);
  EXPECT_EQ(BlockByte(1), keyboard_->Names().lightValues.at(6));
  EXPECT_EQ(SavedProfile()["LightInfo"]["SelectItem"].asInt(), 6);
  EXPECT_EQ(keyboard_->GetLightingState().mode, 6);  // the key picture follows at once

  // A palette colour clears the multi-colour choice and goes out with it.
  auto* palette = Control<CColorPaletteUI>("deng_Color_Pallet");
  palette->SetSelectColor(0xFF123456);
  window_->PaintManager().SendNotify(palette, "colorchanged");
  ASSERT_TRUE(Settled());
  s = keyboard_->GetLightParameters();
  EXPECT_EQ((std::array{s.red, s.green, s.blue, s.multiColour}),
            (std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0}));
  EXPECT_EQ((std::array{BlockByte(5), BlockByte(6), BlockByte(7), BlockByte(8)}),
            (std::array<std::uint8_t, 4>{0, 0x12, 0x34, 0x56}));
  EXPECT_FALSE(panel_->MultiColour());
  EXPECT_EQ(panel_->GreenText(), "52");
  EXPECT_EQ(Control("deng_colordp_btn")->GetBkColor(), 0xFF123456u);
  const Json::Value light = SavedProfile()["LightInfo"];
  EXPECT_EQ(light["Red"].asInt(), 0x12);
  EXPECT_EQ(light["MultiColor"].asInt(), 0);
  const devices::LightingState shown = keyboard_->GetLightingState();
  EXPECT_EQ((std::array{shown.red, shown.green, shown.blue}),
            (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));

  // Brightness and speed from their sliders.
  auto* brightness = Control<CSliderUI>("deng_light_slider");
  brightness->SetValue(2);
  window_->PaintManager().SendNotify(brightness, DUI_MSGTYPE_VALUECHANGED);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetLightParameters().brightness, 2);
  EXPECT_EQ(BlockByte(2), 2);
}

TEST_F(LightRouting, APresetKeepsSynchronisedLightingTypedNumbersAreCutAndShown) {
  keyboard_->SetLightSync(1);
  const std::uint32_t preset = panel_->PresetColour(0);
  ASSERT_NE(preset, 0u);
  window_->PaintManager().SendNotify(Control("color_option_0"), DUI_MSGTYPE_CLICK);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->LightSync(), 1);
  LightSetting s = keyboard_->GetLightParameters();
  EXPECT_EQ(CLightControlUI::Argb(s.red, s.green, s.blue), preset | 0xFF000000u);
  EXPECT_EQ(panel_->PaletteColour(), preset | 0xFF000000u);

  Type("deng_edit_G", "300");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetLightParameters().green, 255);
  EXPECT_EQ(panel_->GreenText(), "255");
  EXPECT_EQ(BlockByte(7), 255);
  EXPECT_EQ(keyboard_->LightSync(), 0);  // every other colour change ends it
  Type("deng_edit_R", "-4");
  EXPECT_EQ(keyboard_->GetLightParameters().red, 0);
  EXPECT_EQ(panel_->RedText(), "0");
  Type("deng_edit_B", "");
  EXPECT_EQ(panel_->BlueText(), "0");
  Type("deng_edit_R", "x1");
  EXPECT_EQ(keyboard_->GetLightParameters().red, 0);
  EXPECT_EQ(panel_->RedText(), "0");
  EXPECT_EQ(panel_->PaletteColour(), 0xFF00FF00u);
}

TEST_F(LightRouting, TheZzccListActsOnlyOnAKeyboard) {
  Show(17);  // the list shows in its own mode
  panel_->SetPanelType(device::kKindMouse);
  ASSERT_TRUE(Control<CComboUI>("light_combo_ZZCCmodeSelect")->SelectItem(1, false, true));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetLightParameters().zzccLedMode, 0);
  panel_->SetPanelType(device::kKindKeyboard);
  ASSERT_TRUE(Control<CComboUI>("light_combo_ZZCCmodeSelect")->SelectItem(2, false, true));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(keyboard_->GetLightParameters().zzccLedMode, 2);
  EXPECT_EQ(BlockByte(18), 2);
}

TEST_F(LightRouting, TheAudioSectionKeepsTheEditedSide) {
  Show(29);  // the audio section shows in the music mode
  keyboard_->SetAudioLightParameters({1, 10, 20, 30, 40, 50, 60, 1, 1});
  window_->PaintManager().SendNotify(Control("Close_bkColor_btn"), DUI_MSGTYPE_CLICK);
  AudioLightSetting a = keyboard_->GetAudioLightParameters(false);
  EXPECT_EQ(a, (AudioLightSetting{1, 0, 0, 0, 40, 50, 60, 1, 1}));
  EXPECT_EQ(SavedProfile()["AudioLightInfo"]["BkColorG"].asInt(), 0);
  EXPECT_EQ(SavedProfile()["AudioLightInfo"]["FgColorG"].asInt(), 50);

  Type("deng_audioedit_G", "300");
  a = keyboard_->GetAudioLightParameters(false);
  EXPECT_EQ(a.fgGreen, 255);
  EXPECT_EQ(a.sevenColour, 0);  // a typed colour ends the multi-colour choice
  EXPECT_EQ(Control("deng_audioedit_G")->GetText(), "255");

  ASSERT_TRUE(Control<CComboUI>("light_combo_audiomodeSelect")->SelectItem(3, false, true));
  EXPECT_EQ(keyboard_->GetAudioLightParameters(false).audioMode, 3);
  EXPECT_FALSE(Control("light_audiocolor_layout")->IsEnabled());
  EXPECT_FALSE(Control("audiocolorpallet_layout")->IsEnabled());
}

TEST_F(LightRouting, ClicksInTheAudioSectionReachThePageAndTheProfile) {
  Show(29);
  // Single-coloured, edited on the background side (the multi-colour check keeps its state there).
  keyboard_->SetAudioLightParameters({0, 10, 20, 30, 40, 50, 60, 0, 1});
  keyboard_->SetAudioLightParameters({0, 10, 20, 30, 40, 50, 60, 0, 0});
  const auto audio = [&] { return keyboard_->GetAudioLightParameters(false); };
  const auto saved = [&](const char* key) { return SavedProfile()["AudioLightInfo"][key].asInt(); };
  EXPECT_FALSE(Control("deng_7audiocolor_check")->IsEnabled());

  // The foreground side: its colour shows in the edits, and only there multi-colour is offered.
  ASSERT_TRUE(Control<COptionUI>("audio_FgColor_check")->Activate());
  EXPECT_EQ(audio().colourType, 1);
  EXPECT_EQ(saved("ColorTypeFlags"), 1);
  EXPECT_EQ(Control("deng_audioedit_G")->GetText(), "50");
  EXPECT_TRUE(Control("deng_7audiocolor_check")->IsEnabled());
  ASSERT_TRUE(Control<COptionUI>("deng_7audiocolor_check")->Activate());
  EXPECT_EQ(audio().sevenColour, 1);
  EXPECT_EQ(saved("7ColorFlags"), 1);

  // A preset is a single colour: it ends the multi-colour choice.
  const std::uint32_t preset = panel_->AudioPresetColour(2);
  window_->PaintManager().SendNotify(Control("audiocolor_option_2"), DUI_MSGTYPE_CLICK);
  AudioLightSetting a = audio();
  EXPECT_EQ(CLightControlUI::Argb(a.fgRed, a.fgGreen, a.fgBlue), preset | 0xFF000000u);
  EXPECT_EQ(a.sevenColour, 0);
  EXPECT_EQ((std::array{a.bkRed, a.bkGreen, a.bkBlue}), (std::array<std::uint8_t, 3>{10, 20, 30}));

  // Typed numbers: letters give 0, a negative number 0, too large a number 255.
  const struct {
    const char* edit;
    const char* text;
    std::uint8_t AudioLightSetting::*component;
    std::uint8_t stored;
  } typed[] = {
      {"deng_audioedit_R", "ab", &AudioLightSetting::fgRed, 0},
      {"deng_audioedit_G", "-5", &AudioLightSetting::fgGreen, 0},
      {"deng_audioedit_B", "300", &AudioLightSetting::fgBlue, 255},
      {"deng_audioedit_G", "77", &AudioLightSetting::fgGreen, 77},
  };
  for (const auto& t : typed) {
    Type(t.edit, t.text);
    EXPECT_EQ(audio().*t.component, t.stored) << t.edit << " " << t.text;
  }
  EXPECT_EQ(saved("FgColorG"), 77);

  // Back to the background side: its colour is what the edits show and what a palette sets.
  ASSERT_TRUE(Control<COptionUI>("audio_BkColor_check")->Activate());
  EXPECT_EQ(audio().colourType, 0);
  EXPECT_EQ(Control("deng_audioedit_R")->GetText(), "10");
  EXPECT_EQ(audio().fgGreen, 77);
  ASSERT_TRUE(Control<CComboUI>("light_combo_audiomodeSelect")->SelectItem(4, false, true));
  EXPECT_EQ(audio().audioMode, 4);
  EXPECT_EQ(saved("AudioMode"), 4);
}

TEST_F(LightRouting, TheSameModeButtonAppearsWithASecondDeviceAndGoesWithIt) {
  ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(5, false, true));
  EXPECT_FALSE(Control("deng_same_mode")->IsVisible());
  emulator_->PlugCable(emu::Kind::Mouse);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->VisibleTabs() == 2; }, 10s));
  static_cast<CDeviceOptionUI*>(keyboard_->SelectorTab())->SelectButton()->Selected(true);
  EXPECT_TRUE(Control("deng_same_mode")->IsVisible());
  ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(1, false, true));
  EXPECT_FALSE(Control("deng_same_mode")->IsVisible());  // mode 1 offers no sync
  ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(5, false, true));
  EXPECT_TRUE(Control("deng_same_mode")->IsVisible());
  emulator_->UnplugCable(emu::Kind::Mouse);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->VisibleTabs() == 1; }, 10s));
  EXPECT_FALSE(Control("deng_same_mode")->IsVisible());
}

TEST_F(LightRouting, KeysDragSelectedInTheCustomModeTakeTheColourIntoTheProfile) {
  Show(20);
  LightSetting s = keyboard_->GetLightParameters();
  s.red = 0x20, s.green = 0x40, s.blue = 0x60;
  keyboard_->SetLightParameters(s);
  const auto& keys = keyboard_->KeyButtons();
  ASSERT_GT(keys.size(), 2u);
  ASSERT_NE(keys[1], nullptr);
  keys[1]->SetSelected(true);
  window_->PaintManager().SendNotify(Control("device_key_light"), "click_select_end");
  ASSERT_TRUE(Settled());
  const Json::Value group = SavedProfile()["CustomLightMode"]["LightColorInfo"][0];
  EXPECT_EQ(group[1]["Green"].asInt(), 0x40);
  EXPECT_EQ(group[1]["Alpha"].asInt(), 255);
  EXPECT_EQ(group[0]["Green"].asInt(), 0);  // not selected
  EXPECT_EQ(keyboard_->GetLedColour(1) & 0xFFFFFF, 0x604020u);
  // The device's colour table for the group has the key's colour at its LED slot.
  const std::uint8_t slot = keyboard_->KeyToSlot()[1];
  ASSERT_NE(slot, CTarnwellUSBDevice::kNone);
  const auto table = emulator_->DeviceOf(emu::Kind::Keyboard)->Memory(emu::command::WriteColours);
  ASSERT_GT(table.size(), 3u * slot + 2);
  EXPECT_EQ(table[3 * slot + 1], 0x40 * 255 / 256);
}

TEST_F(LightRouting, AProfileSwitchWritesThatProfilesCustomColoursToTheKeyboard) {
  CDeviceProfileUI* store = keyboard_->ProfileStore();
  ASSERT_NE(store, nullptr);
  store->CreateProfile();
  ASSERT_EQ(store->ProfileCount(), 2);
  auto choose = [&](int index) {
    const std::string id = store->ProfilePathAt(index).stem().string();
    Control<CComboUI>("device_profile_combo")->SelectItem(index, false, true);
    return testsupport::PumpUntil([&] {
             return keyboard_->GetProfileTag() ==
                    (keyboard_->DataFolder() / (id + ".Json")).string();
           }) &&
           Settled();
  };
  // Only the second profile has a coloured key in its custom group.
  ASSERT_TRUE(choose(1));
  const int group = keyboard_->Profile().GetCustomGroupIndex();
  std::vector<LightColor> colours(CTarnwellUSBDevice::kKeyPositions, LightColor{0, 0, 0, 255});
  colours[1] = LightColor{0x10, 0x80, 0x30, 255};
  keyboard_->Profile().SetCustomColours(colours, group);
  keyboard_->SaveProfile();
  const std::uint8_t slot = keyboard_->KeyToSlot()[1];
  ASSERT_NE(slot, CTarnwellUSBDevice::kNone);
  auto green = [&] {
    const auto table = emulator_->DeviceOf(emu::Kind::Keyboard)->Memory(emu::command::WriteColours);
    return table.size() > 3u * slot + 2 ? table[3 * slot + 1] : -1;
  };

  ASSERT_TRUE(choose(0));
  EXPECT_EQ(green(), 0);
  ASSERT_TRUE(choose(1));
  EXPECT_EQ(green(), 0x80 * 255 / 256);
}
}  // namespace

namespace {
TEST_F(Macros, ReactiveLightingReadsTheDesktopsKeysOnlyWhileItRuns) {
  hook::Handlers& reactive = reactive_;
  window_->ReactiveHook().SetBackendFactory(
      [this] { return std::make_unique<FakeHook>(&reactive_, hook::Unavailable::None); });
  devices::LightingState state = keyboard_->GetLightingState();
  state.mode = 7;
  state.red = 0xFF;
  keyboard_->SetLightingState(state);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return static_cast<bool>(reactive.key); }));

  // A press of A anywhere lights the keyboard's A.
  const std::vector<KeyListEntry> keys = keyboard_->KeyList();
  int a = -1;
  for (std::size_t p = 0; p < keys.size() && a < 0; ++p)
    if (keys[p].defaults.Packed() == 0x200004u) a = static_cast<int>(p);
  ASSERT_GE(a, 0);
  reactive.key({true, 0x1E, false});
  EXPECT_GT(keyboard_->KeyGlow()[static_cast<std::size_t>(a) + 1], 0);

  state.mode = 1;
  keyboard_->SetLightingState(state);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !reactive.key; }));
}
}  // namespace

namespace {
TEST_F(Routing, TheLightingPanelShowsTheDevicesModeAndAChosenEffectMovesOnTheKeyPicture) {
  Control<COptionUI>("deng_Op_tab")->Selected(true);
  auto* modes = Control<CComboUI>("light_combo_modeSelect");
  ASSERT_NE(modes, nullptr);
  // The device's own mode, read at attach, not the profile's older one.
  EXPECT_EQ(modes->GetCurSel(), keyboard_->GetLightParameters().mode);
  ASSERT_TRUE(modes->SelectItem(1));  // wave, in several colours
  EXPECT_EQ(keyboard_->GetLightingState().mode, 1);
  testsupport::PumpFor(std::chrono::milliseconds(600));
  std::set<std::uint32_t> colours;
  for (int i = 0; i < 100; ++i) colours.insert(keyboard_->GetLedColour(i));
  EXPECT_GT(colours.size(), 3u);
}
}  // namespace

namespace {
// Choosing another audio style drops the bars the sound built up: they do not sink from the old
// style's heights.
TEST_F(LightRouting, AnotherAudioStyleStartsFromSilence) {
  Show(29);
  keyboard_->SetAudioLightParameters({0, 10, 20, 30, 40, 50, 60, 0, 0});  // bars, background side
  std::int32_t loud[devices::keyboard::kSpectrumBands];
  std::fill(std::begin(loud), std::end(loud), devices::keyboard::kFullAudioLevel);
  keyboard_->OnAudioSpectrum(loud, static_cast<int>(std::size(loud)));
  const auto key = [&] { return keyboard_->GetLedColour(0) & 0xFFFFFF; };
  ASSERT_TRUE(testsupport::PumpUntil([&] { return key() == 0x3C3228u; }, 2s)) << std::hex << key();

  // Full bars would take many steps to sink; dropped, the key is no longer lit at once.
  ASSERT_TRUE(Control<CComboUI>("light_combo_audiomodeSelect")->SelectItem(1, false, true));
  EXPECT_NE(key(), 0x3C3228u) << std::hex << key();
  EXPECT_EQ(keyboard_->GetAudioLightParameters(false).audioMode, 1);
}

TEST_F(LightRouting, InTheSilentMusicModeANewAudioColourReachesTheKeysAndTheStreamAtOnce) {
  Show(29);
  keyboard_->SetAudioLightParameters({0, 10, 20, 30, 40, 50, 60, 0, 0});  // bars, background side
  const std::int32_t silence[devices::keyboard::kSpectrumBands] = {};
  keyboard_->OnAudioSpectrum(silence, static_cast<int>(std::size(silence)));
  // Without sound every key shows the background colour, and the effect rests.
  const auto key = [&] { return keyboard_->GetLedColour(0) & 0xFFFFFF; };
  ASSERT_TRUE(testsupport::PumpUntil([&] { return key() == 0x1E140Au; }, 2s)) << std::hex << key();
  testsupport::PumpFor(300ms);

  auto* palette = Control<CColorPaletteUI>("deng_audioColor_Pallet");
  palette->SetSelectColor(0xFF405060);
  window_->PaintManager().SendNotify(palette, "colorchanged");
  EXPECT_EQ(keyboard_->GetAudioLightParameters(false).bkGreen, 0x50);
  EXPECT_EQ(SavedProfile()["AudioLightInfo"]["BkColorG"].asInt(), 0x50);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return key() == 0x605040u; }, 2s)) << std::hex << key();
  // The music mode streams its frames: the keyboard lights the new colour too.
  const std::uint8_t slot = keyboard_->KeyToSlot()[0];
  ASSERT_NE(slot, CTarnwellUSBDevice::kNone);
  const auto green = [&] {
    const auto frame = emulator_->DeviceOf(emu::Kind::Keyboard)->LastFrame();
    return frame.size() > 3u * slot + 1 ? frame[3 * slot + 1] : -1;
  };
  EXPECT_TRUE(testsupport::PumpUntil([&] { return green() == 0x50 * 255 / 256; }, 2s)) << green();
}

}  // namespace

namespace {
TEST_F(LightRouting, HostAnimatedEffectsSurviveAnUnplugAndComeBackWithTheirMode) {
  // Sound and key presses keep coming while the keyboard goes and comes back.
  QTimer feed;
  QObject::connect(&feed, &QTimer::timeout, [&] {
    std::int32_t levels[devices::keyboard::kSpectrumBands];
    for (std::int32_t& level : levels) level = std::rand() % 2000;
    keyboard_->OnAudioSpectrum(levels, static_cast<int>(std::size(levels)));
    keyboard_->OnReactiveKey(std::rand() % 170, std::rand() % 2 != 0);
  });
  feed.start(5);
  for (const int mode : {29, 8, 20, 7}) {
    ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(mode, false, true));
    testsupport::PumpFor(150ms);
    const int before = attaches_;
    ASSERT_TRUE(emulator_->UnplugCable(emu::Kind::Keyboard));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->VisibleTabs() == 0; }, 10s));
    testsupport::PumpFor(100ms);
    ASSERT_TRUE(emulator_->PlugCable(emu::Kind::Keyboard));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return attaches_ > before; }, 10s));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(panel_->CurrentMode(), mode);
    EXPECT_EQ(keyboard_->GetLightingState().mode, mode);
    EXPECT_EQ(BlockByte(1), keyboard_->Names().lightValues.at(static_cast<std::size_t>(mode)));
  }
  // The music bars move again with the sound: red bars over a dark background.
  ASSERT_TRUE(Control<CComboUI>("light_combo_modeSelect")->SelectItem(29, false, true));
  keyboard_->SetAudioLightParameters({0, 0, 0, 0, 255, 0, 0, 0, 1});
  std::set<std::uint32_t> colours;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    colours.insert(keyboard_->GetLedColour(30) & 0xFFFFFF);
    return colours.size() > 1;
  }));
  feed.stop();
}
}  // namespace
