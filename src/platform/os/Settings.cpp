#include "platform/os/Settings.h"

#include <json/json.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/os/AtomicFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Trace.h"

namespace os {
namespace fs = std::filesystem;

namespace {
// File layout: {"keys": {"<key path>": {"<name>": {"type": "dword"|"string", "value": ...}}}}
struct Store {
  std::mutex mutex;
  fs::path file = SettingsStore::DefaultFile();
  bool loaded = false;
  Json::Value root{Json::objectValue};

  Json::Value& Keys() {
    if (!loaded) Load();
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    if (!root["keys"].isObject()) root["keys"] = Json::Value(Json::objectValue);
    return root["keys"];
  }

  void Load() {
    loaded = true;
    root = Json::Value(Json::objectValue);
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string content = text.str();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    if (reader->parse(content.data(), content.data() + content.size(), &parsed, &errors) &&
        parsed.isObject())
      root = parsed;
    else
      Trace("settings store unreadable; starting empty");
  }

  bool Save() {
    if (!EnsureFolder(file.parent_path())) return false;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return WriteFileAtomically(file, Json::writeString(builder, root) + "\n");
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

const Json::Value* FindValue(const std::string& key, const std::string& name, const char* type) {
  Json::Value& keys = TheStore().Keys();
  if (!keys.isMember(key) || !keys[key].isObject()) return nullptr;
  const Json::Value& value = keys[key][name];
  if (!value.isObject() || value["type"].asString() != type) return nullptr;
  return &value["value"];
}

bool StoreValue(const std::string& key, const std::string& name, const char* type,
                Json::Value value) {
  Json::Value& keys = TheStore().Keys();
  if (!keys.isMember(key) || !keys[key].isObject()) return false;  // key deleted meanwhile
  Json::Value entry(Json::objectValue);
  entry["type"] = type;
  entry["value"] = std::move(value);
  keys[key][name] = entry;
  return TheStore().Save();
}
}  // namespace

fs::path SettingsStore::DefaultFile() { return ConfigFolder() / "halvex" / "settings.json"; }

void SettingsStore::UseFile(const fs::path& file) {
  std::lock_guard lock(TheStore().mutex);
  TheStore().file = file;
  TheStore().loaded = false;
}

std::optional<SettingsKey> SettingsStore::OpenKey(const std::string& path) {
  std::lock_guard lock(TheStore().mutex);
  const Json::Value& keys = TheStore().Keys();
  if (!keys.isMember(path) || !keys[path].isObject()) return std::nullopt;
  return SettingsKey(path);
}

std::optional<SettingsKey> SettingsStore::CreateKey(const std::string& path) {
  std::lock_guard lock(TheStore().mutex);
  Json::Value& keys = TheStore().Keys();
  if (keys.isMember(path) && keys[path].isObject()) return SettingsKey(path);
  keys[path] = Json::Value(Json::objectValue);
  if (!TheStore().Save()) {
    keys.removeMember(path);
    return std::nullopt;
  }
  return SettingsKey(path);
}

bool SettingsStore::DeleteKey(const std::string& path) {
  std::lock_guard lock(TheStore().mutex);
  Json::Value& keys = TheStore().Keys();
  if (!keys.isMember(path)) return false;
  keys.removeMember(path);
  return TheStore().Save();
}

std::optional<std::uint32_t> SettingsKey::GetInt(const std::string& name) const {
  std::lock_guard lock(TheStore().mutex);
  const Json::Value* value = FindValue(path_, name, "dword");
  if (!value || !value->isIntegral()) return std::nullopt;
  return static_cast<std::uint32_t>(value->asLargestUInt() & 0xFFFFFFFFu);
}

std::optional<std::string> SettingsKey::GetString(const std::string& name) const {
  std::lock_guard lock(TheStore().mutex);
  const Json::Value* value = FindValue(path_, name, "string");
  if (!value || !value->isString()) return std::nullopt;
  return value->asString();
}

bool SettingsKey::SetInt(const std::string& name, std::uint32_t value) {
  std::lock_guard lock(TheStore().mutex);
  return StoreValue(path_, name, "dword", Json::Value(Json::UInt(value)));
}

bool SettingsKey::SetString(const std::string& name, const std::string& value) {
  std::lock_guard lock(TheStore().mutex);
  return StoreValue(path_, name, "string", Json::Value(value));
}

bool SettingsKey::DeleteValue(const std::string& name) {
  std::lock_guard lock(TheStore().mutex);
  Json::Value& keys = TheStore().Keys();
  if (!keys.isMember(path_) || !keys[path_].isMember(name)) return false;
  keys[path_].removeMember(name);
  return TheStore().Save();
}

}  // namespace os
