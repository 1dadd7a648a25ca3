// Synchronised lighting effects and the mode table that maps them onto each kind of page.
#include <gtest/gtest.h>

#include "devices/SyncLighting.h"

namespace {

using device::PageType;
using devices::LedColour;
using devices::SyncAnimator;
using devices::SyncRecord;

TEST(SyncModes, EveryKindMapsItsModesToTheSameEffects) {
  // keyboard, mouse, pad, headset per effect
  const int table[5][4] = {{5, 2, 2, 2}, {6, 3, 3, 3}, {23, 4, 4, 4}, {4, 1, 1, 1}, {28, 10, 8, 8}};
  for (std::uint8_t effect = 0; effect < 5; ++effect)
    for (const PageType kind : device::kAllPageTypes) {
      const int expected = table[effect][device::Index(kind)];
      EXPECT_EQ(devices::ModeOfSyncEffect(kind, effect), expected);
      EXPECT_EQ(devices::SyncEffectOfMode(kind, expected), effect);
    }
  EXPECT_FALSE(devices::SyncEffectOfMode(PageType::Keyboard,
                                         11));  // the keyboard's reactive mode has no counterpart
  EXPECT_FALSE(devices::SyncEffectOfMode(PageType::Mouse, 6));
  EXPECT_FALSE(devices::SyncEffectOfMode(static_cast<PageType>(4), 2));
  EXPECT_FALSE(devices::ModeOfSyncEffect(PageType::Keyboard, 5));
}

TEST(SyncModes, StepTicksBySpeed) {
  const int ticks[] = {28, 23, 18, 13, 7, 0, 0};
  for (std::uint8_t speed = 0; speed < 7; ++speed)
    EXPECT_EQ(devices::SyncStepTicks(speed), ticks[speed]);
}

TEST(SyncAnimator, BreathingMovesTheWheelOnPhasesZeroAndOne) {
  SyncAnimator a;
  SyncRecord r{0, 4, 2, 1, 1, 9, 9, 9};
  a.phase = 126;
  std::vector<int> indexes;
  for (int i = 0; i < 4; ++i) {
    const auto c = a.Step(r, 0);
    ASSERT_TRUE(c);
    indexes.push_back(a.wheelIndex);
    EXPECT_EQ(c->brightness, 255 * devices::BreathingCurve()[a.phase] / 256);
    const devices::Rgb wheel = devices::WheelColour(a.wheelIndex);
    EXPECT_EQ((devices::Rgb{c->red, c->green, c->blue}), wheel);
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 16, 32, 32}));  // phases 127, 0, 1, 2
  // Without multi-colour the record's colour stays, whatever the phase.
  r.multiColour = 0;
  const auto c = a.Step(r, 0);
  EXPECT_EQ((devices::Rgb{c->red, c->green, c->blue}), (devices::Rgb{9, 9, 9}));
}

TEST(SyncAnimator, BlinkingTogglesByTheStepTicksTimesTwoHundredMs) {
  SyncAnimator a;
  const SyncRecord r{2, 2, 4, 1, 0, 200, 0, 0};  // speed 4: 7 x 200 ms
  a.lastBlinkMs = 1000;
  EXPECT_EQ(a.Step(r, 1000 + 1399), LedColour{});  // not yet: still dark
  EXPECT_EQ(a.Step(r, 1000 + 1400), (LedColour{200, 0, 0, 135}));
  EXPECT_EQ(a.wheelIndex, 14);
  EXPECT_EQ(a.Step(r, 2400 + 1400), LedColour{});
  a.wheelIndex = 180;
  a.Step(r, 10000);
  EXPECT_EQ(a.wheelIndex, 0);  // 194 wraps to 0
}

TEST(SyncAnimator, SteadyCycleOffAndUnknownEffects) {
  SyncAnimator a;
  EXPECT_EQ(a.Step({1, 0, 0, 1, 0, 1, 2, 3}, 0), (LedColour{1, 2, 3, 0}));
  a.wheelIndex = 191;
  const auto cycle = a.Step({3, 3, 0, 1, 0, 0, 0, 0}, 0);
  EXPECT_EQ(a.wheelIndex, 0);
  EXPECT_EQ(cycle->brightness, 195);
  EXPECT_EQ(a.Step({4, 4, 0, 1, 0, 5, 5, 5}, 0), LedColour{});
  EXPECT_FALSE(a.Step({5, 4, 0, 1, 0, 5, 5, 5}, 0));
}

}  // namespace
