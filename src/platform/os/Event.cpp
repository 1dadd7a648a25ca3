#include "platform/os/Event.h"

namespace os {

Event::Event(Mode mode, bool initiallySet)
    : autoReset_(mode == Mode::AutoReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  if (autoReset_)
    cv_.notify_one();
  else
    cv_.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool Event::Wait(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return set_; };
  if (timeout) {
    if (!cv_.wait_for(lock, *timeout, ready)) return false;
  } else {
    cv_.wait(lock, ready);
  }
  if (autoReset_) set_ = false;
  return true;
}

}  // namespace os
