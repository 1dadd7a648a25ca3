#pragma once
// Failure messages that show 64-byte command reports decoded instead of as 64 raw numbers: report
// id, checksum (and whether the bytes give it), command, length, address, status and the payload
// in hex. Decoded here, from the wire layout alone, so that the printer shares nothing with the
// code under test:
//   [0] report id  [1..2] checksum, low 16 bits of the sum of bytes 3..63, little endian
//   [3] command  [4] data length  [5..6] address, little endian  [7] status  [8..63] data
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>

namespace testsupport {

inline std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  char byte[4];
  for (const std::uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
    text += byte;
  }
  return text;
}

// "[id 04 cmd 05 len 8 addr 0x0040 status 00 sum 0x0145 ok | data 40 41 ... (+48 zero bytes)]"
inline std::string DescribeReport(std::span<const std::uint8_t> report) {
  if (report.size() != 64)
    return "[" + std::to_string(report.size()) + " bytes: " + HexBytes(report) + "]";
  unsigned computed = 0;
  for (std::size_t i = 3; i < report.size(); ++i) computed += report[i];
  computed &= 0xFFFF;
  const unsigned sum = report[1] | (report[2] << 8);
  char head[160];
  std::snprintf(head, sizeof head, "[id %02X cmd %02X len %u addr 0x%04X status %02X sum 0x%04X ",
                report[0], report[3], report[4], report[5] | (report[6] << 8), report[7], sum);
  std::string text = head;
  if (sum == computed) {
    text += "ok";
  } else {
    char bad[40];
    std::snprintf(bad, sizeof bad, "(bytes give 0x%04X)", computed);
    text += bad;
  }
  const auto data = report.subspan(8);
  std::size_t used = data.size();
  while (used > 0 && data[used - 1] == 0) --used;
  if (used == 0) return text + " | data all zero]";
  text += " | data " + HexBytes(data.first(used));
  if (used < data.size()) text += " (+" + std::to_string(data.size() - used) + " zero bytes)";
  return text + "]";
}

}  // namespace testsupport

// emu::Report and the other 64-byte reports are std::arrays, which have no namespace of ours for a
// PrintTo to live in: GoogleTest is told directly.
template <>
class testing::internal::UniversalPrinter<std::array<std::uint8_t, 64>> {
 public:
  static void Print(const std::array<std::uint8_t, 64>& report, std::ostream* os) {
    *os << testsupport::DescribeReport(report);
  }
};
