#pragma once
// Fonts private to the process, registered from the files the program ships.
#include <filesystem>

namespace DuiLib {

// Registers the font file for this process only; 0 when it is missing or not a usable font.
// The file is read by the font engine as needed, not copied into memory.
int AddFontFileResource(const std::filesystem::path& file);
void RemoveFontFileResource(int handle);

}  // namespace DuiLib
