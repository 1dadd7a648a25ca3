#include "platform/hook/X11Hook.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "HookRecorder.h"
#include "XvfbServer.h"
#include "support/EventLoop.h"

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef None

using hook::ButtonEvent;
using hook::KeyEvent;
using hook::MouseButton;
using hooktest::Event;
using testsupport::PumpUntil;

namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class X11HookTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new hooktest::XvfbServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_->Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh)";
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    injector_ = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(injector_, nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(XTestQueryExtension(injector_, &event, &error, &major, &minor));
  }
  void TearDown() override {
    if (injector_) XCloseDisplay(injector_);
  }

  void Key(int evdevCode, bool down) {
    XTestFakeKeyEvent(injector_, static_cast<unsigned>(evdevCode + 8), down, CurrentTime);
    XFlush(injector_);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(injector_, button, down, CurrentTime);
    XFlush(injector_);
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(injector_, 0, x, y, CurrentTime);
    XFlush(injector_);
  }

  static hooktest::XvfbServer* server_;
  Display* injector_ = nullptr;
};

hooktest::XvfbServer* X11HookTest::server_ = nullptr;

TEST_F(X11HookTest, KeysArriveWithScanCodeExtendedFlagAndDirection) {
  hooktest::Recorder recorder;
  hook::X11Hook hook(server_->Display());
  ASSERT_TRUE(hook.Start(recorder.window, recorder.Handlers()));
  EXPECT_TRUE(hook.Running());

  for (const int code :
       {KEY_A, KEY_RIGHTCTRL, KEY_VOLUMEUP, KEY_KPENTER, KEY_PAUSE, KEY_LEFTMETA}) {
    Key(code, true);
    Key(code, false);
  }
  const std::vector<Event> expected{
      KeyEvent{true, 0x1E, false}, KeyEvent{false, 0x1E, false},  // A
      KeyEvent{true, 0x1D, true}, KeyEvent{false, 0x1D, true},    // right Ctrl
      // volume up: no PC key, dropped
      KeyEvent{true, 0x1C, true}, KeyEvent{false, 0x1C, true},    // Num Enter
      KeyEvent{true, 0x45, false}, KeyEvent{false, 0x45, false},  // Pause
      KeyEvent{true, 0x5B, true}, KeyEvent{false, 0x5B, true},    // left Windows key
  };
  ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() >= expected.size(); }));
  EXPECT_EQ(recorder.events, expected);
  EXPECT_FALSE(recorder.offThread);
}

TEST_F(X11HookTest, ButtonsArriveWithThePointerPosition) {
  hooktest::Recorder recorder;
  hook::X11Hook hook(server_->Display());
  ASSERT_TRUE(hook.Start(recorder.window, recorder.Handlers()));

  struct Step {
    unsigned button;
    int x;
    int y;
    std::optional<MouseButton> expected;
  };
  // The wheel (4-7) is not a button: nothing is reported; the next button shows it.
  const Step steps[] = {{1, 10, 20, MouseButton::Left},     {4, 30, 40, std::nullopt},
                        {3, 300, 40, MouseButton::Right},   {2, 5, 470, MouseButton::Middle},
                        {8, 600, 1, MouseButton::Back},     {7, 30, 40, std::nullopt},
                        {9, 639, 479, MouseButton::Forward}};
  std::vector<Event> expected;
  for (const Step& step : steps) {
    // The point is read when the event arrives: one button at a time.
    MoveTo(step.x, step.y);
    Button(step.button, true);
    Button(step.button, false);
    if (!step.expected) continue;
    expected.push_back(ButtonEvent{*step.expected, true, step.x, step.y});
    expected.push_back(ButtonEvent{*step.expected, false, step.x, step.y});
    ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() >= expected.size(); }));
  }
  EXPECT_EQ(recorder.events, expected);
}

TEST_F(X11HookTest, StoppedHookReadsNothingAndStartsAgain) {
  hooktest::Recorder recorder;
  hook::X11Hook hook(server_->Display());
  hook::Handlers keysOnly;
  keysOnly.key = [&](const KeyEvent& e) { recorder.Record(e); };
  ASSERT_TRUE(hook.Start(recorder.window, keysOnly));
  hook.Stop();
  EXPECT_FALSE(hook.Running());
  Key(KEY_B, true);
  Key(KEY_B, false);
  ASSERT_TRUE(hook.Start(recorder.window, keysOnly));
  Button(1, true);  // no button handler
  Button(1, false);
  Key(KEY_C, true);
  ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
  Key(KEY_C, false);
  EXPECT_EQ(recorder.events.front(), Event(KeyEvent{true, 0x2E, false}));
}

TEST_F(X11HookTest, NoDisplayIsReported) {
  hooktest::Recorder recorder;
  hook::X11Hook hook(":32767");
  EXPECT_FALSE(hook.Start(recorder.window, recorder.Handlers()));
  EXPECT_EQ(hook.Reason(), hook::Unavailable::NoDisplay);
  EXPECT_FALSE(hook.Running());
  EXPECT_EQ(hook::X11Hook::Probe(server_->Display()), hook::Unavailable::None);
}

TEST_F(X11HookTest, TheBackendIsChosenBySessionAndVariable) {
  Environment env;
  env.Set("HALVEX_HOOK", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("XDG_SESSION_TYPE", "x11");
  env.Set("DISPLAY", server_->Display().c_str());
  EXPECT_EQ(hook::CreateInputHook()->Kind(), hook::Backend::X11);

  // A Wayland server's X display shows only the input of X windows: never the X11 backend.
  env.Set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_NE(hook::CreateInputHook()->Kind(), hook::Backend::X11);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("XDG_SESSION_TYPE", "wayland");
  EXPECT_NE(hook::CreateInputHook()->Kind(), hook::Backend::X11);

  env.Set("HALVEX_HOOK", "none");
  const auto none = hook::CreateInputHook();
  EXPECT_EQ(none->Kind(), hook::Backend::None);
  EXPECT_EQ(none->Reason(), hook::Unavailable::Disabled);
  hooktest::Recorder recorder;
  EXPECT_FALSE(none->Start(recorder.window, recorder.Handlers()));

  env.Set("HALVEX_HOOK", "x11");
  env.Set("DISPLAY", ":32767");
  const auto x11 = hook::CreateInputHook();
  EXPECT_EQ(x11->Kind(), hook::Backend::X11);
  EXPECT_FALSE(x11->Start(recorder.window, recorder.Handlers()));
  EXPECT_EQ(x11->Reason(), hook::Unavailable::NoDisplay);

  env.Set("HALVEX_HOOK", "evdev");
  EXPECT_EQ(hook::CreateInputHook()->Kind(), hook::Backend::Evdev);
}

}  // namespace
