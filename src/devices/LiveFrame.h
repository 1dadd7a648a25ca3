#pragma once
// Live light frames: the LED colours of a page packed into the device's 512-byte frame and streamed
// while the host animates, with the give-up rule for slow connections.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "device/CommandChannel.h"
#include "devices/LightAnimator.h"

namespace devices {

inline constexpr std::size_t kFrameBytes = 512;
inline constexpr std::uint8_t kNoSlot = 255;
inline constexpr std::uint8_t kStreamingMode = 11;

using LiveFrame = std::array<std::uint8_t, kFrameBytes>;

// A slot is used only when its three bytes lie inside the frame.
constexpr bool UsableSlot(std::size_t slot) {
  return 3 * slot + 2 < kFrameBytes;
}

// Red, green and blue of each LED scaled by its brightness, at 3 x its slot. Without a slot table
// an LED's slot is its index; LED 170 and unusable slots are skipped.
LiveFrame BuildLiveFrame(std::span<const LedColour> leds, std::span<const std::uint8_t> slots = {});

class LiveFrameSender {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds
  explicit LiveFrameSender(Clock clock = {});

  // Streams the frame (3 x key count bytes) when the mode streams and the connection in use has
  // not given up. Result of the transfer, or 1 when nothing was due.
  int Send(device::CommandChannel& channel, const LiveFrame& frame, std::uint8_t keyCount,
           std::uint8_t mode);

  // Both connections stream again (on every attach and every cable/receiver switch).
  void ResetGiveUp();
  bool GaveUp(bool receiver) const;
  void SetGaveUp(bool receiver, bool gaveUp);

 private:
  struct GiveUp {
    bool gaveUp = false;
    int slowFrames = 0;
  };
  Clock clock_;
  mutable std::mutex mutex_;
  GiveUp wired_, receiver_;
  std::uint64_t pausedUntil_ = 0;  // after a failed frame the stream rests a moment
};

}  // namespace devices
