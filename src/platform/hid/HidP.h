#pragma once
// The HidP_ functions of HID.DLL that the transport relies on, over our own parsed data. Semantics
// follow Windows (report lengths must match exactly,
// report-id checks, status codes, counts on BUFFER_TOO_SMALL).
#include <cstdint>

#include "platform/hid/PreparsedData.h"
#include "platform/hid/Types.h"

namespace hid {

// HidP_GetCaps.
Status GetCaps(const PreparsedData* preparsed, Caps* caps);

// HidP_GetSpecificButtonCaps / HidP_GetSpecificValueCaps: 0 for page, link collection or usage
// means any. On entry *length is the room in `caps`; on return the number of caps written. No
// match: USAGE_NOT_FOUND with 0; more matches than room: BUFFER_TOO_SMALL with the room filled.
Status GetSpecificButtonCaps(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                             std::uint16_t usage, ButtonCaps* caps, std::uint16_t* length,
                             const PreparsedData* preparsed);
Status GetSpecificValueCaps(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                            std::uint16_t usage, ValueCaps* caps, std::uint16_t* length,
                            const PreparsedData* preparsed);

// HidP_MaxUsageListLength: the report counts of the button caps on the page (0 = every page).
std::uint32_t MaxUsageListLength(ReportType type, std::uint16_t usagePage,
                                 const PreparsedData* preparsed);

// HidP_GetUsages: the buttons that are on in the report, for one page (0 is not a wildcard), in cap
// and field order. *usageLength is the room on entry and the count on return; when the room is too
// small the list holds what fits, *usageLength what is needed and the result is BUFFER_TOO_SMALL.
Status GetUsages(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                 std::uint16_t* usageList, std::uint32_t* usageLength,
                 const PreparsedData* preparsed, const std::uint8_t* report,
                 std::uint32_t reportLength);

// HidP_GetUsageValue: the raw bits of a value usage, zero-extended. A value array (one usage over
// several fields) is read as one value of all its bits, at most 32.
Status GetUsageValue(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                     std::uint16_t usage, std::uint32_t* value, const PreparsedData* preparsed,
                     const std::uint8_t* report, std::uint32_t reportLength);

// HidP_GetScaledUsageValue: the value sign-extended when LogicalMin < 0 and scaled to the physical
// range (the logical value when the physical range is 0..0); 0 on every failure.
Status GetScaledUsageValue(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                           std::uint16_t usage, std::int32_t* value, const PreparsedData* preparsed,
                           const std::uint8_t* report, std::uint32_t reportLength);

// Reads `bits` (1..32) bits starting at bit `offset` of `data`, least significant bit first.
// The caller guarantees that the bits lie inside the buffer.
inline std::uint32_t ReadBits(const std::uint8_t* data, std::uint32_t offset, std::uint32_t bits) {
  const std::uint8_t* p = data + offset / 8;
  const std::uint32_t shift = offset % 8;
  if (shift == 0 && bits == 8) return *p;
  const std::uint32_t bytes = (shift + bits + 7) / 8;
  std::uint64_t v = 0;
  for (std::uint32_t i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  v >>= shift;
  return static_cast<std::uint32_t>(bits >= 32 ? v : v & ((std::uint64_t{1} << bits) - 1));
}

inline std::int32_t SignExtendBits(std::uint32_t v, std::uint32_t bits) {
  if (bits == 0 || bits >= 32) return static_cast<std::int32_t>(v);
  const std::uint32_t sign = 1u << (bits - 1);
  return static_cast<std::int32_t>((v ^ sign) - sign);
}

}  // namespace hid
