#pragma once
// The macro image a keyboard or mouse stores its macros in.
//   [0..1] 0x55AA little endian   [2..3] total length   [4..5] number of macros M
//   [6..15] reserved              [16..] M offsets (u16 LE, from the image start)
//   then per macro: u16 LE event count E, 2 reserved bytes, E events of 4 bytes:
//   delay u16 LE, type in bits 0-6 with bit 7 set for "down", button.
#include <cstdint>
#include <vector>

namespace device {

struct MacroImageEvent {
  std::uint16_t delay = 0;
  std::uint8_t type = 0;
  bool down = false;
  std::uint8_t button = 0;
};

using MacroImageMacro = std::vector<MacroImageEvent>;

// 16 + 6 x macros + 4 x events.
std::size_t MacroImageLength(const std::vector<MacroImageMacro>& macros);
std::vector<std::uint8_t> BuildMacroImage(const std::vector<MacroImageMacro>& macros);

}  // namespace device
