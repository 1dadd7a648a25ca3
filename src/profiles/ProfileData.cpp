#include "profiles/ProfileData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"
#include "profiles/StoredJson.h"

namespace fs = std::filesystem;

namespace {

// The largest device index a file is written at; every page uses 0.
constexpr int kMaxDeviceIndex = 15;
// Tries of TimeStampName before it gives up (about a second of taken names).
constexpr int kMaxStampTries = 1000;

// A member as an integer: booleans count as 0 or 1, anything that is not a whole number (a
// string, an object, an array) as 0. Unsigned values beyond the signed range keep their low bits,
// so that the cut to a field's width is the same for every number.
std::int64_t ReadInt(const Json::Value& value) {
  if (value.isBool()) return value.asBool() ? 1 : 0;
  if (const auto number = storedjson::AsInt(value)) return *number;
  if (value.isUInt64()) return static_cast<std::int64_t>(value.asUInt64());
  return 0;
}

std::int64_t ReadInt(const Json::Value& object, std::string_view key) {
  const Json::Value* member = storedjson::Member(object, key);
  return member != nullptr ? ReadInt(*member) : 0;
}

std::uint8_t ReadByte(const Json::Value& object, std::string_view key) {
  return static_cast<std::uint8_t>(ReadInt(object, key));
}

std::uint8_t ReadTruth(const Json::Value& object, std::string_view key) {
  return ReadInt(object, key) != 0 ? 1 : 0;
}

std::string ReadString(const Json::Value& object, std::string_view key) {
  return storedjson::String(object, key).value_or(std::string());
}

Json::Value Number(std::int64_t value) {
  return Json::Value(static_cast<Json::Int64>(value));
}

// Makes value an object unless it is one; a wrong-typed member is replaced, never indexed.
Json::Value& AsObject(Json::Value& value) {
  if (!value.isObject()) value = Json::Value(Json::objectValue);
  return value;
}

Json::Value& AsArray(Json::Value& value) {
  if (!value.isArray()) value = Json::Value(Json::arrayValue);
  return value;
}

// The section of a profile tree a getter reads. Like a mutable lookup, an absent member is added
// as null (a later save writes it); a tree that is not an object is left alone.
const Json::Value* Section(Json::Value& tree, const char* key) {
  if (!tree.isObject()) return nullptr;
  return &tree[key];
}

// The element at index of an array, without adding anything.
const Json::Value* Element(const Json::Value* array, std::int64_t index) {
  if (array == nullptr || !array->isArray() || index < 0 ||
      index >= static_cast<std::int64_t>(array->size()))
    return nullptr;
  return &(*array)[static_cast<Json::ArrayIndex>(index)];
}

std::vector<KeyListEntry> ReadKeyList(Json::Value& tree) {
  std::vector<KeyListEntry> list;
  const Json::Value* keys = Section(tree, "KeyList");
  if (keys == nullptr || !keys->isArray()) return list;
  const auto count = std::min<std::size_t>(keys->size(), profiles::kMaxListEntries);
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Json::Value& element = (*keys)[static_cast<Json::ArrayIndex>(i)];
    const auto unpack = [i](std::int64_t packed) {
      return KeyAssignment{static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(packed >> 16),
                           static_cast<std::uint8_t>(packed >> 8),
                           static_cast<std::uint8_t>(packed)};
    };
    list.push_back(
        {unpack(ReadInt(element, "Assignment")), unpack(ReadInt(element, "DefaultAssignment"))});
  }
  return list;
}

void WriteKeyList(Json::Value& tree, const std::vector<KeyListEntry>& list) {
  Json::Value& keys = AsArray(AsObject(tree)["KeyList"]);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Json::Value& element = AsObject(keys[static_cast<Json::ArrayIndex>(i)]);
    element["Assignment"] = Number(list[i].assignment.Packed());
  }
}

// Whether the file at path is the factory profile, which is never moved or written.
bool SamePath(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

namespace profiles {

std::string TimeStampName(const std::function<bool(const std::string&)>& taken) {
  for (int attempt = 0; attempt < kMaxStampTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    if (!taken || !taken(name)) return name;
  }
  os::TraceF("TimeStampName: every name for %d ms was taken", kMaxStampTries);
  return {};
}

bool IsPlainIdentifier(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  // "." and ".." contain a dot and are rejected with every other character outside the set.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

void LoadNameTables(NameTables& tables, int pageType, const fs::path& macroConfig,
                    const fs::path& defaultLight, const fs::path& lightConfig) {
  const auto names = [](const Json::Value* list, std::vector<std::string>& out) {
    out.clear();
    const auto count = std::min<std::size_t>(list->size(), kMaxListEntries);
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(ReadString((*list)[static_cast<Json::ArrayIndex>(i)], "LightName"));
  };

  tables.macroNames.clear();
  const Json::Value macros = LoadJsonFile(macroConfig);
  if (const Json::Value* info = storedjson::Array(macros, "MacroInfo")) {
    const auto count = std::min<std::size_t>(info->size(), kMaxListEntries);
    for (std::size_t i = 0; i < count; ++i)
      tables.macroNames.push_back(
          ReadString((*info)[static_cast<Json::ArrayIndex>(i)], "MacroName"));
  }

  const Json::Value builtIn = LoadJsonFile(defaultLight);
  const Json::Value* modes = Element(storedjson::Array(builtIn, "DefaultLightName"), pageType);
  if (modes != nullptr && modes->isArray()) {
    names(modes, tables.lightNames);
    tables.lightVisible.clear();
    tables.lightValues.clear();
    for (std::size_t i = 0; i < tables.lightNames.size(); ++i) {
      const Json::Value& mode = (*modes)[static_cast<Json::ArrayIndex>(i)];
      tables.lightVisible.push_back(ReadInt(mode, "visible") != 0);
      tables.lightValues.push_back(static_cast<int>(ReadInt(mode, "value")));
    }
  }
  const Json::Value* areas = Element(storedjson::Array(builtIn, "AreaLightName"), pageType);
  if (areas != nullptr && areas->isArray()) names(areas, tables.areaLightNames);

  const Json::Value custom = LoadJsonFile(lightConfig);
  const Json::Value* effects = Element(storedjson::Array(custom, "LightInfo"), pageType);
  if (effects != nullptr && effects->isArray()) names(effects, tables.customLightNames);
}

}  // namespace profiles

// ---- files ----

bool CBasicProfiledata::Save() {
  return StoreDeviceEntry(m_profileTree, m_profilePath);
}

bool CBasicProfiledata::StoreDeviceEntry(const Json::Value& entry, const fs::path& path) {
  if (path.empty() || m_deviceIndex < 0 || m_deviceIndex > kMaxDeviceIndex) return false;
  // A file that exists but cannot be read is kept aside before it is replaced.
  UserJsonFile stored = OpenUserJsonFile(path, [](const Json::Value& v) { return v.isObject(); });
  if (!stored.mayWrite) return false;
  Json::Value& file = AsObject(stored.value);
  AsArray(file["Device"])[static_cast<Json::ArrayIndex>(m_deviceIndex)] = entry;
  return WriteWholeFile(file, path);
}

bool CBasicProfiledata::SaveOtherProfile(const fs::path& path) {
  return StoreDeviceEntry(m_otherProfileTree, path);
}

bool CBasicProfiledata::WriteWholeFile(const Json::Value& value, const fs::path& path) {
  return SaveJsonFile(path, value) == 0;
}

void CBasicProfiledata::SetProfilePath(const fs::path& path) {
  if (!path.empty()) m_profilePath = path;
}

void CBasicProfiledata::SetDefaultProfilePath(const fs::path& path) {
  if (!path.empty()) m_defaultProfilePath = path;
}

Json::Value CBasicProfiledata::LoadEntry(const fs::path& path) {
  const bool factory = SamePath(path, m_defaultProfilePath);
  const bool indexOk = m_deviceIndex >= 0 && m_deviceIndex <= kMaxDeviceIndex;
  UserJsonFile stored;
  if (factory) {
    // The factory profile is only read: a broken one is neither moved nor replaced.
    stored.value = LoadJsonFile(path);
    stored.mayWrite = false;
  } else {
    stored = OpenUserJsonFile(path, [](const Json::Value& v) { return v.isObject(); });
  }
  const Json::Value* devices = storedjson::Array(stored.value, "Device");
  if (const Json::Value* entry = Element(devices, m_deviceIndex); entry && entry->isObject())
    return *entry;

  // No usable entry: take the factory one and write it into the file, keeping the file's names.
  const Json::Value defaults = LoadJsonFile(m_defaultProfilePath);
  const Json::Value* factoryEntry = Element(storedjson::Array(defaults, "Device"), m_deviceIndex);
  Json::Value entry = factoryEntry != nullptr ? *factoryEntry : Json::Value();
  if (stored.mayWrite && indexOk && !path.empty()) {
    Json::Value& file = AsObject(stored.value);
    AsArray(file["Device"])[static_cast<Json::ArrayIndex>(m_deviceIndex)] = entry;
    if (!WriteWholeFile(file, path)) os::TraceF("OpenProfile: %s not repaired", path.c_str());
  }
  return entry;
}

Json::Value CBasicProfiledata::OpenProfile(const fs::path& path) {
  m_profileTree = LoadEntry(path);
  return m_profileTree;
}

Json::Value CBasicProfiledata::OpenOtherProfile(const fs::path& path) {
  m_otherProfileTree = LoadEntry(path);
  return m_otherProfileTree;
}

Json::Value CBasicProfiledata::OpenLightConfig(const fs::path& path) {
  m_lightConfigTree = LoadJsonFile(path);
  return m_lightConfigTree;
}

// ---- sections ----

LightSetting CBasicProfiledata::GetLightInfo() {
  LightSetting setting = m_zeroLightSetting;
  const Json::Value* info = Section(m_profileTree, "LightInfo");
  if (info != nullptr && info->isObject()) {
    setting.mode = ReadByte(*info, "SelectItem");
    setting.brightness = ReadByte(*info, "Light");
    setting.speed = ReadByte(*info, "Speed");
    setting.direction = ReadByte(*info, "Fx");
    setting.multiColour = ReadTruth(*info, "MultiColor");
    setting.red = ReadByte(*info, "Red");
    setting.green = ReadByte(*info, "Green");
    setting.blue = ReadByte(*info, "Blue");
    setting.zzccLedMode = ReadByte(*info, "ZZCCLedMode");
    setting.customGroup = ReadByte(*info, "CustomGroup");
    setting.oldLedMode = ReadByte(*info, "OldLedmode");
  }
  m_lightSetting = setting;
  return setting;
}

void CBasicProfiledata::SetLightInfo(const LightSetting& setting) {
  m_lightSetting = setting;
  Json::Value info(Json::objectValue);
  info["SelectItem"] = Number(setting.mode);
  info["Light"] = Number(setting.brightness);
  info["Speed"] = Number(setting.speed);
  info["Fx"] = Number(setting.direction);
  info["MultiColor"] = Number(setting.multiColour);
  info["Red"] = Number(setting.red);
  info["Green"] = Number(setting.green);
  info["Blue"] = Number(setting.blue);
  info["ZZCCLedMode"] = Number(setting.zzccLedMode);
  info["CustomGroup"] = Number(setting.customGroup);
  info["OldLedmode"] = Number(setting.oldLedMode);
  AsObject(m_profileTree)["LightInfo"] = std::move(info);
}

AudioLightSetting CBasicProfiledata::GetAudioLightInfo() {
  AudioLightSetting setting{};
  const Json::Value* info = Section(m_profileTree, "AudioLightInfo");
  if (info != nullptr && info->isObject()) {
    setting.audioMode = ReadByte(*info, "AudioMode");
    setting.bkRed = ReadByte(*info, "BkColorR");
    setting.bkGreen = ReadByte(*info, "BkColorG");
    setting.bkBlue = ReadByte(*info, "BkColorB");
    setting.fgRed = ReadByte(*info, "FgColorR");
    setting.fgGreen = ReadByte(*info, "FgColorG");
    setting.fgBlue = ReadByte(*info, "FgColorB");
    setting.sevenColour = ReadTruth(*info, "7ColorFlags");
    setting.colourType = 1;  // not read: the stored value is ignored
  }
  m_audioLightSetting = setting;
  return setting;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightSetting& setting) {
  m_audioLightSetting = setting;
  Json::Value info(Json::objectValue);
  info["AudioMode"] = Number(setting.audioMode);
  info["BkColorR"] = Number(setting.bkRed);
  info["BkColorG"] = Number(setting.bkGreen);
  info["BkColorB"] = Number(setting.bkBlue);
  info["FgColorR"] = Number(setting.fgRed);
  info["FgColorG"] = Number(setting.fgGreen);
  info["FgColorB"] = Number(setting.fgBlue);
  info["7ColorFlags"] = Number(setting.sevenColour);
  info["ColorTypeFlags"] = Number(setting.colourType);
  AsObject(m_profileTree)["AudioLightInfo"] = std::move(info);
}

std::vector<LightSetting> CBasicProfiledata::GetLightList() {
  std::vector<LightSetting> list;
  const Json::Value* lights = Section(m_profileTree, "LightList");
  if (lights != nullptr && lights->isArray()) {
    const auto count = std::min<std::size_t>(lights->size(), profiles::kMaxListEntries);
    list.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Json::Value& element = (*lights)[static_cast<Json::ArrayIndex>(i)];
      if (!element.isObject()) continue;  // null (or anything else): all zero, not present
      LightSetting& light = list[i];
      light.present = 1;
      light.mode = ReadByte(element, "LEDREGMode");
      light.brightness = ReadByte(element, "LEDBrightness");
      light.speed = ReadByte(element, "LEDSpeed");
      light.direction = ReadTruth(element, "LEDDirection");
      light.multiColour = ReadTruth(element, "LEDMultiColor");
      light.red = ReadByte(element, "red");
      light.green = ReadByte(element, "green");
      light.blue = ReadByte(element, "blue");
    }
  }
  m_lightList = list;
  return list;
}

std::vector<LedEffectStep> CBasicProfiledata::GetLedEffect() {
  std::vector<LedEffectStep> steps;
  const Json::Value* lists = storedjson::Array(m_lightConfigTree, "LightInfo");
  const Json::Value* item = Element(Element(lists, m_pageType), m_lightSetting.mode);
  const std::string guid = item != nullptr ? ReadString(*item, "Guid") : std::string();
  // The Guid names a file in the effect folder; anything that is not a plain name is not read.
  if (profiles::IsPlainIdentifier(guid)) {
    const Json::Value effect = LoadJsonFile(m_effectFolder / (guid + ".light"));
    if (const Json::Value* list = storedjson::Array(effect, "LEDEffectList")) {
      const auto count = std::min<std::size_t>(list->size(), profiles::kMaxListEntries);
      steps.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        const Json::Value& element = (*list)[static_cast<Json::ArrayIndex>(i)];
        LedEffectStep& step = steps[i];
        step.mode = ReadByte(element, "LEDREGMode");
        step.brightness = ReadByte(element, "LEDBrightness");
        step.speed = ReadByte(element, "LEDSpeed");
        step.direction = ReadByte(element, "LEDDirection");
        step.multiColour = ReadByte(element, "LEDMultiColor");
        step.red = ReadByte(element, "red");
        step.green = ReadByte(element, "green");
        step.blue = ReadByte(element, "blue");
        step.time = static_cast<std::int32_t>(ReadInt(element, "Time"));
        step.cycle = static_cast<std::int32_t>(ReadInt(element, "Cyle"));
      }
    }
  } else if (!guid.empty()) {
    os::TraceF("GetLedEffect: Guid \"%.80s\" is not a plain name: not read", guid.c_str());
  }
  m_effectSteps = steps;
  return steps;
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
  m_keyList = ReadKeyList(m_profileTree);
  return m_keyList;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
  m_keyList = list;
  WriteKeyList(m_profileTree, list);
}

std::vector<KeyListEntry> CBasicProfiledata::GetOtherKeyList() {
  m_otherKeyList = ReadKeyList(m_otherProfileTree);
  return m_otherKeyList;
}

void CBasicProfiledata::SetOtherKeyList(const std::vector<KeyListEntry>& list) {
  m_otherKeyList = list;
  WriteKeyList(m_otherProfileTree, list);
}

// ---- keyboard sections ----

KeyboardSystemSettings CKeyboardProfiledata::GetSystemStages() {
  KeyboardSystemSettings settings{};
  const Json::Value* stages = Section(m_profileTree, "SystemStages");
  if (stages != nullptr && stages->isObject()) {
    const auto word = [stages](const char* key) {
      return static_cast<std::uint16_t>(ReadInt(*stages, key));
    };
    settings.repeat = word("Repeat");
    settings.repeatDelay = word("RepeatDelay");
    settings.key6Flag = word("Key6Flag");
    settings.pollingRate = word("PollingRate");
    settings.wFlag = word("WFlag");
    settings.winFlag = word("WinFlag");
  }
  m_systemSettings = settings;
  return settings;
}

void CKeyboardProfiledata::SetSystemStages(const KeyboardSystemSettings& settings) {
  m_systemSettings = settings;
  Json::Value& stages = AsObject(AsObject(m_profileTree)["SystemStages"]);
  stages["Repeat"] = Number(settings.repeat);
  stages["RepeatDelay"] = Number(settings.repeatDelay);
  stages["Key6Flag"] = Number(settings.key6Flag);
  stages["PollingRate"] = Number(settings.pollingRate);
  stages["WFlag"] = Number(settings.wFlag);
  stages["WinFlag"] = Number(settings.winFlag);
}

std::vector<LightColor> CKeyboardProfiledata::GetCustomColours(int group, int count) {
  // Group and count index the tree's arrays, which grow to fit: take only sane ones.
  if (group < 0 || group >= profiles::kMaxCustomGroups || count < 0 ||
      count > profiles::kMaxCustomColours)
    return {};
  std::vector<LightColor> colours(static_cast<std::size_t>(count));
  if (m_profileTree.isObject()) {
    Json::Value& groups = AsArray(AsObject(m_profileTree["CustomLightMode"])["LightColorInfo"]);
    // Read colours are written back: a missing group or slot is stored as zero.
    Json::Value& slots = AsArray(groups[static_cast<Json::ArrayIndex>(group)]);
    for (int i = 0; i < count; ++i) {
      Json::Value& slot = slots[static_cast<Json::ArrayIndex>(i)];
      if (slot.isObject()) {
        colours[static_cast<std::size_t>(i)] = {ReadByte(slot, "Red"), ReadByte(slot, "Green"),
                                                ReadByte(slot, "Blue"), ReadByte(slot, "Alpha")};
        continue;
      }
      slot = Json::Value(Json::objectValue);
      for (const char* key : {"Red", "Green", "Blue", "Alpha"}) slot[key] = 0;
    }
  }
  m_customColours = colours;
  return colours;
}

void CKeyboardProfiledata::SetCustomColours(const std::vector<LightColor>& colours, int group) {
  if (group < 0 || group >= profiles::kMaxCustomGroups ||
      colours.size() > static_cast<std::size_t>(profiles::kMaxCustomColours))
    return;
  m_customColours = colours;
  Json::Value& groups =
      AsArray(AsObject(AsObject(m_profileTree)["CustomLightMode"])["LightColorInfo"]);
  Json::Value& slots = AsArray(groups[static_cast<Json::ArrayIndex>(group)]);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    Json::Value& slot = AsObject(slots[static_cast<Json::ArrayIndex>(i)]);
    slot["Red"] = Number(colours[i].red);
    slot["Green"] = Number(colours[i].green);
    slot["Blue"] = Number(colours[i].blue);
    slot["Alpha"] = Number(colours[i].alpha);
  }
}

int CKeyboardProfiledata::GetCustomGroupIndex() {
  int index = 0;
  const Json::Value* mode = Section(m_profileTree, "CustomLightMode");
  if (mode != nullptr) {
    const std::int64_t stored = ReadInt(*mode, "CustomLightModeGroupIndex");
    // The index selects a group of the tree: one outside the groups reads as the first.
    if (stored >= 0 && stored < profiles::kMaxCustomGroups) index = static_cast<int>(stored);
  }
  m_customGroupIndex = index;
  return index;
}

void CKeyboardProfiledata::SetCustomGroupIndex(int n) {
  m_customGroupIndex = n;
  AsObject(AsObject(m_profileTree)["CustomLightMode"])["CustomLightModeGroupIndex"] = n;
}
