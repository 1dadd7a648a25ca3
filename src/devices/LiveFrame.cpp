#include "devices/LiveFrame.h"

#include "platform/os/Time.h"

namespace devices {

namespace {
constexpr std::size_t kMaxKeys = 170;
constexpr std::uint64_t kPauseAfterFailureMs = 200;
}  // namespace

LiveFrame BuildLiveFrame(std::span<const LedColour> leds, std::span<const std::uint8_t> slots) {
  LiveFrame frame{};
  for (std::size_t i = 0; i < leds.size(); ++i) {
    if (i == 170) continue;
    const std::size_t slot = slots.empty() ? i : (i < slots.size() ? slots[i] : kNoSlot);
    if (slot == kNoSlot || !UsableSlot(slot)) continue;
    const LedColour& led = leds[i];
    frame[3 * slot + 0] = static_cast<std::uint8_t>(led.red * led.brightness / 256);
    frame[3 * slot + 1] = static_cast<std::uint8_t>(led.green * led.brightness / 256);
    frame[3 * slot + 2] = static_cast<std::uint8_t>(led.blue * led.brightness / 256);
  }
  return frame;
}

LiveFrameSender::LiveFrameSender(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return os::TickCount64(); })) {}

void LiveFrameSender::ResetGiveUp() {
  std::lock_guard lock(mutex_);
  wired_ = {};
  receiver_ = {};
}

bool LiveFrameSender::GaveUp(bool receiver) const {
  std::lock_guard lock(mutex_);
  return (receiver ? receiver_ : wired_).gaveUp;
}

void LiveFrameSender::SetGaveUp(bool receiver, bool gaveUp) {
  std::lock_guard lock(mutex_);
  GiveUp& g = receiver ? receiver_ : wired_;
  g.gaveUp = gaveUp;
  g.slowFrames = 0;
}

int LiveFrameSender::Send(device::CommandChannel& channel, const LiveFrame& frame,
                          std::uint8_t keyCount, std::uint8_t mode) {
  if (!channel.IsOpen() || mode != kStreamingMode) return 1;
  // A device reporting more keys than a frame holds streams nothing.
  if (keyCount > kMaxKeys) return 1;
  const bool receiver = channel.ThroughReceiver();
  const std::uint64_t start = clock_();
  {
    // The flags are reset from other threads (attach, switch); the transfer runs without the lock.
    std::lock_guard lock(mutex_);
    if ((receiver ? receiver_ : wired_).gaveUp || start < pausedUntil_) return 1;
  }
  const int result =
      channel.StreamLightFrame(std::span<const std::uint8_t>(frame.data(), 3u * keyCount));
  const std::uint64_t took = clock_() - start;
  const bool slow = receiver ? took >= 501 : took > 500;
  std::lock_guard lock(mutex_);
  GiveUp& g = receiver ? receiver_ : wired_;
  if (slow) {
    if (++g.slowFrames >= 2) {
      g.gaveUp = true;
      g.slowFrames = 0;
    }
  } else {
    g = {};
  }
  if (result != device::kResultOk) pausedUntil_ = clock_() + kPauseAfterFailureMs;
  return result;
}

}  // namespace devices
