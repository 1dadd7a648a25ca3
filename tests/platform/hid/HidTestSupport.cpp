#include "HidTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/hid/HexText.h"

namespace hidtest {

std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(hid::ParseHexText(text, bytes, &error)) << error;
  return bytes;
}

std::string FixturePath(const std::string& name) {
  return std::string(HALVEX_HID_FIXTURES) + "/" + name + ".hex";
}

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::ifstream in(FixturePath(name));
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::stringstream text;
  text << in.rdbuf();
  return Hex(text.str());
}

std::string Dump(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x ", v);
    out += b;
  }
  return out;
}

std::shared_ptr<const hid::ReportDescriptor> Parse(const std::vector<std::uint8_t>& descriptor) {
  std::string error;
  auto d = hid::ParseReportDescriptor(descriptor, &error);
  EXPECT_TRUE(d) << "rejected: " << error << "\n" << Dump(descriptor);
  return d;
}

}  // namespace hidtest
