#include "devices/TarnwellUSBDevice.h"

#include <algorithm>
#include <charconv>

#include "device/DataFolder.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "platform/os/Folders.h"
#include "platform/os/Time.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceProfile.h"

using namespace DuiLib;

namespace {

// A container's descendants, depth first.
template <typename Visit>
void ForEachDescendant(CControlUI* control, const Visit& visit) {
  auto* container = static_cast<IContainerUI*>(control->GetInterface("IContainer"));
  if (!container) return;
  for (int i = 0; i < container->GetCount(); ++i) {
    CControlUI* child = container->GetItemAt(i);
    if (!child) continue;
    if (visit(child)) return;
    ForEachDescendant(child, visit);
  }
}

// "key_12" with prefix "key_" gives 12; anything else nothing.
std::optional<std::size_t> IndexAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::size_t index = 0;
  const auto digits = name.substr(prefix.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

// One step of the glow decay by the level's band; the bands depend on the lighting mode.
int GlowStep(int level, int mode) {
  const bool reactive = mode == 11 || mode == 29;
  if (level >= 144) return reactive ? 45 : 40;
  if (level >= 128) return 40;
  if (level >= 112) return reactive ? 35 : 30;
  if (level >= 96) return 30;
  if (level >= 80) return reactive ? 25 : 30;
  if (level >= 64) return reactive ? 20 : 30;
  if (level >= 32) return mode == 0 ? 15 : 10;
  if (level >= 17) return reactive ? 5 : 8;
  return level >= 1 ? 1 : 0;
}

}  // namespace

IMPLEMENT_DUICONTROL(CTarnwellUSBDevice)

CTarnwellUSBDevice::CTarnwellUSBDevice() {
  m_keyToDeviceKey.fill(kNone);
  m_keyToSlot.fill(kNone);
  m_worker.SetTick(std::chrono::milliseconds(50), [this] { SendLiveFrame(); });
  // Live frames go out only in the streaming mode: in any other the tick would wake for nothing.
  m_worker.SetTicksWanted(m_lighting.mode == devices::kStreamingMode);
}

CTarnwellUSBDevice::~CTarnwellUSBDevice() {
  UnregisterNotifier();
  StopThreads(std::chrono::milliseconds(1000));
}

void CTarnwellUSBDevice::RegisterNotifier() {
  CPaintManagerUI* pm = GetManager();
  if (pm == m_notifierOf) return;
  UnregisterNotifier();
  if (pm && pm->AddNotifier(this)) m_notifierOf = pm;
}

void CTarnwellUSBDevice::UnregisterNotifier() {
  if (!m_notifierOf) return;
  // A manager that went first (it leaves the list before deleting its controls) calls nobody.
  const auto live = CPaintManagerUI::GetPaintManagers();
  if (std::find(live.begin(), live.end(), m_notifierOf) != live.end())
    m_notifierOf->RemoveNotifier(this);
  m_notifierOf = nullptr;
}

void CTarnwellUSBDevice::RequestStopThreads() {
  // First the device I/O, which a job or the tick may be waiting on; then the thread itself.
  m_link.Abort();
  m_worker.RequestStop();
}

bool CTarnwellUSBDevice::StopThreads(std::chrono::milliseconds bound) {
  RequestStopThreads();
  return m_worker.Stop(bound);
}

void CTarnwellUSBDevice::AttachListener(const std::string& path, bool receiver) {
  m_link.SetListenerPath(receiver, path);
}

void CTarnwellUSBDevice::DetachListener(bool receiver) {
  m_link.SetListenerPath(receiver, {});
}

std::string CTarnwellUSBDevice::ListenerPath(bool receiver) const {
  return m_link.ListenerPath(receiver);
}

devices::LightingState CTarnwellUSBDevice::GetLightingState() const {
  std::lock_guard lock(m_pageLock);
  return m_lighting;
}

void CTarnwellUSBDevice::SetLightingState(const devices::LightingState& state) {
  {
    std::lock_guard lock(m_pageLock);
    m_lighting = state;
  }
  m_worker.SetTicksWanted(StreamingMode(state.mode));
}

void CTarnwellUSBDevice::SetLightSync(int on) {
  if (m_lightSync.exchange(on) == on) return;
  LightSyncChanged();
  if (!on) return;
  std::function<void()> joined;
  {
    std::lock_guard lock(m_pageLock);
    joined = m_onLightSyncJoined;
  }
  if (joined) joined();
}

void CTarnwellUSBDevice::SetLightSyncJoinedHandler(std::function<void()> handler) {
  std::lock_guard lock(m_pageLock);
  m_onLightSyncJoined = std::move(handler);
}

void CTarnwellUSBDevice::SetLightsChangedHandler(std::function<void()> handler) {
  std::lock_guard lock(m_pageLock);
  m_onLightsChanged = std::move(handler);
}

bool CTarnwellUSBDevice::LightsChanged() const {
  std::lock_guard lock(m_pageLock);
  return m_lightsChanged;
}

std::function<void()> CTarnwellUSBDevice::MarkLightsChanged() {
  if (m_lightsChanged) return {};
  m_lightsChanged = true;
  // While the window's refresh timer runs, it takes the change without being told.
  if (m_refreshPending) return {};
  m_refreshPending = true;
  return m_onLightsChanged;
}

template <typename Step>
void CTarnwellUSBDevice::AnimateLights(const Step& step) {
  std::function<void()> notify;
  {
    std::lock_guard lock(m_pageLock);
    const std::vector<devices::LedColour> before = m_ledColours;
    step();
    if (before != m_ledColours) notify = MarkLightsChanged();
  }
  if (notify) notify();
}

bool CTarnwellUSBDevice::EndRefreshIfIdle() {
  std::lock_guard lock(m_pageLock);
  if (m_lightsChanged) return false;
  m_refreshPending = false;
  return true;
}

void CTarnwellUSBDevice::RequestLightRefresh() {
  std::lock_guard lock(m_pageLock);
  m_lightsChanged = true;
  m_refreshPending = true;
}

void CTarnwellUSBDevice::RefreshLightButtons(bool timerRunning) {
  std::vector<devices::LedColour> colours;
  {
    std::lock_guard lock(m_pageLock);
    colours = m_ledColours;
    m_lightsChanged = false;
    m_refreshPending = timerRunning;
  }
  m_lastLightRefresh = os::TickCount64();
  // The changed lights repaint as one area: an effect changes most of them at every step. Lights
  // out of sight take their colour too (without a repaint), so that they show it when they appear.
  RECT dirty{};
  for (std::size_t i = 0; i < m_lightButtons.size() && i < colours.size(); ++i) {
    CDeviceKeyButtonUI* button = m_lightButtons[i];
    if (!button) continue;
    const devices::LedColour& c = colours[i];
    const DWORD rgb = static_cast<DWORD>(c.red) | static_cast<DWORD>(c.green) << 8 |
                      static_cast<DWORD>(c.blue) << 16;
    if (!button->SetLightColour(rgb, c.brightness, true, false) || !button->IsVisible()) continue;
    if (IsRectEmpty(dirty))
      dirty = button->GetPos();
    else
      UnionRect(&dirty, dirty, button->GetPos());
  }
  if (!IsRectEmpty(dirty) && GetManager()) GetManager()->Invalidate(dirty);
}

void CTarnwellUSBDevice::SetVisible(bool visible) {
  CHorizontalLayoutUI::SetVisible(visible);
  if (IsVisible() && LightsChanged()) RefreshLightButtons();
}

void CTarnwellUSBDevice::SetInternVisible(bool visible) {
  CHorizontalLayoutUI::SetInternVisible(visible);
  if (IsVisible() && LightsChanged()) RefreshLightButtons();
}

void* CTarnwellUSBDevice::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "TarnwellUSBDevice")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CTarnwellUSBDevice::InitPage() {
  // The kinds' message maps hear the page's own controls (Notify picks them out).
  RegisterNotifier();
  if (m_layoutPath.empty()) {
    m_keyButtonCount = 0;
    SetLedCount(0);
  }
  m_keyButtons.assign(m_keyButtonCount, nullptr);
  m_lightButtons.assign(m_ledCount, nullptr);
  CollectButtons();
  SetUpProfileStore();
  SetUpMacroPanel();
  SetUpKeySetPanel();
  SetUpLightPanel();
  SetUpPage();
}

void CTarnwellUSBDevice::SetUpKeySetPanel() {
  m_keySetPanel = nullptr;
  ForEachDescendant(this, [&](CControlUI* c) {
    if (EqualsNoCase(c->GetName(), "KeySetControlItem"))
      m_keySetPanel = static_cast<CKeySetControlUI*>(c->GetInterface("KeySetControl"));
    return m_keySetPanel != nullptr;
  });
  if (!m_keySetPanel) return;
  m_keySetPanel->BindControls();
  m_keySetPanel->SetPanelDeviceKind(m_entry.kind);
  m_keySetPanel->ShowEditor(false);
  if (m_macroPanel) m_keySetPanel->SetMacroNames(m_macroPanel->MacroNameList());
  m_keySetPanel->SetCommitButtonsEnabled(false);
}

void CTarnwellUSBDevice::SetUpLightPanel() {
  m_lightPanel = nullptr;
  ForEachDescendant(this, [&](CControlUI* c) {
    if (EqualsNoCase(c->GetName(), "LightControlItem"))
      m_lightPanel = static_cast<CLightControlUI*>(c->GetInterface("LightControl"));
    return m_lightPanel != nullptr;
  });
  if (!m_lightPanel) return;
  // A device on its receiver shows the same rules as on the cable.
  int kind = m_entry.kind;
  if (kind == device::kKindKeyboardReceiver) kind = device::kKindKeyboard;
  if (kind == device::kKindMouseReceiver) kind = device::kKindMouse;
  m_lightPanel->SetPanelType(kind);
  LoadNameTables();
  // The built-in mode names of the page type; the panel's list indexes are the mode numbers.
  profiles::NameTables names;
  profiles::LoadNameTables(names, static_cast<int>(device::Index(m_lightTableIndex)), {},
                           device::DefaultDataFolder() / "default_light.json", {});
  m_lightPanel->SetModeNames(names.lightNames, names.lightVisible, kMaxLightLevel, kMaxLightLevel);
  m_lightPanel->SetSyncAvailable(m_syncAvailable);
}

void CTarnwellUSBDevice::SetSyncAvailable(bool available) {
  m_syncAvailable = available;
  if (m_lightPanel) m_lightPanel->SetSyncAvailable(available);
}

int CTarnwellUSBDevice::ShowProfile() {
  if (m_lightPanel) m_lightPanel->ShowLightSetting(GetLightParameters());
  return 0;
}

void CTarnwellUSBDevice::SetUpMacroPanel() {
  m_macroPanel = nullptr;
  ForEachDescendant(this, [&](CControlUI* c) {
    if (EqualsNoCase(c->GetName(), "MacroControlItem"))
      m_macroPanel = static_cast<CMacroControlUI*>(c->GetInterface("MacroControl"));
    return m_macroPanel != nullptr;
  });
  // Macros are the device's, shared by its profiles: they live beside the profiles.
  if (!m_macroPanel || m_kindName.empty()) return;
  m_macroPanel->SetMacroFolder(DataFolder());
  m_macroPanel->LoadMacroList();
}

void CTarnwellUSBDevice::SetUpProfileStore() {
  m_profileStore = nullptr;
  ForEachDescendant(this, [&](CControlUI* c) {
    if (EqualsNoCase(c->GetName(), "DeviceProfileItem"))
      m_profileStore = static_cast<CDeviceProfileUI*>(c->GetInterface("DeviceProfile"));
    return m_profileStore != nullptr;
  });
  // A page that knows no device kind has no data folder of its own to keep profiles in.
  if (!m_profileStore || m_kindName.empty()) return;
  m_profileStore->SetDeviceKind(m_entry.kind);
  m_profileStore->SetProfilePaths(DataFolder(), DefaultProfilePath());
  m_profileStore->LoadProfileList();
  m_profileStore->SelectTabOption(1);
  SetProfileId(m_profileStore->CurrentProfileUuid());
}

void CTarnwellUSBDevice::CollectButtons() {
  CControlUI* panel = nullptr;
  ForEachDescendant(this, [&](CControlUI* c) {
    if (c->GetInterface("SelectPanel")) panel = c;
    return panel != nullptr;
  });
  if (!panel) return;
  ForEachDescendant(panel, [&](CControlUI* c) {
    auto* button = static_cast<CDeviceKeyButtonUI*>(c->GetInterface("DeviceKeyButton"));
    if (!button) return false;
    if (const auto key = IndexAfter(c->GetName(), "key_"); key && *key < m_keyButtons.size()) {
      m_keyButtons[*key] = button;
    } else if (const auto light = IndexAfter(c->GetName(), "light_");
               light && *light < m_lightButtons.size()) {
      m_lightButtons[*light] = button;
      button->SetLightColour(0xFFFFFF, 255, true);
    }
    return false;
  });
}

void CTarnwellUSBDevice::SetLightParameters(const LightSetting& setting) {
  std::lock_guard lock(m_pageLock);
  m_lightSetting = setting;
}

LightSetting CTarnwellUSBDevice::GetLightParameters() const {
  std::lock_guard lock(m_pageLock);
  return m_lightSetting;
}

void CTarnwellUSBDevice::SetAudioLightParameters(const AudioLightSetting& setting) {
  {
    std::lock_guard lock(m_pageLock);
    m_audioLightSetting = setting;
  }
  if (m_lightPanel) m_lightPanel->SetAudioLightInfo(setting);
}

AudioLightSetting CTarnwellUSBDevice::GetAudioLightParameters(bool takeColour) {
  const std::optional<AudioLightSetting> shown =
      m_lightPanel ? m_lightPanel->GetAudioLightInfo(takeColour) : std::nullopt;
  std::lock_guard lock(m_pageLock);
  if (shown) m_audioLightSetting = *shown;
  return m_audioLightSetting;
}

void CTarnwellUSBDevice::SetLedCount(std::size_t count) {
  std::function<void()> notify;
  {
    std::lock_guard lock(m_pageLock);
    m_ledCount = count;
    m_ledColours.assign(count, devices::LedColour{});
    notify = MarkLightsChanged();
  }
  if (notify) notify();
}

void CTarnwellUSBDevice::SetInterfaceEntry(const device::InterfaceEntry& entry) {
  m_entry = entry;
}

namespace {
devices::LedColour Unpacked(std::uint32_t rgba) {
  return {static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
          static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24)};
}
}  // namespace

void CTarnwellUSBDevice::SetLedColour(int index, std::uint32_t rgba) {
  std::function<void()> notify;
  {
    std::lock_guard lock(m_pageLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_ledColours.size()) return;
    const devices::LedColour colour = Unpacked(rgba);
    devices::LedColour& led = m_ledColours[static_cast<std::size_t>(index)];
    if (led == colour) return;
    led = colour;
    notify = MarkLightsChanged();
  }
  if (notify) notify();
}

void CTarnwellUSBDevice::SetAllLedColours(std::uint32_t rgba) {
  std::function<void()> notify;
  {
    std::lock_guard lock(m_pageLock);
    const devices::LedColour colour = Unpacked(rgba);
    bool changed = false;
    for (devices::LedColour& led : m_ledColours) {
      changed = changed || led != colour;
      led = colour;
    }
    if (changed) notify = MarkLightsChanged();
  }
  if (notify) notify();
}

std::uint32_t CTarnwellUSBDevice::GetLedColour(int index) const {
  std::lock_guard lock(m_pageLock);
  if (index < 0 || static_cast<std::size_t>(index) >= m_ledColours.size()) return 0;
  const auto& c = m_ledColours[static_cast<std::size_t>(index)];
  return static_cast<std::uint32_t>(c.red) | c.green << 8 | c.blue << 16 |
         static_cast<std::uint32_t>(c.brightness) << 24;
}

void CTarnwellUSBDevice::AnimateBreathCycle() {
  AnimateLights([&] { m_animator.BreathCycle(m_lighting, m_ledColours); });
}
void CTarnwellUSBDevice::AnimateBreathPalette() {
  AnimateLights([&] { m_animator.BreathPalette(m_lighting, m_ledColours); });
}
void CTarnwellUSBDevice::AnimateStatic() {
  AnimateLights([&] { m_animator.Static(m_lighting, m_ledColours); });
}
void CTarnwellUSBDevice::AnimateSpectrum() {
  AnimateLights([&] { m_animator.Spectrum(m_lighting, m_ledColours); });
}
void CTarnwellUSBDevice::AnimateFlashCycle() {
  AnimateLights([&] { m_animator.FlashCycle(m_lighting, m_ledColours, os::TickCount64()); });
}
void CTarnwellUSBDevice::AnimateFlashPalette() {
  AnimateLights([&] { m_animator.FlashPalette(m_lighting, m_ledColours, os::TickCount64()); });
}
void CTarnwellUSBDevice::AnimateOff() {
  AnimateLights([&] { devices::LightAnimator::Off(m_ledColours); });
}

int CTarnwellUSBDevice::SendLiveFrame() {
  if (!Channel().IsOpen()) return 0;
  devices::LiveFrame frame;
  std::uint8_t keyCount = 0, mode = 0;
  {
    std::lock_guard lock(m_pageLock);
    frame = devices::BuildLiveFrame(m_ledColours, LedSlots());
    keyCount = m_info.KeyCount();
    mode = m_lighting.mode;
  }
  return m_stream.Send(Channel(), frame, keyCount, mode);
}

void CTarnwellUSBDevice::DecayKeyGlow(int slot, int mode) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= kKeyPositions) return;
  std::uint8_t& level = m_keyGlow[static_cast<std::size_t>(slot) + 1];
  level = static_cast<std::uint8_t>(std::max(0, level - GlowStep(level, mode)));
}

void CTarnwellUSBDevice::SaturateKeyGlow() {
  for (std::size_t position = 0; position <= 8; ++position)
    if (m_keyGlow[kRippleAt + position] != 0) m_keyGlow[position + 1] = 255;
}

void CTarnwellUSBDevice::RotateRipple(bool forward) {
  const auto first = m_keyGlow.begin() + static_cast<long>(kRippleAt);
  const auto last = first + static_cast<long>(kRippleBytes);
  if (forward)
    std::rotate(first, last - 1, last);
  else
    std::rotate(first, first + 1, last);
}

void CTarnwellUSBDevice::ClearKeyGlow() {
  std::fill(m_keyGlow.begin() + 1, m_keyGlow.begin() + 1 + static_cast<long>(kKeyPositions), 0);
  std::fill(m_keyGlow.begin() + static_cast<long>(kRippleAt), m_keyGlow.end(), 0);
}

void CTarnwellUSBDevice::SelectFunctionPanel(int type) {
  m_functionPanel = type;
  CPaintManagerUI* pm = GetManager();
  if (!pm) return;
  auto* functions =
      static_cast<CTabLayoutUI*>(pm->FindSubControlByName(this, "device_function_switch"));
  auto* keys =
      static_cast<CTabLayoutUI*>(pm->FindSubControlByName(this, "device_key_function_switch"));
  const auto select = [](CTabLayoutUI* tabs, int index) {
    if (tabs && tabs->GetInterface("TabLayout")) tabs->SelectItem(index);
  };
  const int kind = m_entry.kind;
  switch (type) {
    case 2:
    case 6:
      select(functions, 0), select(keys, 1);
      // A key chosen while the panel was hidden (the key picture is the lighting tab's too) left
      // its combos empty: a hidden combo takes no selection.
      if (m_keySetPanel && m_keySetPanel->EditorShown()) m_keySetPanel->ShowCurrent();
      break;
    case 3:
    case 8:
      select(functions, 1);
      break;
    case 4:
      if (kind == device::kKindKeyboard || kind == device::kKindMouse) {
        select(functions, 3);
        break;
      }
      [[fallthrough]];
    case 7:
      select(functions, 0), select(keys, 2);
      break;
    case 5:
      select(functions, 2);
      break;
    default:
      select(functions, 0), select(keys, 0);
      break;
  }
}

void CTarnwellUSBDevice::SetLightingControl(bool on) {
  m_lightingControl = on;
  if (on && m_entry.kind == device::kKindKeyboard) Channel().HostLightingOn();
}

std::filesystem::path CTarnwellUSBDevice::DataFolder() const {
  const auto folder = device::UserDataFolder() / m_kindName;
  os::EnsureFolder(folder);
  return folder;
}

std::filesystem::path CTarnwellUSBDevice::DefaultProfilePath() const {
  return device::DefaultDataFolder() / (m_kindName + ".Json");
}

void CTarnwellUSBDevice::Notify(TNotifyUI& msg) {
  CPaintManagerUI* pm = GetManager();
  if (!pm || !msg.pSender) return;
  if (pm->FindSubControlByName(this, msg.pSender->GetName()) != msg.pSender) return;
  NotifyPump(msg);
}
