#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace os {

// A waitable flag. Manual-reset events stay set until Reset; auto-reset events release one waiter
// and clear themselves.
class Event {
 public:
  enum class Mode { ManualReset, AutoReset };
  explicit Event(Mode mode = Mode::ManualReset, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until set; std::nullopt waits forever. Returns true when the event was set.
  bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

 private:
  const bool autoReset_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_;
};

}  // namespace os
