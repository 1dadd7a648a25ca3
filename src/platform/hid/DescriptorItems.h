#pragma once
// First stage of the report-descriptor parser: walks the items (short and long), keeps the global
// and local state, and produces the main items and collections of the interface. A report
// descriptor is device input: every count and size is checked against the limits below, and a
// descriptor that breaks them is rejected with a reason. What Windows and the kernel take is not
// refused: reversed usage ranges, one report id in several top-level collections, reports without
// id among reports with ids, and any number of collections, main items and usages (each takes at
// least one byte, so the 4096-byte limit bounds them).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/Types.h"

namespace hid {

namespace limits {
inline constexpr std::size_t kMaxDescriptorBytes = 4096;  // HID_MAX_DESCRIPTOR_SIZE
inline constexpr std::uint32_t kMaxReportBytes = 4096;    // one report, id byte included
inline constexpr std::uint32_t kMaxFieldBits = 32;        // Report Size of a data field
inline constexpr int kMaxCollectionDepth = 32;
inline constexpr int kMaxPushDepth = 16;
// A range whose maximum lies below its minimum (or on another page) runs upward from the minimum,
// as the kernel reads it, for at most this many usages (HID_MAX_USAGES) and never past the page.
inline constexpr std::uint32_t kMaxRunawayRangeUsages = 12288;
}  // namespace limits

// One entry of a main item's usage list: a single usage or a Usage Minimum..Maximum range, with the
// page resolved (the page in effect at the main item, or the high half of a 4-byte usage).
struct UsageEntry {
  std::uint16_t page = 0;
  std::uint16_t min = 0;
  std::uint16_t max = 0;
  bool isRange = false;
  std::uint32_t Size() const { return std::uint32_t{max} - min + 1; }
};

// An Input, Output or Feature item.
struct MainItem {
  ReportType type = ReportType::Input;
  std::uint8_t reportId = 0;
  std::uint16_t flags = 0;  // bit 0 constant, 1 variable, 2 relative, 6 null state
  std::uint32_t bitOffset =
      0;  // of the first field, from the start of the report (id byte = bits 0-7)
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::int32_t logicalMin = 0, logicalMax = 0;
  std::int32_t physicalMin = 0, physicalMax = 0;
  std::uint32_t unit = 0, unitExponent = 0;
  std::uint16_t topCollection = 0;   // 0-based index of the top-level collection
  std::uint16_t linkCollection = 0;  // node within that collection; 0 = the collection itself
  std::vector<UsageEntry> usages;
  std::uint16_t stringMin = 0, stringMax = 0;
  std::uint16_t designatorMin = 0, designatorMax = 0;
  bool isStringRange = false;
  bool isDesignatorRange = false;

  bool IsConstant() const { return (flags & 0x01) != 0; }
  bool IsVariable() const { return (flags & 0x02) != 0; }
  bool IsRelative() const { return (flags & 0x04) != 0; }
  bool HasNullState() const { return (flags & 0x40) != 0; }
  // As Windows does: an Array field, or a Variable field of Report Size 1.
  bool IsButton() const { return !IsVariable() || reportSize == 1; }
  std::uint64_t Bits() const { return std::uint64_t{reportSize} * reportCount; }
};

struct CollectionInfo {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint8_t type = 0;             // 0 physical, 1 application, 2 logical, ...
  std::int32_t parent = -1;          // index into the same list; -1 for a top-level collection
  std::uint16_t topCollection = 0;   // 0-based index of its top-level collection
  std::uint16_t linkCollection = 0;  // its number within the top-level collection (0 for the TLC)
};

struct DescriptorItems {
  std::vector<MainItem> items;              // in descriptor order
  std::vector<CollectionInfo> collections;  // in descriptor order
  std::size_t topCollectionCount = 0;
  bool usesReportIds = false;
  bool clamped = false;  // the descriptor ended inside a collection (closed implicitly)
};

// Returns false with a reason when the descriptor is rejected.
bool ParseDescriptorItems(std::span<const std::uint8_t> descriptor, DescriptorItems& out,
                          std::string& error);

}  // namespace hid
