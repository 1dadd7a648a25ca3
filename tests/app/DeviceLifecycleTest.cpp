// Devices coming and going in the real main window: emulated devices on the virtual HID backend,
// the window offscreen in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/AppIds.h"
#include "app/AppMessages.h"
#include "app/WindowFixture.h"
#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "platform/os/Bus.h"
#include "platform/os/Window.h"
#include "support/EventLoop.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceOption.h"

using namespace std::chrono_literals;

namespace {

using device::PageType;
constexpr PageType kKeyboard = PageType::Keyboard, kMouse = PageType::Mouse,
                   kPad = PageType::MousePad, kHeadset = PageType::Headset;

class Devices : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    hid::UseVirtualBackend();
    emulator_ = std::make_unique<emu::Emulator>();
  }
  void TearDown() override {
    if (window_) Destroy(window_);
    emulator_.reset();
    Windows::TearDown();
  }

  CMainWnd& Open() {
    window_ = new CMainWnd;
    EXPECT_NE(
        window_->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return window_->WorkerRunning(CMainWnd::kDetectionSlot); }));
    return *window_;
  }
  CTarnwellUSBDevice* Page(PageType type) const {
    const auto& pages = window_->Pages(type);
    return pages.empty() ? nullptr : pages.front();
  }
  static CDeviceOptionUI* Tab(CTarnwellUSBDevice* page) {
    return page ? static_cast<CDeviceOptionUI*>(page->SelectorTab()) : nullptr;
  }
  bool Attached(PageType type) const {
    CTarnwellUSBDevice* page = Page(type);
    return page && page->Channel().IsOpen() && Tab(page)->IsTabVisible();
  }
  // Both on their cables, attached and shown.
  bool OpenWithKeyboardAndMouse() {
    emulator_->PlugCable(emu::Kind::Keyboard);
    emulator_->PlugCable(emu::Kind::Mouse);
    Open();
    return WaitAttached(kKeyboard) && WaitAttached(kMouse);
  }
  bool WaitAttached(PageType type, std::chrono::milliseconds bound = 5s) {
    return testsupport::PumpUntil([&] { return Attached(type); }, bound);
  }
  bool WaitOffline(PageType type) {
    return testsupport::PumpUntil([&] {
      return Page(type) && !Page(type)->Channel().IsOpen() && !Tab(Page(type))->IsTabVisible();
    });
  }

  std::unique_ptr<emu::Emulator> emulator_;
  CMainWnd* window_ = nullptr;
};

TEST_F(Devices, EachKindAttachesAndDetachesWithItsTab) {
  struct Case {
    emu::Kind kind;
    PageType type;
    const char* pageClass;
  };
  const Case cases[] = {{emu::Kind::Keyboard, kKeyboard, "TarnwellKeyboardDevice"},
                        {emu::Kind::Mouse, kMouse, "TarnwellMouseDevice"},
                        {emu::Kind::MousePad, kPad, "TarnwellMousePadDevice"},
                        {emu::Kind::Headset, kHeadset, "TarnwellHS6533Device"}};
  CMainWnd& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageClass);
    emulator_->PlugCable(c.kind);
    ASSERT_TRUE(WaitAttached(c.type));
    CTarnwellUSBDevice* page = Page(c.type);
    EXPECT_EQ(page->GetClass(), c.pageClass);
    EXPECT_EQ(window.Pages(c.type).size(), 1u);
    EXPECT_FALSE(page->OnReceiver());
    // The selected page is the one of the first device that came.
    EXPECT_EQ(window.VisibleTabs(), 1);
    EXPECT_EQ(window.CurrentPage(), page);
    EXPECT_FALSE(window.PaintManager().FindControl("No_device_Link")->IsVisible());
    // The page's thread streams once the attach has finished.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return page->Worker().Ticking(); }));

    emulator_->UnplugCable(c.kind);
    ASSERT_TRUE(WaitOffline(c.type));
    EXPECT_FALSE(page->Worker().Ticking());
    EXPECT_EQ(window.VisibleTabs(), 0);
    EXPECT_TRUE(window.PaintManager().FindControl("No_device_Link")->IsVisible());
    EXPECT_EQ(window.CurrentPage(), nullptr);
  }
}

TEST_F(Devices, CableAndReceiverHandTheMousePageOver) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);

  // A receiver plugged while the cable is attached leaves the page on the cable.
  emulator_->PlugReceiver(emu::Kind::Mouse);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->Slots().Get(6).connected != 0; }));
  testsupport::PumpFor(300ms);
  EXPECT_FALSE(mouse->OnReceiver());
  EXPECT_TRUE(Attached(kMouse));

  // The cable goes: the page moves to the receiver instead of going offline.
  emulator_->UnplugCable(emu::Kind::Mouse);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return mouse->OnReceiver() && mouse->Channel().IsOpen(); }));
  EXPECT_TRUE(Attached(kMouse));
  EXPECT_EQ(window_->Pages(kMouse).size(), 1u);

  // The cable comes back: the page moves to it.
  emulator_->PlugCable(emu::Kind::Mouse);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return !mouse->OnReceiver() && mouse->Channel().IsOpen(); }));
  EXPECT_TRUE(Attached(kMouse));

  // The receiver goes while the cable is attached: nothing changes on the page.
  emulator_->UnplugReceiver(emu::Kind::Mouse);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->Slots().Get(6).connected == 0; }));
  testsupport::PumpFor(200ms);
  EXPECT_FALSE(mouse->OnReceiver());
  EXPECT_TRUE(Attached(kMouse));
}

TEST_F(Devices, AReceiverTabShowsOnlyWhileItsDeviceAnswers) {
  emulator_->SetReachable(emu::Kind::Keyboard, false);
  emulator_->PlugReceiver(emu::Kind::Keyboard);
  Open();
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return keyboard->Channel().IsOpen(); }));
  EXPECT_TRUE(keyboard->OnReceiver());
  // The link check after attach fails: the tab stays hidden and the check is tried again.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Tab(keyboard)->LinkFailures() >= 1; }));
  EXPECT_FALSE(Tab(keyboard)->IsTabVisible());
  EXPECT_TRUE(window_->PaintManager().FindControl("No_device_Link")->IsVisible());

  // It answers: the retry shows the tab.
  emulator_->SetReachable(emu::Kind::Keyboard, true);
  ASSERT_TRUE(WaitAttached(kKeyboard, 6s));
  EXPECT_EQ(window_->CurrentPage(), keyboard);

  // It stops answering: the periodic link check hides the tab, and shows it again later.
  emulator_->SetReachable(emu::Kind::Keyboard, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !Tab(keyboard)->IsTabVisible(); }, 8s));
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  emulator_->SetReachable(emu::Kind::Keyboard, true);
  ASSERT_TRUE(WaitAttached(kKeyboard, 8s));
}

// The consumer-control collection enumerates before the command collection, so the listener is
// handed over when the command interface attaches.
TEST_F(Devices, TheConsumerControlInterfaceReachesTheListener) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  Open();
  ASSERT_TRUE(WaitAttached(kKeyboard));
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !keyboard->ListenerPath(false).empty(); }));
  // The listener gets the consumer-control collection, the command channel keeps its own.
  EXPECT_EQ(device::ParsePathId(keyboard->ListenerPath(false), "&col"), 3);
  EXPECT_EQ(window_->Slots().Get(1).path, keyboard->ListenerPath(false));
  EXPECT_TRUE(keyboard->ListenerPath(true).empty());

  emulator_->UnplugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(WaitOffline(kKeyboard));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return keyboard->ListenerPath(false).empty(); }));
}

TEST_F(Devices, AFrameTimerPaintsTheLightButtonsFromTheLedColours) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  mouse->SetLedColour(3, 0x80FF2010);  // red 0x10, green 0x20, blue 0xFF, brightness 0x80
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return mouse->LightButtons()[3]->GetLightColour() == 0xFF2010u; }));
  EXPECT_EQ(mouse->LightButtons()[3]->GetLightLevel(), 0x80);
}

// The synchronised step colours every LED of a page in one go: every LED takes the colour, and the
// window hears of a real change only.
TEST_F(Devices, EveryLedTakesTheStepsColourWithOneNoticeToTheWindow) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return mouse->Worker().Ticking(); }));
  testsupport::PumpFor(100ms);
  int notices = 0;
  mouse->SetLightsChangedHandler([&] { ++notices; });
  mouse->RefreshLightButtons();  // takes what the attach left
  mouse->SetAllLedColours(0x80FF2010);
  EXPECT_EQ(notices, 1);
  ASSERT_GT(mouse->LedCount(), 1u);
  for (std::size_t i = 0; i < mouse->LedCount(); ++i)
    EXPECT_EQ(mouse->GetLedColour(static_cast<int>(i)), 0x80FF2010u) << "LED " << i;
  mouse->RefreshLightButtons();
  EXPECT_EQ(mouse->LightButtons()[3]->GetLightColour(), 0xFF2010u);
  mouse->SetAllLedColours(0x80FF2010);  // the same colour again: nothing to repaint
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(mouse->LightsChanged());
  mouse->SetAllLedColours(0xFF000000);
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(mouse->LightsChanged());
}

TEST_F(Devices, OnlyLightsWhoseColourChangedRepaintAndNoneWhileTheWindowIsHidden) {
  emulator_->PlugCable(emu::Kind::Mouse);
  CMainWnd& window = Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  const auto& lights = mouse->LightButtons();
  ASSERT_GT(lights.size(), 4u);
  ASSERT_TRUE(lights[3] && lights[3]->IsVisible());
  mouse->SetLedColour(3, 0xFF0000FF);  // red at full brightness
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return lights[3]->GetLightColour() == 0x0000FFu && lights[3]->LightPaints() > 0; }));
  testsupport::PumpFor(100ms);
  const auto paints = [&] {
    std::vector<std::uint64_t> counts;
    for (const CDeviceKeyButtonUI* light : lights)
      counts.push_back(light ? light->LightPaints() : 0);
    return counts;
  };
  const std::vector<std::uint64_t> settled = paints();

  // Nothing changes: nothing repaints (a 50 ms clock would have repainted the lights several
  // times by now).
  testsupport::PumpFor(300ms);
  EXPECT_EQ(paints(), settled);
  EXPECT_FALSE(mouse->LightsChanged());

  // One light changes: that light repaints, no other.
  mouse->SetLedColour(3, 0xFF00FF00);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return lights[3]->LightPaints() > settled[3]; }));
  testsupport::PumpFor(100ms);
  std::vector<std::uint64_t> now = paints();
  EXPECT_EQ(lights[3]->GetLightColour(), 0x00FF00u);
  for (std::size_t i = 0; i < lights.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(now[i], settled[i]) << "light " << i;
    }
  }

  // Hidden: the new colour waits for the window to show again.
  window.ShowWindow(false);
  mouse->SetLedColour(3, 0xFFFF0000);
  testsupport::PumpFor(200ms);
  EXPECT_EQ(lights[3]->GetLightColour(), 0x00FF00u);
  EXPECT_TRUE(mouse->LightsChanged());
  window.ShowMainWindow();
  EXPECT_EQ(lights[3]->GetLightColour(), 0xFF0000u);
  EXPECT_FALSE(mouse->LightsChanged());
}

// The tray icon shows the window again without ShowMainWindow: colours that changed while it was
// hidden must reach the lights all the same, and so must the changes after.
TEST_F(Devices, LightsChangedWhileHiddenShowWhenTheTrayBringsTheWindowBack) {
  emulator_->PlugCable(emu::Kind::Mouse);
  CMainWnd& window = Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  const auto& lights = mouse->LightButtons();
  ASSERT_GT(lights.size(), 4u);
  ASSERT_TRUE(lights[3] && lights[3]->IsVisible());
  // The attach has ended (its own frame timer would repaint the lights once more).
  ASSERT_TRUE(testsupport::PumpUntil([&] { return mouse->Worker().Ticking(); }));
  testsupport::PumpFor(100ms);
  mouse->SetLedColour(3, 0xFF0000FF);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x0000FFu; }));

  window.HideToTray();
  ASSERT_FALSE(IsWindowVisible(window.GetHWND()));
  mouse->SetLedColour(3, 0xFF00FF00);
  testsupport::PumpFor(100ms);
  os::SendMessage(window.GetHWND(), DuiLib::UIMSG_TRAYICON, 0, WM_LBUTTONUP);
  ASSERT_TRUE(IsWindowVisible(window.GetHWND()));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x00FF00u; }));
  mouse->SetLedColour(3, 0xFFFF0000);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0xFF0000u; }));
}

// A page out of sight costs the window nothing while its device animates: its colours wait and
// show when the page is chosen; after that the refresh timer stops and starts with the changes.
TEST_F(Devices, LightsOfAPageOutOfSightWaitAndShowWhenItIsChosen) {
  ASSERT_TRUE(OpenWithKeyboardAndMouse());
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  CTarnwellUSBDevice* mouse = Page(kMouse);
  const auto& lights = mouse->LightButtons();
  ASSERT_GT(lights.size(), 4u);
  // Chosen as a user does: a click on the tab.
  ASSERT_TRUE(Tab(keyboard)->SelectButton()->Activate());
  ASSERT_TRUE(keyboard->IsVisible());
  ASSERT_FALSE(mouse->IsVisible());
  testsupport::PumpFor(100ms);
  const auto before = lights[3]->GetLightColour();

  mouse->SetLedColour(3, 0xFF3020A0);
  testsupport::PumpFor(200ms);
  EXPECT_EQ(lights[3]->GetLightColour(), before);
  EXPECT_TRUE(mouse->LightsChanged());

  ASSERT_TRUE(Tab(mouse)->SelectButton()->Activate());
  ASSERT_TRUE(mouse->IsVisible());
  // Shown at once, with no timer to wait for.
  EXPECT_EQ(lights[3]->GetLightColour(), 0x3020A0u);
  EXPECT_FALSE(mouse->LightsChanged());

  // Left alone long enough for the refresh timer to stop, then changed twice: both show.
  testsupport::PumpFor(200ms);
  mouse->SetLedColour(3, 0xFF00FF00);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x00FF00u; }));
  testsupport::PumpFor(200ms);
  mouse->SetLedColour(3, 0xFF0000FF);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x0000FFu; }));
}

// The view left a device only because it went: plugged back on its cable, it takes the view again.
TEST_F(Devices, AKeyboardPluggedBackOnItsCableTakesBackTheViewItLost) {
  ASSERT_TRUE(OpenWithKeyboardAndMouse());
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  CTarnwellUSBDevice* mouse = Page(kMouse);
  ASSERT_TRUE(Tab(keyboard)->SelectButton()->Activate());
  ASSERT_EQ(window_->CurrentPage(), keyboard);

  emulator_->UnplugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(WaitOffline(kKeyboard));
  EXPECT_EQ(window_->CurrentPage(), mouse);
  emulator_->PlugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(WaitAttached(kKeyboard));
  EXPECT_EQ(window_->CurrentPage(), keyboard);
  EXPECT_TRUE(keyboard->IsVisible());

  // Chosen away by the user, the view stays where the user put it.
  ASSERT_TRUE(Tab(mouse)->SelectButton()->Activate());
  emulator_->UnplugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(WaitOffline(kKeyboard));
  emulator_->PlugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(WaitAttached(kKeyboard));
  EXPECT_EQ(window_->CurrentPage(), mouse);
}

// Colours changed from another thread while the frame timer runs: the last one always shows.
TEST_F(Devices, TheLastColourOfABurstFromAnotherThreadReachesTheLight) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  const auto& lights = mouse->LightButtons();
  ASSERT_GT(lights.size(), 4u);
  for (int round = 0; round < 5; ++round) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
      for (std::uint32_t i = 0; i < 2000; ++i) mouse->SetLedColour(3, 0xFF000000u | (i & 0xFF));
      mouse->SetLedColour(3, 0xFF00FFFFu);
      done = true;
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return done.load(); }));
    changer.join();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x00FFFFu; }))
        << "round " << round;
    mouse->SetLedColour(3, 0xFF000001u);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return lights[3]->GetLightColour() == 0x000001u; }));
  }
}

TEST_F(Devices, SynchronisedLightingNeedsTwoDevicesAndFollowsTheSynchroBoxes) {
  ASSERT_TRUE(OpenWithKeyboardAndMouse());
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  CTarnwellUSBDevice* mouse = Page(kMouse);
  EXPECT_TRUE(keyboard->SyncAvailable());
  EXPECT_TRUE(mouse->SyncAvailable());
  EXPECT_TRUE(Tab(mouse)->SynchroBox()->IsVisible());

  // Both attaches are over (the window's light-sync thread sleeps while nothing takes part).
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return keyboard->Worker().Ticking() && mouse->Worker().Ticking(); }));
  testsupport::PumpFor(std::chrono::milliseconds(100));
  // The synchro boxes take both devices into synchronised steady red.
  for (CTarnwellUSBDevice* page : {keyboard, mouse}) {
    ASSERT_NE(Tab(page)->SynchroBox(), nullptr);
    Tab(page)->SynchroBox()->Selected(true);
  }
  EXPECT_EQ(keyboard->LightSync(), 1);
  EXPECT_EQ(mouse->LightSync(), 1);
  EXPECT_EQ(Tab(mouse)->SelectButton()->GetNormalImage(),
            "common/device_ico/ms_device_synchro_normal.png");
  devices::LightingState red;
  red.mode = 6;  // steady
  red.brightness = 4;
  red.red = 255;
  keyboard->SetLightingState(red);
  Tab(keyboard)->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), keyboard);
  window_->ApplySameMode();
  EXPECT_EQ(mouse->GetLightingState().mode, 3);
  EXPECT_EQ(window_->SyncRecord().effect, 1);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return mouse->GetLedColour(0) == 0xFF0000FFu && keyboard->GetLedColour(169) == 0xFF0000FFu;
  }));
  // Breathing moves: the window's thread steps it (the keyboard's own thread leaves the lights
  // alone while they are synchronised), woken from its sleep when the pages joined.
  red.mode = 5;
  keyboard->SetLightingState(red);
  window_->ApplySameMode();
  const std::uint32_t first = keyboard->GetLedColour(169);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return keyboard->GetLedColour(169) != first; }));
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return mouse->GetLedColour(0) == keyboard->GetLedColour(169); }));

  // One device leaves: nobody synchronises any more.
  emulator_->UnplugCable(emu::Kind::Mouse);
  ASSERT_TRUE(WaitOffline(kMouse));
  EXPECT_EQ(keyboard->LightSync(), 0);
  EXPECT_EQ(mouse->LightSync(), 0);
  EXPECT_FALSE(keyboard->SyncAvailable());
  EXPECT_FALSE(Tab(keyboard)->SynchroBox()->IsSelected());
  EXPECT_FALSE(Tab(keyboard)->SynchroBox()->IsVisible());
}

TEST_F(Devices, ApplySameModeMapsTheEffectToEachKind) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  emulator_->PlugCable(emu::Kind::Mouse);
  emulator_->PlugCable(emu::Kind::MousePad);
  emulator_->PlugCable(emu::Kind::Headset);
  Open();
  for (const PageType type : {kKeyboard, kMouse, kPad, kHeadset}) ASSERT_TRUE(WaitAttached(type));
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  Tab(keyboard)->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), keyboard);
  struct Case {
    int keyboardMode, mouse, pad, headset;
  };
  // Breathing, steady, blinking, colour cycle, off.
  for (const Case& c : {Case{5, 2, 2, 2}, Case{6, 3, 3, 3}, Case{23, 4, 4, 4}, Case{4, 1, 1, 1},
                        Case{28, 10, 8, 8}}) {
    SCOPED_TRACE(c.keyboardMode);
    devices::LightingState state;
    state.mode = static_cast<std::uint8_t>(c.keyboardMode);
    state.speed = 1;
    state.green = 99;
    keyboard->SetLightingState(state);
    window_->ApplySameMode();
    EXPECT_EQ(Page(kMouse)->GetLightingState().mode, c.mouse);
    EXPECT_EQ(Page(kPad)->GetLightingState().mode, c.pad);
    EXPECT_EQ(Page(kHeadset)->GetLightingState().mode, c.headset);
    EXPECT_EQ(Page(kPad)->GetLightingState().green, 99);
    EXPECT_EQ(Page(kHeadset)->GetLightingState().speed, 1);
  }
  // A mode with no synchronised counterpart changes nobody.
  devices::LightingState reactive;
  reactive.mode = 11;
  keyboard->SetLightingState(reactive);
  window_->ApplySameMode();
  EXPECT_EQ(Page(kMouse)->GetLightingState().mode, 10);
}

TEST_F(Devices, GameEventsLightTheCurrentPageAndPutTheUsersLightingBack) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  devices::LightingState mine;
  mine.mode = 3;
  mine.red = 7;
  mouse->SetLightingState(mine);
  mouse->SetLightSync(1);
  const auto& game = app::Messages().game;

  // wParam 3 and unknown modes change nothing.
  os::SendMessage(window_->GetHWND(), game[0], 3, 4);
  os::SendMessage(window_->GetHWND(), game[1], 0, 99);
  os::SendMessage(window_->GetHWND(), game[1], 0, -1);
  EXPECT_EQ(mouse->GetLightingState().mode, 3);
  EXPECT_EQ(mouse->LightSync(), 1);

  // Two events in a row: the effect shows, and the restore brings back the user's own lighting.
  os::SendMessage(window_->GetHWND(), game[2], 1, 4);
  os::SendMessage(window_->GetHWND(), game[3], 2, 2);
  EXPECT_EQ(mouse->GetLightingState().mode, 2);
  EXPECT_EQ(mouse->LightSync(), 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return mouse->GetLightingState().mode == 3; }, 7s));
  EXPECT_EQ(mouse->GetLightingState().red, 7);
}

TEST_F(Devices, MessagesWithIndexesOutOfRangeChangeNothing) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  Open();
  ASSERT_TRUE(WaitAttached(kKeyboard));
  const HWND hwnd = window_->GetHWND();
  for (WPARAM index : {WPARAM{4}, WPARAM{99}, static_cast<WPARAM>(-1)}) {
    os::SendMessage(hwnd, app::msg::kTabOnline, index, 0);
    os::SendMessage(hwnd, app::msg::kTabOnline, index, 1);
    os::SendMessage(hwnd, device::kMsgSlotConnected, index + 11, 0);
    os::SendMessage(hwnd, device::kMsgSlotLost, index + 11, 0);
    os::SendMessage(hwnd, app::msg::kLanguage, index + 50, 0);
  }
  // A menu command whose record no menu made frees nothing and does nothing.
  int local = 0;
  os::SendMessage(hwnd, WM_MENUCLICK, reinterpret_cast<WPARAM>(&local), 0);
  EXPECT_TRUE(Attached(kKeyboard));
  EXPECT_EQ(window_->VisibleTabs(), 1);

  // The tab of a model row goes offline and online by its message.
  os::SendMessage(hwnd, app::msg::kTabOnline, 1, 0);
  EXPECT_FALSE(Tab(Page(kKeyboard))->IsTabVisible());
  os::SendMessage(hwnd, app::msg::kTabOnline, 1, 1);
  EXPECT_TRUE(Tab(Page(kKeyboard))->IsTabVisible());
}

TEST_F(Devices, AsleepTheWindowStillFollowsTheSlots) {
  emulator_->PlugCable(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kMouse));
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerSuspend, 0);
  EXPECT_FALSE(window_->Awake());
  emulator_->UnplugCable(emu::Kind::Mouse);
  ASSERT_TRUE(WaitOffline(kMouse));
  emulator_->PlugCable(emu::Kind::Mouse);
  ASSERT_TRUE(WaitAttached(kMouse));
  os::SendMessage(window_->GetHWND(), WM_POWERBROADCAST, app::msg::kPowerResume, 0);
  EXPECT_TRUE(window_->Awake());
}

TEST_F(Devices, LightingControlRequestsSwitchTheStatusAndThePages) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  Open();
  ASSERT_TRUE(WaitAttached(kKeyboard));
  const auto request = app::Messages().lightControlRequest;
  os::SendMessage(window_->GetHWND(), request, 1, 0);
  EXPECT_EQ(window_->LightingControl(), 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !Page(kKeyboard)->LightingControl(); }));
  os::SendMessage(window_->GetHWND(), request, 2, 1);  // not a request this window knows
  os::SendMessage(window_->GetHWND(), request, 1, 7);
  EXPECT_EQ(window_->LightingControl(), 0);
  os::SendMessage(window_->GetHWND(), request, 1, 1);
  EXPECT_EQ(window_->LightingControl(), 1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Page(kKeyboard)->LightingControl(); }));
}

TEST_F(Devices, ClosingHidesToTheTrayAndTheTrayBringsTheWindowBack) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  Open();
  ASSERT_TRUE(WaitAttached(kKeyboard));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return IsWindowVisible(window_->GetHWND()); }));
  window_->HideToTray();
  EXPECT_FALSE(IsWindowVisible(window_->GetHWND()));
  EXPECT_TRUE(Page(kKeyboard)->WindowHidden());  // its mode is not the one that streams
  EXPECT_TRUE(window_->WorkerRunning(CMainWnd::kDetectionSlot));
  os::SendMessage(window_->GetHWND(), UIMSG_TRAYICON, 107, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window_->GetHWND()));
  EXPECT_FALSE(Page(kKeyboard)->WindowHidden());
}

TEST_F(Devices, ShutdownWithDevicesAttachedEndsEveryThread) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  emulator_->PlugReceiver(emu::Kind::Mouse);
  emulator_->PlugCable(emu::Kind::MousePad);
  Open();
  for (const PageType type : {kKeyboard, kMouse, kPad}) ASSERT_TRUE(WaitAttached(type));
  std::vector<CTarnwellUSBDevice*> pages;
  for (const PageType type : {kKeyboard, kMouse, kPad}) pages.push_back(Page(type));
  // A device wait in progress on a page's thread does not hold the shutdown up.
  pages[0]->Worker().Post([](os::Event& stop) { stop.Wait(60s); });
  DestroyWindow(window_->GetHWND());
  EXPECT_FALSE(window_->WorkerRunning(CMainWnd::kDetectionSlot));
  EXPECT_FALSE(window_->WorkerRunning(CMainWnd::kLightSyncSlot));
  for (CTarnwellUSBDevice* page : pages) EXPECT_FALSE(page->Worker().Running()) << page->KindName();
}

TEST_F(Devices, TheWorkToolGetsTheModelTable) {
  std::vector<std::uint8_t> received;
  const os::WindowHandle tool =
      os::CreateWindowHandle([&](std::uint32_t msg, os::WParam, os::LParam lParam) -> os::LResult {
        if (msg != os::kMsgCopyData) return 0;
        const auto* data = reinterpret_cast<const os::CopyData*>(lParam);
        if (data->id == 5) received.assign(data->bytes.begin(), data->bytes.end());
        return 1;
      });
  ASSERT_TRUE(os::bus::RegisterTopLevel(tool, "AnyClass", "WorkTool"));
  Open();
  os::SendMessage(window_->GetHWND(), app::Messages().deviceTableRequest, 0, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1024u);
  std::vector<std::uint32_t> words(received.size() / 4);
  std::memcpy(words.data(), received.data(), received.size());
  const std::vector<std::uint32_t> head(words.begin(), words.begin() + 17);
  EXPECT_EQ(head, (std::vector<std::uint32_t>{2, 3, 0, 2, 4, 0x320F, 0x221C, 2, 0x320F, 0x5055, 1,
                                              0x320F, 0x1004, 3, 0xFFFF, 0xFFFF, 7}));
  EXPECT_TRUE(std::all_of(words.begin() + 17, words.end(), [](std::uint32_t w) { return w == 0; }));
  os::bus::UnregisterTopLevel(tool);
  os::DestroyWindowHandle(tool);
}

TEST_F(Devices, WithSimulatedDevicesTheTrayMenuPlugsAndUnplugsThem) {
  Open();
  window_->SetEmulator(emulator_.get());
  const std::string xml = window_->TrayMenuXml();
  CMenuWnd* menu = CMenuWnd::CreateMenu(nullptr, xml, POINT{10, 10}, &window_->PaintManager());
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> names;
  for (CMenuElementUI* item :
       static_cast<CMenuElementUI*>(menu->GetMenuUI()->GetItemAt(0))->SubItems())
    names.push_back(item->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"sim_cable_keyboard", "sim_receiver_keyboard",
                                             "sim_cable_mouse", "sim_receiver_mouse",
                                             "sim_cable_mousepad", "sim_cable_headset"}));
  EXPECT_NE(menu->GetManager()->FindControl("exit"), nullptr);
  CMenuWnd::DestroyMenu();
  testsupport::PumpFor(50ms);

  window_->OnSimulationCommand("sim_receiver_mouse");
  ASSERT_TRUE(WaitAttached(kMouse));
  EXPECT_TRUE(Page(kMouse)->OnReceiver());
  window_->OnSimulationCommand("sim_cable_mouse");
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return !Page(kMouse)->OnReceiver() && Page(kMouse)->Channel().IsOpen(); }));
  window_->OnSimulationCommand("sim_receiver_mouse");
  window_->OnSimulationCommand("sim_cable_mouse");
  ASSERT_TRUE(WaitOffline(kMouse));
  window_->OnSimulationCommand("sim_cable_nothing");  // unknown kinds are ignored
}

TEST(TrayMenu, PlacedByTheTaskbarEdge) {
  const POINT cursor{700, 500};
  struct Case {
    const char* edge;
    RECT bar;
    POINT point;
    int alignment;
  };
  const Case cases[] = {
      {"top", {0, 0, 1920, 40}, {700, 41}, eMenuAlignment_Top | eMenuAlignment_Right},
      {"left", {0, 0, 48, 1080}, {49, 500}, eMenuAlignment_Left | eMenuAlignment_Bottom},
      {"bottom", {0, 1040, 1920, 1080}, {700, 1020}, eMenuAlignment_Right | eMenuAlignment_Bottom},
      {"right", {1872, 0, 1920, 1080}, {1871, 500}, eMenuAlignment_Right | eMenuAlignment_Bottom},
      {"none", {0, 0, 0, 0}, {700, 500}, eMenuAlignment_Left | eMenuAlignment_Top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const auto place = CMainWnd::TrayMenuPlacement(cursor, c.bar);
    EXPECT_EQ(place.point.x, c.point.x);
    EXPECT_EQ(place.point.y, c.point.y);
    EXPECT_EQ(place.alignment, c.alignment);
  }
}

TEST_F(Devices, AnInterfaceThatCannotBeOpenedForWritingBacksOffAndLetsTheWindowHide) {
  // Something holds the keyboard's command interface without sharing writes: the probe can read
  // it, the page cannot open it for writing.
  emulator_->PlugCable(emu::Kind::Keyboard);
  std::string path;
  ::HidDevice enumerator;
  ASSERT_TRUE(enumerator.EnumerateHidPaths());
  while (const std::string* p = enumerator.NextHidPath())
    if (device::ParsePathId(*p, "pid_") == emu::IdsOf(emu::Kind::Keyboard).cable &&
        device::ParsePathId(*p, "&col") == 4)
      path = *p;
  hid::OpenError error{};
  auto holder = hid::Open(path, hid::kAccessRead | hid::kAccessWrite, hid::kShareRead, &error);
  ASSERT_TRUE(holder) << hid::Describe(error);
  CMainWnd& window = Open();

  // Hidden to the tray, the window stays hidden: the failing device does not bring it back.
  testsupport::PumpFor(300ms);
  window.HideToTray();
  testsupport::PumpFor(1500ms);
  EXPECT_FALSE(IsWindowVisible(window.GetHWND()));
  EXPECT_FALSE(Attached(kKeyboard));

  // Once the interface is free the next try after the back-off attaches it.
  holder.reset();
  EXPECT_TRUE(WaitAttached(kKeyboard, 8s));
}

TEST_F(Devices, OneBadReceiverReplyHidesNothingAndADeviceThatComesBackTakesTheViewAgain) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  emulator_->PlugReceiver(emu::Kind::Mouse);
  CMainWnd& window = Open();
  ASSERT_TRUE(WaitAttached(kKeyboard));
  ASSERT_TRUE(WaitAttached(kMouse, 8s));
  CTarnwellUSBDevice* mouse = Page(kMouse);
  Tab(mouse)->SelectButton()->Selected(true);  // the user picks the mouse
  ASSERT_EQ(window.CurrentPage(), mouse);

  // One reply with status 0xFF to a link check: the tab stays, and so does the view.
  emulator_->ReceiverOf(emu::Kind::Mouse)->InjectFault({emu::FaultKind::StatusError, 1});
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return emulator_->ReceiverOf(emu::Kind::Mouse)->Traffic().size() > 0; }));
  emulator_->ReceiverOf(emu::Kind::Mouse)->ClearTraffic();
  testsupport::PumpFor(4500ms);  // a check with the fault and the checks after it
  EXPECT_TRUE(Tab(mouse)->IsTabVisible());
  EXPECT_EQ(window.CurrentPage(), mouse);

  // The mouse goes out of reach: its tab goes after two failed checks and the view moves on ...
  emulator_->SetReachable(emu::Kind::Mouse, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !Tab(mouse)->IsTabVisible(); }, 10s));
  EXPECT_EQ(window.CurrentPage(), Page(kKeyboard));
  // ... and comes back to it with the mouse, since the user chose nothing else meanwhile.
  emulator_->SetReachable(emu::Kind::Mouse, true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Tab(mouse)->IsTabVisible(); }, 10s));
  EXPECT_EQ(window.CurrentPage(), mouse);
}

TEST_F(Devices, ABurstOfCablePlugsLeavesTheWirelessDevicesOnTheirReceivers) {
  // Quick cable plugs and unplugs from one thread at full speed while the receivers stay: at the
  // end both devices are shown through their receivers.
  emulator_->PlugReceiver(emu::Kind::Keyboard);
  emulator_->PlugReceiver(emu::Kind::Mouse);
  Open();
  ASSERT_TRUE(WaitAttached(kKeyboard, 8s));
  ASSERT_TRUE(WaitAttached(kMouse, 8s));
  std::atomic<bool> done{false};
  std::thread burst([&] {
    for (int round = 0; round < 200; ++round) {
      for (const emu::Kind kind : {emu::Kind::Keyboard, emu::Kind::Mouse}) {
        emulator_->PlugCable(kind);
        // Plugs of varying length among the quick ones: the timing is part of the burst.
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(round % 50));
        emulator_->UnplugCable(kind);
      }
    }
    done = true;
  });
  ASSERT_TRUE(testsupport::PumpUntil([&] { return done.load(); }, 120s));
  burst.join();
  for (const PageType type : {kKeyboard, kMouse}) {
    SCOPED_TRACE(type == kKeyboard ? "keyboard" : "mouse");
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return Attached(type) && Page(type)->OnReceiver(); }, 15s));
  }
}

TEST_F(Devices, SynchroBoxesClearedWithoutANotificationClearTheirPagesFlags) {
  emulator_->PlugCable(emu::Kind::Keyboard);
  emulator_->PlugCable(emu::Kind::Mouse);
  emulator_->PlugCable(emu::Kind::MousePad);
  Open();
  for (const PageType type : {kKeyboard, kMouse, kPad}) ASSERT_TRUE(WaitAttached(type));
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  CTarnwellUSBDevice* mouse = Page(kMouse);
  for (CTarnwellUSBDevice* page : {keyboard, mouse}) Tab(page)->SynchroBox()->Selected(true);
  ASSERT_EQ(keyboard->LightSync(), 1);
  ASSERT_EQ(mouse->LightSync(), 1);

  // Two devices stay, but only one of them synchronised: the boxes go, and so do the flags.
  emulator_->UnplugCable(emu::Kind::Mouse);
  ASSERT_TRUE(WaitOffline(kMouse));
  EXPECT_TRUE(keyboard->SyncAvailable());
  EXPECT_FALSE(Tab(keyboard)->SynchroBox()->IsSelected());
  EXPECT_EQ(keyboard->LightSync(), 0);
  EXPECT_EQ(mouse->LightSync(), 0);

  // The mouse comes back without its box: it does not synchronise either.
  emulator_->PlugCable(emu::Kind::Mouse);
  ASSERT_TRUE(WaitAttached(kMouse));
  EXPECT_FALSE(Tab(mouse)->SynchroBox()->IsSelected());
  EXPECT_EQ(mouse->LightSync(), 0);
}

TEST_F(Devices, GameEventsOnTwoPagesRestoreEachPage) {
  ASSERT_TRUE(OpenWithKeyboardAndMouse());
  CTarnwellUSBDevice* keyboard = Page(kKeyboard);
  CTarnwellUSBDevice* mouse = Page(kMouse);
  devices::LightingState mouseOwn, keyboardOwn;
  mouseOwn.mode = 3;
  mouseOwn.red = 7;
  keyboardOwn.mode = 6;
  keyboardOwn.blue = 9;
  mouse->SetLightingState(mouseOwn);
  keyboard->SetLightingState(keyboardOwn);
  const auto& game = app::Messages().game;

  Tab(mouse)->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), mouse);
  os::SendMessage(window_->GetHWND(), game[0], 0, 4);
  Tab(keyboard)->SelectButton()->Selected(true);
  ASSERT_EQ(window_->CurrentPage(), keyboard);
  os::SendMessage(window_->GetHWND(), game[1], 1, 5);
  os::SendMessage(window_->GetHWND(), game[2], 2, 23);  // a second event on the same page
  EXPECT_EQ(mouse->GetLightingState().mode, 4);
  EXPECT_EQ(keyboard->GetLightingState().mode, 23);

  // One restore puts back each page's own lighting.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return keyboard->GetLightingState().mode == 6; }, 7s));
  EXPECT_EQ(keyboard->GetLightingState().blue, 9);
  EXPECT_EQ(mouse->GetLightingState().mode, 3);
  EXPECT_EQ(mouse->GetLightingState().red, 7);
}

TEST_F(Devices, TabOnlineMessagesFindTheTabThroughTheModelRow) {
  // The headset arrives first, so the pad's tab index (3) is not its model row (2).
  emulator_->PlugCable(emu::Kind::Headset);
  Open();
  ASSERT_TRUE(WaitAttached(kHeadset));
  emulator_->PlugCable(emu::Kind::MousePad);
  ASSERT_TRUE(WaitAttached(kPad));
  CTarnwellUSBDevice* pad = Page(kPad);
  CTarnwellUSBDevice* headset = Page(kHeadset);
  ASSERT_EQ(pad->ModelRow(), 2);
  auto* tabs =
      static_cast<CContainerUI*>(window_->PaintManager().FindControl("device_select_layout"));
  ASSERT_EQ(tabs->GetItemIndex(Tab(pad)), 3);
  const HWND hwnd = window_->GetHWND();

  os::SendMessage(hwnd, app::msg::kTabOnline, 2, 0);
  EXPECT_FALSE(Tab(pad)->IsTabVisible());
  EXPECT_TRUE(Tab(headset)->IsTabVisible());
  os::SendMessage(hwnd, app::msg::kTabOnline, 2, 1);
  EXPECT_TRUE(Tab(pad)->IsTabVisible());

  // Row 3 belongs to no page (the headset's page has no model row): nothing changes.
  os::SendMessage(hwnd, app::msg::kTabOnline, 3, 0);
  EXPECT_TRUE(Tab(headset)->IsTabVisible());
  EXPECT_TRUE(Tab(pad)->IsTabVisible());
}

TEST_F(Devices, ADeviceTheUserMayNotWriteIsNamedOnceWithTheFix) {
  // The node can be read (the probe works) but not written: the window says so, once.
  emulator_->SetCableWritable(emu::Kind::Keyboard, false);
  emulator_->PlugCable(emu::Kind::Keyboard);
  CMainWnd& window = Open();
  CControlUI* notice = window.PaintManager().FindControl("device_access_notice");
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return notice->IsVisible(); }));
  EXPECT_FALSE(Attached(kKeyboard));
  const std::string text = window.PaintManager().FindControl("device_access_text")->GetText();
  EXPECT_EQ(text.rfind(CResourceManager::GetInstance()->GetText("kb_device_name_text") + ": ", 0),
            0u)
      << text;
  // Dismissed, it stays away while the device keeps failing.
  notice->SetVisible(false);
  testsupport::PumpFor(1500ms);
  EXPECT_FALSE(notice->IsVisible());
  // Access granted: the next try after the back-off attaches the keyboard.
  emulator_->SetCableWritable(emu::Kind::Keyboard, true);
  EXPECT_TRUE(WaitAttached(kKeyboard, 8s));
}

}  // namespace
