#pragma once
// The profile data of a device page: the JSON tree of its current profile, the paths it works on,
// and typed copies of the sections that pages and panels exchange. Getters read a section into a
// record (and keep it); setters write a record back into the tree; only the save operations touch
// a file. Everything runs on the thread that owns the page.
#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/LightSetting.h"

// One key's assignment: the key's position, then the three bytes the device takes.
struct KeyAssignment {
  std::uint16_t keyIndex = 0;
  std::uint8_t type = 0;  // function type
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;

  // function type << 16 | parameter 1 << 8 | parameter 2, as "KeyList" stores it.
  std::uint32_t Packed() const {
    return static_cast<std::uint32_t>(type) << 16 | static_cast<std::uint32_t>(param1) << 8 |
           param2;
  }
  friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};

struct KeyListEntry {
  KeyAssignment assignment;  // "Assignment"
  KeyAssignment defaults;    // "DefaultAssignment"
  friend bool operator==(const KeyListEntry&, const KeyListEntry&) = default;
};

// "SystemStages" of a keyboard profile.
struct KeyboardSystemSettings {
  std::uint16_t repeat = 0;       // "Repeat"
  std::uint16_t repeatDelay = 0;  // "RepeatDelay"
  std::uint16_t key6Flag = 0;     // "Key6Flag"
  std::uint16_t pollingRate = 0;  // "PollingRate"
  std::uint16_t wFlag = 0;        // "WFlag"
  std::uint16_t winFlag = 0;      // "WinFlag"
  friend bool operator==(const KeyboardSystemSettings&, const KeyboardSystemSettings&) = default;
};

// One slot of a per-key colour group.
struct LightColor {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const LightColor&, const LightColor&) = default;
};

// One step of a custom light effect (".light" file).
struct LedEffectStep {
  std::uint8_t mode = 0;         // "LEDREGMode"
  std::uint8_t brightness = 0;   // "LEDBrightness"
  std::uint8_t speed = 0;        // "LEDSpeed"
  std::uint8_t direction = 0;    // "LEDDirection"
  std::uint8_t multiColour = 0;  // "LEDMultiColor"
  std::uint8_t red = 0, green = 0, blue = 0;
  std::uint8_t reserved[8] = {};
  std::int32_t time = 0;   // "Time"
  std::int32_t cycle = 0;  // "Cyle"
  friend bool operator==(const LedEffectStep&, const LedEffectStep&) = default;
};
static_assert(sizeof(LedEffectStep) == 24);

namespace profiles {

// Values read from a profile are range-checked where they index tables: these are the limits.
inline constexpr std::uint8_t kMaxLevel = 4;         // brightness and speed levels
inline constexpr int kMaxCustomGroups = 16;          // per-key colour groups
inline constexpr int kMaxCustomColours = 512;        // colours in one group
inline constexpr std::size_t kMaxListEntries = 512;  // "KeyList", "LightList" entries read

// Local time as "%d_%02d_%02d_%02d_%02d_%02d_%03d": profile identifiers and macro Guids. `taken`
// says whether a candidate is already in use; a taken one waits a millisecond and tries again.
// Empty when every candidate of about a second was taken.
std::string TimeStampName(const std::function<bool(const std::string&)>& taken = {});
// Whether an identifier read from a file may become a file name: the form TimeStampName makes, or
// plain ASCII letters, digits, '_' and '-' (bounded length); never a path.
bool IsPlainIdentifier(std::string_view id);

// The name lists a device page shows (macros, built-in and custom light modes).
struct NameTables {
  std::vector<std::string> macroNames;
  std::vector<std::string> lightNames;  // "DefaultLightName"[k]: display text key
  std::vector<bool> lightVisible;
  std::vector<int> lightValues;  // the device's code of each mode
  std::vector<std::string> areaLightNames;
  std::vector<std::string> customLightNames;
};

// Fills the lists for page type k from the macro list, "default_light.json" and the light
// configuration. A missing file or section leaves its lists as they were; the macro list alone is
// cleared first.
void LoadNameTables(NameTables& tables, int pageType, const std::filesystem::path& macroConfig,
                    const std::filesystem::path& defaultLight,
                    const std::filesystem::path& lightConfig);

}  // namespace profiles

class CBasicProfiledata {
 public:
  CBasicProfiledata() = default;
  virtual ~CBasicProfiledata() = default;
  CBasicProfiledata(const CBasicProfiledata&) = default;
  CBasicProfiledata& operator=(const CBasicProfiledata&) = default;

  // ---- virtual operations, in their order ----
  // The tree into "Device"[device index] of the profile file. False when the file was not written.
  virtual bool Save();
  // Reads the file at path, sets its "Device"[device index] to entry, writes it back whole.
  virtual bool StoreDeviceEntry(const Json::Value& entry, const std::filesystem::path& path);
  virtual bool SaveOtherProfile(const std::filesystem::path& path);
  virtual bool WriteWholeFile(const Json::Value& value, const std::filesystem::path& path);

  // ---- paths and index ----
  void SetProfilePath(const std::filesystem::path& path);  // empty: ignored
  const std::filesystem::path& GetProfilePath() const { return m_profilePath; }
  void SetDefaultProfilePath(const std::filesystem::path& path);  // empty: ignored
  const std::filesystem::path& GetDefaultProfilePath() const { return m_defaultProfilePath; }
  void SetLightConfigPath(const std::filesystem::path& path) { m_lightConfigPath = path; }
  const std::filesystem::path& GetLightConfigPath() const { return m_lightConfigPath; }
  void SetDeviceIndex(int n) { m_deviceIndex = n; }
  int GetDeviceIndex() const { return m_deviceIndex; }
  // Where ".light" effect files are looked up (the device folder), and the page type whose list of
  // the light configuration names them.
  void SetEffectFolder(const std::filesystem::path& folder) { m_effectFolder = folder; }
  void SetPageType(int type) { m_pageType = type; }

  // ---- files ----
  // The profile entry of the file at path, repaired from the default profile when it has none (a
  // file that exists but does not parse is kept aside first). The result is the new profile tree.
  Json::Value OpenProfile(const std::filesystem::path& path);
  Json::Value OpenOtherProfile(const std::filesystem::path& path);
  Json::Value OpenLightConfig(const std::filesystem::path& path);

  // ---- sections ----
  LightSetting GetLightInfo();
  void SetLightInfo(const LightSetting& setting);
  AudioLightSetting GetAudioLightInfo();
  void SetAudioLightInfo(const AudioLightSetting& setting);
  std::vector<LightSetting> GetLightList();
  std::vector<LedEffectStep> GetLedEffect();
  std::vector<KeyListEntry> GetKeyList();
  void SetKeyList(const std::vector<KeyListEntry>& list);
  std::vector<KeyListEntry> GetOtherKeyList();
  void SetOtherKeyList(const std::vector<KeyListEntry>& list);

  const Json::Value& ProfileTree() const { return m_profileTree; }
  Json::Value& ProfileTree() { return m_profileTree; }
  const Json::Value& OtherProfileTree() const { return m_otherProfileTree; }

 protected:
  // OpenProfile and OpenOtherProfile: the entry at the device index, repaired when it has none.
  Json::Value LoadEntry(const std::filesystem::path& path);

  std::filesystem::path m_profilePath;
  std::filesystem::path m_defaultProfilePath;
  LightSetting m_lightSetting{};
  const LightSetting m_zeroLightSetting{};
  AudioLightSetting m_audioLightSetting{};
  std::vector<LightSetting> m_lightList;
  Json::Value m_profileTree;
  Json::Value m_otherProfileTree;
  std::filesystem::path m_lightConfigPath;
  std::vector<LedEffectStep> m_effectSteps;
  Json::Value m_lightConfigTree;
  std::vector<KeyListEntry> m_keyList;
  std::vector<KeyListEntry> m_otherKeyList;
  int m_deviceIndex = 0;
  std::filesystem::path m_effectFolder;
  int m_pageType = 0;
};

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  KeyboardSystemSettings GetSystemStages();
  void SetSystemStages(const KeyboardSystemSettings& settings);
  // Group `group`'s first `count` colours; missing ones are written into the tree as zero.
  std::vector<LightColor> GetCustomColours(int group, int count);
  void SetCustomColours(const std::vector<LightColor>& colours, int group);
  int GetCustomGroupIndex();
  void SetCustomGroupIndex(int n);

 protected:
  KeyboardSystemSettings m_systemSettings{};
  std::vector<LightColor> m_customColours;
  int m_customGroupIndex = 0;
};
