#pragma once
// The supported HID interfaces of the family, and the runtime slots claimed by the detection
// thread.
#include <array>
#include <cstdint>
#include <optional>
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

// What a row is looked up by: the device's ids, its kind and the interface's role.
struct InterfaceKey {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::uint16_t kind = 0;
  std::uint16_t role = 0;
  bool operator==(const InterfaceKey&) const = default;
};
inline InterfaceKey KeyOf(const InterfaceEntry& e) {
  return {e.VendorID, e.ProductID, e.kind, e.role};
}

// The first row of rows whose key (keyOf(row)) is key; nothing when none is.
template <class Rows, class KeyOfRow>
std::optional<std::size_t> FindRow(const Rows& rows, const InterfaceKey& key, KeyOfRow keyOf) {
  std::size_t i = 0;
  for (const auto& row : rows) {
    if (keyOf(row) == key) return i;
    ++i;
  }
  return std::nullopt;
}
// The row of the interface table with that key.
std::optional<std::size_t> FindInterfaceRow(const InterfaceKey& key);
// A fresh copy of the table for runtime use; a slot index is a row index.
using InterfaceSlots = InterfaceRows;
InterfaceSlots MakeInterfaceSlots();

// The hexadecimal number right after key ("vid_", "pid_", "&mi_", "&col") in a path, matched
// without regard to case; its low 16 bits. 0 when the key is missing.
std::uint16_t ParsePathId(std::string_view path, std::string_view key);

// The kinds of device page; the value is the page's index in tables kept per page type.
enum class PageType : std::uint8_t { Keyboard = 0, Mouse = 1, MousePad = 2, Headset = 3 };
inline constexpr std::size_t kPageTypes = 4;
inline constexpr std::array<PageType, kPageTypes> kAllPageTypes = {
    PageType::Keyboard, PageType::Mouse, PageType::MousePad, PageType::Headset};
constexpr std::size_t Index(PageType type) {
  return static_cast<std::size_t>(type);
}

// Page type of a kind (a receiver's is its device's); nothing for others.
std::optional<PageType> PageTypeOfKind(std::uint16_t kind);

}  // namespace device
