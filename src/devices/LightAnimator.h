#pragma once
// The host-side lighting animator: fills the LED colours of a page from its lighting state, one
// step per call.
#include <array>
#include <cstdint>
#include <span>

namespace devices {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// One LED: red, green, blue and the brightness (0-255) it is shown with.
struct LedColour {
  std::uint8_t red = 0, green = 0, blue = 0, brightness = 0;
  bool operator==(const LedColour&) const = default;
};

struct LightingState {
  std::uint8_t mode = 0;
  std::uint8_t brightness = 4;  // level 0-4
  std::uint8_t speed = 2;       // level 0-4
  std::uint8_t direction = 1;
  std::uint8_t multiColour = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};

inline constexpr std::size_t kWheelSize = 192;
inline constexpr std::size_t kCurveSize = 128;

const std::array<Rgb, kWheelSize>& ColourWheel();
const std::array<Rgb, 4>& Palette();
const std::array<std::uint8_t, kCurveSize>& BreathingCurve();
// Brightness of a level (0-4); levels past 4 count as 4.
std::uint8_t LevelBrightness(std::uint8_t level);
// Blink period in milliseconds of a speed level (0-4); levels past 4 count as 4.
std::uint32_t BlinkPeriodMs(std::uint8_t speed);
// The wheel colour of an index, wrapping past the end.
Rgb WheelColour(std::size_t index);

// One phase step: up and wrapping to 0 at the limit (direction 1), or down and wrapping to
// limit - 1 below 0 (direction 0). A phase left past the limit by another mode starts inside it.
std::uint8_t StepPhase(std::uint8_t phase, std::uint8_t limit, bool up);

class LightAnimator {
 public:
  void BreathCycle(const LightingState& state, std::span<LedColour> leds);
  void BreathPalette(const LightingState& state, std::span<LedColour> leds);
  void Static(const LightingState& state, std::span<LedColour> leds);
  void Spectrum(const LightingState& state, std::span<LedColour> leds);
  void FlashCycle(const LightingState& state, std::span<LedColour> leds, std::uint64_t nowMs);
  void FlashPalette(const LightingState& state, std::span<LedColour> leds, std::uint64_t nowMs);
  static void Off(std::span<LedColour> leds);

  std::uint8_t phase = 0;
  std::uint8_t colourIndex = 0;
  std::uint8_t paletteIndex = 0;
  bool blinkLit = true;
  std::uint64_t lastBlinkMs = 0;

 private:
  bool Toggle(const LightingState& state, std::uint64_t nowMs);
};

}  // namespace devices
