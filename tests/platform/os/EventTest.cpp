#include "platform/os/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/Time.h"
#include "platform/os/WorkerThread.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using testsupport::Blocked;
using testsupport::CurrentThreadId;
using testsupport::WaitUntil;
using testsupport::WaitUntilBlocked;

TEST(Event, ManualResetStaysSetUntilReset) {
  os::Event event(os::Event::Mode::ManualReset);
  EXPECT_FALSE(event.Wait(0ms));
  event.Set();
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_TRUE(event.Wait(0ms));
  event.Reset();
  EXPECT_FALSE(event.Wait(5ms));
}

TEST(Event, AutoResetReleasesOneWaiterAndClears) {
  os::Event event(os::Event::Mode::AutoReset);
  std::atomic<int> released{0};
  std::atomic<int> aId{0}, bId{0};
  std::thread a([&] {
    aId = CurrentThreadId();
    if (event.Wait(30s)) ++released;
  });
  std::thread b([&] {
    bId = CurrentThreadId();
    if (event.Wait(30s)) ++released;
  });
  EXPECT_TRUE(WaitUntilBlocked(aId, Blocked::InFutex));
  EXPECT_TRUE(WaitUntilBlocked(bId, Blocked::InFutex));
  event.Set();
  EXPECT_TRUE(WaitUntil([&] { return released >= 1; }));
  EXPECT_FALSE(event.IsSet());
  // A second Set for the other waiter: had the first released both, this one would stay set.
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(released, 2);
  EXPECT_FALSE(event.IsSet());
}

TEST(Event, InitiallySetAndWaitForeverAcrossThreads) {
  os::Event ready(os::Event::Mode::ManualReset, true);
  EXPECT_TRUE(ready.Wait());
  os::Event later;
  std::atomic<int> waiterId{CurrentThreadId()};
  std::thread setter([&] {
    EXPECT_TRUE(WaitUntilBlocked(waiterId, Blocked::InFutex));  // set while the wait is under way
    later.Set();
  });
  EXPECT_TRUE(later.Wait());
  setter.join();
}

TEST(WorkerThread, StopSetsTheEventAndJoins) {
  os::WorkerThread worker("test");
  std::atomic<bool> ended{false};
  ASSERT_TRUE(worker.Start([&](os::Event& stop) {
    stop.Wait();
    ended = true;
  }));
  EXPECT_FALSE(worker.Start([](os::Event&) {}));  // one thread at a time
  EXPECT_TRUE(worker.Running());
  EXPECT_TRUE(worker.Stop(1000ms));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(worker.Running());
  EXPECT_TRUE(worker.Stop(10ms));                // nothing left to stop
  EXPECT_TRUE(worker.Start([](os::Event&) {}));  // can start again
}

TEST(WorkerThread, AThreadThatIgnoresTheStopIsDetachedNotKilled) {
  auto release = std::make_shared<os::Event>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    os::WorkerThread worker("stubborn");
    worker.Start([release, finished](os::Event&) {
      release->Wait();
      *finished = true;
    });
    const auto start = os::TickCount64();
    EXPECT_FALSE(worker.Stop(50ms));
    EXPECT_LT(os::TickCount64() - start, 1000u);
  }
  // The detached thread runs on to its own end.
  release->Set();
  EXPECT_TRUE(WaitUntil([&] { return finished->load(); }));
}

TEST(Time, TickCountIsSteadyMillisecondsAndLocalTimeIsPlausible) {
  const auto start = os::TickCount64();
  os::Sleep(20ms);
  const auto elapsed = os::TickCount64() - start;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 5000u);
  const auto now = os::Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}
