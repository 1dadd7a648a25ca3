#include "platform/hid/InterfacePath.h"

#include <cstdio>

namespace hid {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits at `pos`.
std::optional<std::uint32_t> FixedHex(std::string_view s, std::size_t pos, std::size_t digits) {
  if (pos + digits > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(s[pos + i]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  const std::string h = LowerAscii(haystack), n = LowerAscii(needle);
  return h.find(n, from);
}

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::uint32_t HexAfter(std::string_view path, std::string_view key) {
  const std::size_t at = FindNoCase(path, key);
  if (at == std::string_view::npos) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = at + key.size(), n = 0; i < path.size() && n < 8; ++i, ++n) {
    const int d = HexDigit(path[i]);
    if (d < 0) break;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

std::string FormatInterfacePath(const InterfacePathParts& p) {
  char ids[64];
  std::snprintf(ids, sizeof ids, "hid#vid_%04x&pid_%04x", unsigned{p.vendorId},
                unsigned{p.productId});
  std::string out = ids;
  char part[16];
  if (p.interfaceNumber >= 0) {
    std::snprintf(part, sizeof part, "&mi_%02x", static_cast<unsigned>(p.interfaceNumber & 0xFF));
    out += part;
  }
  if (p.collection > 0) {
    // Two digits at least; more past 0xFF, as Windows writes them, so every path stays unique.
    std::snprintf(part, sizeof part, "&col%02x", static_cast<unsigned>(p.collection));
    out += part;
  }
  out += '#';
  out += p.instance;
  return out;
}

std::optional<InterfacePathParts> ParseInterfacePath(std::string_view path) {
  const std::string lower = LowerAscii(path);
  if (lower.rfind("hid#vid_", 0) != 0) return std::nullopt;
  const std::size_t second = lower.find('#', 4);
  if (second == std::string::npos) return std::nullopt;
  const std::string_view ids = std::string_view(lower).substr(4, second - 4);
  InterfacePathParts p;
  const auto vid = FixedHex(ids, 4, 4);
  if (!vid || ids.substr(8, 5) != "&pid_") return std::nullopt;
  const auto pid = FixedHex(ids, 13, 4);
  if (!pid) return std::nullopt;
  p.vendorId = static_cast<std::uint16_t>(*vid);
  p.productId = static_cast<std::uint16_t>(*pid);
  std::size_t pos = 17;
  if (ids.substr(pos, 4) == "&mi_") {
    const auto mi = FixedHex(ids, pos + 4, 2);
    if (!mi) return std::nullopt;
    p.interfaceNumber = static_cast<int>(*mi);
    pos += 6;
  }
  if (ids.substr(pos, 4) == "&col") {
    // The collection number runs to the end of this part: two hex digits, more past 0xFF.
    const std::size_t digits = ids.size() - (pos + 4);
    if (digits < 2 || digits > 6) return std::nullopt;
    const auto col = FixedHex(ids, pos + 4, digits);
    if (!col || *col == 0) return std::nullopt;
    p.collection = static_cast<int>(*col);
    pos += 4 + digits;
  }
  if (pos != ids.size()) return std::nullopt;
  p.instance = std::string(path.substr(second + 1));
  if (p.instance.empty()) return std::nullopt;
  return p;
}

}  // namespace hid
