#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Event.h"

namespace os {

// A thread with a manual-reset stop event. Stopping sets the event and joins within a bound; a
// thread that has not ended by then is logged and detached, never killed, so no lock it holds is
// left taken.
class WorkerThread {
 public:
  using Body = std::function<void(Event& stop)>;

  WorkerThread() = default;
  explicit WorkerThread(std::string name);
  ~WorkerThread();  // stops with a 1000 ms bound
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // False when a thread is already running.
  bool Start(Body body);
  // True when the thread ended within the bound (or none was running).
  bool Stop(std::chrono::milliseconds bound);
  bool Running() const;
  // The stop event of the running thread; null when none runs.
  Event* StopEvent() const;

 private:
  struct State;
  std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace os
