#include "app/Language.h"

#include "app/AppMessages.h"
#include "platform/dui/core/UIResourceManager.h"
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
  const Json::Value* list = storedjson::Array(root, "Language");
  if (list == nullptr) return entries;
  for (const Json::Value& item : *list) {
    LanguageEntry entry;
    entry.name = storedjson::String(item, "Language_name").value_or("");
    if (const auto name = storedjson::String(item, "Language_file"); name && PlainFileName(*name))
      entry.file = *name;
    entry.id = storedjson::UInt32(item, "Language_ID").value_or(0);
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

bool LoadBaseLanguageTexts(const std::filesystem::path& languageConfig,
                           const std::string& baseFile) {
  DuiLib::CResourceManager* resources = DuiLib::CResourceManager::GetInstance();
  const auto entries = ReadLanguageConfig(languageConfig);
  bool any = false;
  // The last listed first: every file loaded later overwrites the texts it has.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (!it->file.empty() && it->file != baseFile) any = resources->LoadLanguage(it->file) || any;
  if (resources->LoadLanguage(baseFile)) return true;
  os::TraceF("base language file %s missing: %s", baseFile.c_str(),
             any ? "texts of the other languages shown"
                 : "no language file at all, texts show their keys");
  return any;
}

bool StoreLanguageId(std::uint32_t id) {
  auto key = os::SettingsStore::OpenKey(kSettingsKey);
  if (!key || !key->SetInt("LANGUAGE", id)) return false;
  os::Trace("写成功！");
  return true;
}

}  // namespace app
