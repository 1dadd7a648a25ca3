#include "devices/SyncLighting.h"

#include <array>

namespace devices {

namespace {
// Rows: effect; columns: the page types (keyboard, mouse, mouse pad, headset).
constexpr std::array<std::array<std::uint8_t, device::kPageTypes>, 5> kModes = {{
    {5, 2, 2, 2},    // breathing
    {6, 3, 3, 3},    // steady
    {23, 4, 4, 4},   // blinking
    {4, 1, 1, 1},    // colour cycle
    {28, 10, 8, 8},  // off
}};
constexpr std::array<int, 5> kStepTicks = {28, 23, 18, 13, 7};

LedColour Colour(const Rgb& c, std::uint8_t brightness) {
  return {c.red, c.green, c.blue, brightness};
}
}  // namespace

std::optional<std::uint8_t> SyncEffectOfMode(device::PageType pageType, int mode) {
  const std::size_t column = device::Index(pageType);
  if (column >= device::kPageTypes) return std::nullopt;
  for (std::uint8_t effect = 0; effect < kModes.size(); ++effect)
    if (kModes[effect][column] == mode) return effect;
  return std::nullopt;
}

std::optional<std::uint8_t> ModeOfSyncEffect(device::PageType pageType, std::uint8_t effect) {
  const std::size_t column = device::Index(pageType);
  if (column >= device::kPageTypes || effect >= kModes.size()) return std::nullopt;
  return kModes[effect][column];
}

int SyncStepTicks(std::uint8_t speed) {
  return speed < kStepTicks.size() ? kStepTicks[speed] : 0;
}

std::optional<LedColour> SyncAnimator::Step(const SyncRecord& r, std::uint64_t nowMs) {
  const std::uint8_t level = LevelBrightness(r.brightness);
  const Rgb fixed{r.red, r.green, r.blue};
  switch (static_cast<SyncEffect>(r.effect)) {
    case SyncEffect::Breathing: {
      phase = StepPhase(phase, static_cast<std::uint8_t>(kCurveSize), r.direction != 0);
      if (r.multiColour && phase <= 1)
        wheelIndex = static_cast<std::uint8_t>((wheelIndex + 16) % kWheelSize);
      const Rgb c = r.multiColour ? WheelColour(wheelIndex) : fixed;
      return Colour(c, static_cast<std::uint8_t>(level * BreathingCurve()[phase] / 256));
    }
    case SyncEffect::Steady:
      return Colour(fixed, level);
    case SyncEffect::Blinking: {
      if (nowMs - lastBlinkMs >= static_cast<std::uint64_t>(SyncStepTicks(r.speed)) * 200) {
        blinkLit = !blinkLit;
        lastBlinkMs = nowMs;
        wheelIndex = static_cast<std::uint8_t>(
            static_cast<std::size_t>(wheelIndex) + 14 >= kWheelSize ? 0 : wheelIndex + 14);
      }
      if (!blinkLit) return LedColour{};
      return Colour(r.multiColour ? WheelColour(wheelIndex) : fixed, level);
    }
    case SyncEffect::ColourCycle:
      wheelIndex = static_cast<std::uint8_t>((wheelIndex + 1) % kWheelSize);
      return Colour(WheelColour(wheelIndex), level);
    case SyncEffect::Off:
      return LedColour{};
  }
  return std::nullopt;
}

}  // namespace devices
