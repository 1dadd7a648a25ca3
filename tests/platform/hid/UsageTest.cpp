// The HidP_ data functions on sample reports: usages of button fields, raw and scaled values, and
// the Windows status codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HidTestSupport.h"
#include "platform/hid/HidP.h"

namespace {

using hid::ReportType;
using hid::Status;
using hidtest::Dump;
using hidtest::Fixture;
using hidtest::Hex;
using hidtest::Parse;

std::vector<std::uint16_t> Usages(const hid::PreparsedData& pp, std::uint16_t page,
                                  const std::vector<std::uint8_t>& report,
                                  Status* status = nullptr) {
  std::vector<std::uint16_t> list(64, 0xCDCD);
  std::uint32_t n = static_cast<std::uint32_t>(list.size());
  const Status s = hid::GetUsages(ReportType::Input, page, 0, list.data(), &n, &pp, report.data(),
                                  static_cast<std::uint32_t>(report.size()));
  if (status) {
    *status = s;
  } else {
    EXPECT_EQ(s, Status::Success) << Dump(report);
  }
  list.resize(s == Status::Success ? n : 0);
  return list;
}

struct UsageRow {
  const char* fixture;
  std::size_t collection;
  std::uint16_t page;
  const char* report;
  std::vector<std::uint16_t> usages;
};

TEST(Usages, SampleReports) {
  const std::vector<UsageRow> rows = {
      // Mouse buttons 1 and 3 (variable, range 1..16).
      {"a_gaming_keyboard_if1", 1, 0x09, "02 05 00 00 00 00 00 00 00", {1, 3}},
      {"a_gaming_keyboard_if1", 1, 0x09, "02 00 80 00 00 00 00 00 00", {16}},
      // Keyboard array 0..E7 over 20 bytes: values select usages; 0 means no key.
      {"a_gaming_keyboard_if1",
       0,
       0x07,
       "01 04 e1 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
       {0x04, 0xE1}},
      // Consumer control, seven 1-bit singles: bit 1 is 0xB6, bit 4 is 0xE9.
      {"a_gaming_keyboard_if1", 2, 0x0C, "03 12", {0xB6, 0xE9}},
      // Plain keyboard without ids: LeftShift and keys 4, 5 (array, 0 is "no key").
      {"d_plain_keyboard", 0, 0x07, "00 02 00 04 05 00 00 00 00", {0xE1, 0x04, 0x05}},
      // System control array with null state: 1 -> 0x82, 2 -> 0x81, 3 -> 0x83, 0 -> nothing.
      {"b_gaming_mouse_if2", 2, 0x01, "04 01", {0x82}},
      {"b_gaming_mouse_if2", 2, 0x01, "04 02", {0x81}},
      {"b_gaming_mouse_if2", 2, 0x01, "04 03", {0x83}},
      {"b_gaming_mouse_if2", 2, 0x01, "04 00", {}},
      // Consumer array 1..652 in two 16-bit fields.
      {"b_gaming_mouse_if2", 1, 0x0C, "03 e9 00 00 00", {0xE9}},
      {"b_gaming_mouse_if2", 1, 0x0C, "03 cd 00 8c 02", {0xCD, 0x28C}},
      {"b_gaming_mouse_if2", 1, 0x0C, "03 8d 02 00 00", {}},  // 653: outside the logical range
      // Eight 1-bit array fields with logical 0..1 (fixture E, collection 4): value v selects E0+v,
      // so every field reports a usage (this is the descriptor the kernel rewrites).
      {"e_kernel_rewritten_keyboard",
       3,
       0x07,
       "04 02 00 00 00 00 00 00",
       {0xE0, 0xE1, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0}},
      // Reversed ranges run up from their minimum: buttons 0x10.., array 0x20.. (fixture F).
      {"f_reversed_usage_range", 0, 0x09, "01 01 80 00 00", {0x10, 0x1F}},
      {"f_reversed_usage_range", 0, 0x07, "01 00 00 00 05", {0x20, 0x25}},
      // No ids: the second collection reads its own id-0 report (fixture H).
      {"h_no_ids_three_collections", 1, 0x0C, "00 e9 00", {0xE9}},
      {"h_no_ids_three_collections", 0, 0x07, "00 02 00 04 05 00 00 00 00", {0xE1, 0x04, 0x05}},
      // The report before the first id has id 0 (fixture I), padded to the longest report.
      {"i_report_before_first_id", 0, 0x09, "00 05 00", {1, 3}},
  };
  for (const UsageRow& row : rows) {
    SCOPED_TRACE(std::string(row.fixture) + " " + row.report);
    const auto d = Parse(Fixture(row.fixture));
    EXPECT_EQ(Usages(*d->collections[row.collection], row.page, Hex(row.report)), row.usages);
  }
}

struct ValueRow {
  const char* fixture;
  std::size_t collection;
  std::uint16_t page, usage;
  const char* report;
  std::uint32_t raw;
  std::int32_t scaled;
};

TEST(Values, SampleReports) {
  const std::vector<ValueRow> rows = {
      // 16-bit X/Y, logical -32767..32767.
      {"a_gaming_keyboard_if1", 1, 0x01, 0x30, "02 00 00 fb ff 07 00 00 00", 0xFFFB, -5},
      {"a_gaming_keyboard_if1", 1, 0x01, 0x31, "02 00 00 fb ff 07 00 00 00", 7, 7},
      {"a_gaming_keyboard_if1", 1, 0x01, 0x38, "02 00 00 00 00 00 00 ff 00", 0xFF, -1},
      {"a_gaming_keyboard_if1", 1, 0x0C, 0x238, "02 00 00 00 00 00 00 00 02", 2, 2},
      // 12-bit X/Y packed: X = -2 (0xFFE), Y = 5.
      {"c_receiver_if1", 0, 0x01, 0x30, "02 00 00 fe 5f 00 00 00", 0xFFE, -2},
      {"c_receiver_if1", 0, 0x01, 0x31, "02 00 00 fe 5f 00 00 00", 5, 5},
      // Id 5 in two collections (fixture G): each lays out its own report after the id byte.
      {"g_shared_report_id", 0, 0xFF00, 0x02, "05 aa bb", 0xBB, 0xBB},
      {"g_shared_report_id", 1, 0xFF00, 0x03, "05 11 22 33 44 55 66 77", 0x11, 0x11},
      {"i_report_before_first_id", 0, 0x01, 0x30, "02 fb 07", 0xFB, -5},
      {"i_report_before_first_id", 0, 0x01, 0x31, "02 fb 07", 0x07, 7},
  };
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(std::string(row.fixture) + " " + row.report);
    const auto d = Parse(Fixture(row.fixture));
    const auto& pp = *d->collections[row.collection];
    const auto report = Hex(row.report);
    std::uint32_t raw = 0;
    std::int32_t scaled = 0;
    const auto n = static_cast<std::uint32_t>(report.size());
    EXPECT_EQ(
        hid::GetUsageValue(ReportType::Input, row.page, 0, row.usage, &raw, &pp, report.data(), n),
        Status::Success);
    EXPECT_EQ(raw, row.raw);
    EXPECT_EQ(hid::GetScaledUsageValue(ReportType::Input, row.page, 0, row.usage, &scaled, &pp,
                                       report.data(), n),
              Status::Success);
    EXPECT_EQ(scaled, row.scaled);
  }
}

// Buttons page 9 in report 1, X in report 2, a scaled value in report 3.
const char* kTwoReports =
    "05 01 09 02 a1 01 "
    "85 01 05 09 19 01 29 08 15 00 25 01 75 01 95 08 81 02 "
    "85 02 05 01 09 30 15 81 25 7f 75 08 95 01 81 02 "
    "85 03 09 31 15 00 26 ff 00 35 00 46 e8 03 81 02 "
    "09 32 15 00 25 0a 81 42 "
    "c0";

class Statuses : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = Parse(Hex(kTwoReports));
    ASSERT_TRUE(d_);
    pp_ = d_->collections[0].get();
    ASSERT_EQ(pp_->caps().inputReportByteLength, 3);
  }
  Status Value(std::uint16_t usage, const std::vector<std::uint8_t>& report, std::uint32_t* raw) {
    return hid::GetUsageValue(ReportType::Input, 0x01, 0, usage, raw, pp_, report.data(),
                              static_cast<std::uint32_t>(report.size()));
  }
  Status Scaled(std::uint16_t usage, const std::vector<std::uint8_t>& report, std::int32_t* v) {
    return hid::GetScaledUsageValue(ReportType::Input, 0x01, 0, usage, v, pp_, report.data(),
                                    static_cast<std::uint32_t>(report.size()));
  }
  std::shared_ptr<const hid::ReportDescriptor> d_;
  const hid::PreparsedData* pp_ = nullptr;
};

TEST_F(Statuses, ReportLengthMustMatchExactly) {
  std::vector<std::uint16_t> list(8);
  std::uint32_t n = 8;
  const auto shortReport = Hex("01 05");
  EXPECT_EQ(hid::GetUsages(ReportType::Input, 0x09, 0, list.data(), &n, pp_, shortReport.data(), 2),
            Status::InvalidReportLength);
  const auto longReport = Hex("01 05 00 00");
  EXPECT_EQ(hid::GetUsages(ReportType::Input, 0x09, 0, list.data(), &n, pp_, longReport.data(), 4),
            Status::InvalidReportLength);
}

TEST_F(Statuses, UsageInAnotherReportIsIncompatibleReportId) {
  Status s;
  Usages(*pp_, 0x09, Hex("02 05 00"), &s);
  EXPECT_EQ(s, Status::IncompatibleReportId);
  std::uint32_t raw = 0;
  EXPECT_EQ(Value(0x30, Hex("01 05 00"), &raw), Status::IncompatibleReportId);
  Usages(*pp_, 0x07, Hex("01 05 00"), &s);
  EXPECT_EQ(s, Status::UsageNotFound);
  EXPECT_EQ(Value(0x40, Hex("02 05 00"), &raw), Status::UsageNotFound);
  Usages(*pp_, 0x00, Hex("01 05 00"), &s);  // page 0 is not a wildcard
  EXPECT_EQ(s, Status::UsageNotFound);
}

TEST_F(Statuses, NothingPressedIsSuccessWithCountZero) {
  EXPECT_TRUE(Usages(*pp_, 0x09, Hex("01 00 00")).empty());
}

TEST_F(Statuses, TooSmallListGivesTheCountNeeded) {
  const auto report = Hex("01 0f 00");
  std::uint16_t list[2] = {};
  std::uint32_t n = 2;
  EXPECT_EQ(hid::GetUsages(ReportType::Input, 0x09, 0, list, &n, pp_, report.data(), 3),
            Status::BufferTooSmall);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
}

TEST_F(Statuses, ScaledValueUsesThePhysicalRange) {
  std::int32_t v = -1;
  EXPECT_EQ(Scaled(0x31, Hex("03 80 00"), &v), Status::Success);
  EXPECT_EQ(v, 128 * 1000 / 255);
  EXPECT_EQ(Scaled(0x31, Hex("03 ff 00"), &v), Status::Success);
  EXPECT_EQ(v, 1000);
}

TEST_F(Statuses, OutOfRangeIsNullOnlyWithANullState) {
  std::int32_t v = 5;
  EXPECT_EQ(Scaled(0x32, Hex("03 00 0b"), &v), Status::Null);  // 11 > 10, field has a null state
  EXPECT_EQ(v, 0);
  std::uint32_t raw = 0;
  EXPECT_EQ(Value(0x32, Hex("03 00 0b"), &raw), Status::Success);
  EXPECT_EQ(raw, 11u);
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 30 15 00 25 0a 75 08 95 01 81 02 c0"));
  const auto report = Hex("00 0b");
  v = 5;
  EXPECT_EQ(hid::GetScaledUsageValue(ReportType::Input, 1, 0, 0x30, &v, d->collections[0].get(),
                                     report.data(), 2),
            Status::ValueOutOfRange);
  EXPECT_EQ(v, 0);
}

TEST(StatusRules, LogicalMinAboveMaxIsBadLogPhyValues) {
  // 15 00 26 ff ff: LogicalMax -1 < LogicalMin 0.
  const auto d = Parse(Hex("06 00 ff 09 01 a1 01 15 00 26 ff ff 75 10 95 01 09 02 81 02 c0"));
  const auto report = Hex("00 01 00");
  std::int32_t v = 9;
  EXPECT_EQ(hid::GetScaledUsageValue(ReportType::Input, 0xFF00, 0, 0x02, &v,
                                     d->collections[0].get(), report.data(), 3),
            Status::BadLogPhyValues);
  EXPECT_EQ(v, 0);
  std::uint32_t raw = 0;
  EXPECT_EQ(hid::GetUsageValue(ReportType::Input, 0xFF00, 0, 0x02, &raw, d->collections[0].get(),
                               report.data(), 3),
            Status::Success);
  EXPECT_EQ(raw, 1u);
}

TEST(StatusRules, RangeValueCapsOffsetByUsage) {
  // Values 0x30..0x32, 4 bits each.
  const auto d = Parse(
      Hex("05 01 09 02 a1 01 19 30 29 32 15 00 25 0f 75 04 95 03 81 02 75 04 95 01 81 01 c0"));
  const auto report = Hex("00 21 03");
  for (std::uint16_t u = 0x30; u <= 0x32; ++u) {
    std::uint32_t raw = 0;
    EXPECT_EQ(hid::GetUsageValue(ReportType::Input, 1, 0, u, &raw, d->collections[0].get(),
                                 report.data(), 3),
              Status::Success);
    EXPECT_EQ(raw, u - 0x30u + 1u);
  }
}

TEST(StatusRules, SpecificCaps) {
  const auto d = Parse(Fixture("d_plain_keyboard"));
  const auto* pp = d->collections[0].get();
  hid::ButtonCaps caps[4];
  std::uint16_t n = 4;
  EXPECT_EQ(hid::GetSpecificButtonCaps(ReportType::Input, 0, 0, 0, caps, &n, pp), Status::Success);
  EXPECT_EQ(n, 2);
  n = 4;
  EXPECT_EQ(hid::GetSpecificButtonCaps(ReportType::Input, 0x07, 0, 0xE3, caps, &n, pp),
            Status::Success);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(caps[0].usageMin, 0xE0);
  n = 4;
  EXPECT_EQ(hid::GetSpecificButtonCaps(ReportType::Input, 0x0C, 0, 0, caps, &n, pp),
            Status::UsageNotFound);
  EXPECT_EQ(n, 0);
  n = 1;
  EXPECT_EQ(hid::GetSpecificButtonCaps(ReportType::Input, 0, 0, 0, caps, &n, pp),
            Status::BufferTooSmall);
  EXPECT_EQ(n, 1);
  hid::ValueCaps values[1];
  n = 1;
  EXPECT_EQ(hid::GetSpecificValueCaps(ReportType::Input, 0, 0, 0, values, &n, pp),
            Status::UsageNotFound);
  EXPECT_EQ(hid::MaxUsageListLength(ReportType::Input, 0, pp), 14u);
  EXPECT_EQ(hid::MaxUsageListLength(ReportType::Input, 0x07, pp), 14u);
  EXPECT_EQ(hid::MaxUsageListLength(ReportType::Output, 0x08, pp), 5u);
  EXPECT_EQ(hid::MaxUsageListLength(ReportType::Feature, 0, pp), 0u);
  EXPECT_EQ(hid::GetCaps(nullptr, nullptr), Status::InvalidPreparsedData);
  EXPECT_EQ(hid::GetSpecificButtonCaps(static_cast<ReportType>(3), 0, 0, 0, caps, &n, pp),
            Status::InvalidReportType);
}

}  // namespace
