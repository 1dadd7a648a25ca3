#pragma once
// A small per-user settings store standing in for the registry: keys hold named values of type
// 32-bit integer or string. Kept as one JSON file in the XDG config folder, written atomically.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace os {

class SettingsKey {
 public:
  const std::string& Path() const { return path_; }
  std::optional<std::uint32_t> GetInt(const std::string& name) const;
  std::optional<std::string> GetString(const std::string& name) const;
  bool SetInt(const std::string& name, std::uint32_t value);
  bool SetString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);

 private:
  friend class SettingsStore;
  explicit SettingsKey(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

class SettingsStore {
 public:
  // The store of the user: ConfigFolder()/halvex/settings.json.
  static std::filesystem::path DefaultFile();
  // Points the process at another file (tests); clears the cached contents.
  static void UseFile(const std::filesystem::path& file);

  // An existing key, or nothing.
  static std::optional<SettingsKey> OpenKey(const std::string& path);
  // The key, created (and stored) when missing; nothing when the store cannot be written.
  static std::optional<SettingsKey> CreateKey(const std::string& path);
  static bool DeleteKey(const std::string& path);
};

}  // namespace os
