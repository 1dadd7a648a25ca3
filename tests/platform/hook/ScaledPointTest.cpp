// A desktop whose windows are scaled: button points the X server gives in device pixels reach
// the program in the scaled pixels its own windows use (the stop button's place is compared with
// them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <cstdlib>

#include "platform/hook/Delivery.h"
#include "platform/os/Window.h"
#include "support/EventLoop.h"

namespace {

TEST(ScaledDesktop, ButtonPointsFromTheServerAreScaledLikeTheWindows) {
  ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  const os::WindowHandle window = os::CreateWindowHandle({});
  std::vector<hook::ButtonEvent> got;
  hook::Handlers handlers;
  handlers.button = [&](const hook::ButtonEvent& e) { got.push_back(e); };
  hook::detail::Delivery delivery(window, handlers);
  ASSERT_TRUE(delivery.Post(hook::ButtonEvent{hook::MouseButton::Left, true, 200, 100}, false));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got[0].x, 100);
  EXPECT_EQ(got[0].y, 50);
  delivery.End();
  os::DestroyWindowHandle(window);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_SCALE_FACTOR", "2", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
