#pragma once
// The device side of the 64-byte command reports, as the firmware sees them. Kept apart from the
// host's protocol code on purpose: tests that pass against this model check the host against an
// independent reading of the protocol.
//
// Request and reply: [0] report id 4, [1..2] checksum (sum of bytes 3..63, little endian, low 16
// bits), [3] command, [4] data length, [5..6] address (little endian), [7] 0 in requests / status
// in replies (0xFF, 0xFE errors), [8..63] data.
#include <array>
#include <cstdint>
#include <span>

namespace emu {

inline constexpr std::size_t kReportBytes = 64;
inline constexpr std::uint8_t kReportId = 4;
inline constexpr std::size_t kDataOffset = 8;
inline constexpr std::size_t kMaxData = kReportBytes - kDataOffset;  // 56

using Report = std::array<std::uint8_t, kReportBytes>;

namespace command {
inline constexpr std::uint8_t ConfigBegin = 0x01, ConfigEnd = 0x02, ReadInfo = 0x03,
                              ReadSettings = 0x05, WriteSettings = 0x06, ReadKeyMap = 0x07,
                              WriteKeyMap = 0x09, WriteColours = 0x0B, LightFrame = 0x12,
                              WriteMacro = 0x15, WriteFixedImage = 0x17, ReadMemory = 0x1A,
                              ReadLedMap = 0x1B, HostLighting = 0x1C, LinkQuery = 0xAA;
}

namespace status {
inline constexpr std::uint8_t Ok = 0x00, Error = 0xFF, Refused = 0xFE;
}

inline std::uint16_t Checksum(std::span<const std::uint8_t, kReportBytes> report) {
  std::uint32_t sum = 0;
  for (std::size_t i = 3; i < kReportBytes; ++i) sum += report[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

inline std::uint16_t Address(const Report& r) {
  return static_cast<std::uint16_t>(r[5] | (r[6] << 8));
}

}  // namespace emu
