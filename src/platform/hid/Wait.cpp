#include "platform/hid/Wait.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hid/Types.h"

namespace hid {

EventFd::EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventFd::~EventFd() {
  if (fd_ >= 0) close(fd_);
}

void EventFd::Set() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // The counter saturates long before it overflows; EAGAIN there still leaves it set.
  [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

bool EventFd::Reset() {
  if (fd_ < 0) return false;
  std::uint64_t value = 0;
  return read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

bool EventFd::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

Deadline Deadline::FromTimeout(std::uint32_t timeoutMs) {
  Deadline d;
  if (timeoutMs == kInfinite) return d;
  d.never_ = false;
  d.at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  return d;
}

Deadline Deadline::At(std::chrono::steady_clock::time_point at) {
  Deadline d;
  d.never_ = false;
  d.at_ = at;
  return d;
}

bool Deadline::Remaining(timespec* left) const {
  if (never_) return false;
  auto rest = at_ - std::chrono::steady_clock::now();
  if (rest < std::chrono::steady_clock::duration::zero())
    rest = std::chrono::steady_clock::duration::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(rest);
  left->tv_sec = static_cast<time_t>(seconds.count());
  left->tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(rest - seconds).count());
  return true;
}

bool Deadline::Expired() const {
  return !never_ && std::chrono::steady_clock::now() >= at_;
}

int Deadline::PollTimeout() const {
  if (never_) return -1;
  const auto left = at_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

WaitResult WaitFor(int fd, short events, AbortEvent* abort, const EventFd* cancel,
                   const Deadline& deadline) {
  return WaitFor(fd, events, nullptr, abort, cancel, deadline);
}

WaitResult WaitFor(int fd, short events, const EventFd* wake, AbortEvent* abort,
                   const EventFd* cancel, const Deadline& deadline) {
  for (;;) {
    pollfd fds[4];
    nfds_t n = 0;
    fds[n++] = {fd, events, 0};
    const nfds_t wakeAt = wake ? n++ : 0;
    if (wake) fds[wakeAt] = {wake->fd(), POLLIN, 0};
    const nfds_t abortAt = abort ? n++ : 0;
    if (abort) fds[abortAt] = {abort->fd(), POLLIN, 0};
    const nfds_t cancelAt = cancel ? n++ : 0;
    if (cancel) fds[cancelAt] = {cancel->fd(), POLLIN, 0};

    // ppoll: a reply due in 1 ms is waited for to the microsecond, not rounded up to the next ms.
    timespec left{};
    const int r = ppoll(fds, n, deadline.Remaining(&left) ? &left : nullptr, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    if (cancel && (fds[cancelAt].revents & POLLIN)) return WaitResult::Cancelled;
    // Another waiter may have consumed the abort between poll and read: then wait on.
    if (abort && (fds[abortAt].revents & POLLIN) && abort->Reset()) return WaitResult::Aborted;
    if (wake && (fds[wakeAt].revents & POLLIN)) return WaitResult::Ready;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      if (fds[0].revents & events) return WaitResult::Ready;  // drain what is queued first
      return WaitResult::Hangup;
    }
    if (fds[0].revents & events) return WaitResult::Ready;
    if (deadline.Expired()) return WaitResult::TimedOut;
  }
}

}  // namespace hid
