#pragma once
// The folders of the program's data: the defaults it ships and the user's own.
#include <filesystem>

namespace device {

// DefaultData beside the program.
std::filesystem::path DefaultDataFolder();
// The user's data folder (local data + "Halvex Keyboard Device"), created when missing.
std::filesystem::path UserDataFolder();

}  // namespace device
