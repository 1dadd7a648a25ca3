#pragma once
#include <filesystem>
#include <string_view>

namespace os {

// Writes a temporary file beside the target, flushes it, then renames it over the target, so a
// crash leaves either the old or the new contents, never half of one.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace os
