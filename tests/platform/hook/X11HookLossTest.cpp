#include <gtest/gtest.h>

#include "HookRecorder.h"
#include "XvfbServer.h"
#include "platform/hook/X11Hook.h"
#include "support/EventLoop.h"

namespace {

// Xlib ends the process when a connection breaks unless told otherwise; the hook must only end.
TEST(X11HookLoss, TheServerGoingAwayEndsTheHookNotTheProgram) {
  hooktest::XvfbServer server;
  if (!server.Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh)";
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  hooktest::Recorder recorder;
  hook::X11Hook hook(server.Display());
  ASSERT_TRUE(hook.Start(recorder.window, recorder.Handlers()));
  server.Kill();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !hook.Running(); }));
  hook.Stop();
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
