// The window's size and DPI follow the monitor it is on. The monitor comes from the offscreen
// platform's screen configuration; each run of this program names the DPI its monitor calls for.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "app/WindowFixture.h"
#include "support/EventLoop.h"

namespace {

TEST_F(Windows, AdjustDpiSizesTheWindowForItsMonitor) {
  const char* expected = std::getenv("HALVEX_TEST_EXPECT_DPI");
  ASSERT_NE(expected, nullptr) << "run by ctest with a screen configuration";
  const int dpi = std::atoi(expected);
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
            0u);
  window->AdjustDpi();
  EXPECT_EQ(window->Dpi(), dpi);
  RECT rc{};
  ASSERT_TRUE(GetWindowRect(window->GetHWND(), &rc));
  EXPECT_EQ(rc.right - rc.left, 1000 * dpi / 96);
  EXPECT_EQ(rc.bottom - rc.top, 640 * dpi / 96);
  // Centred on the monitor.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR((rc.left + rc.right) / 2, screen.center().x(), 2);
  Destroy(window);
}

}  // namespace
