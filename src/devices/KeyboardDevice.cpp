#include "devices/KeyboardDevice.h"

#include "panels/KeySetControl.h"
#include "panels/KeyTables.h"
#include "panels/MacroControl.h"
#include "profiles/MacroFiles.h"
#include "windows/DeviceKeyButton.h"

#include <algorithm>

#include "device/DataFolder.h"
#include "devices/KeyboardPageModes.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"
#include "platform/os/Window.h"
#include "windows/DeviceOption.h"

using namespace DuiLib;
namespace kb = devices::keyboard;

namespace {

constexpr std::size_t kStatusBytes = 6;
// Until the profile list chooses one, the page works on this profile.
constexpr const char* kFirstProfile = "profile1";

// A profile's lighting as the page can show it and the keyboard take it: a mode past the list
// is mode 0, a brightness or speed past the top level is the top level.
LightSetting SaneLight(LightSetting light) {
  if (light.mode >= kb::kModeCount) light.mode = 0;
  light.brightness = std::min<std::uint8_t>(light.brightness, 4);
  light.speed = std::min<std::uint8_t>(light.speed, 4);
  return light;
}

}  // namespace

IMPLEMENT_DUICONTROL(CTarnwellKeyboardDevice)

CTarnwellKeyboardDevice::CTarnwellKeyboardDevice() = default;

CTarnwellKeyboardDevice::~CTarnwellKeyboardDevice() {
  *m_alive = nullptr;
  // The threads stop here, while their virtual calls still reach this kind.
  StopThreads(std::chrono::milliseconds(1000));
}

void* CTarnwellKeyboardDevice::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "TarnwellKeyboardDevice")) return this;
  return CTarnwellUSBDevice::GetInterface(name);
}

// ---- attach ----

void CTarnwellKeyboardDevice::OnAttached() {
  // The device I/O runs on the page's thread; the page takes the results on its own.
  m_worker.Post([this](os::Event& stop) {
    const Layout layout = ReadLayout();
    if (stop.IsSet()) return;
    const SettingsRead settings = ReadSettingsBlock();
    if (stop.IsSet()) return;
    OnUiThread([this, layout, settings] {
      ApplyLayout(layout);
      LoadProfile();
      // The mode code list decodes the block's mode: it must be there before the block is read.
      if (m_names.lightValues.empty()) LoadNameTables();
      ApplySettings(settings);
      RefreshPage();
      StartLightingThread();
      if (m_attached) m_attached();
    });
  });
}

CTarnwellKeyboardDevice::Layout CTarnwellKeyboardDevice::ReadLayout() {
  Layout layout;
  if (!m_channel.IsOpen()) return layout;
  m_channel.ConfigBegin();
  const bool info = m_channel.ReadDeviceInfo(layout.info) == device::kResultOk;
  const std::size_t keys = layout.info.KeyCount();
  // More keys than a block holds: the layout stays unknown and nothing addresses the keys.
  if (info && m_channel.SetBlockSize(static_cast<std::uint32_t>(3 * keys))) {
    std::vector<std::uint8_t> codes(kb::kTableBytes, 0), leds(kb::kTableBytes, 0);
    const bool read = m_channel.ReadKeyMap(codes) == device::kResultOk &&
                      m_channel.ReadLedMap(leds) == device::kResultOk;
    if (read) {
      codes.resize(3 * keys);
      leds.resize(keys);
      layout.codes = std::move(codes);
      layout.leds = std::move(leds);
      layout.read = true;
    }
  } else if (info) {
    os::TraceF("keyboard reports %zu keys: layout not read", keys);
  }
  m_channel.ConfigEnd();
  return layout;
}

void CTarnwellKeyboardDevice::ApplyLayout(const Layout& layout) {
  std::lock_guard lock(m_pageLock);
  if (!layout.read) {
    // Channel closed or read failed: the previous layout stays; a refused one leaves none.
    if (layout.info.KeyCount() > kb::kMaxKeys) {
      m_info = layout.info;
      m_maps = {};
      m_codeTable.clear();
      m_keyToDeviceKey.fill(kNone);
      m_keyToSlot.fill(kNone);
    }
    return;
  }
  m_info = layout.info;
  m_codeTable = layout.codes;
  m_maps = kb::BuildPositionMaps(layout.codes, layout.leds, layout.info.KeyCount());
  m_keyToDeviceKey = m_maps.keyIndex;
  m_keyToSlot = m_maps.ledSlot;
}

CTarnwellKeyboardDevice::SettingsRead CTarnwellKeyboardDevice::ReadSettingsBlock() {
  SettingsRead read;
  if (!m_channel.IsOpen()) return read;
  std::uint8_t active = 0;
  if (m_channel.ReadSettings(std::span(&active, 1), 0) != device::kResultOk) return read;
  // A block number beyond what the 16-bit address reaches is not a block.
  if (active * kb::kBlockBytes + kb::kBlockBytes > 0xFFFF) {
    os::TraceF("keyboard reports active block %u: ignored", active);
    return read;
  }
  if (m_channel.ReadSettings(read.block, static_cast<std::uint16_t>(active * kb::kBlockBytes)) !=
      device::kResultOk)
    return read;
  read.activeBlock = active;
  read.read = true;
  return read;
}

void CTarnwellKeyboardDevice::RefreshFromDevice() {
  m_worker.Post([this](os::Event& stop) {
    const SettingsRead settings = ReadSettingsBlock();
    if (stop.IsSet()) return;
    OnUiThread([this, settings] {
      ApplySettings(settings);
      RefreshPage();
    });
  });
}

void CTarnwellKeyboardDevice::ApplySettings(const SettingsRead& read) {
  if (!read.read) return;  // nothing read: the previous values stay
  const kb::SettingsValues v =
      kb::DecodeSettings(read.block, read.activeBlock, m_names.lightValues);
  LightSetting light = m_profile.GetLightInfo();
  {
    std::lock_guard lock(m_pageLock);
    m_block = read.block;
    m_block[0] = read.activeBlock;
    m_block[16] = 0;
    m_activeBlock = read.activeBlock;
    m_rawModeCode.reset();
    if (v.modeIndex) {
      light.mode = static_cast<std::uint8_t>(*v.modeIndex);
      m_block[1] = light.mode;
    } else {
      // A mode the list lacks: shown as none, and written back as it came.
      m_rawModeCode = v.modeCode;
    }
    light.brightness = v.brightness;
    light.speed = v.speed;
    light.direction = v.direction;
    light.multiColour = v.multiColour;
    light.red = v.red;
    light.green = v.green;
    light.blue = v.blue;
    light.zzccLedMode = v.zzccLedMode;
    light.customGroup = v.customGroup;
    m_lightSetting = light;
    m_system.key6Flag = v.key6Flag;
    m_system.wFlag = v.wFlag;
    m_system.winFlag = v.winFlag;
  }
  TakeLightSetting(light, m_previousMode < 0);
  m_previousMode = light.mode;
  // The lighting panel shows what the device holds, not what the profile said before.
  ShowProfile();
  // The device is the reference: its values go into the profile. A profile that already holds
  // them is not written again (the file would not change).
  const Json::Value before = m_profile.ProfileTree();
  m_profile.SetLightInfo(light);
  m_profile.SetSystemStages(SystemSettings());
  if (m_profile.ProfileTree() != before || !std::filesystem::exists(m_profile.GetProfilePath()))
    SaveProfile();
}

// ---- profile ----

void CTarnwellKeyboardDevice::BuildProfilePaths() {
  const std::filesystem::path folder = DataFolder();
  std::string name = m_profileId.empty() ? kFirstProfile : m_profileId;
  if (!profiles::IsPlainIdentifier(name)) {
    os::TraceF("profile identifier \"%s\" is not a plain name: %s used", name.c_str(),
               kFirstProfile);
    name = kFirstProfile;
  }
  m_profile.SetDefaultProfilePath(DefaultProfilePath());
  m_profile.SetProfilePath(folder / (name + ".Json"));
  m_profile.SetLightConfigPath(
      folder / ((m_lightConfigStem.empty() ? "qupra_light" : m_lightConfigStem) + ".config"));
  m_profile.SetEffectFolder(folder);
  m_profile.SetPageType(static_cast<int>(device::Index(m_lightTableIndex)));
  m_profile.SetDeviceIndex(0);
}

std::string CTarnwellKeyboardDevice::GetProfileTag() {
  return m_profile.GetProfilePath().string();
}

int CTarnwellKeyboardDevice::LoadProfile() {
  BuildProfilePaths();
  m_profile.OpenProfile(m_profile.GetProfilePath());
  m_keyList = m_profile.GetKeyList();
  // The key panel shows the chosen key of this profile, not of the one before.
  SetSelectedKey(SelectedKey());
  const LightSetting light = SaneLight(m_profile.GetLightInfo());
  const int previous = GetLightingState().mode;
  SetLightParameters(light);
  // Another profile in the same custom mode: its own colours (a new mode loads them as it starts).
  if (light.mode == kCustomMode && previous == kCustomMode) ShowCustomColours();
  SetAudioLightParameters(m_profile.GetAudioLightInfo());
  ShowProfile();
  std::lock_guard lock(m_pageLock);
  m_system = m_profile.GetSystemStages();
  return 1;
}

void CTarnwellKeyboardDevice::LoadDefaultProfile() {
  m_profile.OpenProfile(m_profile.GetDefaultProfilePath());
  m_keyList = m_profile.GetKeyList();
  SetSelectedKey(SelectedKey());
  SetLightParameters(SaneLight(m_profile.GetLightInfo()));
  {
    std::lock_guard lock(m_pageLock);
    m_system = m_profile.GetSystemStages();
  }
  ShowProfile();
  RefreshSystemControls();
}

void CTarnwellKeyboardDevice::SaveProfile() {
  if (!m_profile.Save()) os::Trace("keyboard profile not saved");
}

void CTarnwellKeyboardDevice::LoadNameTables() {
  const std::filesystem::path folder = DataFolder();
  profiles::LoadNameTables(
      m_names, static_cast<int>(device::Index(m_lightTableIndex)), folder / "macro.config",
      device::DefaultDataFolder() / "default_light.json", m_profile.GetLightConfigPath());
  std::lock_guard lock(m_pageLock);
  m_modeValues = m_names.lightValues;
}

void CTarnwellKeyboardDevice::RefreshPage() {
  LoadNameTables();
  RefreshKeyLabels();
  RefreshSystemControls();
  // Lights follow the lighting thread; the key buttons show their legends from the layout.
  WakeLighting();
}

std::vector<int> CTarnwellKeyboardDevice::ListUsedMacros() {
  const int count = kb::MacroCount(DataFolder()).value_or(0);
  std::lock_guard lock(m_pageLock);
  return kb::BuildKeyMap(m_codeTable, m_codeTable.size() / 3, m_keyList, m_maps, count).macros;
}

void CTarnwellKeyboardDevice::RepairMacroKeys() {
  const std::optional<int> listed = kb::MacroCount(DataFolder());
  std::error_code error;
  if (!listed && std::filesystem::exists(DataFolder() / "macro.config", error)) {
    // A list that cannot be read says nothing about which macros are gone: keep the keys.
    os::Trace("macro.config cannot be read: macro keys left as they are");
    return;
  }
  const int count = listed.value_or(0);
  bool changed = false;
  for (KeyListEntry& entry : m_keyList)
    if (kb::IsMacroAssignment(entry.assignment) && entry.assignment.param1 >= count) {
      entry.assignment = entry.defaults;
      changed = true;
    }
  if (!changed) return;
  m_profile.SetKeyList(m_keyList);
  SaveProfile();
  RefreshPage();
}

bool CTarnwellKeyboardDevice::UsesMacro(int m) const {
  std::lock_guard lock(m_pageLock);
  return std::any_of(m_keyList.begin(), m_keyList.end(), [m](const KeyListEntry& entry) {
    return kb::IsMacroAssignment(entry.assignment) && entry.assignment.param1 == m;
  });
}

bool CTarnwellKeyboardDevice::RemoveMacroReferences(
    int m, const std::vector<std::filesystem::path>& others) {
  for (const std::filesystem::path& path : others) {
    if (m_profile.OpenOtherProfile(path).isNull()) continue;
    std::vector<KeyListEntry> list = m_profile.GetOtherKeyList();
    if (!profiles::RenumberMacroKeys(list, m)) continue;
    m_profile.SetOtherKeyList(list);
    if (!m_profile.SaveOtherProfile(path)) os::Trace("macro keys of another profile not saved");
  }
  bool changed = false;
  {
    std::lock_guard lock(m_pageLock);
    changed = profiles::RenumberMacroKeys(m_keyList, m);
  }
  if (changed) {
    m_profile.SetKeyList(m_keyList);
    SaveProfile();
    // The panel's key may name a macro by its old place.
    SetSelectedKey(SelectedKey());
  }
  return changed;
}

void CTarnwellKeyboardDevice::SetSelectedKey(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kb::kPositions) return;
  CTarnwellUSBDevice::SetSelectedKey(index);
  CKeySetControlUI* panel = KeySetPanel();
  if (!panel) return;
  if (static_cast<std::size_t>(index) >= m_keyList.size()) {
    panel->ShowEditor(false);
    return;
  }
  const KeyListEntry& entry = m_keyList[static_cast<std::size_t>(index)];
  panel->LoadKey(entry.assignment, entry.defaults);
}

bool CTarnwellKeyboardDevice::SetKeyAssignment(int position, const KeyAssignment& a) {
  if (position < 0 || static_cast<std::size_t>(position) >= m_keyList.size()) return false;
  {
    std::lock_guard lock(m_pageLock);
    KeyAssignment& stored = m_keyList[static_cast<std::size_t>(position)].assignment;
    stored.type = a.type;
    stored.param1 = a.param1;
    stored.param2 = a.param2;
  }
  m_profile.SetKeyList(m_keyList);
  RefreshKeyLabels();
  return true;
}

void CTarnwellKeyboardDevice::RefreshKeyLabels() {
  const std::vector<std::string> macros =
      MacroPanel() ? MacroPanel()->MacroNameList() : std::vector<std::string>{};
  CResourceManager* texts = CResourceManager::GetInstance();
  const auto& buttons = KeyButtons();
  for (std::size_t p = 0; p < buttons.size(); ++p) {
    CDeviceKeyButtonUI* button = buttons[p];
    if (!button) continue;
    std::string label;
    if (p < m_keyList.size() &&
        !panels::SameFunction(m_keyList[p].assignment, m_keyList[p].defaults)) {
      const KeyAssignment& a = m_keyList[p].assignment;
      if (kb::IsMacroAssignment(a)) {
        label = a.param1 < macros.size() ? macros[a.param1] : std::string();
      } else if (const std::string_view key = panels::AssignmentTextKey(a); !key.empty()) {
        label = key;
      } else if (a.type == panels::kTypeKey) {
        // A modifier with a key: "Ctrl+C" from the names of both.
        for (std::size_t r = 0; r < 8; ++r)
          if (panels::KeyCodeTable[r].code.param1 & a.param1) {
            label += texts->GetText(panels::KeyCodeTable[r].textKey) + "+";
            break;
          }
        if (const auto row = panels::KeyRowOfUsage(a.param2))
          label += texts->GetText(panels::KeyCodeTable[*row].textKey);
      }
    }
    button->SetSubText(label);
  }
}

// ---- writes ----

int CTarnwellKeyboardDevice::WriteKeyMapToDevice(const std::vector<KeyListEntry>& keyList) {
  const int macroCount = kb::MacroCount(DataFolder()).value_or(0);
  if (m_channel.IsOpen()) {
    device::DeviceInfo info;
    // A keyboard that now reports another key count (another keyboard behind the receiver, new
    // firmware) is read again first, so the map matches the keys it has.
    if (m_channel.ReadDeviceInfo(info) == device::kResultOk &&
        info.KeyCount() != m_info.KeyCount()) {
      os::TraceF("keyboard now reports %u keys: layout read again", info.KeyCount());
      ApplyLayout(ReadLayout());
    }
  }
  kb::KeyMapImage image;
  {
    std::lock_guard lock(m_pageLock);
    if (m_codeTable.empty()) return 0;  // no layout: nothing to address
    image = kb::BuildKeyMap(m_codeTable, m_codeTable.size() / 3, keyList, m_maps, macroCount);
  }
  if (!m_channel.IsOpen()) return 0;
  m_channel.ConfigBegin();
  const int result = m_channel.WriteKeyMap(image.bytes, 0);
  m_channel.ConfigEnd();
  return result == device::kResultOk ? 1 : 0;
}

int CTarnwellKeyboardDevice::WriteProfileKeyMap(CBasicProfiledata* /*profile*/) {
  return WriteKeyMapToDevice(m_keyList);
}

int CTarnwellKeyboardDevice::WriteMacrosToDevice(const std::vector<int>& macroIndexes) {
  device::DeviceInfo info = m_info;
  if (m_channel.IsOpen()) m_channel.ReadDeviceInfo(info);
  const auto files = kb::ReadMacroFiles(DataFolder(), macroIndexes);
  if (!files) return kMacroListUnreadable;
  const std::size_t length = device::MacroImageLength(files->macros);
  const std::size_t capacity = static_cast<std::size_t>(info.MacroUnits()) * 128;
  if (const std::size_t over = kb::EventsOver(length, capacity))
    return static_cast<int>(std::min<std::size_t>(over, 0x7FFFFFFF));
  const std::vector<std::uint8_t> image = device::BuildMacroImage(files->macros);
  if (!m_channel.IsOpen()) return kMacroWriteFailed;
  m_channel.ConfigBegin();
  const int result = m_channel.WriteMacroImage(image);
  m_channel.ConfigEnd();
  return result == device::kResultOk ? kMacrosWritten : kMacroWriteFailed;
}

int CTarnwellKeyboardDevice::WriteSettingsToDevice(int block, int value, int /*flag*/,
                                                   int /*screenWidth*/, int /*screenHeight*/) {
  if (block < 0 || static_cast<std::size_t>(block) * kb::kBlockBytes + kb::kBlockBytes > 0xFFFF)
    return 0;
  std::array<std::uint8_t, kb::kBlockBytes> bytes;
  {
    // What the page shows now: the profile's values, or an effect shown for a moment.
    std::lock_guard lock(m_pageLock);
    LightSetting light = m_lightSetting;
    light.mode = m_lighting.mode;
    light.brightness = m_lighting.brightness;
    light.speed = m_lighting.speed;
    light.direction = m_lighting.direction;
    light.multiColour = m_lighting.multiColour;
    light.red = m_lighting.red;
    light.green = m_lighting.green;
    light.blue = m_lighting.blue;
    const bool raw = m_rawModeCode && light.mode == m_lightSetting.mode;
    bytes = kb::EncodeSettings(light, m_system, m_modeValues, static_cast<std::uint8_t>(value),
                               raw ? m_rawModeCode : std::nullopt);
  }
  if (!m_channel.IsOpen()) return 0;
  m_channel.ConfigBegin();
  const int result =
      m_channel.WriteSettings(bytes, static_cast<std::uint16_t>(block * kb::kBlockBytes));
  m_channel.ConfigEnd();
  return result == device::kResultOk ? 1 : 0;
}

int CTarnwellKeyboardDevice::WriteCustomColours(const std::vector<LightColor>& colours) {
  std::array<std::uint8_t, kb::kTableBytes> table;
  std::size_t keys = 0;
  std::uint8_t group = 0;
  {
    std::lock_guard lock(m_pageLock);
    table = kb::BuildColourTable(colours, m_maps);
    keys = m_codeTable.size() / 3;
    group = m_lightSetting.customGroup;
  }
  if (!m_channel.IsOpen() || keys == 0) return 0;
  // The group's table must lie within the 16-bit address: past it, it would land on group 0.
  if (static_cast<std::size_t>(group) * kb::kTableBytes + 3 * keys > 0x10000) return 0;
  const int result = m_channel.WriteKeyColours(std::span(table.data(), 3 * keys), group,
                                               static_cast<int>(kb::kTableBytes));
  return result == device::kResultOk ? 1 : 0;
}

// ---- wireless status and link ----

int CTarnwellKeyboardDevice::CheckWirelessLink() {
  if (!m_channel.IsOpen() || !m_channel.ThroughReceiver()) return 1;
  const bool up = m_channel.QueryWirelessLink();
  m_stream.SetGaveUp(true, !up);
  return up ? 1 : 0;
}

void CTarnwellKeyboardDevice::ReadWirelessStatus() {
  if (!m_channel.IsOpen() || WindowHidden() || !m_channel.QueryWirelessLink()) return;
  std::array<std::uint8_t, kStatusBytes> status{};
  if (m_channel.ReadMemory(status, 0) != device::kResultOk) return;
  status[3] = m_channel.ThroughReceiver() ? 1 : 0;
  OnUiThread([this, status] {
    if (auto* panel = static_cast<CMpDevicePowerUI*>(
            m_powerPanel ? m_powerPanel->GetInterface("MpDevicePower") : nullptr))
      panel->SetPowerStatus(status);
  });
  os::PostMessage(m_mainWindow, devices::kMsgDeviceStatus, status[4], 0);
}

std::array<std::uint8_t, kb::kBlockBytes> CTarnwellKeyboardDevice::StoredBlock() const {
  std::lock_guard lock(m_pageLock);
  return m_block;
}
