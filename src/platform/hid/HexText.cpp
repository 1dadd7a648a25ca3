#include "platform/hid/HexText.h"

namespace hid {
namespace {
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}
}  // namespace

bool ParseHexText(std::string_view text, std::vector<std::uint8_t>& bytes, std::string* error) {
  bytes.clear();
  std::size_t i = 0;
  std::size_t line = 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (Space(c)) {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    std::size_t n = 0;
    int value = 0;
    while (i < text.size() && Digit(text[i]) >= 0 && n < 3) {
      value = value * 16 + Digit(text[i]);
      ++i;
      ++n;
    }
    if (n == 0 || n > 2 || (i < text.size() && !Space(text[i]) && text[i] != '#')) {
      if (error) *error = "not a hex byte on line " + std::to_string(line);
      bytes.clear();
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  if (error) error->clear();
  return true;
}

}  // namespace hid
