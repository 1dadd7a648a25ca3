// The keyboard's per-key lighting effects: the tables against the key picture, the fixed steps
// colour by colour, and the modes of our own by what they must keep (the lighting state, the keys
// they touch, going quiet once faded).
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <regex>
#include <set>

#include "devices/KeyboardEffects.h"

using namespace devices;
using namespace devices::keyboard;

namespace {

constexpr LedColour kUntouched{1, 2, 3, 77};

LedColour Led(Rgb c, std::uint8_t brightness) {
  return {c.red, c.green, c.blue, brightness};
}

std::set<std::size_t> MatrixKeys() {
  std::set<std::size_t> keys;
  for (const auto& column : Matrix())
    for (std::uint8_t p : column)
      if (p < kEffectPositions) keys.insert(p);
  return keys;
}

std::set<std::size_t> MainRingKeys() {
  std::set<std::size_t> keys;
  for (const auto& ring : Rings())
    for (std::uint8_t p : ring)
      if (IsMainKey(p)) keys.insert(p);
  return keys;
}

double Distance(std::size_t a, std::size_t b) {
  const KeyPoint pa = KeyCentre(a), pb = KeyCentre(b);
  return std::hypot(pa.x - pb.x, pa.y - pb.y) / 4.0;  // key units
}

class Effects : public testing::Test {
 protected:
  void SetUp() override { leds.assign(kEffectPositions, kUntouched); }
  bool Step(const LightingState& s) { return fx.Step(s, audio, leds, glow); }
  void Key(int mode, int position, bool down) { fx.OnKey(mode, position, down, glow); }

  KeyboardEffects fx;
  AudioInputs audio;
  std::vector<LedColour> leds;
  std::array<std::uint8_t, kEffectPositions> glow{};
};

// ---- tables ----

TEST(EffectTables, ListsStartAsTheKeyboardsDoAndHoldEachKeyOnce) {
  const auto order = KeyOrder();
  const std::vector<int> orderStart = {83, 79, 80, 82, 15, 14, 13, 12, 11, 10, 9,  8,   7,
                                       6,  5,  4,  3,  2,  1,  0,  21, 42, 63, 84, 105, 106};
  EXPECT_TRUE(std::equal(orderStart.begin(), orderStart.end(), order.begin()));
  EXPECT_EQ(std::set<std::uint8_t>(order.begin(), order.end()).size(), order.size());

  const auto pool = TwinklePool();
  const std::vector<int> poolStart = {58, 37, 35, 56, 12, 11, 10};
  EXPECT_TRUE(std::equal(poolStart.begin(), poolStart.end(), pool.begin()));
  EXPECT_EQ(std::set<std::uint8_t>(pool.begin(), pool.end()).size(), pool.size());
  for (std::uint8_t p : pool) EXPECT_TRUE(IsMainKey(p)) << int{p};

  // Keys that no keyboard model lights as a main key.
  for (int p : {16, 17, 19, 20, 120, 124, 62, 169}) EXPECT_FALSE(IsMainKey(p)) << p;
}

TEST(EffectTables, RingsHoldEveryMainKeyOnceNearestFirst) {
  const RingTable& rings = Rings();
  EXPECT_EQ(rings[0][0], 51);
  const std::vector<int> ring1 = {30, 50, 71, 72, 52, 31}, ring11 = {118, 119, 41};
  EXPECT_TRUE(std::equal(ring1.begin(), ring1.end(), rings[1].begin()));
  EXPECT_TRUE(std::equal(ring11.begin(), ring11.end(), rings[11].begin()));
  std::multiset<std::size_t> seen;
  double farthestBefore = 0;
  for (const auto& ring : rings) {
    double nearest = 1e9, farthest = 0;
    for (std::uint8_t p : ring) {
      if (p == kNoKey) continue;
      seen.insert(p);
      nearest = std::min(nearest, Distance(51, p));
      farthest = std::max(farthest, Distance(51, p));
    }
    // Centres are kept to a quarter unit; the rings were cut on the exact ones.
    EXPECT_GE(nearest + 0.2, farthestBefore) << "a ring reaches inside the one before it";
    farthestBefore = farthest;
  }
  const auto order = KeyOrder();
  EXPECT_EQ(seen, std::multiset<std::size_t>(order.begin(), order.end()));
}

TEST(EffectTables, CentresAreWhereThePageDrawsTheKeysAndTheSnakeCrawls) {
  QFile file(HALVEX_KEYBOARD_LAYOUT);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string layout = file.readAll().toStdString();
  const std::regex button(R"re(name="key_(\d+)" float="true" pos="(\d+),(\d+),(\d+),(\d+)")re");
  std::size_t drawn = 0;
  for (std::sregex_iterator it(layout.begin(), layout.end(), button), end; it != end; ++it) {
    const auto p = static_cast<std::size_t>(std::stoi((*it)[1]));
    const double x = (std::stoi((*it)[2]) + std::stoi((*it)[4])) / 2.0;
    const double y = (std::stoi((*it)[3]) + std::stoi((*it)[5])) / 2.0;
    const KeyPoint c = KeyCentre(p);
    ASSERT_NE(c.x, 255) << "position " << p << " is drawn but has no centre";
    // 9 px a quarter unit after the 8 px border; centres round to the nearest quarter.
    EXPECT_NEAR(8 + 9 * c.x, x, 4.5) << p;
    EXPECT_NEAR(8 + 9 * c.y, y, 4.5) << p;
    ++drawn;
  }
  EXPECT_GT(drawn, 100u);
  for (int p : {18, 19, 20, 130, 169}) EXPECT_EQ(KeyCentre(p).x, 255) << p;
  // Past the function row the snake moves from a key to one near it (wide keys stretch a step:
  // the right Ctrl is the only key of its column).
  const auto order = KeyOrder();
  for (std::size_t k = 21; k < order.size(); ++k)
    EXPECT_LE(Distance(order[k - 1], order[k]), 4.5)
        << int{order[k - 1]} << " to " << int{order[k]};
}

TEST(EffectTables, CyclicStepAndCurves) {
  struct Case {
    bool up;
    int count, current, step, next;
  } cases[] = {{true, 192, 191, 1, 0}, {true, 192, 5, 1, 6},   {false, 192, 0, 1, 191},
               {false, 192, 5, 1, 4},  {true, 96, 150, 1, 0},  {false, 96, 150, 1, 95},
               {true, 192, 190, 3, 0}, {false, 192, 1, 3, 189}};
  for (const Case& c : cases)
    EXPECT_EQ(CyclicStep(c.up, static_cast<std::uint8_t>(c.count),
                         static_cast<std::uint8_t>(c.current), static_cast<std::uint8_t>(c.step)),
              c.next)
        << c.up << " " << c.count << " " << c.current;
  EXPECT_EQ(WaveCurve()[0], 22);
  EXPECT_EQ(*std::max_element(WaveCurve().begin(), WaveCurve().end()), 255);
  EXPECT_EQ(WaveCurve()[95], 22);
  EXPECT_EQ(FlashCurve()[24], 255);
  EXPECT_EQ(FlashCurve()[87], 1);
  EXPECT_EQ(FlashCurve()[88], 0);
  EXPECT_TRUE(
      std::all_of(FlashCurve().begin() + 88, FlashCurve().end(), [](auto v) { return v == 0; }));
}

// ---- the fixed steps ----

TEST_F(Effects, WaveFromPhase191WrapsToTheWheelsStart) {
  fx.phase = 191;
  Step({.mode = 1, .brightness = 4, .direction = 1, .multiColour = 1});
  EXPECT_EQ(fx.phase, 0);
  for (std::uint8_t p : Matrix()[0])
    if (p < kEffectPositions) {
      EXPECT_EQ(leds[p], Led(WheelColour(1), 255)) << int{p};
    }
  EXPECT_EQ(leds[81], Led(WheelColour(155), 255));  // column 22
  EXPECT_EQ(leds[51], Led(WheelColour(1 + 7 * 10), 255));
  // Direction 0 runs the other way round the wheel.
  Step({.mode = 1, .brightness = 4, .direction = 0, .multiColour = 1});
  EXPECT_EQ(fx.phase, 191);
  EXPECT_EQ(leds[120], Led(WheelColour(0), 255));
}

TEST_F(Effects, SingleColourWavesScaleTheFixedColourByTheirCurves) {
  const LightingState wave{.mode = 1, .brightness = 2, .red = 10, .green = 20, .blue = 30};
  fx.phase = 40;
  Step(wave);
  for (std::size_t c = 0; c < kMatrixColumns; ++c)
    for (std::uint8_t p : Matrix()[c])
      if (p < kEffectPositions) {
        EXPECT_EQ(
            leds[p],
            (LedColour{10, 20, 30,
                       static_cast<std::uint8_t>(135 * WaveCurve()[(42 + 7 * c) % 96] / 256)}))
            << int{p};
      }
  fx.phase = 10;
  Step({.mode = 2, .brightness = 4, .red = 10, .green = 20, .blue = 30});
  EXPECT_EQ(leds[81].brightness, 255 * FlashCurve()[(11 + 22) % 96] / 256);
  // Level 0: dark everywhere, whatever the curve.
  Step({.mode = 1, .brightness = 0, .red = 255});
  for (std::size_t p : MatrixKeys()) EXPECT_EQ(leds[p].brightness, 0) << p;
}

TEST_F(Effects, SnakeRunsTheKeyOrder) {
  fx.phase = 7;
  Step({.mode = 3, .brightness = 4, .direction = 1, .multiColour = 1});
  const auto order = KeyOrder();
  for (std::size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(leds[order[k]], Led(WheelColour(8 + 5 * k), 255)) << k;
  Step({.mode = 3, .brightness = 4, .direction = 1, .red = 200});
  EXPECT_EQ(
      leds[order[3]],
      (LedColour{200, 0, 0, static_cast<std::uint8_t>(255 * WaveCurve()[(9 + 15) % 96] / 256)}));
}

TEST_F(Effects, StepsTouchOnlyTheKeysTheirTablesName) {
  std::set<std::size_t> matrix = MatrixKeys(), rings = MainRingKeys();
  const auto order = KeyOrder();
  const std::set<std::size_t> snake(order.begin(), order.end());
  const struct {
    int mode;
    const std::set<std::size_t>& keys;
  } cases[] = {{1, matrix}, {2, matrix}, {3, snake}, {5, matrix}, {12, matrix}, {18, rings}};
  for (const auto& c : cases)
    for (std::uint8_t multi : {0, 1}) {
      SetUp();
      for (int i = 0; i < 5; ++i)
        Step({.mode = static_cast<std::uint8_t>(c.mode),
              .brightness = 4,
              .multiColour = multi,
              .red = 9});
      for (std::size_t p = 0; p < kEffectPositions; ++p)
        EXPECT_EQ(leds[p] != kUntouched, c.keys.count(p) == 1)
            << "mode " << c.mode << " position " << p;
      for (int p : {16, 17, 19, 20}) EXPECT_EQ(leds[p], kUntouched) << c.mode;
    }
}

TEST_F(Effects, BreathingRowWaveAndRippleFollowTheirPhase) {
  fx.phase = 127;
  Step({.mode = 5, .brightness = 4, .direction = 0, .multiColour = 1});
  EXPECT_EQ(fx.phase, 0);  // breathing ignores the direction
  EXPECT_EQ(leds[81], Led(WheelColour(7 * 22), 0));
  Step({.mode = 5, .brightness = 4, .red = 5});
  EXPECT_EQ(leds[81],
            (LedColour{5, 0, 0, static_cast<std::uint8_t>(255 * BreathingCurve()[1] / 256)}));

  fx.phase = 100;
  Step({.mode = 12, .brightness = 4, .direction = 1});
  for (std::size_t j = 0; j < kMatrixRows; ++j)
    EXPECT_EQ(leds[Matrix()[5][j]], Led(WheelColour(102 + 24 * j), 255)) << j;

  fx.phase = 0;
  Step({.mode = 18, .brightness = 3, .direction = 1});
  for (std::size_t r = 0; r < kRingCount; ++r)
    for (std::uint8_t p : Rings()[r])
      if (IsMainKey(p)) {
        EXPECT_EQ(leds[p], Led(WheelColour(1 + 7 * (r + 1)), 195)) << int{p};
      }
}

TEST_F(Effects, StaticShowsRingsInMultiColourAndTheColourEverywhereElse) {
  EXPECT_FALSE(Step({.mode = 6, .brightness = 4, .red = 1, .green = 2, .blue = 250}));
  for (const LedColour& led : leds) EXPECT_EQ(led, (LedColour{1, 2, 250, 255}));
  SetUp();
  Step({.mode = 6, .brightness = 4, .multiColour = 1});
  EXPECT_EQ(leds[51], Led(WheelColour(138), 255));
  EXPECT_EQ(leds[41], Led(WheelColour(138 - 12 * 11), 255));
  EXPECT_EQ(leds[120], kUntouched);  // a macro key is no main key
}

TEST_F(Effects, TwinkleLightsSixPoolKeysAndFadesThem) {
  Step({.mode = 10, .brightness = 4, .multiColour = 1});
  const auto pool = TwinklePool();
  int lit = 0;
  for (std::size_t p = 0; p < kEffectPositions; ++p) {
    if (glow[p] == 0) {
      EXPECT_EQ(leds[p].brightness, 0);
      continue;
    }
    ++lit;
    EXPECT_NE(std::find(pool.begin(), pool.end(), p), pool.end()) << p;
    EXPECT_EQ(glow[p], 255 - 40);  // lit, then one decay step
    EXPECT_EQ(leds[p], Led(WheelColour(fx.colourIndex[p]), 255 * 215 / 256));
  }
  EXPECT_GE(lit, 1);
  EXPECT_LE(lit, 6);
  // Without new twinkles a key would be dark again after its decay bands run out.
  std::uint8_t level = 215;
  int steps = 0;
  while (level > 0 && steps < 100) level = DecayGlow(level, 10), ++steps;
  EXPECT_EQ(level, 0);
  EXPECT_LT(steps, 40);
}

TEST_F(Effects, ColourCycleAndRandomBreathingStepEachKey) {
  fx.colourIndex[7] = 191;
  fx.colourIndex[8] = 40;
  Step({.mode = 11, .brightness = 4});
  EXPECT_EQ(fx.colourIndex[7], 0);
  EXPECT_EQ(fx.colourIndex[8], 41);
  EXPECT_EQ(leds[8], Led(WheelColour(41), 255));

  SetUp();
  glow[21] = 190;  // reaches 192: back to 0 with a new colour
  glow[22] = 20;
  Step({.mode = 15, .brightness = 4, .red = 7});
  EXPECT_EQ(glow[21], 0);
  EXPECT_EQ(glow[22], 22);
  EXPECT_EQ(leds[22],
            (LedColour{7, 0, 0, static_cast<std::uint8_t>(255 * FlashCurve()[22] / 256)}));
  EXPECT_EQ(leds[16], kUntouched);
}

TEST_F(Effects, CustomAndAudioColoursTakeTheBrightness) {
  leds[5] = {9, 8, 7, 1};
  EXPECT_FALSE(Step({.mode = 20, .brightness = 1}));
  EXPECT_EQ(leds[5], (LedColour{9, 8, 7, 80}));
  audio.style = {4, 5, 6};
  EXPECT_FALSE(Step({.mode = 30, .brightness = 3}));
  for (const LedColour& led : leds) EXPECT_EQ(led, (LedColour{4, 5, 6, 195}));
}

// ---- reactive keys ----

TEST_F(Effects, AHeldKeyStaysLitAndAReleasedOneIsDarkAfter51Steps) {
  const LightingState reactive{.mode = 7, .brightness = 4, .red = 255};
  EXPECT_FALSE(Step(reactive));  // nothing pressed: nothing to move
  Key(7, 40, true);
  for (int i = 0; i < 10; ++i) {
    Step(reactive);
    EXPECT_EQ(leds[40], (LedColour{255, 0, 0, 254}));
  }
  Key(7, 40, false);
  EXPECT_EQ(fx.press[40], 2);
  for (int i = 1; i <= 51; ++i) {
    EXPECT_TRUE(Step(reactive) || i == 51);
    EXPECT_EQ(glow[40], 255 - 5 * i);
    EXPECT_EQ(leds[40].brightness, 255 * (255 - 5 * i) / 256);
  }
  EXPECT_EQ(leds[40].brightness, 0);
  EXPECT_FALSE(Step(reactive));
  EXPECT_EQ(leds[41].brightness, 0);
}

TEST_F(Effects, FadeModeFadesFromThePressAndIgnoresOtherModesKeys) {
  Key(25, 30, true);
  Step({.mode = 25, .brightness = 4, .multiColour = 1});
  EXPECT_EQ(glow[30], 250);
  EXPECT_EQ(leds[30], Led(WheelColour(fx.colourIndex[30]), 255 * 250 / 256));
  Key(25, 30, false);  // the release changes nothing
  EXPECT_EQ(glow[30], 250);
  Key(10, 31, true);  // not a reactive mode
  Key(7, 170, true);  // no such position
  Key(7, -1, true);
  EXPECT_EQ(glow[31], 0);
  EXPECT_EQ(fx.press[31], 0);
}

TEST_F(Effects, AKeysRippleSpreadsOutwardsAndDiesAway) {
  const LightingState ripple{.mode = 8, .brightness = 4, .red = 50};
  Key(8, 51, true);
  Step(ripple);
  Step(ripple);
  // Two steps out: the O key's neighbours are lit, the far end of the keyboard is not yet.
  EXPECT_GT(glow[71], 0);
  EXPECT_EQ(glow[41], 0);
  bool farLit = false;
  int steps = 2;
  while (Step(ripple) && steps < 200) {
    ++steps;
    farLit |= glow[41] > 0;
  }
  EXPECT_TRUE(farLit);
  EXPECT_LT(steps, 200);
  for (std::size_t p = 0; p < kEffectPositions; ++p) EXPECT_EQ(leds[p].brightness, 0) << p;
}

TEST_F(Effects, AKeysLineRunsAlongItsRowOnly) {
  Key(9, 51, true);  // column 10, row 2
  Step({.mode = 9, .brightness = 4, .red = 1});
  EXPECT_GT(glow[50], 0);
  EXPECT_GT(glow[52], 0);
  EXPECT_GT(glow[51], 0);
  for (std::size_t j : {0, 1, 3, 4, 5})
    for (std::size_t c = 0; c < kMatrixColumns; ++c)
      if (Matrix()[c][j] < kEffectPositions) {
        EXPECT_EQ(glow[Matrix()[c][j]], 0);
      }
  for (int i = 0; i < 12; ++i) Step({.mode = 9, .brightness = 4, .red = 1});
  EXPECT_GT(glow[43], 0);  // column 2
  EXPECT_GT(glow[59], 0);  // column 16
}

// ---- modes of our own ----

TEST_F(Effects, OwnModesFollowTheLightingState) {
  for (std::uint8_t mode : {13, 14, 16, 17, 21, 22, 24}) {
    // Level 0 darkens every key they write; a single colour is the only colour they show.
    KeyboardEffects dark, single;
    std::array<std::uint8_t, kEffectPositions> g1{}, g2{};
    std::vector<LedColour> a(kEffectPositions, kUntouched), b(kEffectPositions, kUntouched);
    for (int i = 0; i < 40; ++i) {
      EXPECT_TRUE(dark.Step({.mode = mode, .brightness = 0, .multiColour = 1}, audio, a, g1));
      single.Step({.mode = mode, .brightness = 4, .red = 3, .green = 4, .blue = 5}, audio, b, g2);
    }
    int written = 0;
    for (std::size_t p = 0; p < kEffectPositions; ++p) {
      if (a[p] != kUntouched) {
        ++written;
        EXPECT_EQ(a[p].brightness, 0) << int{mode};
      }
      const Rgb shown{b[p].red, b[p].green, b[p].blue};
      if (b[p] != kUntouched) {
        EXPECT_EQ(shown, (Rgb{3, 4, 5})) << int{mode};
      }
    }
    EXPECT_GT(written, 50) << int{mode};
    for (int p : {19, 20}) EXPECT_EQ(a[p], kUntouched) << int{mode};
  }
}

TEST_F(Effects, DirectionTurnsTheMovingModesRound) {
  for (std::uint8_t mode : {13, 17, 22, 24}) {
    KeyboardEffects up, down;
    up.Step({.mode = mode, .direction = 1, .multiColour = 1}, audio, leds, glow);
    down.Step({.mode = mode, .direction = 0, .multiColour = 1}, audio, leds, glow);
    EXPECT_LT(up.phase, 10) << int{mode};
    EXPECT_GT(down.phase, 180) << int{mode};
  }
}

TEST_F(Effects, MusicBarsRiseWithTheSoundAndSinkWhenItStops) {
  audio.light = {.audioMode = 0, .bkRed = 0, .bkGreen = 0, .bkBlue = 40, .fgRed = 200};
  audio.spectrum.fill(0);
  for (std::size_t e = 0; e < 13; ++e) audio.spectrum[e] = kFullAudioLevel;  // the low half
  EXPECT_TRUE(Step({.mode = 29, .brightness = 4}));
  EXPECT_EQ(leds[Matrix()[0][5]], (LedColour{200, 0, 0, 255}));  // loud band, foot of the bar
  EXPECT_EQ(leds[Matrix()[2][0]], (LedColour{200, 0, 0, 255}));  // and its top
  EXPECT_EQ(leds[Matrix()[22][5]], (LedColour{0, 0, 40, 255}));  // a silent band
  audio.spectrum.fill(0);
  int steps = 0;
  while (Step({.mode = 29, .brightness = 4}) && steps < 100) ++steps;
  EXPECT_LT(steps, 100);
  for (std::size_t p : MatrixKeys()) EXPECT_EQ(leds[p], (LedColour{0, 0, 40, 255})) << p;

  // Rings: a full sound lights every ring, silence none.
  audio.light.audioMode = 4;
  audio.spectrum.fill(kFullAudioLevel);
  Step({.mode = 29, .brightness = 4});
  EXPECT_EQ(leds[41], (LedColour{200, 0, 0, 255}));
  EXPECT_EQ(leds[51], (LedColour{200, 0, 0, 255}));
}

TEST(EffectModes, StillModesAreOnesThatDoNotMove) {
  for (int mode : {6, 20, 30}) {
    EXPECT_TRUE(KeyboardEffects::Handles(mode));
    EXPECT_TRUE(KeyboardEffects::Still(mode));
  }
  for (int mode : {0, 4, 19, 23, 26, 27, 28, 31})
    EXPECT_FALSE(KeyboardEffects::Handles(mode)) << mode;
}

TEST_F(Effects, StartsResetTheEffectAndSpreadTheirOwnModes) {
  fx.phase = 90;
  glow.fill(9);
  fx.Start(1, glow);
  EXPECT_EQ(fx.phase, 0);
  EXPECT_TRUE(std::all_of(glow.begin(), glow.end(), [](auto v) { return v == 0; }));
  fx.Start(11, glow);
  EXPECT_GT(std::set<std::uint8_t>(fx.colourIndex.begin(), fx.colourIndex.end()).size(), 20u);
  fx.Start(15, glow);
  const auto order = KeyOrder();
  std::set<std::uint8_t> levels;
  for (std::uint8_t p : order) levels.insert(glow[p]);
  EXPECT_GT(levels.size(), 10u);
  EXPECT_TRUE(
      std::all_of(levels.begin(), levels.end(), [](auto v) { return v < 192 && v % 2 == 0; }));
}

}  // namespace
