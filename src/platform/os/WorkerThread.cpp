#include "platform/os/WorkerThread.h"

#include <pthread.h>

#include <thread>

#include "platform/os/Trace.h"

namespace os {

struct WorkerThread::State {
  Event stop{Event::Mode::ManualReset};
  Event finished{Event::Mode::ManualReset};
  std::thread thread;
};

WorkerThread::WorkerThread(std::string name) : name_(std::move(name)) {}

WorkerThread::~WorkerThread() {
  Stop(std::chrono::milliseconds(1000));
}

bool WorkerThread::Start(Body body) {
  if (Running()) return false;
  if (state_ && state_->thread.joinable()) state_->thread.join();
  auto state = std::make_shared<State>();
  // The thread keeps its own reference: a detached thread never touches freed state.
  state->thread = std::thread([state, body = std::move(body), name = name_]() mutable {
    // Named for top, perf and the benchmarks (the kernel keeps 15 characters).
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    body(state->stop);
    state->finished.Set();
  });
  state_ = std::move(state);
  return true;
}

bool WorkerThread::Stop(std::chrono::milliseconds bound) {
  if (!state_) return true;
  auto state = std::move(state_);
  state->stop.Set();
  if (state->thread.get_id() == std::this_thread::get_id()) {
    // A worker stopping itself: it ends when it returns.
    state->thread.detach();
    return true;
  }
  if (state->finished.Wait(bound)) {
    state->thread.join();
    return true;
  }
  TraceF("worker thread '%s' did not end within %lld ms; detached", name_.c_str(),
         static_cast<long long>(bound.count()));
  state->thread.detach();
  return false;
}

bool WorkerThread::Running() const {
  return state_ && !state_->finished.IsSet();
}

Event* WorkerThread::StopEvent() const {
  return state_ ? &state_->stop : nullptr;
}

}  // namespace os
