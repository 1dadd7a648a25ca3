#include "devices/PageWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/os/Trace.h"

namespace devices {

struct PageWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::function<void()> tick;
  std::chrono::milliseconds period{50};
  bool ticking = false;
  bool wanted = true;
  bool stopping = false;
  bool running = false;  // a job is being run
};

PageWorker::PageWorker(std::string name)
    : state_(std::make_shared<State>()), thread_(std::move(name)) {}

PageWorker::~PageWorker() {
  Stop(std::chrono::milliseconds(1000));
}

void PageWorker::SetTick(std::chrono::milliseconds period, std::function<void()> tick) {
  std::lock_guard lock(state_->mutex);
  state_->period = std::max(period, std::chrono::milliseconds(1));
  state_->tick = std::move(tick);
}

void PageWorker::SetTicking(bool on) {
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->ticking = on;
    start = on && state_->wanted;
  }
  state_->wake.notify_all();
  if (start) EnsureStarted();
}

void PageWorker::SetTicksWanted(bool wanted) {
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping || state_->wanted == wanted) return;
    state_->wanted = wanted;
    start = wanted && state_->ticking;
  }
  state_->wake.notify_all();
  if (start) EnsureStarted();
}

bool PageWorker::Ticking() const {
  std::lock_guard lock(state_->mutex);
  return state_->ticking;
}

bool PageWorker::Idle() const {
  std::lock_guard lock(state_->mutex);
  return state_->jobs.empty() && !state_->running;
}

bool PageWorker::Post(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_all();
  EnsureStarted();
  return true;
}

void PageWorker::EnsureStarted() {
  if (thread_.Running()) return;
  // The body keeps the state alive: a thread left to finish alone never reads freed memory.
  thread_.Start([state = state_](os::Event& stop) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::unique_lock lock(state->mutex);
    for (;;) {
      if (state->stopping || stop.IsSet()) break;
      if (!state->jobs.empty()) {
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running = true;
        lock.unlock();
        job(stop);
        lock.lock();
        state->running = false;
        continue;
      }
      if (state->ticking && state->wanted) {
        const auto now = Clock::now();
        if (now >= next) {
          // A late tick does not bunch up the next ones.
          next = std::max(next + state->period, now);
          auto tick = state->tick;
          lock.unlock();
          if (tick) tick();
          lock.lock();
          continue;
        }
        state->wake.wait_until(lock, next);
      } else {
        state->wake.wait(lock);
        next = Clock::now();
      }
    }
  });
}

void PageWorker::RequestStop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
  }
  state_->wake.notify_all();
  if (os::Event* stop = thread_.StopEvent()) stop->Set();
}

bool PageWorker::Stop(std::chrono::milliseconds bound) {
  RequestStop();
  return thread_.Stop(bound);
}

}  // namespace devices
