#pragma once
// Waiting for HID transfers: poll() with a deadline on the transfer's descriptor, an abort event
// and the handle's cancel event, never a busy loop.
#include <poll.h>

#include <chrono>
#include <cstdint>

namespace hid {

// An eventfd that can be waited on with poll().
//  - AbortEvent: auto-reset. Set() wakes one waiting transfer, which consumes it.
//  - The cancel event of a handle (CancelEvent) stays set once set and wakes every waiter.
// Creating one can fail (the process is out of descriptors): then valid() is false, Set() does
// nothing and IsSet() is false. Whoever needs the event checks valid() and fails its own operation.
class EventFd {
 public:
  EventFd();
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  void Set();
  // Clears the event; returns true when it was set.
  bool Reset();
  bool IsSet() const;
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The abort event of a HID record (auto-reset): one Set() ends one waiting transfer at once. A
// Set() while nothing waits stays until a transfer consumes it or Reset() clears it.
class AbortEvent : public EventFd {};

// A point in time on the steady clock, or never.
class Deadline {
 public:
  // kInfinite (0xFFFFFFFF) never expires.
  static Deadline FromTimeout(std::uint32_t timeoutMs);
  static Deadline Never() { return Deadline(); }
  static Deadline At(std::chrono::steady_clock::time_point at);
  bool IsNever() const { return never_; }
  bool Expired() const;
  // Milliseconds for poll(): -1 for never, rounded up so that a wait never wakes early.
  int PollTimeout() const;
  // Time left for ppoll(): false for never; zero once expired.
  bool Remaining(timespec* left) const;

 private:
  Deadline() = default;
  bool never_ = true;
  std::chrono::steady_clock::time_point at_{};
};

enum class WaitResult {
  Ready,      // the descriptor has the requested events
  Hangup,     // POLLHUP, POLLERR or POLLNVAL on the descriptor: the device is gone
  Aborted,    // this wait consumed the abort event
  Cancelled,  // the handle's cancel event is set
  TimedOut,
  Failed,  // poll() itself failed
};

// Waits until `fd` reports `events`, the abort event is set (and this waiter consumes it), the
// cancel event is set, or the deadline passes. `abort` and `cancel` may be null.
WaitResult WaitFor(int fd, short events, AbortEvent* abort, const EventFd* cancel,
                   const Deadline& deadline);
// The same, and also Ready when `wake` is set (it is not consumed); `wake` may be null. A hang-up
// of `fd` while `wake` is set gives Ready: what was handed over is taken first.
WaitResult WaitFor(int fd, short events, const EventFd* wake, AbortEvent* abort,
                   const EventFd* cancel, const Deadline& deadline);

}  // namespace hid
