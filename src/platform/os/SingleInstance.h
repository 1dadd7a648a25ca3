#pragma once
// A named lock held for the life of the process: the first process to take it is the one instance.
// The lock goes with the process, also when it crashes.
#include <string>
#include <string_view>

namespace os {

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(std::string_view name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  // True when another process holds it (false also when the lock could not be made at all).
  bool HeldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace os
