#include "platform/hook/EvdevHook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCursor>
#include <QThread>
#include <atomic>
#include <thread>

#include "HookRecorder.h"
#include "support/EventLoop.h"
#include "support/Waits.h"

using hook::ButtonEvent;
using hook::KeyEvent;
using hook::MouseButton;
using hooktest::Event;
using testsupport::PumpUntil;
using testsupport::WaitUntil;

namespace {

// A hook reading a pipe that the test writes input_event records into.
struct PipeHook {
  int writeEnd = -1;
  int readCopy = -1;  // the same pipe, to see what the hook has not read yet
  std::unique_ptr<hook::EvdevHook> hook;

  PipeHook() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    writeEnd = fds[1];
    readCopy = dup(fds[0]);
    hook = std::make_unique<hook::EvdevHook>(std::vector<int>{fds[0]});
  }
  ~PipeHook() {
    hook.reset();
    if (writeEnd >= 0) close(writeEnd);
    close(readCopy);
  }

  static input_event Record(int type, int code, int value) {
    input_event e{};
    e.type = static_cast<std::uint16_t>(type);
    e.code = static_cast<std::uint16_t>(code);
    e.value = value;
    return e;
  }
  void Write(const void* data, std::size_t size) {
    ASSERT_EQ(write(writeEnd, data, size), static_cast<ssize_t>(size));
  }
  void Send(std::initializer_list<input_event> records) {
    for (const auto& r : records) Write(&r, sizeof r);
  }
  void CloseWriteEnd() {
    close(writeEnd);
    writeEnd = -1;
  }
  bool AllRead() const {
    int unread = -1;
    return ioctl(readCopy, FIONREAD, &unread) == 0 && unread == 0;
  }
};

input_event Key(int code, int value) {
  return PipeHook::Record(EV_KEY, code, value);
}

TEST(EvdevHook, KeysAndButtonsArriveInOrderOnTheWindowThread) {
  hooktest::Recorder recorder;
  PipeHook pipe;
  ASSERT_TRUE(pipe.hook->Start(recorder.window, recorder.Handlers()));
  EXPECT_TRUE(pipe.hook->Running());
  EXPECT_EQ(pipe.hook->Kind(), hook::Backend::Evdev);
  QCursor::setPos(321, 54);

  pipe.Send({
      Key(KEY_A, 1),
      PipeHook::Record(EV_SYN, SYN_REPORT, 0),
      Key(KEY_A, 2),         // auto-repeat: one more press
      Key(KEY_VOLUMEUP, 1),  // no PC key: dropped
      Key(KEY_RIGHTCTRL, 1),
      PipeHook::Record(EV_REL, REL_X, 5),
      Key(KEY_A, 0),
      Key(BTN_SIDE, 1),
      Key(BTN_SIDE, 0),
      Key(BTN_TASK, 1),  // a button we do not report
      Key(BTN_FORWARD, 1),
      Key(BTN_LEFT, 0),
  });
  // A record split across two writes is read whole.
  const input_event split = Key(KEY_PAUSE, 1);
  const auto* bytes = reinterpret_cast<const char*>(&split);
  pipe.Write(bytes, 5);
  ASSERT_TRUE(WaitUntil([&] { return pipe.AllRead(); }));
  pipe.Write(bytes + 5, sizeof split - 5);

  const std::vector<Event> expected{
      KeyEvent{true, 0x1E, false},
      KeyEvent{true, 0x1E, false},
      KeyEvent{true, 0x1D, true},
      KeyEvent{false, 0x1E, false},
      ButtonEvent{MouseButton::Back, true, 321, 54},
      ButtonEvent{MouseButton::Back, false, 321, 54},
      ButtonEvent{MouseButton::Forward, true, 321, 54},
      ButtonEvent{MouseButton::Left, false, 321, 54},
      KeyEvent{true, 0x45, false},
  };
  ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() >= expected.size(); }));
  EXPECT_EQ(recorder.events, expected);
  EXPECT_FALSE(recorder.offThread);
}

TEST(EvdevHook, QueuedEventsDoNotRunAfterStop) {
  hooktest::Recorder recorder;
  PipeHook pipe;
  ASSERT_TRUE(pipe.hook->Start(recorder.window, recorder.Handlers()));
  const std::size_t before = os::PendingMessages();
  pipe.Send({Key(KEY_B, 1), Key(KEY_B, 0), Key(BTN_RIGHT, 1)});
  // Read and queued for this thread, not yet handled.
  ASSERT_TRUE(WaitUntil([&] { return os::PendingMessages() == before + 3; }));
  pipe.hook->Stop();
  EXPECT_FALSE(pipe.hook->Running());
  ASSERT_TRUE(PumpUntil([&] { return os::PendingMessages() == before; }));
  EXPECT_TRUE(recorder.events.empty());

  // Nothing more is read after Stop.
  pipe.Send({Key(KEY_C, 1)});
  testsupport::PumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_FALSE(pipe.AllRead());
}

TEST(EvdevHook, AHandlerThatStopsTheHookGetsNoFurtherEvents) {
  hooktest::Recorder recorder;
  PipeHook pipe;
  int keys = 0;
  hook::Handlers handlers;
  handlers.key = [&](const KeyEvent&) {
    ++keys;
    pipe.hook->Stop();
  };
  ASSERT_TRUE(pipe.hook->Start(recorder.window, handlers));
  const std::size_t before = os::PendingMessages();
  pipe.Send({Key(KEY_B, 1), Key(KEY_B, 0), Key(KEY_C, 1)});
  ASSERT_TRUE(WaitUntil([&] { return os::PendingMessages() == before + 3; }));
  ASSERT_TRUE(PumpUntil([&] { return os::PendingMessages() == before; }));
  EXPECT_EQ(keys, 1);
  EXPECT_FALSE(pipe.hook->Running());
}

// Stop from another thread while a handler runs returns only once the handler has returned.
TEST(EvdevHook, StopFromAnotherThreadWaitsForARunningHandler) {
  hooktest::Recorder recorder;
  PipeHook pipe;
  std::atomic<int> stopperTid{0};
  std::atomic<bool> stopReturned{false};
  bool stopReturnedDuringHandler = true;
  std::thread stopper;
  hook::Handlers handlers;
  handlers.key = [&](const KeyEvent&) {
    stopper = std::thread([&] {
      stopperTid = testsupport::CurrentThreadId();
      pipe.hook->Stop();
      stopReturned = true;
    });
    // The stopper is waiting for this handler (or has wrongly returned already).
    WaitUntil([&] {
      return stopReturned ||
             testsupport::WaitUntilBlocked(stopperTid, testsupport::Blocked::InFutex,
                                           std::chrono::milliseconds(0));
    });
    stopReturnedDuringHandler = stopReturned;
  };
  ASSERT_TRUE(pipe.hook->Start(recorder.window, handlers));
  pipe.Send({Key(KEY_B, 1)});
  ASSERT_TRUE(PumpUntil([&] { return stopper.joinable(); }));
  stopper.join();
  EXPECT_FALSE(stopReturnedDuringHandler);
  EXPECT_TRUE(stopReturned);
}

TEST(EvdevHook, StartingAgainReplacesTheHandlers) {
  hooktest::Recorder first;
  hooktest::Recorder second;
  PipeHook pipe;
  hook::Handlers keysOnly;
  keysOnly.key = [&](const KeyEvent& e) { first.Record(e); };
  ASSERT_TRUE(pipe.hook->Start(first.window, keysOnly));
  pipe.Send({Key(BTN_LEFT, 1), Key(KEY_D, 1)});  // no button handler: the button is not reported
  ASSERT_TRUE(PumpUntil([&] { return !first.events.empty(); }));

  ASSERT_TRUE(pipe.hook->Start(second.window, second.Handlers()));
  pipe.Send({Key(KEY_D, 0), Key(BTN_LEFT, 0)});
  ASSERT_TRUE(PumpUntil([&] { return second.events.size() >= 2; }));
  EXPECT_EQ(first.events, (std::vector<Event>{KeyEvent{true, 0x20, false}}));
  ASSERT_EQ(second.events.size(), 2u);
  EXPECT_EQ(std::get<KeyEvent>(second.events[0]), (KeyEvent{false, 0x20, false}));
  EXPECT_EQ(std::get<ButtonEvent>(second.events[1]).button, MouseButton::Left);
}

TEST(EvdevHook, EndsWhenItsOnlySourceEnds) {
  hooktest::Recorder recorder;
  PipeHook pipe;
  ASSERT_TRUE(pipe.hook->Start(recorder.window, recorder.Handlers()));
  pipe.Send({Key(KEY_E, 1)});
  pipe.CloseWriteEnd();
  // What was written before the end still arrives.
  ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty() && !pipe.hook->Running(); }));
  EXPECT_EQ(recorder.events, (std::vector<Event>{KeyEvent{true, 0x12, false}}));
}

TEST(EvdevHook, StartFailsForAWindowThatIsGone) {
  PipeHook pipe;
  const os::WindowHandle window = os::CreateWindowHandle({});
  os::DestroyWindowHandle(window);
  EXPECT_FALSE(pipe.hook->Start(window, {}));
  EXPECT_FALSE(pipe.hook->Running());
}

}  // namespace
