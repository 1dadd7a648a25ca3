#pragma once
// Interface paths in the form device detection parses: one path per top-level collection,
//
//   hid#vid_320f&pid_5055&mi_01&col02#hidraw3&0003:320F:5055.0007
//   hid#vid_320f&pid_5055&mi_02#virtual&12
//
// "vid_" and "pid_" carry the ids (four hex digits), "&mi_" the USB interface number (present only
// on USB interfaces), "&col" the 1-based collection number (present only when the interface has
// more than one top-level collection), both two hex digits (the collection more past 0xFF), lower
// case as Windows writes them.
// The part after the second '#' names the instance: for hidraw the node and the kernel's HID device
// name (whose sequence number is never reused while the system runs, unlike hidrawN), for the
// virtual backend the plugged interface's number. Matching ignores case, as on Windows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hid {

struct InterfacePathParts {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  int interfaceNumber = -1;  // -1: not USB, no "&mi_"
  int collection = 0;        // 1-based; 0: the interface has one collection, no "&col"
  std::string instance;
};

std::string FormatInterfacePath(const InterfacePathParts& parts);
std::optional<InterfacePathParts> ParseInterfacePath(std::string_view path);

// The hexadecimal number that follows `key` in `path`, found without regard to case (StrStrIW, as
// the transport parses "&mi_" and "&col"); 0 when the key is absent or no hex digit follows.
std::uint32_t HexAfter(std::string_view path, std::string_view key);

// Lower-case ASCII copy (paths are compared without regard to case).
std::string LowerAscii(std::string_view text);

}  // namespace hid
