#include "device/InterfaceTable.h"

#include <algorithm>
#include <cctype>

namespace device {

bool InterfaceEntry::EquivalentTo(const InterfaceEntry& o) const {
  return VendorID == o.VendorID && ProductID == o.ProductID &&
         interfaceNumber == o.interfaceNumber && collectionNumber == o.collectionNumber &&
         kind == o.kind && role == o.role && usagePage == o.usagePage && usage == o.usage;
}

namespace {
InterfaceEntry Row(std::uint16_t vid, std::uint16_t pid, std::uint16_t iface, std::uint16_t col,
                   std::uint16_t kind, std::uint16_t role, std::uint16_t page, std::uint16_t usage,
                   std::uint16_t hasPartner, std::uint16_t partner) {
  InterfaceEntry e;
  e.VendorID = vid;
  e.ProductID = pid;
  e.interfaceNumber = iface;
  e.collectionNumber = col;
  e.kind = kind;
  e.role = role;
  e.usagePage = page;
  e.usage = usage;
  e.hasPartner = hasPartner;
  e.partnerRow = partner;
  return e;
}
}  // namespace

const InterfaceRows& InterfaceTable() {
  static const InterfaceRows rows = {
      Row(0x320F, 0x5055, 1, 4, kKindKeyboard, kRoleCommand, 0xFF1C, 0x92, 1, 2),
      Row(0x320F, 0x5055, 1, 3, kKindKeyboard, kRoleConsumer, 0x000C, 1, 1, 3),
      Row(0x320F, 0x5091, 1, 4, kKindKeyboardReceiver, kRoleCommand, 0xFF1C, 0x92, 1, 0),
      Row(0x320F, 0x5091, 1, 3, kKindKeyboardReceiver, kRoleConsumer, 0x000C, 1, 1, 1),
      Row(0x320F, 0x221C, 1, 4, kKindMouse, kRoleCommand, 0xFF1C, 0x92, 1, 6),
      Row(0x320F, 0x221C, 1, 3, kKindMouse, kRoleConsumer, 0x000C, 1, 1, 7),
      Row(0x320F, 0x221D, 1, 4, kKindMouseReceiver, kRoleCommand, 0xFF1C, 0x92, 1, 4),
      Row(0x320F, 0x221D, 1, 3, kKindMouseReceiver, kRoleConsumer, 0x000C, 1, 1, 5),
      Row(0x320F, 0x1004, 1, 4, kKindMousePad, kRoleCommand, 0xFF1C, 0x92, 0, 0),
      Row(0x320F, 0x1004, 1, 3, kKindMousePad, kRoleConsumer, 0x000C, 1, 0, 0),
      Row(0xFFFF, 0xFFFF, 3, 0, kKindHeadset, kRoleCommand, 0x000C, 1, 0, 0),
  };
  return rows;
}

std::optional<std::size_t> FindInterfaceRow(const InterfaceKey& key) {
  return FindRow(InterfaceTable(), key, [](const InterfaceEntry& e) { return KeyOf(e); });
}

InterfaceSlots MakeInterfaceSlots() {
  return InterfaceTable();
}

std::uint16_t ParsePathId(std::string_view path, std::string_view key) {
  if (key.empty() || path.size() < key.size()) return 0;
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  const auto it = std::search(path.begin(), path.end(), key.begin(), key.end(),
                              [&](char a, char b) { return lower(a) == lower(b); });
  if (it == path.end()) return 0;
  std::uint32_t value = 0;
  for (auto p = it + static_cast<long>(key.size()); p != path.end(); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    if (digit < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(digit);  // wraps like %x into 32 bits
  }
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

std::optional<PageType> PageTypeOfKind(std::uint16_t kind) {
  switch (kind) {
    case kKindKeyboard:
    case kKindKeyboardReceiver:
      return PageType::Keyboard;
    case kKindMouse:
    case kKindMouseReceiver:
      return PageType::Mouse;
    case kKindMousePad:
      return PageType::MousePad;
    case kKindHeadset:
      return PageType::Headset;
    default:
      return std::nullopt;
  }
}

}  // namespace device
