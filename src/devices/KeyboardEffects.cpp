#include "devices/KeyboardEffects.h"

#include <algorithm>
#include <cstdlib>

namespace devices::keyboard {

namespace {

#include "devices/KeyboardEffectTables.inc"

// The keyboard's own matrix: 23 columns of 6 rows.
constexpr KeyMatrix kMatrix = {{
    {170, 120, 121, 122, 123, 124}, {170, 21, 42, 63, 84, 105},    {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 107},       {2, 24, 45, 66, 86, 126},      {3, 25, 46, 67, 87, 127},
    {4, 26, 47, 68, 88, 128},       {18, 27, 48, 69, 89, 108},     {5, 28, 49, 70, 90, 129},
    {6, 29, 50, 71, 91, 130},       {7, 30, 51, 72, 92, 109},      {8, 31, 52, 73, 93, 83},
    {9, 32, 53, 74, 94, 110},       {10, 33, 54, 62, 100, 112},    {11, 34, 55, 75, 95, 113},
    {12, 101, 103, 79, 95, 104},    {56, 38, 59, 76, 96, 82},      {35, 39, 60, 77, 97, 114},
    {37, 40, 61, 78, 98, 115},      {58, 41, 170, 119, 99, 116},   {170, 170, 170, 170, 118, 117},
    {170, 170, 170, 170, 170, 170}, {170, 170, 170, 170, 170, 81},
}};

constexpr std::array<std::uint8_t, 89> kFlashStart = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120, 130, 140, 150, 158, 166,
    175, 182, 191, 204, 220, 234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182,
    176, 170, 164, 158, 152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,
    81,  77,  73,  69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,
    20,  18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1,   0};

constexpr std::uint8_t kNoPlace = 255;

struct Lookups {
  std::array<bool, kEffectPositions> main{};
  std::array<std::uint8_t, kEffectPositions> ring{};    // ring of a main key, else kNoPlace
  std::array<std::uint8_t, kEffectPositions> column{};  // first matrix cell of a key
  std::array<std::uint8_t, kEffectPositions> row{};
};

constexpr Lookups BuildLookups() {
  Lookups l;
  for (std::size_t p = 0; p < kEffectPositions; ++p) l.ring[p] = l.column[p] = l.row[p] = kNoPlace;
  for (std::uint8_t p : kKeyOrder) l.main[p] = true;
  for (std::size_t r = 0; r < kRingCount; ++r)
    for (std::uint8_t p : kRings[r])
      if (p < kEffectPositions) l.ring[p] = static_cast<std::uint8_t>(r);
  for (std::size_t c = 0; c < kMatrixColumns; ++c)
    for (std::size_t j = 0; j < kMatrixRows; ++j) {
      const std::uint8_t p = kMatrix[c][j];
      if (p < kEffectPositions && l.column[p] == kNoPlace) {
        l.column[p] = static_cast<std::uint8_t>(c);
        l.row[p] = static_cast<std::uint8_t>(j);
      }
    }
  return l;
}

constexpr Lookups kLookups = BuildLookups();

std::uint8_t Scale(std::uint8_t brightness, unsigned level) {
  return static_cast<std::uint8_t>(brightness * level / 256);
}

Rgb Fixed(const LightingState& s) {
  return {s.red, s.green, s.blue};
}

// The colour of a key with a colour index: the wheel in multi-colour, else the fixed colour.
Rgb KeyColour(const LightingState& s, std::uint8_t index) {
  return s.multiColour ? WheelColour(index) : Fixed(s);
}

void Put(std::span<LedColour> leds, std::size_t position, Rgb colour, std::uint8_t brightness) {
  if (position < leds.size()) leds[position] = {colour.red, colour.green, colour.blue, brightness};
}

// Calls f(position, column, row) for every key cell of the matrix.
template <typename F>
void EachCell(F&& f) {
  for (std::size_t c = 0; c < kMatrixColumns; ++c)
    for (std::size_t j = 0; j < kMatrixRows; ++j)
      if (kMatrix[c][j] < kEffectPositions) f(kMatrix[c][j], c, j);
}

// Calls f(position, ring) for every main key of the rings.
template <typename F>
void EachRingKey(F&& f) {
  for (std::size_t r = 0; r < kRingCount; ++r)
    for (std::uint8_t p : kRings[r])
      if (p < kEffectPositions && kLookups.main[p]) f(p, r);
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, unsigned level) {
  return static_cast<std::uint8_t>(from +
                                   (static_cast<int>(to) - from) * static_cast<int>(level) / 255);
}

}  // namespace

const KeyMatrix& Matrix() {
  return kMatrix;
}
std::span<const std::uint8_t> KeyOrder() {
  return kKeyOrder;
}
std::span<const std::uint8_t> TwinklePool() {
  return kTwinklePool;
}
const RingTable& Rings() {
  return kRings;
}
bool IsMainKey(std::size_t position) {
  return position < kEffectPositions && kLookups.main[position];
}
KeyPoint KeyCentre(std::size_t position) {
  return position < kEffectPositions ? kKeyCentre[position] : KeyPoint{};
}

const std::array<std::uint8_t, 96>& WaveCurve() {
  static const auto curve = [] {
    std::array<std::uint8_t, 96> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = BreathingCurve()[i + 16];
    return c;
  }();
  return curve;
}

const std::array<std::uint8_t, 192>& FlashCurve() {
  static constexpr auto curve = [] {
    std::array<std::uint8_t, 192> c{};
    for (std::size_t i = 0; i < kFlashStart.size(); ++i) c[i] = kFlashStart[i];
    return c;
  }();
  return curve;
}

std::uint8_t CyclicStep(bool up, std::uint8_t count, std::uint8_t current, std::uint8_t step) {
  if (up) {
    const unsigned next = current + step;
    return static_cast<std::uint8_t>(next >= count ? 0 : next);
  }
  const auto next = static_cast<std::uint8_t>(current - step);
  return next < count ? next : static_cast<std::uint8_t>(count - step);
}

std::uint8_t DecayGlow(std::uint8_t level, int mode) {
  const bool quick = mode == 11 || mode == 29;
  int step = 0;
  if (level >= 144)
    step = quick ? 45 : 40;
  else if (level >= 128)
    step = 40;
  else if (level >= 112)
    step = quick ? 35 : 30;
  else if (level >= 96)
    step = 30;
  else if (level >= 80)
    step = quick ? 25 : 30;
  else if (level >= 64)
    step = quick ? 20 : 30;
  else if (level >= 32)
    step = mode == 0 ? 15 : 10;
  else if (level >= 17)
    step = quick ? 5 : 8;
  else if (level >= 1)
    step = 1;
  return static_cast<std::uint8_t>(std::max(0, level - step));
}

KeyboardEffects::KeyboardEffects(std::uint32_t seed) : m_random(seed ? seed : 1) {
  m_drops.fill(kNoPlace);
}

std::uint8_t KeyboardEffects::Random(std::uint32_t below) {
  // xorshift32: cheap, and good enough for where a twinkle lands.
  m_random ^= m_random << 13;
  m_random ^= m_random >> 17;
  m_random ^= m_random << 5;
  return static_cast<std::uint8_t>(m_random % below);
}

bool KeyboardEffects::Handles(int mode) {
  switch (mode) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 29:
    case 30:
      return true;
    default:
      return false;
  }
}

bool KeyboardEffects::Still(int mode) {
  return mode == 6 || mode == 20 || mode == 30;
}

void KeyboardEffects::Start(int mode, std::span<std::uint8_t, kEffectPositions> glow) {
  phase = 0;
  std::fill(glow.begin(), glow.end(), 0);
  colourIndex.fill(0);
  press.fill(0);
  m_waves.fill({});
  m_drops.fill(kNoPlace);
  m_bars.fill(0);
  switch (mode) {
    case 11:
      // Every key cycles from a colour of its own.
      for (auto& index : colourIndex) index = Random(kWheelSize);
      break;
    case 15:
      // Keys breathe out of step with each other.
      for (std::uint8_t p : kKeyOrder) {
        glow[p] = static_cast<std::uint8_t>(Random(96) * 2);
        colourIndex[p] = Random(kWheelSize);
      }
      break;
    default:
      break;
  }
}

void KeyboardEffects::OnKey(int mode, int position, bool down,
                            std::span<std::uint8_t, kEffectPositions> glow) {
  if (position < 0 || static_cast<std::size_t>(position) >= kEffectPositions) return;
  const auto p = static_cast<std::size_t>(position);
  switch (mode) {
    case 7:
      press[p] = down ? 1 : 2;
      glow[p] = 255;
      colourIndex[p] = Random(kWheelSize);
      break;
    case 25:
      // Fades from the press on, held or not.
      if (!down) return;
      press[p] = 2;
      glow[p] = 255;
      colourIndex[p] = Random(kWheelSize);
      break;
    case 8:
    case 9: {
      if (!down) return;
      Wave& w = m_waves[m_nextWave];
      m_nextWave = (m_nextWave + 1) % kWaves;
      if (mode == 8) {
        const KeyPoint centre = kKeyCentre[p];
        if (centre.x == 255) return;
        w = {true, centre.x, centre.y, 0, Random(kWheelSize)};
      } else {
        if (kLookups.column[p] == kNoPlace) return;
        w = {true, kLookups.column[p], kLookups.row[p], 0, Random(kWheelSize)};
      }
      glow[p] = 255;
      colourIndex[p] = w.colour;
      break;
    }
    default:
      break;
  }
}

bool KeyboardEffects::Step(const LightingState& s, const AudioInputs& audio,
                           std::span<LedColour> leds,
                           std::span<std::uint8_t, kEffectPositions> glow) {
  const std::uint8_t b = LevelBrightness(s.brightness);
  const bool up = s.direction != 0;
  const bool multi = s.multiColour != 0;
  switch (s.mode) {
    case 1:  // wave
      phase = CyclicStep(up, multi ? 192 : 96, phase, 1);
      EachCell([&](std::size_t p, std::size_t c, std::size_t) {
        if (multi)
          Put(leds, p, WheelColour(phase + 1 + 7 * c), b);
        else
          Put(leds, p, Fixed(s), Scale(b, WaveCurve()[(phase + 1 + 7 * c) % 96]));
      });
      return true;
    case 2:  // fast wave
      phase = CyclicStep(up, multi ? 192 : 96, phase, 1);
      EachCell([&](std::size_t p, std::size_t c, std::size_t) {
        if (multi)
          Put(leds, p, WheelColour(phase + 2 * c), b);
        else
          Put(leds, p, Fixed(s), Scale(b, FlashCurve()[(phase + c) % 96]));
      });
      return true;
    case 3:  // snake
      phase = CyclicStep(up, multi ? 192 : 96, phase, 1);
      for (std::size_t k = 0; k < kKeyOrder.size(); ++k) {
        if (multi)
          Put(leds, kKeyOrder[k], WheelColour(phase + 5 * k), b);
        else
          Put(leds, kKeyOrder[k], Fixed(s), Scale(b, WaveCurve()[(phase + 5 * k) % 96]));
      }
      return true;
    case 5: {  // breathing
      phase = static_cast<std::uint8_t>(phase >= 127 ? 0 : phase + 1);
      const std::uint8_t level = Scale(b, BreathingCurve()[phase]);
      EachCell([&](std::size_t p, std::size_t c, std::size_t) {
        Put(leds, p, multi ? WheelColour(7 * c) : Fixed(s), level);
      });
      return true;
    }
    case 6:  // static: a rainbow of rings, or the fixed colour everywhere
      if (multi)
        EachRingKey(
            [&](std::size_t p, std::size_t r) { Put(leds, p, WheelColour(138 - 12 * r), b); });
      else
        for (std::size_t p = 0; p < leds.size(); ++p) Put(leds, p, Fixed(s), b);
      return false;
    case 7:
    case 25:
      return Reactive(s, leds, glow);
    case 8:
    case 9:
      return Waves(s, leds, glow);
    case 10:  // twinkle
      for (int i = 0; i < 6; ++i) {
        const std::uint8_t p = kTwinklePool[Random(kTwinklePool.size())];
        colourIndex[p] = Random(kWheelSize);
        glow[p] = 255;
      }
      for (std::size_t p = 0; p < kEffectPositions; ++p) {
        glow[p] = DecayGlow(glow[p], 10);
        Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, glow[p]));
      }
      return true;
    case 11:  // colour cycle
      for (std::size_t p = 0; p < kEffectPositions; ++p) {
        colourIndex[p] = static_cast<std::uint8_t>(colourIndex[p] >= 191 ? 0 : colourIndex[p] + 1);
        Put(leds, p, WheelColour(colourIndex[p]), b);
      }
      return true;
    case 12:  // row wave
      phase = CyclicStep(up, 192, phase, 1);
      EachCell([&](std::size_t p, std::size_t, std::size_t j) {
        Put(leds, p, WheelColour(phase + 1 + 24 * j), b);
      });
      return true;
    case 13:  // stream: colours flowing across the keyboard on a slant
      phase = CyclicStep(up, 192, phase, 1);
      EachCell([&](std::size_t p, std::size_t c, std::size_t j) {
        if (multi)
          Put(leds, p, WheelColour(phase + 6 * c + 12 * j), b);
        else
          Put(leds, p, Fixed(s), Scale(b, WaveCurve()[(phase + 3 * c + 6 * j) % 96]));
      });
      return true;
    case 14: {  // starlight: stars rise and fall slowly, a new one every step
      const std::uint8_t star = kTwinklePool[Random(kTwinklePool.size())];
      if (press[star] == 0 && glow[star] == 0) {
        press[star] = 1;
        colourIndex[star] = Random(kWheelSize);
      }
      for (std::uint8_t p : kTwinklePool) {
        if (press[p] == 1) {
          glow[p] = static_cast<std::uint8_t>(std::min(255, glow[p] + 16));
          if (glow[p] == 255) press[p] = 2;
        } else if (press[p] == 2) {
          glow[p] = static_cast<std::uint8_t>(std::max(0, glow[p] - 8));
          if (glow[p] == 0) press[p] = 0;
        }
        Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, glow[p]));
      }
      return true;
    }
    case 15:  // random breathing
      for (std::uint8_t p : kKeyOrder) {
        const unsigned level = glow[p] + 2u;
        if (level >= 192) {
          glow[p] = 0;
          colourIndex[p] = Random(kWheelSize);
        } else {
          glow[p] = static_cast<std::uint8_t>(level);
        }
        Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, FlashCurve()[glow[p]]));
      }
      return true;
    case 16: {  // sparkle: quick flashes over a dim keyboard
      for (int i = 0; i < 3; ++i) {
        const std::uint8_t p = kKeyOrder[Random(kKeyOrder.size())];
        glow[p] = 255;
        colourIndex[p] = Random(kWheelSize);
      }
      const unsigned floor = b / 4;
      for (std::uint8_t p : kKeyOrder) {
        glow[p] = static_cast<std::uint8_t>(std::max(0, glow[p] - 64));
        Put(leds, p, KeyColour(s, colourIndex[p]),
            static_cast<std::uint8_t>(floor + (b - floor) * glow[p] / 256));
      }
      return true;
    }
    case 17:  // zones: four blocks of columns, each its own colour or its own beat
      phase = CyclicStep(up, multi ? 192 : 96, phase, 1);
      EachCell([&](std::size_t p, std::size_t c, std::size_t) {
        const std::size_t zone = c * 4 / kMatrixColumns;
        if (multi)
          Put(leds, p, WheelColour(phase + 48 * zone), b);
        else
          Put(leds, p, Fixed(s), Scale(b, WaveCurve()[(phase + 24 * zone) % 96]));
      });
      return true;
    case 18:  // ripple from the centre
      phase = CyclicStep(up, 192, phase, 1);
      EachRingKey(
          [&](std::size_t p, std::size_t r) { Put(leds, p, WheelColour(phase + 7 * (r + 1)), b); });
      return true;
    case 20:  // custom colours: each key keeps its colour
      for (auto& led : leds) led.brightness = b;
      return false;
    case 21:
      Rain(s, leds, glow);
      return true;
    case 22:  // spiral: the colours turn around the O key, further round the further out
      phase = CyclicStep(up, 192, phase, 1);
      EachRingKey([&](std::size_t p, std::size_t r) {
        const unsigned turn = kKeyAngle[p] + 16 * r;
        if (multi)
          Put(leds, p, WheelColour(turn + phase), b);
        else
          Put(leds, p, Fixed(s), Scale(b, WaveCurve()[(turn / 2 + phase) % 96]));
      });
      return true;
    case 24:  // rotation: a beam sweeping round the O key with a fading tail
      phase = CyclicStep(up, 192, phase, 3);
      EachRingKey([&](std::size_t p, std::size_t) {
        const int angle = kKeyAngle[p];
        const int behind = ((up ? phase - angle : angle - phase) % 192 + 192) % 192;
        const unsigned level = static_cast<unsigned>(std::max(0, 255 - 4 * behind));
        Put(leds, p, multi ? WheelColour(static_cast<std::size_t>(angle)) : Fixed(s),
            Scale(b, level));
      });
      return true;
    case 29:
      return Music(s, audio, leds, glow);
    case 30:  // audio colour
      for (std::size_t p = 0; p < leds.size(); ++p) Put(leds, p, audio.style, b);
      return false;
    default:
      return false;
  }
}

bool KeyboardEffects::Reactive(const LightingState& s, std::span<LedColour> leds,
                               std::span<std::uint8_t, kEffectPositions> glow) {
  const std::uint8_t b = LevelBrightness(s.brightness);
  bool moving = false;
  for (std::size_t p = 0; p < kEffectPositions; ++p) {
    if (press[p] == 1)
      glow[p] = static_cast<std::uint8_t>(std::min(255, glow[p] + 15));
    else if (press[p] == 2)
      glow[p] = static_cast<std::uint8_t>(std::max(0, glow[p] - 5));
    moving |= (press[p] == 1 && glow[p] < 255) || (press[p] == 2 && glow[p] > 0);
    Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, glow[p]));
  }
  return moving;
}

bool KeyboardEffects::Waves(const LightingState& s, std::span<LedColour> leds,
                            std::span<std::uint8_t, kEffectPositions> glow) {
  const std::uint8_t b = LevelBrightness(s.brightness);
  bool moving = false;
  for (std::size_t p = 0; p < kEffectPositions; ++p) glow[p] = DecayGlow(glow[p], s.mode);
  for (Wave& w : m_waves) {
    if (!w.active) continue;
    moving = true;
    if (s.mode == 8) {
      // The ring a key's width wide at the wave's radius lights up; it grows by most of a key.
      w.reach = static_cast<std::uint8_t>(w.reach + 3);
      const int inner = std::max(0, w.reach - 2), outer = w.reach + 2;
      for (std::size_t p = 0; p < kEffectPositions; ++p) {
        const KeyPoint k = kKeyCentre[p];
        if (k.x == 255) continue;
        const int dx = k.x - w.x, dy = k.y - w.y, d2 = dx * dx + dy * dy;
        if (d2 >= inner * inner && d2 <= outer * outer) {
          glow[p] = 255;
          colourIndex[p] = w.colour;
        }
      }
      if (w.reach > 100) w.active = false;  // past the far end of the keyboard
    } else {
      // The key's row lights outwards, one column a step on either side.
      w.reach = static_cast<std::uint8_t>(w.reach + 1);
      for (const int c : {w.x - w.reach, w.x + w.reach}) {
        if (c < 0 || c >= static_cast<int>(kMatrixColumns)) continue;
        const std::uint8_t p = kMatrix[static_cast<std::size_t>(c)][w.y];
        if (p >= kEffectPositions) continue;
        glow[p] = 255;
        colourIndex[p] = w.colour;
      }
      if (w.reach >= kMatrixColumns) w.active = false;
    }
  }
  for (std::size_t p = 0; p < kEffectPositions; ++p) {
    moving |= glow[p] > 0;
    Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, glow[p]));
  }
  return moving;
}

void KeyboardEffects::Rain(const LightingState& s, std::span<LedColour> leds,
                           std::span<std::uint8_t, kEffectPositions> glow) {
  const std::uint8_t b = LevelBrightness(s.brightness);
  // Drops fall down the columns (up with direction 0) and leave a fading trail.
  const bool down = s.direction != 0;
  EachCell([&](std::size_t p, std::size_t, std::size_t) {
    glow[p] = static_cast<std::uint8_t>(std::max(0, glow[p] - 48));
  });
  for (std::size_t c = 0; c < kMatrixColumns; ++c) {
    std::uint8_t& row = m_drops[c];
    if (row == kNoPlace) {
      if (Random(8) != 0) continue;
      row = down ? 0 : kMatrixRows - 1;
      m_dropColour[c] = Random(kWheelSize);
    } else if (down ? row + 1u >= kMatrixRows : row == 0) {
      row = kNoPlace;
      continue;
    } else {
      row = static_cast<std::uint8_t>(down ? row + 1 : row - 1);
    }
    const std::uint8_t p = kMatrix[c][row];
    if (p >= kEffectPositions) continue;
    glow[p] = 255;
    colourIndex[p] = m_dropColour[c];
  }
  EachCell([&](std::size_t p, std::size_t, std::size_t) {
    Put(leds, p, KeyColour(s, colourIndex[p]), Scale(b, glow[p]));
  });
}

bool KeyboardEffects::Music(const LightingState& s, const AudioInputs& audio,
                            std::span<LedColour> leds,
                            std::span<std::uint8_t, kEffectPositions> glow) {
  const std::uint8_t b = LevelBrightness(s.brightness);
  const AudioLightSetting& a = audio.light;
  const Rgb fg{a.fgRed, a.fgGreen, a.fgBlue}, bg{a.bkRed, a.bkGreen, a.bkBlue};
  const bool rainbow = a.sevenColour != 0;
  const int sub = a.audioMode <= 6 ? a.audioMode : 0;
  const auto bandLevel = [&](std::size_t band) {
    const std::int32_t v = std::clamp(audio.spectrum[band], 0, kFullAudioLevel);
    return static_cast<unsigned>(v * 255 / kFullAudioLevel);
  };
  // Each column shows a band (sub-mode 1: bands spread from the middle outwards); a bar jumps up
  // with the sound and sinks slowly.
  bool moving = false;
  unsigned loudness = 0;
  for (std::size_t c = 0; c < kMatrixColumns; ++c) {
    const std::size_t middle = kMatrixColumns / 2;
    const std::size_t band =
        sub == 1 ? (c > middle ? c - middle : middle - c) * kSpectrumBands / (middle + 1)
                 : c * kSpectrumBands / kMatrixColumns;
    const unsigned level = bandLevel(band);
    m_bars[c] = static_cast<std::uint8_t>(std::max<int>(static_cast<int>(level), m_bars[c] - 16));
    moving |= m_bars[c] > 0;
    loudness += m_bars[c];
  }
  loudness /= kMatrixColumns;
  const auto barColour = [&](std::size_t c, std::size_t height) {
    if (sub == 3) return WheelColour(64 - 12 * height + 192);  // green at the foot, red on top
    return rainbow ? WheelColour(8 * c) : fg;
  };
  switch (sub) {
    case 0:
    case 1:
    case 3:
    case 5:
      // Bars: from the space-bar row up (sub-mode 5: from the function row down).
      EachCell([&](std::size_t p, std::size_t c, std::size_t j) {
        const std::size_t height = sub == 5 ? j : kMatrixRows - 1 - j;  // 0 at the bar's foot
        const bool lit = m_bars[c] > height * 255 / kMatrixRows;
        if (lit)
          Put(leds, p, barColour(c, height), b);
        else
          Put(leds, p, sub == 3 ? Rgb{} : bg, sub == 3 ? 0 : b);
      });
      break;
    case 2:  // the whole keyboard pulses from the background to the foreground colour
      EachCell([&](std::size_t p, std::size_t c, std::size_t) {
        const Rgb to = rainbow ? WheelColour(8 * c) : fg;
        Put(leds, p,
            {Mix(bg.red, to.red, loudness), Mix(bg.green, to.green, loudness),
             Mix(bg.blue, to.blue, loudness)},
            b);
      });
      break;
    case 4: {  // rings light from the O key outwards as the sound swells
      const std::size_t rings = loudness * (kRingCount + 1) / 256;
      EachRingKey([&](std::size_t p, std::size_t r) {
        if (r < rings)
          Put(leds, p, rainbow ? WheelColour(138 - 12 * r) : fg, b);
        else
          Put(leds, p, bg, b);
      });
      break;
    }
    case 6: {  // sparks over the background, more of them the louder it is
      for (unsigned i = 0; i < loudness / 32; ++i) {
        const std::uint8_t p = kKeyOrder[Random(kKeyOrder.size())];
        glow[p] = 255;
        colourIndex[p] = Random(kWheelSize);
      }
      for (std::uint8_t p : kKeyOrder) {
        glow[p] = DecayGlow(glow[p], 29);
        moving |= glow[p] > 0;
        const Rgb to = rainbow ? WheelColour(colourIndex[p]) : fg;
        Put(leds, p,
            {Mix(bg.red, to.red, glow[p]), Mix(bg.green, to.green, glow[p]),
             Mix(bg.blue, to.blue, glow[p])},
            b);
      }
      break;
    }
    default:
      break;
  }
  return moving;
}

}  // namespace devices::keyboard
