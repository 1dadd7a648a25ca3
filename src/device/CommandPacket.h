#pragma once
// The 64-byte command report, request and reply alike.
//   [0] report id 0x04 (requests) / report id (replies)
//   [1..2] checksum, little endian: low 16 bits of the sum of bytes 3..63 of the request
//   [3] command code; replies echo it (0xAA from a receiver whose device is unreachable)
//   [4] data bytes in this packet (chunked and single-packet transfers), else 0
//   [5..6] address, little endian
//   [7] 0 in requests; status in replies: 0xFF and 0xFE are errors, anything else success
//   [8..63] data, up to 56 bytes
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace device {

struct CommandPacket {
  static constexpr std::size_t kSize = 64;
  static constexpr std::size_t kData = 8;
  static constexpr std::size_t kMaxData = kSize - kData;
  static constexpr std::uint8_t kReportId = 0x04;
  enum : std::size_t {
    Id = 0,
    SumLow = 1,
    SumHigh = 2,
    Command = 3,
    Length = 4,
    AddressLow = 5,
    AddressHigh = 6,
    Status = 7
  };

  std::array<std::uint8_t, kSize> bytes{};

  // A zero-filled request for a command.
  static CommandPacket Request(std::uint8_t command);
  void SetLength(std::uint8_t length) { bytes[Length] = length; }
  void SetAddress(std::uint16_t address);
  std::span<std::uint8_t, kMaxData> Data() {
    return std::span<std::uint8_t, kMaxData>(bytes.data() + kData, kMaxData);
  }
  // Computes the checksum into bytes 1..2; call after every other byte is in place.
  void Seal();
  static std::uint16_t Checksum(std::span<const std::uint8_t, kSize> packet);
};

static_assert(sizeof(CommandPacket) == CommandPacket::kSize);

}  // namespace device
