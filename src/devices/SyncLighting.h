#pragma once
// Synchronised lighting: one effect stepped on the host and shown on every device that takes part,
// on a 64 Hz animation clock.
#include <cstdint>
#include <optional>

#include "device/InterfaceTable.h"
#include "devices/LightAnimator.h"

namespace devices {

enum class SyncEffect : std::uint8_t {
  Breathing = 0,
  Steady = 1,
  Blinking = 2,
  ColourCycle = 3,
  Off = 4
};

struct SyncRecord {
  std::uint8_t effect = 0;  // SyncEffect; above 4 nothing
  std::uint8_t brightness = 4;
  std::uint8_t speed = 2;
  std::uint8_t direction = 1;
  std::uint8_t multiColour = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};

// The effect of a page's lighting mode; nothing for a mode with no synchronised counterpart.
std::optional<std::uint8_t> SyncEffectOfMode(device::PageType pageType, int mode);
// The lighting mode that shows an effect on a kind of page.
std::optional<std::uint8_t> ModeOfSyncEffect(device::PageType pageType, std::uint8_t effect);

// Animation ticks between two steps at a speed (0-4); 0 for faster speeds: every tick.
int SyncStepTicks(std::uint8_t speed);
inline constexpr std::uint32_t kAnimationTickUs = 15625;  // 64 Hz

class SyncAnimator {
 public:
  // One step of the record's effect: the colour with its brightness for every LED, or nothing
  // for an unknown effect.
  std::optional<LedColour> Step(const SyncRecord& record, std::uint64_t nowMs);

  std::uint8_t phase = 0;
  std::uint8_t wheelIndex = 0;
  bool blinkLit = false;
  std::uint64_t lastBlinkMs = 0;
};

}  // namespace devices
