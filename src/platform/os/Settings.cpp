#include "platform/os/Settings.h"

#include <json/json.h>

#include <mutex>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Trace.h"
#include "profiles/StoredJson.h"

namespace os {
namespace fs = std::filesystem;

namespace {
// File layout: {"keys": {"<key path>": {"<name>": {"type": "dword"|"string", "value": ...}}}}

// A value entry as the store writes it; anything else in its place is not ours.
bool WellFormedEntry(const Json::Value& entry) {
  const auto type = storedjson::String(entry, "type");
  const Json::Value* value = storedjson::Member(entry, "value");
  if (!type || value == nullptr) return false;
  if (*type == "dword") return storedjson::AsUInt32(*value).has_value();
  if (*type == "string") return value->isString();
  return false;
}

// Copies what is well formed in a parsed store into a fresh root; counts what was left out.
// Members other than "keys" are not read and stay as they were.
Json::Value Salvage(const Json::Value& parsed, int& dropped) {
  Json::Value root(Json::objectValue);
  if (!parsed.isObject()) {
    ++dropped;
    return root;
  }
  for (const std::string& member : parsed.getMemberNames())
    if (member != "keys") root[member] = parsed[member];
  Json::Value keys(Json::objectValue);
  if (const Json::Value* stored = storedjson::Member(parsed, "keys")) {
    if (!stored->isObject()) ++dropped;
    for (const std::string& path :
         stored->isObject() ? stored->getMemberNames() : std::vector<std::string>{}) {
      const Json::Value& key = (*stored)[path];
      if (!key.isObject()) {
        ++dropped;
        continue;
      }
      keys[path] = Json::Value(Json::objectValue);
      for (const std::string& name : key.getMemberNames()) {
        const Json::Value& entry = key[name];
        if (WellFormedEntry(entry))
          keys[path][name] = entry;
        else if (!entry.isNull())
          ++dropped;  // a null is what an absent value looked like once
      }
    }
  }
  root["keys"] = keys;
  return root;
}

struct Store {
  std::mutex mutex;
  fs::path file = SettingsStore::DefaultFile();
  bool loaded = false;
  // False when the file on disk could not be used nor moved aside: it is not written over.
  bool writable = true;
  Json::Value root{Json::objectValue};

  Json::Value& Keys() {
    if (!loaded) Load();
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    if (!root["keys"].isObject()) root["keys"] = Json::Value(Json::objectValue);
    return root["keys"];
  }

  void Load() {
    loaded = true;
    writable = true;
    root = Json::Value(Json::objectValue);
    const storedjson::Result read = storedjson::Read(file);
    if (read.state == storedjson::State::Missing) return;
    std::string problem = read.problem;
    if (read.state == storedjson::State::Read) {
      int dropped = 0;
      root = Salvage(read.value, dropped);
      if (dropped == 0) return;
      problem =
          std::to_string(dropped) + (dropped == 1 ? " part" : " parts") + " of the wrong shape";
    }
    // The original is kept before the store writes its own version over it.
    if (const auto aside = storedjson::KeepAside(file)) {
      TraceF("settings store %s cannot be used as it is (%s): kept as %s", file.c_str(),
             problem.c_str(), aside->c_str());
      Save();
    } else {
      TraceF("settings store %s cannot be used (%s) nor moved aside: not written this run",
             file.c_str(), problem.c_str());
      writable = false;
    }
  }

  bool Save() {
    if (!writable) return false;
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

// Looks only: a lookup must never add members that a later save would write.
const Json::Value* FindValue(const std::string& key, const std::string& name, const char* type) {
  const Json::Value& keys = TheStore().Keys();
  const Json::Value* entry =
      storedjson::Object(keys, key) ? storedjson::Member(keys[key], name) : nullptr;
  if (entry == nullptr || storedjson::String(*entry, "type") != type) return nullptr;
  return storedjson::Member(*entry, "value");
}

bool StoreValue(const std::string& key, const std::string& name, const char* type,
                Json::Value value) {
  Json::Value& keys = TheStore().Keys();
  if (!storedjson::Object(keys, key)) return false;  // key deleted meanwhile
  Json::Value entry(Json::objectValue);
  entry["type"] = type;
  entry["value"] = std::move(value);
  keys[key][name] = entry;
  return TheStore().Save();
}
}  // namespace

fs::path SettingsStore::DefaultFile() {
  return ConfigFolder() / "halvex" / "settings.json";
}

void SettingsStore::UseFile(const fs::path& file) {
  std::lock_guard lock(TheStore().mutex);
  TheStore().file = file;
  TheStore().loaded = false;
}

std::optional<SettingsKey> SettingsStore::OpenKey(const std::string& path) {
  std::lock_guard lock(TheStore().mutex);
  if (!storedjson::Object(TheStore().Keys(), path)) return std::nullopt;
  return SettingsKey(path);
}

std::optional<SettingsKey> SettingsStore::CreateKey(const std::string& path) {
  std::lock_guard lock(TheStore().mutex);
  Json::Value& keys = TheStore().Keys();
  if (storedjson::Object(keys, path)) return SettingsKey(path);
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
  return value ? storedjson::AsUInt32(*value) : std::nullopt;
}

std::optional<std::string> SettingsKey::GetString(const std::string& name) const {
  std::lock_guard lock(TheStore().mutex);
  const Json::Value* value = FindValue(path_, name, "string");
  return value ? storedjson::AsString(*value) : std::nullopt;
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
  if (!storedjson::Object(keys, path_) || !storedjson::Member(keys[path_], name)) return false;
  keys[path_].removeMember(name);
  return TheStore().Save();
}

}  // namespace os
