#include "devices/LightAnimator.h"

#include <gtest/gtest.h>

#include <vector>

using devices::LedColour;
using devices::LightAnimator;
using devices::LightingState;
using devices::Rgb;

namespace {

TEST(LightTables, WheelSegmentsCurveAndLevels) {
  const auto& wheel = devices::ColourWheel();
  struct Case {
    std::size_t index;
    Rgb colour;
  } cases[] = {{0, {255, 1, 0}},   {31, {255, 255, 0}},  {32, {248, 255, 0}},  {63, {0, 255, 0}},
               {64, {0, 255, 1}},  {95, {0, 255, 255}},  {96, {0, 248, 255}},  {127, {0, 0, 255}},
               {128, {1, 0, 255}}, {159, {255, 0, 255}}, {160, {255, 0, 248}}, {191, {255, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(wheel[c.index], c.colour) << c.index;
  EXPECT_EQ(devices::WheelColour(192), wheel[0]);  // one past the end wraps

  const auto& curve = devices::BreathingCurve();
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[17], 24);
  EXPECT_EQ(curve[63], 255);
  EXPECT_EQ(curve[64], 255);
  EXPECT_EQ(curve[110], 24);
  EXPECT_EQ(curve[127], 0);

  EXPECT_EQ(devices::LevelBrightness(0), 0);
  EXPECT_EQ(devices::LevelBrightness(3), 195);
  EXPECT_EQ(devices::LevelBrightness(200), 255);  // a level from a damaged file stays in the table
  EXPECT_EQ(devices::BlinkPeriodMs(0), 1600u);
  EXPECT_EQ(devices::BlinkPeriodMs(4), 200u);
  EXPECT_EQ(devices::BlinkPeriodMs(9), 200u);
}

TEST(LightTables, PhaseStepsWrapBothWays) {
  EXPECT_EQ(devices::StepPhase(0, 128, false), 127);
  EXPECT_EQ(devices::StepPhase(127, 128, true), 0);
  EXPECT_EQ(devices::StepPhase(5, 128, true), 6);
  EXPECT_EQ(devices::StepPhase(191, 192, true), 0);
  // A phase the spectrum left at 150 steps inside the breathing curve.
  EXPECT_LT(devices::StepPhase(150, 128, true), 128);
  EXPECT_LT(devices::StepPhase(150, 128, false), 128);
}

TEST(LightAnimator, BreathingGoesDownFromZeroAndChangesColourEachCycle) {
  LightAnimator animator;
  LightingState state;
  state.direction = 0;
  state.multiColour = 1;
  state.brightness = 4;
  std::vector<LedColour> leds(3);
  animator.BreathCycle(state, leds);
  EXPECT_EQ(animator.phase, 127);
  EXPECT_EQ(leds[0].brightness, 0);  // curve[127] is 0

  state.direction = 1;
  animator.phase = 127;
  animator.colourIndex = 176;
  animator.BreathCycle(state, leds);  // back to phase 0: next colour
  EXPECT_EQ(animator.colourIndex, 192);
  EXPECT_EQ((Rgb{leds[2].red, leds[2].green, leds[2].blue}), devices::ColourWheel()[0]);
  animator.phase = 127;
  animator.BreathCycle(state, leds);
  EXPECT_EQ(animator.colourIndex, 0);

  state.multiColour = 0;
  state.red = 10;
  state.green = 20;
  state.blue = 30;
  state.brightness = 2;
  animator.phase = 62;
  animator.BreathCycle(state, leds);  // phase 63: curve 255
  EXPECT_EQ(leds[1], (LedColour{10, 20, 30, static_cast<std::uint8_t>(255 * 135 / 256)}));
}

TEST(LightAnimator, PaletteSpectrumStaticAndOff) {
  LightAnimator animator;
  LightingState state;
  state.brightness = 1;
  std::vector<LedColour> leds(2);
  animator.phase = 127;
  animator.paletteIndex = 3;
  animator.BreathPalette(state, leds);
  EXPECT_EQ(animator.paletteIndex, 0);
  EXPECT_EQ((Rgb{leds[0].red, leds[0].green, leds[0].blue}), (Rgb{0, 255, 180}));

  animator.phase = 190;
  animator.Spectrum(state, leds);
  EXPECT_EQ(animator.phase, 191);
  EXPECT_EQ(leds[0], (LedColour{255, 0, 0, 80}));

  state.red = 1;
  animator.Static(state, leds);
  EXPECT_EQ(leds[1], (LedColour{1, 0, 0, 80}));
  LightAnimator::Off(leds);
  EXPECT_EQ(leds[0], LedColour{});
}

TEST(LightAnimator, FlashTogglesAtTheSpeedsBlinkPeriod) {
  struct Case {
    std::uint8_t speed;
    std::uint64_t period;
  } cases[] = {{4, 200}, {0, 1600}};
  for (const auto& c : cases) {
    LightAnimator animator;
    LightingState state;
    state.speed = c.speed;
    state.red = 200;
    std::vector<LedColour> leds(1);
    animator.lastBlinkMs = 1000;
    animator.FlashCycle(state, leds, 1000 + c.period - 1);  // not yet: still lit
    EXPECT_TRUE(animator.blinkLit);
    EXPECT_EQ(leds[0].red, 200);
    animator.FlashCycle(state, leds, 1000 + c.period);  // toggles dark
    EXPECT_FALSE(animator.blinkLit);
    EXPECT_EQ(leds[0], LedColour{});
    EXPECT_EQ(animator.colourIndex, 16);
    animator.FlashCycle(state, leds, 1000 + 2 * c.period);
    EXPECT_TRUE(animator.blinkLit);
    EXPECT_EQ(leds[0].red, 200);
  }
  LightAnimator animator;
  LightingState state;
  std::vector<LedColour> leds(1);
  animator.colourIndex = 176;
  animator.FlashCycle(state, leds, 5000);
  EXPECT_EQ(animator.colourIndex, 0);  // wraps at 192
}

}  // namespace
