#pragma once
// The language list of the program (Language.config) and the stored choice.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct LanguageEntry {
  std::string name;      // "Language_name"
  std::string file;      // "Language_file": a plain file name inside the skin folder, else empty
  std::uint32_t id = 0;  // "Language_ID"
};

// The "Language" array of the file; entries of the wrong shape read as empty ones. Empty when the
// file is missing or not JSON.
std::vector<LanguageEntry> ReadLanguageConfig(const std::filesystem::path& file);

// The index in the list of the language stored in the settings; 0 when none is stored or the
// stored id is not listed.
int LanguageIndexFromRegistry(const std::filesystem::path& languageConfig);

// Stores a language id in the settings key, which must exist (it is opened, not created).
bool StoreLanguageId(std::uint32_t id);

// Fills the text table with the base language file's texts, laid over those of the other listed
// languages: a missing or incomplete file then shows another language's texts, and only a text
// no file has shows its key. False when no language file could be read at all.
bool LoadBaseLanguageTexts(const std::filesystem::path& languageConfig,
                           const std::string& baseFile);

}  // namespace app
