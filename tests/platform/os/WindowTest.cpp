#include "platform/os/Window.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/os/WorkerThread.h"
#include "support/EventLoop.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

// A window on the test's (user-interface) thread that records what it handles.
struct RecordingWindow {
  std::vector<std::uint32_t> messages;
  std::vector<std::thread::id> threads;
  std::function<os::LResult(std::uint32_t, os::WParam, os::LParam)> extra;
  os::WindowHandle handle =
      os::CreateWindowHandle([this](std::uint32_t m, os::WParam w, os::LParam l) {
        messages.push_back(m);
        threads.push_back(std::this_thread::get_id());
        return extra ? extra(m, w, l)
                     : static_cast<os::LResult>(w * 2 + static_cast<os::WParam>(l));
      });
  ~RecordingWindow() { os::DestroyWindowHandle(handle); }
};

}  // namespace

TEST(Window, SendFromWorkerRunsOnOwnerThreadAndReturnsResult) {
  RecordingWindow window;
  std::atomic<os::LResult> result{-1};
  std::thread worker([&] { result = os::SendMessage(window.handle, os::kMsgUser + 1, 20, 2); });
  ASSERT_TRUE(PumpUntil([&] { return result != -1; }));
  worker.join();
  EXPECT_EQ(result, 42);
  ASSERT_EQ(window.threads.size(), 1u);
  EXPECT_EQ(window.threads[0], std::this_thread::get_id());
}

TEST(Window, SendFromOwnerThreadIsADirectCall) {
  RecordingWindow window;
  EXPECT_EQ(os::SendMessage(window.handle, os::kMsgUser, 5, 1), 11);
  EXPECT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(os::PendingMessages(), 0u);
}

TEST(Window, PostedMessagesArriveInOrderAndCountAsPending) {
  RecordingWindow window;
  for (std::uint32_t i = 0; i < 5; ++i)
    EXPECT_TRUE(os::PostMessage(window.handle, os::kMsgUser + i, 0, 0));
  EXPECT_EQ(os::PendingMessages(), 5u);
  EXPECT_TRUE(window.messages.empty());
  ASSERT_TRUE(PumpUntil([&] { return window.messages.size() == 5; }));
  EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{0x400, 0x401, 0x402, 0x403, 0x404}));
  EXPECT_EQ(os::PendingMessages(), 0u);
}

TEST(Window, UnknownAndDestroyedHandlesAnswerZeroAtOnce) {
  os::WindowHandle handle = 0;
  {
    RecordingWindow window;
    handle = window.handle;
    EXPECT_TRUE(os::IsWindowHandle(handle));
  }
  EXPECT_FALSE(os::IsWindowHandle(handle));
  EXPECT_EQ(os::SendMessage(handle, os::kMsgUser, 1, 1), 0);
  EXPECT_FALSE(os::PostMessage(handle, os::kMsgUser, 1, 1));
  EXPECT_FALSE(os::SetTimer(handle, 1, 10));
  EXPECT_EQ(os::SendMessage(0xFFFFFF, os::kMsgUser, 1, 1), 0);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_EQ(os::SendMessage(handle, os::kMsgUser, 1, 1), 0);
    done = true;
  });
  worker.join();
  EXPECT_TRUE(done);
}

TEST(Window, QueuedMessagesOfADestroyedWindowAreNotHandled) {
  auto* window = new RecordingWindow;
  os::PostMessage(window->handle, os::kMsgUser, 0, 0);
  auto& messages = window->messages;
  os::DestroyWindowHandle(window->handle);
  PumpFor(30ms);
  EXPECT_TRUE(messages.empty());
  delete window;
}

TEST(Window, SendToWindowDestroyedWhileSenderWaitsReturnsZeroPromptly) {
  RecordingWindow window;
  std::atomic<os::LResult> result{-1};
  std::chrono::steady_clock::duration waited{};
  // The owner thread is busy (not pumping) while the worker waits; then the window goes.
  std::atomic<int> workerId{0};
  std::thread worker([&] {
    workerId = testsupport::CurrentThreadId();
    const auto start = std::chrono::steady_clock::now();
    result = os::SendMessage(window.handle, os::kMsgUser, 1, 1);
    waited = std::chrono::steady_clock::now() - start;
  });
  // The send is queued and the worker waits for its answer.
  EXPECT_TRUE(testsupport::WaitUntilBlocked(workerId, testsupport::Blocked::InFutex));
  os::DestroyWindowHandle(window.handle);
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(waited, 2s);
  PumpFor(20ms);
  EXPECT_TRUE(window.messages.empty());
}

TEST(Window, StoppingAWorkerBlockedInASendDoesNotDeadlock) {
  // The shutdown order of the main window: the user-interface thread destroys its window, then
  // stops a worker that is sending to it, without pumping messages in between.
  RecordingWindow window;
  os::WorkerThread worker("detection");
  std::atomic<int> sends{0};
  worker.Start([&](os::Event& stop) {
    while (!stop.IsSet()) {
      os::SendMessage(window.handle, os::kMsgUser + 0x812, 0, 0);
      ++sends;
      stop.Wait(1ms);
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return sends > 3; }));
  os::DestroyWindowHandle(window.handle);
  EXPECT_TRUE(worker.Stop(1000ms));
}

TEST(Window, TimersFireRepeatedlyAndAKilledTimerNeverFires) {
  RecordingWindow window;
  std::vector<os::WParam> ids;
  window.extra = [&](std::uint32_t msg, os::WParam w, os::LParam) {
    if (msg == os::kMsgTimer) ids.push_back(w);
    return os::LResult{0};
  };
  ASSERT_TRUE(os::SetTimer(window.handle, 7, 10));
  ASSERT_TRUE(PumpUntil([&] { return ids.size() >= 3; }));
  EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](os::WParam id) { return id == 7; }));
  EXPECT_TRUE(os::KillTimer(window.handle, 7));
  EXPECT_FALSE(os::KillTimer(window.handle, 7));
  const auto count = ids.size();
  PumpFor(60ms);
  EXPECT_EQ(ids.size(), count);
}

TEST(Window, TimerKilledFromAnotherThreadAfterExpiryDoesNotFire) {
  RecordingWindow window;
  int fired = 0;
  window.extra = [&](std::uint32_t msg, os::WParam, os::LParam) {
    if (msg == os::kMsgTimer) ++fired;
    return os::LResult{0};
  };
  ASSERT_TRUE(os::SetTimer(window.handle, 1, 10));
  // The owner thread does not pump while the interval passes and the timer is killed: the
  // interval passing unhandled is the case under test, so this waits out time itself.
  std::this_thread::sleep_for(30ms);
  std::thread([&] { EXPECT_TRUE(os::KillTimer(window.handle, 1)); }).join();
  PumpFor(50ms);
  EXPECT_EQ(fired, 0);
}

TEST(Window, SettingATimerAgainRestartsIt) {
  RecordingWindow window;
  int fired = 0;
  window.extra = [&](std::uint32_t msg, os::WParam, os::LParam) {
    if (msg == os::kMsgTimer) ++fired;
    return os::LResult{0};
  };
  os::SetTimer(window.handle, 3, 10);
  os::SetTimer(window.handle, 3, 10000);
  PumpFor(60ms);
  EXPECT_EQ(fired, 0);
}

TEST(Window, AHandlerMayDestroyItsOwnWindow) {
  os::WindowHandle handle = 0;
  int calls = 0;
  handle = os::CreateWindowHandle([&](std::uint32_t, os::WParam, os::LParam) {
    ++calls;
    os::DestroyWindowHandle(handle);
    return os::LResult{1};
  });
  os::PostMessage(handle, os::kMsgUser, 0, 0);
  os::PostMessage(handle, os::kMsgUser, 0, 0);
  os::SetTimer(handle, 1, 10);
  PumpFor(40ms);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(os::IsWindowHandle(handle));
}

TEST(Window, CopyDataFromAnotherThreadArrivesAsACopy) {
  RecordingWindow window;
  std::vector<std::uint8_t> seen;
  os::WindowHandle seenSender = 0;
  window.extra = [&](std::uint32_t msg, os::WParam w, os::LParam l) -> os::LResult {
    if (msg != os::kMsgCopyData) return 0;
    const auto* data = reinterpret_cast<const os::CopyData*>(l);
    seen.assign(data->bytes.begin(), data->bytes.end());
    seenSender = static_cast<os::WindowHandle>(w);
    return static_cast<os::LResult>(data->id);
  };
  std::atomic<os::LResult> result{-1};
  std::thread worker([&] {
    std::vector<std::uint8_t> bytes{1, 2, 3, 250};
    result = os::SendCopyData(window.handle, 77, 5, bytes, 1000ms).value_or(-2);
    bytes.assign(4, 0);  // the receiver has its own copy
  });
  ASSERT_TRUE(PumpUntil([&] { return result != -1; }));
  worker.join();
  EXPECT_EQ(result, 5);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2, 3, 250}));
  EXPECT_EQ(seenSender, 77u);
}

TEST(Window, SendTimeoutToABusyWindowReturnsNothing) {
  RecordingWindow window;
  std::optional<os::LResult> result = 5;
  std::thread([&] {
    result = os::SendMessageTimeout(window.handle, os::kMsgUser, 0, 0, 30ms);
  }).join();
  EXPECT_FALSE(result.has_value());
  PumpFor(20ms);  // the late message is still handled once
  EXPECT_EQ(window.messages.size(), 1u);
}

TEST(RegisteredMessages, SameNameSameIdInTheRegisteredRange) {
  const auto a = os::RegisterMessage("Halvex R40 GamingDevice");
  const auto b = os::RegisterMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
  EXPECT_GE(a, os::kFirstRegisteredMessage);
  EXPECT_LE(a, os::kLastRegisteredMessage);
  EXPECT_NE(a, b);
  EXPECT_EQ(os::RegisterMessage("Halvex R40 GamingDevice"), a);
  EXPECT_EQ(os::RegisterMessage("halvex r40 gamingdevice"), a);  // names ignore case
  EXPECT_EQ(os::RegisteredMessageName(a), "Halvex R40 GamingDevice");
  EXPECT_EQ(os::RegisteredMessageName(os::kMsgUser), "");
  EXPECT_EQ(os::RegisterMessage(""), 0u);
  std::atomic<std::uint32_t> fromThread{0};
  std::thread([&] { fromThread = os::RegisterMessage("Halvex R40 GamingDevice"); }).join();
  EXPECT_EQ(fromThread, a);
}

TEST(Window, AClosingWindowReleasesWaitingSendersButStillHearsItsOwnThread) {
  RecordingWindow window;
  std::atomic<os::LResult> result{-1};
  std::atomic<int> workerId{0};
  std::thread worker([&] {
    workerId = testsupport::CurrentThreadId();
    result = os::SendMessage(window.handle, os::kMsgUser, 1, 1);
  });
  EXPECT_TRUE(testsupport::WaitUntilBlocked(workerId, testsupport::Blocked::InFutex));
  os::CloseWindowHandle(window.handle);  // the owner is in its destroy handlers, not pumping
  worker.join();
  EXPECT_EQ(result, 0);
  std::thread([&] { EXPECT_EQ(os::SendMessage(window.handle, os::kMsgUser, 1, 1), 0); }).join();
  EXPECT_EQ(os::SendMessage(window.handle, os::kMsgUser, 5, 1),
            11);  // its own thread: a direct call
}
