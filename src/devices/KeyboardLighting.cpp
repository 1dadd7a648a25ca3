// The keyboard page's lighting: the mode's effect, the lighting thread that steps and streams it,
// and the reactive keys and the sound that move it.
#include "devices/KeyboardDevice.h"

#include <algorithm>
#include <cstring>

#include "devices/KeyboardPageModes.h"
#include "devices/SyncLighting.h"
#include "panels/KeyTables.h"
#include "platform/os/Trace.h"

namespace {

constexpr int kMusicMode = 29;  // the keys follow the sound

}  // namespace

// ---- lighting ----

void CTarnwellKeyboardDevice::StartModeEffect(int mode) {
  // Each effect starts from its beginning.
  {
    std::lock_guard lock(m_pageLock);
    m_animator.phase = 0;
    m_animator.colourIndex = 0;
    m_animator.paletteIndex = 0;
    ClearKeyGlow();
    m_effects.Start(mode, KeyLevels());
    // The effects of our own design light only the keys they use: the others go dark rather
    // than keep the last frame of the mode before.
    static constexpr int kOwnDesigns[] = {8, 9, 13, 14, 16, 17, 21, 22, 24, 29};
    if (std::find(std::begin(kOwnDesigns), std::end(kOwnDesigns), mode) != std::end(kOwnDesigns))
      std::fill(m_ledColours.begin(), m_ledColours.end(), devices::LedColour{});
  }
  if (mode == kCustomMode) ShowCustomColours();
  WakeLighting();
}

void CTarnwellKeyboardDevice::ShowCustomColours() {
  const int group = m_profile.GetCustomGroupIndex();
  const std::vector<LightColor> colours =
      m_profile.GetCustomColours(group, static_cast<int>(LedCount()));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const LightColor& c = colours[i];
    SetLedColour(static_cast<int>(i), static_cast<std::uint32_t>(c.red) | c.green << 8 |
                                          c.blue << 16 | static_cast<std::uint32_t>(c.alpha) << 24);
  }
  // The mode's step gives them the brightness.
  m_lightingDirty = true;
  WakeLighting();
}

void CTarnwellKeyboardDevice::SetLightParameters(const LightSetting& setting) {
  {
    std::lock_guard lock(m_pageLock);
    if (setting.mode != m_lightSetting.mode) m_rawModeCode.reset();
    m_lightSetting = setting;
  }
  TakeLightSetting(setting, false);
}

void CTarnwellKeyboardDevice::SetAudioLightParameters(const AudioLightSetting& setting) {
  CTarnwellUSBDevice::SetAudioLightParameters(setting);
  m_lightingDirty = true;
  WakeLighting();
}

void CTarnwellKeyboardDevice::ResetAudioWorkingState() {
  {
    std::lock_guard lock(m_pageLock);
    m_freshSpectrum.fill(0);
  }
  // The music effect starts again: bars and glow from zero.
  if (GetLightingState().mode == kMusicMode) StartModeEffect(kMusicMode);
}

void CTarnwellKeyboardDevice::TakeLightSetting(const LightSetting& setting, bool restart) {
  devices::LightingState state = GetLightingState();
  const int previous = state.mode;
  state.mode = setting.mode;
  state.brightness = setting.brightness;
  state.speed = setting.speed;
  state.direction = setting.direction;
  state.multiColour = setting.multiColour;
  state.red = setting.red;
  state.green = setting.green;
  state.blue = setting.blue;
  SetLightingState(state);
  if (restart || previous != state.mode) StartModeEffect(state.mode);
}

void CTarnwellKeyboardDevice::SetLightingState(const devices::LightingState& state) {
  CTarnwellUSBDevice::SetLightingState(state);
  WakeLighting();
  if (m_onReactiveMode) m_onReactiveMode();
}

bool CTarnwellKeyboardDevice::WantsReactiveKeys() const {
  std::lock_guard lock(m_pageLock);
  const int mode = m_lighting.mode;
  return mode == 7 || mode == 8 || mode == 9 || mode == 25;
}

void CTarnwellKeyboardDevice::OnDesktopKey(const hook::KeyEvent& event) {
  if (event.scanCode > 0xFF) return;
  const auto row =
      panels::KeyRowOfScanCode(static_cast<std::uint8_t>(event.scanCode), event.extended);
  if (!row) return;
  const KeyAssignment& code = panels::KeyCodeTable[*row].code;
  // The key of this keyboard whose own function is that key.
  int position = -1;
  {
    std::lock_guard lock(m_pageLock);
    for (std::size_t p = 0; p < m_keyList.size() && position < 0; ++p)
      if (panels::SameFunction(m_keyList[p].defaults, code)) position = static_cast<int>(p);
  }
  if (position >= 0) OnReactiveKey(position, event.down);
}

bool CTarnwellKeyboardDevice::StreamingMode(std::uint8_t mode) const {
  return Streams(mode);
}

int CTarnwellKeyboardDevice::SendLiveFrame() {
  if (!m_channel.IsOpen()) return 0;
  devices::LiveFrame frame;
  std::uint8_t keys = 0;
  bool streams = false;
  {
    std::lock_guard lock(m_pageLock);
    // The lights are the page's key positions; each goes to its key's LED slot.
    frame = devices::BuildLiveFrame(m_ledColours, m_maps.ledSlot);
    keys = static_cast<std::uint8_t>(m_codeTable.size() / 3);
    streams = Streams(m_lighting.mode);
  }
  if (!streams || keys == 0) return 1;
  if (m_channel.ThroughReceiver() && m_stream.GaveUp(true)) return 1;
  return m_stream.Send(m_channel, frame, keys, devices::kStreamingMode);
}

int CTarnwellKeyboardDevice::StepPeriod(int mode, int speed) {
  const int level = std::clamp(speed, 0, 4);
  switch (mode) {
    case 16:
      return 4;
    case 29:
      return 2;
    case 30:
      return level == 0 ? 1 : 0;
    default:
      return 5 - level;
  }
}

bool CTarnwellKeyboardDevice::Animates(int mode) {
  using devices::keyboard::KeyboardEffects;
  if (KeyboardEffects::Handles(mode)) return !KeyboardEffects::Still(mode);
  return mode == 4 || mode == 23 || mode == 26 || mode == 27;
}

std::span<std::uint8_t, devices::keyboard::kEffectPositions> CTarnwellKeyboardDevice::KeyLevels() {
  // The key glow: one level per key position, after the unused first byte.
  return std::span<std::uint8_t, devices::keyboard::kEffectPositions>(
      KeyGlow().data() + 1, devices::keyboard::kEffectPositions);
}

void CTarnwellKeyboardDevice::OnReactiveKey(int position, bool down) {
  {
    std::lock_guard lock(m_pageLock);
    const int mode = m_lighting.mode;
    if (mode != 7 && mode != 8 && mode != 9 && mode != 25) return;
    m_effects.OnKey(mode, position, down, KeyLevels());
  }
  m_lightingDirty = true;
  WakeLighting();
}

bool CTarnwellKeyboardDevice::EffectStep() {
  std::function<void()> notify;
  bool moving = true;
  {
    std::lock_guard lock(m_pageLock);
    devices::keyboard::AudioInputs audio;
    audio.light = m_audioLightSetting;
    audio.spectrum = m_freshSpectrum;
    m_freshSpectrum.fill(0);
    const auto component = [&](std::size_t i) {
      return static_cast<std::uint8_t>(std::clamp(m_audioStyle[i], 0, 255));
    };
    audio.style = {component(0), component(1), component(2)};
    const std::vector<devices::LedColour> before = m_ledColours;
    moving = m_effects.Step(m_lighting, audio, m_ledColours, KeyLevels());
    if (before != m_ledColours) notify = MarkLightsChanged();
  }
  if (notify) notify();
  return moving;
}

void CTarnwellKeyboardDevice::WakeLighting() {
  m_lightingWake.Set();
}

void CTarnwellKeyboardDevice::LightSyncChanged() {
  // The window painted every key: its effect over, the page's starts again, so that no key keeps
  // the window's colour (the custom colours and the resting keys of a reactive effect are not
  // repainted at each step). The step is due even when the thread never saw the effect begin.
  if (!LightSync()) {
    StartModeEffect(GetLightingState().mode);
    m_lightingDirty = true;
  }
  WakeLighting();
}

void CTarnwellKeyboardDevice::StartLightingThread() {
  // One thread per page, whatever the number of attaches: it idles while the device is away.
  if (m_lightingThread.Running()) return;
  m_lightingThread.Start([this](os::Event& stop) { LightingLoop(stop); });
}

bool CTarnwellKeyboardDevice::LightingStep(int mode) {
  ++m_lightingSteps;
  if (devices::keyboard::KeyboardEffects::Handles(mode)) return EffectStep();
  switch (mode) {
    case 4:
      AnimateSpectrum();
      break;
    case 23:
      AnimateFlashCycle();
      break;
    case 26:
      AnimateBreathPalette();
      break;
    case 27:
      AnimateFlashPalette();
      break;
    case 28:
      AnimateOff();
      break;
    default:
      AnimateStatic();
      break;
  }
  return true;
}

void CTarnwellKeyboardDevice::LightingLoop(os::Event& stop) {
  using Clock = std::chrono::steady_clock;
  const auto tick = std::chrono::microseconds(devices::kAnimationTickUs);
  const auto start = Clock::now();
  const auto tickOf = [&](Clock::time_point t) { return (t - start) / tick; };
  std::int64_t lastStepTick = -1;
  devices::LightingState shown{};
  bool shownValid = false;
  bool quiet = false;  // the last step said nothing moves until a key or the sound comes
  while (!stop.IsSet()) {
    const devices::LightingState state = GetLightingState();
    if (!m_channel.IsOpen() || LightSync()) {
      // Away, or the window animates every device: nothing to do until an attach or the end of
      // the synchronised effect wakes the thread. The bound covers a path that reopens the
      // channel without telling it.
      shownValid = false;
      m_lightingWake.Wait(std::chrono::milliseconds(1000));
      continue;
    }
    const bool dirty = m_lightingDirty.exchange(false);
    const bool changed = !shownValid || std::memcmp(&shown, &state, sizeof state) != 0;
    shown = state;
    shownValid = true;
    if (!Animates(state.mode)) {
      // A still mode: one step when the state or its inputs changed, then sleep until they do.
      if (changed || dirty) LightingStep(state.mode);
      m_lightingWake.Wait(std::nullopt);
      continue;
    }
    if (changed || dirty) quiet = false;
    if (quiet) {
      m_lightingWake.Wait(std::nullopt);
      continue;
    }
    const std::int64_t now = tickOf(Clock::now());
    const int period = std::max(1, StepPeriod(state.mode, state.speed));
    if (lastStepTick < 0 || now - lastStepTick >= period) {
      quiet = !LightingStep(state.mode);
      lastStepTick = now;
      if (quiet) continue;
    }
    // Sleep until the next step is due (or a change wakes the thread).
    const auto due = start + tick * (lastStepTick + period);
    m_lightingWake.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(due - Clock::now(), Clock::duration(std::chrono::milliseconds(1)))));
  }
  os::Trace("KB灯光线程设定退出");
}

void CTarnwellKeyboardDevice::OnAudioStyle(const std::int32_t* style, int count) {
  if (!style || count <= 0) return;
  std::lock_guard lock(m_pageLock);
  m_audioStyle.fill(0);
  std::copy_n(style, std::min<std::size_t>(static_cast<std::size_t>(count), m_audioStyle.size()),
              m_audioStyle.begin());
  // The audio colour mode shows the style's colour: one step shows the new one.
  if (m_lighting.mode == 30) {
    m_lightingDirty = true;
    WakeLighting();
  }
}

void CTarnwellKeyboardDevice::OnAudioSpectrum(const std::int32_t* levels, int count) {
  if (!levels || count <= 0) return;
  std::lock_guard lock(m_pageLock);
  // Bytes of levels as they come, at most the buffer.
  const std::size_t bytes =
      std::min(m_spectrum.size(), static_cast<std::size_t>(count) * sizeof(std::int32_t));
  std::memcpy(m_spectrum.data(), levels, bytes);
  if (m_lighting.mode != 29) return;
  // The music mode shows these levels at its next step.
  m_freshSpectrum.fill(0);
  std::copy_n(levels,
              std::min<std::size_t>(static_cast<std::size_t>(count), m_freshSpectrum.size()),
              m_freshSpectrum.begin());
  m_lightingDirty = true;
  WakeLighting();
  if (m_audioLightSetting.colourType != 2) return;
  std::int64_t sum = 0;
  const int n = std::min(count, 25);
  for (int i = 0; i < n; ++i) {
    std::int64_t v = 600 - static_cast<std::int64_t>(levels[i]) * 600 / 2000;
    if (v > 600) v = 500;
    sum += v;
  }
  const std::int64_t average = n > 0 ? sum / n : 0;
  m_audioTotal += static_cast<int>(25 - average * 25 / 600);
  if (m_audioTotal >= 71) {
    m_audioTotal = 0;
    // A beat: the music step runs at once.
    m_lightingDirty = true;
    WakeLighting();
  }
}
