// The page thread: jobs in order, a tick only while ticking, and a bounded stop.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/PageWorker.h"

using namespace std::chrono_literals;

namespace {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = 3s) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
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
  ASSERT_TRUE(WaitFor([&] {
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
  worker.Post([](os::Event&) {});
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, 0);
  worker.SetTicking(true);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 5; }));
  worker.SetTicking(false);
  std::this_thread::sleep_for(20ms);  // a tick already running may finish
  const int stopped = ticks;
  std::this_thread::sleep_for(60ms);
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
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  EXPECT_TRUE(worker.Stop(2s));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(worker.Post([](os::Event&) {}));
  EXPECT_FALSE(worker.Running());
}

}  // namespace
