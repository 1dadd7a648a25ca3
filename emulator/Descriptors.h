#pragma once
// Report descriptors of the emulated interfaces.
#include <cstdint>
#include <vector>

namespace emu {

// Interface 1 of the keyboard, mouse, mouse pad and their receivers: four top-level collections,
// in this order: keyboard (01:06, id 1), system control (01:80, id 2), consumer control (0C:01,
// id 3, one 16-bit usage per report) and the vendor command collection (FF1C:92, id 4, 63 data
// bytes in and out, so 64-byte reports with the id).
const std::vector<std::uint8_t>& CommandInterfaceDescriptor();

// The headset's interface 3: one consumer-control collection with the volume keys (id 1) and the
// LED output report (id 0xFF, 10 data bytes: 11-byte reports with the id).
const std::vector<std::uint8_t>& HeadsetDescriptor();

inline constexpr std::uint8_t kConsumerReportId = 3;
inline constexpr std::uint8_t kHeadsetLedReportId = 0xFF;
inline constexpr std::size_t kHeadsetLedReportBytes = 11;

}  // namespace emu
