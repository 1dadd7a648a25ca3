#pragma once
// The one way a stored JSON file is read, whoever reads it (the settings store, the language list,
// the audio settings, profiles, macros): regular files only, bounded in size and nesting, every
// parse error caught; a file that cannot be used is moved aside before a default takes its place.
// Depends on jsoncpp only, so the platform's settings store can use it too.
#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storedjson {

// Our files are a few kilobytes; a profile with every macro stays far below this.
inline constexpr std::uintmax_t kMaxBytes = 4u << 20;
// Our deepest file nests about six levels; the parser recurses once per level.
inline constexpr int kMaxDepth = 64;

enum class State {
  Read,      // value holds the file
  Missing,   // no such file
  Unusable,  // there is something, but not a JSON file we can read (problem says what)
};

struct Result {
  State state = State::Missing;
  Json::Value value;    // null unless state is Read
  std::string problem;  // short, for the trace: "not a regular file", "line 3: ..."
};

// Reads and parses path. Never blocks on a FIFO or a device and never throws.
Result Read(const std::filesystem::path& path);
// Parses text (up to its first zero byte) with the same limits. False, with a short reason in
// problem, when the text is not one JSON value within them.
bool Parse(std::string_view text, Json::Value& value, std::string* problem = nullptr);
// The raw bytes of a regular file (up to kMaxBytes), or nothing with the reason in problem.
std::optional<std::string> ReadBytes(const std::filesystem::path& path,
                                     std::string* problem = nullptr, bool* missing = nullptr);

// The styled text a stored file is written as (jsoncpp's styled writer), made safe for comments
// read with the file: a "//" comment ending in a space would swallow the value written after it.
std::string StyledText(const Json::Value& value);

// Renames an unusable file to "<name>.broken-<local time>" beside it, so that a default may take
// its name and the user keeps the original. The new path, or nothing when the file cannot be
// moved (then it must not be overwritten either). Each file moved is remembered for the notice.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path);
// The name KeepAside gives a file at the given local time (seconds since the epoch).
std::filesystem::path AsideName(const std::filesystem::path& path, std::int64_t when);

// The files moved aside since the last call, oldest first; the caller tells the user once.
std::vector<std::filesystem::path> TakeKeptAside();

// Typed reads: a member that is missing, or of another type, or out of range, reads as nothing.
// Safe on any value (also arrays and scalars, where jsoncpp's own lookups throw).
const Json::Value* Member(const Json::Value& object, std::string_view key);
const Json::Value* Object(const Json::Value& object, std::string_view key);
const Json::Value* Array(const Json::Value& object, std::string_view key);
std::optional<std::int64_t> Int(const Json::Value& object, std::string_view key);
std::optional<std::uint32_t> UInt32(const Json::Value& object, std::string_view key);
std::optional<std::string> String(const Json::Value& object, std::string_view key);
std::optional<bool> Bool(const Json::Value& object, std::string_view key);
// The same for a value itself.
std::optional<std::int64_t> AsInt(const Json::Value& value);
std::optional<std::uint32_t> AsUInt32(const Json::Value& value);
std::optional<std::string> AsString(const Json::Value& value);

}  // namespace storedjson
