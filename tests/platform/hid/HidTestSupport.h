#pragma once
// Helpers shared by the HID tests: fixtures, inline hex descriptors, printable reports.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/PreparsedData.h"

namespace hidtest {

// Bytes of a hex text ("05 01 09 06 ..."); fails the test on bad text.
std::vector<std::uint8_t> Hex(std::string_view text);
// The bytes of tests/fixtures/hid/<name>.hex.
std::vector<std::uint8_t> Fixture(const std::string& name);
std::string FixturePath(const std::string& name);
// "02 05 00 ..." for failure messages.
std::string Dump(const std::vector<std::uint8_t>& bytes);
// Parses, failing the test when the descriptor is rejected.
std::shared_ptr<const hid::ReportDescriptor> Parse(const std::vector<std::uint8_t>& descriptor);

}  // namespace hidtest
