#include "app/Language.h"

#include "app/AppMessages.h"
#include "platform/os/Settings.h"
#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"

namespace app {

namespace {
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

std::vector<LanguageEntry> ReadLanguageConfig(const std::filesystem::path& file) {
  std::vector<LanguageEntry> entries;
  const Json::Value root = LoadJsonFile(file);
  if (!root.isObject() || !root["Language"].isArray()) return entries;
  for (const Json::Value& item : root["Language"]) {
    LanguageEntry entry;
    if (item.isObject()) {
      if (item["Language_name"].isString()) entry.name = item["Language_name"].asString();
      if (item["Language_file"].isString() && PlainFileName(item["Language_file"].asString()))
        entry.file = item["Language_file"].asString();
      if (item["Language_ID"].isIntegral() && item["Language_ID"].asLargestInt() >= 0 &&
          item["Language_ID"].asLargestInt() <= 0xFFFFFFFFLL)
        entry.id = static_cast<std::uint32_t>(item["Language_ID"].asLargestUInt());
    }
    entries.push_back(entry);
  }
  return entries;
}

int LanguageIndexFromRegistry(const std::filesystem::path& languageConfig) {
  const auto key = os::SettingsStore::OpenKey(kSettingsKey);
  if (!key) return 0;
  const auto stored = key->GetInt("LANGUAGE");
  if (!stored) return 0;
  const auto entries = ReadLanguageConfig(languageConfig);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == *stored) return static_cast<int>(i);
  return 0;
}

bool StoreLanguageId(std::uint32_t id) {
  auto key = os::SettingsStore::OpenKey(kSettingsKey);
  if (!key || !key->SetInt("LANGUAGE", id)) return false;
  os::Trace("写成功！");
  return true;
}

}  // namespace app
