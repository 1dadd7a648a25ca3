#pragma once
// The thread of one device page: device I/O the user interface hands over (link checks, status
// reads, the link polling after a switch to the receiver) and, while the device is attached, a tick
// at a fixed cadence for the live frames. With neither it sleeps until woken.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Event.h"
#include "platform/os/WorkerThread.h"

namespace devices {

class PageWorker {
 public:
  // A job that waits passes its waits through the stop event, so that stopping ends it early.
  using Job = std::function<void(os::Event& stop)>;

  explicit PageWorker(std::string name);
  ~PageWorker();  // stops with a 1000 ms bound
  PageWorker(const PageWorker&) = delete;
  PageWorker& operator=(const PageWorker&) = delete;

  // What the tick does and how often; takes effect at the next tick.
  void SetTick(std::chrono::milliseconds period, std::function<void()> tick);
  // Ticks run only while on (the device is attached and answering) and wanted (the page has
  // something to send: see SetTicksWanted); either switching on starts the thread when needed.
  void SetTicking(bool on);
  bool Ticking() const;
  // Whether the tick has work at all (wanted from the start). Unwanted ticks cost no wake-up.
  void SetTicksWanted(bool wanted);
  // Queues a job (run in order); false once stopping.
  bool Post(Job job);
  // No job queued and none running (ticks do not count).
  bool Idle() const;

  // Stop in two steps, so that many workers can be told at once and then waited for.
  void RequestStop();
  bool Stop(std::chrono::milliseconds bound);
  bool Running() const { return thread_.Running(); }

 private:
  struct State;
  void EnsureStarted();
  std::shared_ptr<State> state_;
  os::WorkerThread thread_;
};

}  // namespace devices
