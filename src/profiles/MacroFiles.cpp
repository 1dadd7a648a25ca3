#include "profiles/MacroFiles.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"
#include "profiles/StoredJson.h"

namespace profiles {
namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A digit string with an optional sign and blanks around it; nothing for anything else. Values
// beyond the delay range come back cut to just past it, so the caller tells them apart.
std::optional<std::int64_t> DigitValue(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), kMaxMacroDelay + 1);
  }
  return negative ? -value : value;
}

std::uint16_t ClampDelay(std::int64_t value) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, kMaxMacroDelay));
}

fs::path ListPath(const fs::path& folder) {
  return folder / kMacroListName;
}

std::string StringMember(const Json::Value& object, std::string_view key) {
  return storedjson::String(object, key).value_or(std::string());
}

// An event exactly as the files should hold it: known type, byte button, "down"/"up", and a
// delay in range. Nothing is clamped.
bool IsExactEvent(const Json::Value& event) {
  const Json::Value* delay = storedjson::Member(event, "Delay");
  return ParseMacroEvent(event) && delay != nullptr && ExactDelay(*delay);
}

}  // namespace

std::uint16_t ReadDelay(const Json::Value& value) {
  if (const auto number = storedjson::AsInt(value)) return ClampDelay(*number);
  if (value.isUInt64()) return kMaxMacroDelay;  // beyond the signed range: huge
  if (value.isDouble()) {
    const double number = value.asDouble();
    if (!std::isfinite(number) || number <= 0) return 0;
    return number >= kMaxMacroDelay ? kMaxMacroDelay : static_cast<std::uint16_t>(number);
  }
  if (value.isString()) return ReadDelay(std::string_view(value.asString()));
  return 0;
}

std::uint16_t ReadDelay(std::string_view text) {
  const auto value = DigitValue(text);
  return value ? ClampDelay(*value) : 0;
}

std::optional<std::uint16_t> ExactDelay(const Json::Value& value) {
  std::optional<std::int64_t> number;
  if (value.isString()) {
    const std::string text = value.asString();
    // Digits only: no sign, no blanks.
    if (!text.empty() &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      number = DigitValue(text);
  } else {
    number = storedjson::AsInt(value);
  }
  if (!number || *number < 0 || *number > kMaxMacroDelay) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

bool IsMacroEventType(int type) {
  return (type >= 1 && type <= 5) || type == 9 || type == 10;
}

std::optional<MacroEvent> ParseMacroEvent(const Json::Value& event) {
  const auto type = storedjson::Int(event, "Type");
  const auto button = storedjson::Int(event, "Button");
  const auto action = storedjson::String(event, "Action");
  if (!type || !IsMacroEventType(static_cast<int>(std::clamp<std::int64_t>(*type, -1, 256))))
    return std::nullopt;
  if (!button || *button < 0 || *button > 0xFF) return std::nullopt;
  if (!action || (*action != "down" && *action != "up")) return std::nullopt;
  MacroEvent parsed;
  parsed.down = *action == "down";
  parsed.button = static_cast<std::uint8_t>(*button);
  parsed.type = static_cast<std::uint8_t>(*type);
  if (const Json::Value* delay = storedjson::Member(event, "Delay"))
    parsed.delay = ReadDelay(*delay);
  return parsed;
}

Json::Value MacroEventJson(const MacroEvent& event) {
  Json::Value json(Json::objectValue);
  json["Action"] = event.down ? "down" : "up";
  json["Button"] = event.button;
  json["Type"] = event.type;
  json["Delay"] = std::to_string(event.delay);
  return json;
}

MacroList ReadMacroList(const fs::path& folder) {
  MacroList list;
  const storedjson::Result read = storedjson::Read(ListPath(folder));
  if (read.state == storedjson::State::Missing) return list;
  const Json::Value* info =
      read.state == storedjson::State::Read ? storedjson::Array(read.value, "MacroInfo") : nullptr;
  if (info == nullptr) {
    os::TraceF("macro list %s cannot be read (%s): left as it is", ListPath(folder).c_str(),
               read.problem.empty() ? "no \"MacroInfo\" list" : read.problem.c_str());
    list.state = MacroListState::Broken;
    return list;
  }
  list.state = MacroListState::Ok;
  // Every element keeps its place: keys count positions.
  list.entries.reserve(info->size());
  for (const Json::Value& element : *info)
    list.entries.push_back({StringMember(element, "MacroName"), StringMember(element, "Guid")});
  return list;
}

int WriteMacroList(const fs::path& folder, const std::vector<MacroEntry>& entries) {
  const storedjson::Result read = storedjson::Read(ListPath(folder));
  Json::Value root(Json::objectValue);
  if (read.state != storedjson::State::Missing) {
    if (read.state != storedjson::State::Read || !storedjson::Array(read.value, "MacroInfo")) {
      os::TraceF("macro list %s is broken: not written over", ListPath(folder).c_str());
      return -1;
    }
    root = read.value;
  }
  Json::Value info(Json::arrayValue);
  for (const MacroEntry& entry : entries) {
    Json::Value element(Json::objectValue);
    element["MacroName"] = entry.name;
    element["Guid"] = entry.guid;
    info.append(std::move(element));
  }
  root["MacroInfo"] = std::move(info);
  return SaveJsonFile(ListPath(folder), root);
}

std::string NewMacroGuid(const fs::path& folder, const std::vector<MacroEntry>& entries) {
  return TimeStampName([&](const std::string& candidate) {
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const MacroEntry& entry) { return entry.guid == candidate; }))
      return true;
    std::error_code error;
    // A dangling link counts as taken too: writing through it would land elsewhere.
    return fs::symlink_status(folder / (candidate + ".mac"), error).type() !=
           fs::file_type::not_found;
  });
}

std::optional<fs::path> MacroFilePath(const fs::path& folder, std::string_view guid) {
  if (!IsPlainIdentifier(guid)) return std::nullopt;
  return folder / (std::string(guid) + ".mac");
}

MacroFile ReadMacroFile(const fs::path& folder, std::string_view guid) {
  const auto path = MacroFilePath(folder, guid);
  if (!path) return {};
  return ReadMacroFileAt(*path);
}

MacroFile ReadMacroFileAt(const fs::path& file) {
  MacroFile macro;
  const storedjson::Result read = storedjson::Read(file);
  if (read.state != storedjson::State::Read || !read.value.isObject()) {
    if (read.state != storedjson::State::Missing)
      os::TraceF("macro file %s cannot be read: %s", file.c_str(),
                 read.problem.empty() ? "not an object" : read.problem.c_str());
    return macro;
  }
  macro.readable = true;
  macro.name = StringMember(read.value, "MacroName");
  macro.guid = StringMember(read.value, "Guid");
  const Json::Value* events = storedjson::Array(read.value, "Events");
  if (events == nullptr) return macro;
  for (const Json::Value& element : *events) {
    const auto event = ParseMacroEvent(element);
    if (!event) {
      ++macro.skipped;
    } else if (macro.events.size() < kMaxMacroEvents) {
      macro.events.push_back(*event);
    } else {
      macro.truncated = true;
    }
  }
  return macro;
}

int WriteMacroFile(const fs::path& folder, std::string_view guid, std::string_view name,
                   const std::vector<MacroEvent>& events) {
  const auto path = MacroFilePath(folder, guid);
  if (!path) return -1;
  // A file there that is not a macro we can read showed as an empty one: what it holds is kept
  // beside it, not written over.
  if (const storedjson::Result old = storedjson::Read(*path);
      old.state != storedjson::State::Missing &&
      (old.state != storedjson::State::Read || !old.value.isObject())) {
    const auto aside = storedjson::KeepAside(*path);
    if (!aside) {
      os::TraceF("macro file %s cannot be read nor moved aside: not written over", path->c_str());
      return -1;
    }
    os::TraceF("macro file %s could not be read: kept as %s", path->c_str(), aside->c_str());
  }
  Json::Value root(Json::objectValue);
  root["MacroName"] = std::string(name);
  root["Guid"] = std::string(guid);
  Json::Value list(Json::arrayValue);
  for (const MacroEvent& event : events) list.append(MacroEventJson(event));
  root["Events"] = std::move(list);
  root["Version"] = kMacroFileVersion;
  return SaveJsonFile(*path, root);
}

MacroImportCheck CheckMacroImport(const fs::path& source) {
  std::string problem;
  const auto bytes = storedjson::ReadBytes(source, &problem);
  if (!bytes) {
    // ReadBytes refuses beyond its own (larger) bound; say why.
    std::error_code error;
    const bool regular = fs::is_regular_file(source, error);
    return regular && fs::file_size(source, error) > kMaxMacroImportBytes
               ? MacroImportCheck::TooLarge
               : MacroImportCheck::Unreadable;
  }
  if (bytes->size() > kMaxMacroImportBytes) return MacroImportCheck::TooLarge;
  Json::Value root;
  if (!storedjson::Parse(*bytes, root)) return MacroImportCheck::NotJson;
  const Json::Value* events = storedjson::Array(root, "Events");
  if (events == nullptr) return MacroImportCheck::NotMacro;
  if (events->empty()) return MacroImportCheck::NoEvents;
  if (events->size() > kMaxMacroEvents) return MacroImportCheck::TooManyEvents;
  for (const Json::Value& event : *events)
    if (!IsExactEvent(event)) return MacroImportCheck::BadEvent;
  return MacroImportCheck::Ok;
}

bool RenumberMacroKeys(std::vector<KeyListEntry>& keys, int m) {
  if (m < 0 || m > 0xFF) return false;
  bool changed = false;
  for (KeyListEntry& key : keys) {
    KeyAssignment& a = key.assignment;
    if (a.type != 0x70 && a.type != 0x71) continue;
    if (a.param1 == m) {
      const KeyAssignment before = a;
      a.type = key.defaults.type;
      a.param1 = key.defaults.param1;
      a.param2 = key.defaults.param2;
      changed = changed || !(a == before);
    } else if (a.param1 > m) {
      --a.param1;
      changed = true;
    }
  }
  return changed;
}

}  // namespace profiles
