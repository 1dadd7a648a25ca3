#include "devices/LightAnimator.h"

#include <algorithm>

namespace devices {

namespace {
constexpr std::array<std::uint8_t, 32> kRise = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<std::uint8_t, 32> kFall = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};
constexpr std::array<std::uint8_t, 64> kBreathRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
constexpr std::array<std::uint8_t, 5> kLevels = {0, 80, 135, 195, 255};
constexpr std::array<std::uint32_t, 5> kBlinkSteps = {8, 6, 4, 2, 1};

std::array<Rgb, kWheelSize> BuildWheel() {
  std::array<Rgb, kWheelSize> wheel{};
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint8_t r = kRise[i], f = kFall[i];
    wheel[i] = {255, r, 0};
    wheel[32 + i] = {f, 255, 0};
    wheel[64 + i] = {0, 255, r};
    wheel[96 + i] = {0, f, 255};
    wheel[128 + i] = {r, 0, 255};
    wheel[160 + i] = {255, 0, f};
  }
  return wheel;
}

std::array<std::uint8_t, kCurveSize> BuildCurve() {
  std::array<std::uint8_t, kCurveSize> curve{};
  for (std::size_t i = 0; i < 64; ++i) {
    curve[i] = kBreathRise[i];
    curve[127 - i] = kBreathRise[i];
  }
  return curve;
}

void Fill(std::span<LedColour> leds, Rgb colour, std::uint8_t brightness) {
  std::fill(leds.begin(), leds.end(), LedColour{colour.red, colour.green, colour.blue, brightness});
}

Rgb Fixed(const LightingState& s) {
  return {s.red, s.green, s.blue};
}
}  // namespace

const std::array<Rgb, kWheelSize>& ColourWheel() {
  static const auto wheel = BuildWheel();
  return wheel;
}

const std::array<Rgb, 4>& Palette() {
  static constexpr std::array<Rgb, 4> palette = {
      {{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}};
  return palette;
}

const std::array<std::uint8_t, kCurveSize>& BreathingCurve() {
  static const auto curve = BuildCurve();
  return curve;
}

std::uint8_t LevelBrightness(std::uint8_t level) {
  return kLevels[std::min<std::size_t>(level, 4)];
}

std::uint32_t BlinkPeriodMs(std::uint8_t speed) {
  return kBlinkSteps[std::min<std::size_t>(speed, 4)] * 200;
}

Rgb WheelColour(std::size_t index) {
  return ColourWheel()[index % kWheelSize];
}

std::uint8_t StepPhase(std::uint8_t phase, std::uint8_t limit, bool up) {
  if (limit == 0) return 0;
  if (phase >= limit) phase = static_cast<std::uint8_t>(phase % limit);
  if (up) return static_cast<std::uint8_t>(phase + 1 >= limit ? 0 : phase + 1);
  return static_cast<std::uint8_t>(phase == 0 ? limit - 1 : phase - 1);
}

void LightAnimator::BreathCycle(const LightingState& s, std::span<LedColour> leds) {
  phase = StepPhase(phase, kCurveSize, s.direction != 0);
  if (phase == 0)
    colourIndex = static_cast<std::uint8_t>(colourIndex + 16 > 192 ? 0 : colourIndex + 16);
  const Rgb colour = s.multiColour ? WheelColour(colourIndex) : Fixed(s);
  Fill(leds, colour,
       static_cast<std::uint8_t>(BreathingCurve()[phase] * LevelBrightness(s.brightness) / 256));
}

void LightAnimator::BreathPalette(const LightingState& s, std::span<LedColour> leds) {
  phase = StepPhase(phase, kCurveSize, s.direction != 0);
  if (phase == 0)
    paletteIndex = static_cast<std::uint8_t>(paletteIndex + 1 > 3 ? 0 : paletteIndex + 1);
  Fill(leds, Palette()[paletteIndex % 4],
       static_cast<std::uint8_t>(BreathingCurve()[phase] * LevelBrightness(s.brightness) / 256));
}

void LightAnimator::Static(const LightingState& s, std::span<LedColour> leds) {
  Fill(leds, Fixed(s), LevelBrightness(s.brightness));
}

void LightAnimator::Spectrum(const LightingState& s, std::span<LedColour> leds) {
  phase = StepPhase(phase, kWheelSize, s.direction != 0);
  Fill(leds, WheelColour(phase), LevelBrightness(s.brightness));
}

bool LightAnimator::Toggle(const LightingState& s, std::uint64_t nowMs) {
  if (nowMs - lastBlinkMs < BlinkPeriodMs(s.speed)) return false;
  blinkLit = !blinkLit;
  lastBlinkMs = nowMs;
  return true;
}

void LightAnimator::FlashCycle(const LightingState& s, std::span<LedColour> leds,
                               std::uint64_t nowMs) {
  if (Toggle(s, nowMs))
    colourIndex = static_cast<std::uint8_t>(colourIndex + 16 >= 192 ? 0 : colourIndex + 16);
  if (!blinkLit) return Off(leds);
  Fill(leds, s.multiColour ? WheelColour(colourIndex) : Fixed(s), LevelBrightness(s.brightness));
}

void LightAnimator::FlashPalette(const LightingState& s, std::span<LedColour> leds,
                                 std::uint64_t nowMs) {
  if (Toggle(s, nowMs))
    paletteIndex = static_cast<std::uint8_t>(paletteIndex + 1 > 3 ? 0 : paletteIndex + 1);
  if (!blinkLit) return Off(leds);
  Fill(leds, Palette()[paletteIndex % 4], LevelBrightness(s.brightness));
}

void LightAnimator::Off(std::span<LedColour> leds) {
  std::fill(leds.begin(), leds.end(), LedColour{});
}

}  // namespace devices
