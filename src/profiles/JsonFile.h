#pragma once
// The routines every stored JSON file of the program goes through. Reading goes through
// storedjson::Read (regular files only, bounded size and nesting, no exception escapes).
#include <json/json.h>

#include <filesystem>
#include <functional>
#include <string>

#include "profiles/StoredJson.h"

// The whole file as bytes (up to its first zero byte), or empty when it cannot be read.
std::string readjsonFile(const std::filesystem::path& path);
// The parsed file; null when it is missing, empty, not valid JSON, or not a file we can read.
Json::Value LoadJsonFile(const std::filesystem::path& path);
// Writes the value as styled text and a line feed, atomically (a crash leaves the old file).
// Returns 0 when the file was written, -1 when not (the old file, if any, is left as it was; the
// failure also goes to the debug trace).
int SaveJsonFile(const std::filesystem::path& path, const Json::Value& value);

// A file of the user's that the program replaces with a default when it cannot be used.
struct UserJsonFile {
  Json::Value value;     // the file when usable, else null
  bool usable = false;   // read, and accepted by the caller's check
  bool mayWrite = true;  // false when an unusable file could not be moved aside: leave it be
};
// Reads path; a file that exists but cannot be used (or that usable rejects) is kept aside
// ("<name>.broken-<time>") first, traced, and remembered for the one notice to the user.
UserJsonFile OpenUserJsonFile(const std::filesystem::path& path,
                              const std::function<bool(const Json::Value&)>& usable = {});
