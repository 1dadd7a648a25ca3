// The main window's close button: to the tray when the desktop has one, else the program ends.
#include <gtest/gtest.h>

#include "app/MainWnd.h"
#include "app/WindowFixture.h"
#include "support/EventLoop.h"

namespace {

class CloseButton : public Windows {
 protected:
  void TearDown() override {
    CTrayIcon::OverrideSystemTrayAvailable(std::nullopt);
    Windows::TearDown();
  }
  CMainWnd* Open() {
    auto* window = new CMainWnd;
    EXPECT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
              0u);
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); }));
    return window;
  }
  static void Click(CMainWnd& window, std::string_view name) {
    CControlUI* button = window.PaintManager().FindControl(name);
    ASSERT_NE(button, nullptr);
    button->Activate();
  }
};

TEST_F(CloseButton, WithATrayHidesTheWindowAndTheProgramGoesOn) {
  CTrayIcon::OverrideSystemTrayAvailable(true);
  CMainWnd* window = Open();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return IsWindowVisible(window->GetHWND()); }));
  Click(*window, "closebtn");
  testsupport::PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(IsWindow(window->GetHWND()));
  EXPECT_FALSE(IsWindowVisible(window->GetHWND()));
  EXPECT_TRUE(window->WorkerRunning(CMainWnd::kDetectionSlot));
  EXPECT_TRUE(window->TrayIcon().Enabled());
  Destroy(window);
}

TEST_F(CloseButton, WithoutATrayEndsTheProgramAsTheTraysExitDoes) {
  CTrayIcon::OverrideSystemTrayAvailable(false);
  CMainWnd* window = Open();
  const HWND hwnd = window->GetHWND();
  Click(*window, "closebtn");
  // The window is destroyed with its workers stopped and its tray icon removed first.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_FALSE(window->WorkerRunning(CMainWnd::kDetectionSlot));
  EXPECT_TRUE(window->TrayGoneBeforeWorkersStopped());
  Destroy(window);
}

}  // namespace
