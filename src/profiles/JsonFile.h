#pragma once
// The routines every stored JSON file of the program goes through.
#include <json/json.h>

#include <filesystem>
#include <string>

// The whole file as bytes (up to its first zero byte), or empty when it cannot be read.
std::string readjsonFile(const std::filesystem::path& path);
// The parsed file; null when it is missing, empty or not valid JSON.
Json::Value LoadJsonFile(const std::filesystem::path& path);
// Writes the value as styled text and a line feed, atomically (a crash leaves the old file).
// Returns 0 in every case, as its callers expect; failures go to the debug trace.
int SaveJsonFile(const std::filesystem::path& path, const Json::Value& value);
