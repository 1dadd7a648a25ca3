#include "device/CommandPacket.h"

namespace device {

CommandPacket CommandPacket::Request(std::uint8_t command) {
  CommandPacket packet;
  packet.bytes[Id] = kReportId;
  packet.bytes[Command] = command;
  return packet;
}

void CommandPacket::SetAddress(std::uint16_t address) {
  bytes[AddressLow] = static_cast<std::uint8_t>(address & 0xFF);
  bytes[AddressHigh] = static_cast<std::uint8_t>(address >> 8);
}

std::uint16_t CommandPacket::Checksum(std::span<const std::uint8_t, kSize> packet) {
  std::uint32_t sum = 0;
  for (std::size_t i = Command; i < kSize; ++i) sum += packet[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void CommandPacket::Seal() {
  const std::uint16_t sum = Checksum(bytes);
  bytes[SumLow] = static_cast<std::uint8_t>(sum & 0xFF);
  bytes[SumHigh] = static_cast<std::uint8_t>(sum >> 8);
}

}  // namespace device
