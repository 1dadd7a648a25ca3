#pragma once
// Report descriptors written as hex text: pairs of hexadecimal digits separated by white space or
// commas, an optional "0x" before each, '#' starting a comment to the end of the line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hid {

// False (with the reason) on anything else.
bool ParseHexText(std::string_view text, std::vector<std::uint8_t>& bytes,
                  std::string* error = nullptr);

}  // namespace hid
