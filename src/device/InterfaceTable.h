#pragma once
// The supported HID interfaces of the family, and the runtime slots claimed by the detection
// thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace device {

enum DeviceKind : std::uint16_t {
  kKindKeyboard = 1,
  kKindMouse = 2,
  kKindMousePad = 3,
  kKindMouseReceiver = 6,
  kKindHeadset = 7,
  kKindKeyboardReceiver = 9,
};

inline constexpr std::uint16_t kRoleCommand = 0;
inline constexpr std::uint16_t kRoleConsumer = 0xFF;

struct InterfaceEntry {
  std::uint16_t VendorID = 0;
  std::uint16_t ProductID = 0;
  std::uint16_t interfaceNumber = 0;
  std::uint16_t collectionNumber = 0;
  std::uint16_t kind = 0;
  std::uint16_t role = 0;
  std::uint16_t connected = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t hasPartner = 0;
  std::uint16_t partnerRow = 0;
  std::string path;

  // Same identity: ids, numbers, kind, role, usage page and usage (not partner, state or path).
  bool EquivalentTo(const InterfaceEntry& other) const;
  bool Free() const { return !connected && path.empty(); }
};

inline constexpr std::size_t kInterfaceRows = 11;
using InterfaceRows = std::array<InterfaceEntry, kInterfaceRows>;

// The constant table of supported interfaces.
const InterfaceRows& InterfaceTable();
// A fresh copy of the table for runtime use; a slot index is a row index.
using InterfaceSlots = InterfaceRows;
InterfaceSlots MakeInterfaceSlots();

// The hexadecimal number right after key ("vid_", "pid_", "&mi_", "&col") in a path, matched
// without regard to case; its low 16 bits. 0 when the key is missing.
std::uint16_t ParsePathId(std::string_view path, std::string_view key);

// Page type of a kind: keyboard 0, mouse 1, mouse pad 2, headset 3; -1 for others.
int PageTypeOfKind(std::uint16_t kind);

}  // namespace device
