// One step of each per-key lighting effect over the keyboard's 170 key positions, as the page's
// lighting thread runs it (the step alone: no lock, no painting). A step must stay well under
// 10 us so the 64 Hz lighting thread costs next to nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "devices/KeyboardEffects.h"

using namespace devices;
using namespace devices::keyboard;

namespace {

void EffectStep(benchmark::State& state) {
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  const auto multi = static_cast<std::uint8_t>(state.range(1));
  KeyboardEffects effects;
  std::vector<LedColour> leds(kEffectPositions);
  std::array<std::uint8_t, kEffectPositions> glow{};
  AudioInputs audio;
  audio.light.audioMode = 0;
  audio.light.fgRed = 255;
  const LightingState lighting{
      .mode = mode, .brightness = 4, .direction = 1, .multiColour = multi, .red = 200};
  effects.Start(mode, glow);
  std::size_t presses = 0;
  for (auto _ : state) {
    // The busiest case of each mode: keys keep coming in the reactive modes, sound in the music.
    if ((mode == 7 || mode == 8 || mode == 9 || mode == 25) && ++presses % 4 == 0)
      effects.OnKey(mode, static_cast<int>(KeyOrder()[presses % KeyOrder().size()]), true, glow);
    if (mode == 29)
      for (std::size_t e = 0; e < kSpectrumBands; ++e)
        audio.spectrum[e] = static_cast<std::int32_t>((presses++ * 37 + e * 91) % 2400);
    benchmark::DoNotOptimize(effects.Step(lighting, audio, leds, glow));
    benchmark::ClobberMemory();
  }
}

void AllModes(benchmark::internal::Benchmark* b) {
  for (int mode :
       {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 25, 29, 30})
    for (int multi : {0, 1}) b->Args({mode, multi});
  b->ArgNames({"mode", "multi"});
}

BENCHMARK(EffectStep)->Apply(AllModes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
