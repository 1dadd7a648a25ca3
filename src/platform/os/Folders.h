#pragma once
#include <filesystem>

namespace os {

// XDG data home (~/.local/share), where the program keeps the user's data.
std::filesystem::path LocalDataFolder();
// XDG config home (~/.config).
std::filesystem::path ConfigFolder();
// The folder of the running executable.
std::filesystem::path ProgramFolder();
// A private folder for sockets and locks: $XDG_RUNTIME_DIR/halvex, else /tmp/halvex-<uid>.
// Created 0700; empty when it exists but belongs to someone else or is open to others.
std::filesystem::path RuntimeFolder();
// Creates the folder and its parents when missing. True when it exists afterwards.
bool EnsureFolder(const std::filesystem::path& folder);
// Creates a folder only the user can enter, or checks that an existing one is such a folder.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace os
