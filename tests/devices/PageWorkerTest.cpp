// The page thread: jobs in order, a tick only while ticking, and a bounded stop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/PageWorker.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using testsupport::WaitUntil;

namespace {

// Returns once every job posted so far has run, and with it any tick that was running.
bool WaitForQueuedJobs(devices::PageWorker& worker) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  return worker.Post([done](os::Event&) { *done = true; }) &&
         WaitUntil([&] { return done->load() && worker.Idle(); });
}

TEST(PageWorker, JobsRunInOrderOffTheCallingThread) {
  devices::PageWorker worker("test");
  std::mutex mutex;
  std::vector<int> order;
  std::thread::id ran;
  for (int i = 0; i < 5; ++i)
    worker.Post([&, i](os::Event&) {
      std::lock_guard lock(mutex);
      order.push_back(i);
      ran = std::this_thread::get_id();
    });
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return order.size() == 5;
  }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(PageWorker, TicksOnlyWhileTicking) {
  devices::PageWorker worker("test");
  std::atomic<int> ticks{0};
  worker.SetTick(5ms, [&] { ++ticks; });
  ASSERT_TRUE(WaitForQueuedJobs(worker));  // the thread is up and back in its loop
  // Nothing may happen over several tick periods: waiting out that time is the test.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, 0);
  worker.SetTicking(true);
  ASSERT_TRUE(WaitUntil([&] { return ticks >= 5; }));
  worker.SetTicking(false);
  ASSERT_TRUE(WaitForQueuedJobs(worker));  // a tick already running has finished
  const int stopped = ticks;
  std::this_thread::sleep_for(60ms);  // again several periods without a tick
  EXPECT_EQ(ticks, stopped);
}

TEST(PageWorker, StoppingEndsAWaitingJobAndRefusesNewOnes) {
  devices::PageWorker worker("test");
  std::atomic<bool> started{false}, ended{false};
  worker.Post([&](os::Event& stop) {
    started = true;
    stop.Wait(60s);  // a long device wait
    ended = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  EXPECT_TRUE(worker.Stop(2s));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(worker.Post([](os::Event&) {}));
  EXPECT_FALSE(worker.Running());
}

}  // namespace
