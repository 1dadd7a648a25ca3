#pragma once
// The keyboard page's per-key lighting effects: one step per call over the key matrix, the key
// order, the twinkle pool and the rings around the O key, writing the LED colours of the page's
// 170 key positions. No device and no controls here: the page runs the steps on its lighting
// thread, under its lock, and streams and paints what they write.
#include <array>
#include <cstdint>
#include <span>

#include "devices/LightAnimator.h"
#include "profiles/LightSetting.h"

namespace devices::keyboard {

inline constexpr std::size_t kEffectPositions = 170;
inline constexpr std::uint8_t kNoKey = 170;  // an empty matrix cell, list or ring place
inline constexpr std::size_t kMatrixColumns = 23;
inline constexpr std::size_t kMatrixRows = 6;
inline constexpr std::size_t kRingCount = 12;
inline constexpr std::size_t kRingPlaces = 12;
inline constexpr std::size_t kSpectrumBands = 25;
// Audio levels at or above this light a whole bar.
inline constexpr std::int32_t kFullAudioLevel = 2000;

using KeyMatrix = std::array<std::array<std::uint8_t, kMatrixRows>, kMatrixColumns>;
using RingTable = std::array<std::array<std::uint8_t, kRingPlaces>, kRingCount>;

// Centre of a key on the page's picture, in quarter key units; 255 when the position has no key.
struct KeyPoint {
  std::uint8_t x = 255, y = 255;
};

// The columns (left to right) of rows (function row to space-bar row) of key positions.
const KeyMatrix& Matrix();
// The main keys in the snake's order.
std::span<const std::uint8_t> KeyOrder();
// The keys twinkles land on.
std::span<const std::uint8_t> TwinklePool();
// Rings of keys around the O key, nearest first; kNoKey fills the places a ring does not need.
const RingTable& Rings();
bool IsMainKey(std::size_t position);
KeyPoint KeyCentre(std::size_t position);

// The breathing curve from its 16th entry: 96 steps from 22 up to 255 and back.
const std::array<std::uint8_t, 96>& WaveCurve();
// A quick rise, a long fall, then dark (entries 88 on are 0).
const std::array<std::uint8_t, 192>& FlashCurve();

// Up (direction 1): current + step, or 0 once that reaches count. Down: current - step while that
// stays below count as a byte, else count - step.
std::uint8_t CyclicStep(bool up, std::uint8_t count, std::uint8_t current, std::uint8_t step);

// Decay of a glow level by its band, as the lighting mode sets the bands.
std::uint8_t DecayGlow(std::uint8_t level, int mode);

// What the audio modes read besides the lighting state.
struct AudioInputs {
  AudioLightSetting light;  // the sub-mode ("AudioMode"), background and foreground colours
  std::array<std::int32_t, kSpectrumBands> spectrum{};  // the last levels, 0 when none came
  Rgb style;                                            // colour of the last audio style (mode 30)
};

class KeyboardEffects {
 public:
  // A fixed seed by default: the twinkles of a page repeat from start to start, which is harmless
  // and keeps tests deterministic.
  explicit KeyboardEffects(std::uint32_t seed = 0x9E3779B9u);

  // Modes whose steps are laid out here.
  static bool Handles(int mode);
  // Modes that show the same colours until the state or their inputs change: one step is enough.
  static bool Still(int mode);

  // A mode's start: the state the mode begins from. `glow` is the page's key glow, one level per
  // key position.
  void Start(int mode, std::span<std::uint8_t, kEffectPositions> glow);
  // One step of the state's mode. Writes only the positions the mode touches and that `leds`
  // holds. Returns whether a further step would change anything (reactive and audio modes go
  // quiet once everything has faded).
  bool Step(const LightingState& state, const AudioInputs& audio, std::span<LedColour> leds,
            std::span<std::uint8_t, kEffectPositions> glow);
  // A key of the page went down or up; only the reactive modes keep it.
  void OnKey(int mode, int position, bool down, std::span<std::uint8_t, kEffectPositions> glow);

  // The running position of the current effect.
  std::uint8_t phase = 0;
  std::array<std::uint8_t, kEffectPositions> colourIndex{};
  // 0 none, 1 held, 2 released (reactive modes); rising and falling stars in the starlight.
  std::array<std::uint8_t, kEffectPositions> press{};

 private:
  // A ripple from a key (mode 8) or a line along its matrix row (mode 9).
  struct Wave {
    bool active = false;
    std::uint8_t x = 0, y = 0;  // centre (quarter units) or matrix column and row
    std::uint8_t reach = 0;     // radius in quarter units, or columns
    std::uint8_t colour = 0;
  };
  static constexpr std::size_t kWaves = 8;

  std::uint8_t Random(std::uint32_t below);
  bool Reactive(const LightingState& s, std::span<LedColour> leds,
                std::span<std::uint8_t, kEffectPositions> glow);
  bool Waves(const LightingState& s, std::span<LedColour> leds,
             std::span<std::uint8_t, kEffectPositions> glow);
  void Rain(const LightingState& s, std::span<LedColour> leds,
            std::span<std::uint8_t, kEffectPositions> glow);
  bool Music(const LightingState& s, const AudioInputs& audio, std::span<LedColour> leds,
             std::span<std::uint8_t, kEffectPositions> glow);

  std::uint32_t m_random;
  std::array<Wave, kWaves> m_waves{};
  std::size_t m_nextWave = 0;
  std::array<std::uint8_t, kMatrixColumns> m_drops{};  // row of each column's rain drop, or 255
  std::array<std::uint8_t, kMatrixColumns> m_dropColour{};
  std::array<std::uint8_t, kMatrixColumns> m_bars{};  // shown height of each audio bar, 0-255
};

}  // namespace devices::keyboard
