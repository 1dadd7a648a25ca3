#pragma once
// The macro files of a device folder: the list "macro.config" (names and order; a key refers to a
// macro by its position) and one "<Guid>.mac" file per macro. File logic only; the macro panel
// and the device pages build on it.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/ProfileData.h"

namespace profiles {

inline constexpr int kMaxMacros = 50;
// What recording produces and what an import may bring.
inline constexpr std::size_t kMaxMacroEvents = 4000;
inline constexpr std::uintmax_t kMaxMacroImportBytes = 1u << 20;
inline constexpr int kMacroFileVersion = 64;
inline constexpr std::uint16_t kMaxMacroDelay = 65535;
inline constexpr const char* kMacroListName = "macro.config";

// One step of a macro.
struct MacroEvent {
  bool down = false;        // "Action": "down" or "up"
  std::uint8_t button = 0;  // "Button": key usage, modifier bit, button bit or distance
  std::uint8_t type = 0;    // "Type": 1-5, 9 or 10
  std::uint16_t delay = 0;  // "Delay": milliseconds until the next step
  friend bool operator==(const MacroEvent&, const MacroEvent&) = default;
};

// A "Delay" as any version of the files holds it: a number or a string of decimal digits, kept
// within 0..65535. Anything else reads as 0. Never throws.
std::uint16_t ReadDelay(const Json::Value& value);
// The same for the text of a delay edit.
std::uint16_t ReadDelay(std::string_view text);
// A "Delay" that is exactly a delay: an integer or a digit string within 0..65535.
std::optional<std::uint16_t> ExactDelay(const Json::Value& value);

bool IsMacroEventType(int type);
// An event of a known type with "Button" 0..255 and "Action" "down" or "up"; "Delay" read as
// ReadDelay does. Nothing for anything else.
std::optional<MacroEvent> ParseMacroEvent(const Json::Value& event);
// The event as the files store it ("Delay" as a decimal string).
Json::Value MacroEventJson(const MacroEvent& event);

// ---- "macro.config" ----

enum class MacroListState {
  Missing,  // no list yet: an empty list
  Ok,
  Broken,  // there, but not a list we can read: never written over
};

struct MacroEntry {
  std::string name;  // "MacroName"
  std::string guid;  // "Guid"
  friend bool operator==(const MacroEntry&, const MacroEntry&) = default;
};

struct MacroList {
  MacroListState state = MacroListState::Missing;
  std::vector<MacroEntry> entries;  // in list order: an entry's position is its macro index
};

MacroList ReadMacroList(const std::filesystem::path& folder);
// Replaces the list's "MacroInfo" with entries, keeping the file's other members; atomic. -1 when
// the file was not written, also when the list on disk is broken.
int WriteMacroList(const std::filesystem::path& folder, const std::vector<MacroEntry>& entries);

// A Guid for a new macro: in use by no entry and by no ".mac" file of the folder. Empty when no
// free one was found.
std::string NewMacroGuid(const std::filesystem::path& folder,
                         const std::vector<MacroEntry>& entries);

// ---- "<Guid>.mac" ----

// The file of a macro; nothing when the Guid is not a plain file name.
std::optional<std::filesystem::path> MacroFilePath(const std::filesystem::path& folder,
                                                   std::string_view guid);

struct MacroFile {
  bool readable = false;  // a JSON object was read
  std::string name;       // "MacroName"
  std::string guid;       // "Guid"
  std::vector<MacroEvent> events;
  std::size_t skipped = 0;  // entries of "Events" that are not a valid event
  bool truncated = false;   // more than kMaxMacroEvents valid events: the rest was left out
};

// The macro of Guid in folder. A missing file, or a Guid that is not a plain file name, reads as
// not readable.
MacroFile ReadMacroFile(const std::filesystem::path& folder, std::string_view guid);
MacroFile ReadMacroFileAt(const std::filesystem::path& file);
// {"MacroName", "Guid", "Events", "Version": 64}, atomic. -1 when not written (also for a Guid
// that is not a plain file name).
int WriteMacroFile(const std::filesystem::path& folder, std::string_view guid,
                   std::string_view name, const std::vector<MacroEvent>& events);

// ---- import ----

enum class MacroImportCheck {
  Ok,
  Unreadable,     // missing, a folder, a device, no permission
  TooLarge,       // above kMaxMacroImportBytes
  NotJson,        // does not parse
  NotMacro,       // not an object with an "Events" array
  NoEvents,       // "Events" is empty
  TooManyEvents,  // above kMaxMacroEvents
  BadEvent,       // an event that is not exactly a valid event (nothing is clamped or skipped)
};

// Whether the file may be imported as a macro as it is.
MacroImportCheck CheckMacroImport(const std::filesystem::path& source);

// ---- keys ----

// After macro m left the list: keys playing macro m get their default, keys playing a later
// macro follow it down by one. True when any key changed.
bool RenumberMacroKeys(std::vector<KeyListEntry>& keys, int m);

}  // namespace profiles
