#include "device/MacroImage.h"

namespace device {

namespace {
void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::size_t value) {
  image[at] = static_cast<std::uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
}  // namespace

std::size_t MacroImageLength(const std::vector<MacroImageMacro>& macros) {
  std::size_t events = 0;
  for (const auto& macro : macros) events += macro.size();
  return 16 + 6 * macros.size() + 4 * events;
}

std::vector<std::uint8_t> BuildMacroImage(const std::vector<MacroImageMacro>& macros) {
  const std::size_t length = MacroImageLength(macros);
  std::vector<std::uint8_t> image(length, 0);
  Put16(image, 0, 0x55AA);
  Put16(image, 2, length);
  Put16(image, 4, macros.size());
  std::size_t offset = 16 + 2 * macros.size();
  for (std::size_t m = 0; m < macros.size(); ++m) {
    Put16(image, 16 + 2 * m, offset);
    Put16(image, offset, macros[m].size());
    std::size_t at = offset + 4;
    for (const MacroImageEvent& event : macros[m]) {
      Put16(image, at, event.delay);
      image[at + 2] = static_cast<std::uint8_t>((event.type & 0x7F) | (event.down ? 0x80 : 0));
      image[at + 3] = event.button;
      at += 4;
    }
    offset = at;
  }
  return image;
}

}  // namespace device
