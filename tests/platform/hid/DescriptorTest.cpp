// The report-descriptor parser against public descriptors of real devices (the numbers
// Windows reports for them) and hand-made descriptors for the parser rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HidTestSupport.h"
#include "platform/hid/HidP.h"

namespace {

using hid::ReportType;
using hidtest::Fixture;
using hidtest::Hex;
using hidtest::Parse;

struct CollectionRow {
  const char* fixture;
  std::size_t index;
  std::uint16_t usagePage, usage;
  std::vector<std::uint8_t> inputIds;
  std::uint16_t in, out, feature;
  std::uint16_t inButtons, inValues, outButtons, outValues;
};

const std::vector<CollectionRow> kCollections = {
    {"a_gaming_keyboard_if1", 0, 0x01, 0x06, {0x01}, 21, 0, 0, 1, 0, 0, 0},
    {"a_gaming_keyboard_if1", 1, 0x01, 0x02, {0x02}, 9, 0, 0, 1, 4, 0, 0},
    {"a_gaming_keyboard_if1", 2, 0x0C, 0x01, {0x03}, 2, 0, 0, 7, 0, 0, 0},
    {"a_gaming_keyboard_if1", 3, 0xFF43, 0x0602, {0x11}, 20, 20, 0, 1, 0, 1, 0},
    {"a_gaming_keyboard_if1", 4, 0xFF43, 0x0604, {0x12}, 64, 64, 0, 1, 0, 1, 0},
    {"b_gaming_mouse_if2", 0, 0x01, 0x06, {0x01}, 9, 0, 0, 2, 0, 0, 0},
    {"b_gaming_mouse_if2", 1, 0x0C, 0x01, {0x03}, 5, 0, 0, 1, 0, 0, 0},
    {"b_gaming_mouse_if2", 2, 0x01, 0x80, {0x04}, 2, 0, 0, 3, 0, 0, 0},
    {"b_gaming_mouse_if2", 3, 0xFF00, 0x01, {0x10}, 7, 7, 0, 1, 0, 1, 0},
    {"b_gaming_mouse_if2", 4, 0xFF00, 0x02, {0x11}, 20, 20, 0, 1, 0, 1, 0},
    {"c_receiver_if1", 0, 0x01, 0x02, {0x02}, 8, 0, 0, 1, 4, 0, 0},
    {"c_receiver_if1", 1, 0x0C, 0x01, {0x03}, 5, 0, 0, 1, 0, 0, 0},
    {"c_receiver_if1", 2, 0x01, 0x80, {0x04}, 2, 0, 0, 3, 0, 0, 0},
    {"c_receiver_if1", 3, 0xFF00, 0x01, {0x10}, 7, 7, 0, 1, 0, 1, 0},
    {"c_receiver_if1", 4, 0xFF00, 0x02, {0x11}, 20, 20, 0, 1, 0, 1, 0},
    {"d_plain_keyboard", 0, 0x01, 0x06, {0x00}, 9, 2, 0, 2, 0, 1, 0},
    {"e_kernel_rewritten_keyboard", 0, 0x0C, 0x01, {0x01}, 3, 0, 0, 1, 0, 0, 0},
    {"e_kernel_rewritten_keyboard", 1, 0x01, 0x80, {0x02}, 2, 0, 0, 1, 0, 0, 0},
    {"e_kernel_rewritten_keyboard", 2, 0xFF00, 0x01, {0x03}, 2, 0, 0, 1, 0, 0, 0},
    {"e_kernel_rewritten_keyboard", 3, 0x01, 0x06, {0x04}, 8, 0, 0, 2, 0, 0, 0},
    {"e_kernel_rewritten_keyboard", 4, 0x01, 0x06, {0x05}, 8, 0, 0, 1, 0, 0, 0},
    {"e_kernel_rewritten_keyboard", 5, 0x01, 0x06, {0x06}, 8, 0, 0, 1, 0, 0, 0},
};

TEST(DescriptorFixtures, CollectionCounts) {
  EXPECT_EQ(Parse(Fixture("a_gaming_keyboard_if1"))->collections.size(), 5u);
  EXPECT_EQ(Parse(Fixture("b_gaming_mouse_if2"))->collections.size(), 5u);
  EXPECT_EQ(Parse(Fixture("c_receiver_if1"))->collections.size(), 5u);
  EXPECT_EQ(Parse(Fixture("d_plain_keyboard"))->collections.size(), 1u);
  EXPECT_EQ(Parse(Fixture("e_kernel_rewritten_keyboard"))->collections.size(), 6u);
  EXPECT_FALSE(Parse(Fixture("d_plain_keyboard"))->usesReportIds);
  EXPECT_TRUE(Parse(Fixture("a_gaming_keyboard_if1"))->usesReportIds);
}

TEST(DescriptorFixtures, CollectionsAsWindowsReportsThem) {
  for (const CollectionRow& row : kCollections) {
    SCOPED_TRACE(std::string(row.fixture) + " collection " + std::to_string(row.index + 1));
    const auto d = Parse(Fixture(row.fixture));
    ASSERT_TRUE(d);
    ASSERT_LT(row.index, d->collections.size());
    const hid::PreparsedData& pp = *d->collections[row.index];
    const hid::Caps& c = pp.caps();
    EXPECT_EQ(c.usagePage, row.usagePage);
    EXPECT_EQ(c.usage, row.usage);
    const auto ids = pp.reportIds(ReportType::Input);
    EXPECT_EQ(std::vector<std::uint8_t>(ids.begin(), ids.end()), row.inputIds);
    EXPECT_EQ(c.inputReportByteLength, row.in);
    EXPECT_EQ(c.outputReportByteLength, row.out);
    EXPECT_EQ(c.featureReportByteLength, row.feature);
    EXPECT_EQ(c.numberInputButtonCaps, row.inButtons);
    EXPECT_EQ(c.numberInputValueCaps, row.inValues);
    EXPECT_EQ(c.numberOutputButtonCaps, row.outButtons);
    EXPECT_EQ(c.numberOutputValueCaps, row.outValues);
    for (std::uint8_t id : row.inputIds)
      EXPECT_EQ(d->CollectionOf(ReportType::Input, id), int(row.index));
  }
}

TEST(DescriptorFixtures, PlainKeyboardCaps) {
  const auto d = Parse(Fixture("d_plain_keyboard"));
  const hid::PreparsedData& pp = *d->collections[0];
  const auto in = pp.buttonCaps(ReportType::Input);
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].usagePage, 0x07);
  EXPECT_TRUE(in[0].isRange);
  EXPECT_EQ(in[0].usageMin, 0xE0);
  EXPECT_EQ(in[0].usageMax, 0xE7);
  EXPECT_EQ(in[0].reportCount, 8);
  EXPECT_EQ(in[0].bitField, 0x02);
  EXPECT_EQ(in[0].dataIndexMin, 0);
  EXPECT_EQ(in[0].dataIndexMax, 7);
  EXPECT_EQ(in[1].usagePage, 0x07);
  EXPECT_EQ(in[1].usageMin, 0x00);
  EXPECT_EQ(in[1].usageMax, 0xA4);
  EXPECT_EQ(in[1].reportCount, 6);
  EXPECT_EQ(in[1].bitField, 0x00);
  EXPECT_EQ(in[1].logicalMax, 0xA4);
  EXPECT_EQ(in[1].dataIndexMin, 8);
  EXPECT_EQ(pp.caps().numberInputDataIndices, 8 + 0xA5);
  const auto out = pp.buttonCaps(ReportType::Output);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].usagePage, 0x08);
  EXPECT_EQ(out[0].usageMin, 1);
  EXPECT_EQ(out[0].usageMax, 5);
  EXPECT_EQ(out[0].reportCount, 5);
}

TEST(DescriptorFixtures, MouseValueCapsAndLinkCollections) {
  const auto d = Parse(Fixture("a_gaming_keyboard_if1"));
  const hid::PreparsedData& pp = *d->collections[1];
  EXPECT_EQ(pp.caps().numberLinkCollectionNodes, 2);
  const auto values = pp.valueCaps(ReportType::Input);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].usagePage, 0x01);
  EXPECT_EQ(values[0].usageMin, 0x30);
  EXPECT_FALSE(values[0].isRange);
  EXPECT_EQ(values[0].logicalMin, -32767);
  EXPECT_EQ(values[0].logicalMax, 32767);
  EXPECT_EQ(values[0].bitSize, 16);
  EXPECT_EQ(values[0].reportCount, 1);
  EXPECT_EQ(values[0].linkCollection, 1);
  EXPECT_EQ(values[0].linkUsagePage, 0x01);
  EXPECT_EQ(values[0].linkUsage, 0x01);
  EXPECT_EQ(values[1].usageMin, 0x31);
  EXPECT_EQ(values[2].usageMin, 0x38);
  EXPECT_EQ(values[2].logicalMin, -127);
  EXPECT_EQ(values[3].usagePage, 0x0C);  // a 2-byte usage takes the page in effect at the item
  EXPECT_EQ(values[3].usageMin, 0x238);
  EXPECT_EQ(pp.linkCollections()[0].firstChild, 1);
  EXPECT_EQ(pp.linkCollections()[1].parent, 0);
}

TEST(DescriptorFixtures, ArrayWithSingleUsagesMakesOneCapPerUsage) {
  const auto d = Parse(Fixture("b_gaming_mouse_if2"));
  const auto caps = d->collections[2]->buttonCaps(ReportType::Input);
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0].usageMin, 0x82);
  EXPECT_EQ(caps[1].usageMin, 0x81);
  EXPECT_EQ(caps[2].usageMin, 0x83);
  for (const auto& c : caps) {
    EXPECT_EQ(c.reportCount, 1);
    EXPECT_EQ(c.bitField, 0x60);
    EXPECT_EQ(c.logicalMin, 1);
    EXPECT_EQ(c.logicalMax, 3);
  }
  EXPECT_EQ(hid::MaxUsageListLength(ReportType::Input, 0x01, d->collections[2].get()), 3u);
}

TEST(DescriptorFixtures, VendorByteBufferIsOneButtonCap) {
  const auto d = Parse(Fixture("a_gaming_keyboard_if1"));
  const auto caps = d->collections[4]->buttonCaps(ReportType::Input);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].usagePage, 0xFF43);
  EXPECT_EQ(caps[0].usageMin, 0x04);
  EXPECT_EQ(caps[0].reportCount, 63);
  EXPECT_EQ(caps[0].reportId, 0x12);
}

// ---- hand-made descriptors ----

TEST(DescriptorRules, EmptyDescriptorHasNoCollections) {
  const auto d = Parse({});
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->collections.empty());
}

TEST(DescriptorRules, LogicalMaxIsSignExtendedByItemSize) {
  // 15 00 26 FF FF: LogicalMin 0, LogicalMax -1, as Windows reads it.
  const auto d = Parse(Hex("06 00 ff 09 01 a1 01 15 00 26 ff ff 75 10 95 01 09 02 81 02 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].logicalMin, 0);
  EXPECT_EQ(v[0].logicalMax, -1);
}

TEST(DescriptorRules, ExtendedUsageCarriesItsPage) {
  // Usage page 1, then a 4-byte usage 000C:00E9 and a 2-byte usage 0x30.
  const auto d =
      Parse(Hex("05 01 09 02 a1 01 0b e9 00 0c 00 09 30 15 00 25 7f 75 08 95 02 81 02 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].usagePage, 0x0C);
  EXPECT_EQ(v[0].usageMin, 0xE9);
  EXPECT_EQ(v[1].usagePage, 0x01);
  EXPECT_EQ(v[1].usageMin, 0x30);
}

TEST(DescriptorRules, UsagePageTakenAtTheMainItem) {
  // The usage is declared before the page changes: it takes the page in effect at Input.
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 30 05 09 15 00 25 7f 75 08 95 01 81 02 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].usagePage, 0x09);
}

TEST(DescriptorRules, PushPopRestoresGlobalsIncludingReportId) {
  const auto d = Parse(
      Hex("05 01 09 02 a1 01 85 01 75 08 95 01 15 00 25 7f a4 85 02 05 09 75 10 09 01 81 02 b4 "
          "09 30 81 02 c0"));
  const auto& pp = *d->collections[0];
  const auto v = pp.valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].reportId, 2);
  EXPECT_EQ(v[0].usagePage, 0x09);
  EXPECT_EQ(v[0].bitSize, 16);
  EXPECT_EQ(v[1].reportId, 1);  // popped
  EXPECT_EQ(v[1].usagePage, 0x01);
  EXPECT_EQ(v[1].bitSize, 8);
  EXPECT_EQ(pp.ReportLength(ReportType::Input, 1), 2u);
  EXPECT_EQ(pp.ReportLength(ReportType::Input, 2), 3u);
  EXPECT_EQ(pp.caps().inputReportByteLength, 3);
}

TEST(DescriptorRules, LocalsClearedAfterEveryMainItem) {
  // The usage before the Collection must not reach the field after it.
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 01 a1 00 15 00 25 7f 75 08 95 01 81 02 c0 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].usageMin, 0);  // a field without usage
}

TEST(DescriptorRules, LongItemsAreSkipped) {
  const auto d =
      Parse(Hex("05 01 09 02 a1 01 fe 03 10 aa bb cc 09 30 15 00 25 7f 75 08 95 01 81 02 c0"));
  ASSERT_EQ(d->collections.size(), 1u);
  EXPECT_EQ(d->collections[0]->valueCaps(ReportType::Input)[0].usageMin, 0x30);
}

TEST(DescriptorRules, DelimiterTakesTheFirstUsage) {
  const auto d =
      Parse(Hex("05 01 09 02 a1 01 a9 01 09 30 09 31 a9 00 15 00 25 7f 75 08 95 01 81 02 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].usageMin, 0x30);
}

TEST(DescriptorRules, ReportCountZeroMakesNoField) {
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 30 75 08 95 00 81 02 c0"));
  EXPECT_EQ(d->collections[0]->caps().inputReportByteLength, 0);
  EXPECT_EQ(d->collections[0]->caps().numberInputValueCaps, 0);
}

TEST(DescriptorRules, VariableFieldsTakeUsagesInOrderAndTheLastTakesTheRest) {
  // Three single usages over five 8-bit fields: caps of 1, 1 and 3 fields.
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 30 09 31 09 32 15 00 25 7f 75 08 95 05 81 02 c0"));
  const auto v = d->collections[0]->valueCaps(ReportType::Input);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].reportCount, 1);
  EXPECT_EQ(v[1].reportCount, 1);
  EXPECT_EQ(v[2].reportCount, 3);
}

TEST(DescriptorRules, RangeLongerThanItsFieldsIsCut) {
  const auto d = Parse(Hex("05 09 09 02 a1 01 19 01 29 20 15 00 25 01 75 01 95 10 81 02 c0"));
  const auto b = d->collections[0]->buttonCaps(ReportType::Input);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].usageMax, 0x10);
  EXPECT_EQ(b[0].reportCount, 16);
}

TEST(DescriptorRules, CollectionLeftOpenIsClosedAtTheEnd) {
  const auto d = Parse(Hex("05 01 09 02 a1 01 09 30 15 00 25 7f 75 08 95 01 81 02"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->clamped);
  EXPECT_EQ(d->collections[0]->caps().inputReportByteLength, 2);
}

TEST(DescriptorRules, ConstantFieldWiderThan32BitsIsPadding) {
  const auto d = Parse(Hex("06 00 ff 09 01 a1 01 75 40 95 01 81 01 c0"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->collections[0]->caps().inputReportByteLength, 9);
}

struct BadCase {
  const char* name;
  std::string hex;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DescriptorRules, BadDescriptorsAreRejectedWithAReason) {
  const std::vector<BadCase> cases = {
      {"truncated short item", "05 01 09 02 a1 01 26 ff"},
      {"truncated long item", "05 01 09 02 a1 01 fe 05 10 aa"},
      {"absurd report count", "06 00 ff 09 01 a1 01 75 08 96 ff ff 81 02 c0"},
      {"report size above 32", "06 00 ff 09 01 a1 01 75 21 95 01 81 02 c0"},
      {"end collection without open", "05 01 09 02 a1 01 c0 c0"},
      {"pop on empty stack", "05 01 09 02 a1 01 b4 c0"},
      {"push stack overflow", "05 01 09 02 a1 01 " + Repeat("a4 ", 17) + "c0"},
      {"report id 0", "05 01 09 02 a1 01 85 00 c0"},
      {"report id above 255", "05 01 09 02 a1 01 86 00 01 c0"},
      {"main item outside a collection", "75 08 95 01 81 02"},
      {"collections nested too deep", Repeat("a1 00 ", 33) + Repeat("c0 ", 33)},
      {"nested delimiter", "05 01 09 02 a1 01 a9 01 a9 01 c0"},
      {"report longer than 4096 bytes",
       "06 00 ff 09 01 a1 01 75 08 96 00 08 81 02 96 00 08 81 02 c0"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(hid::ParseReportDescriptor(Hex(c.hex), &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::vector<std::uint8_t> huge(4097, 0x00);  // 4097 bytes of "main item 0" (ignored tag)
  EXPECT_EQ(hid::ParseReportDescriptor(huge), nullptr);
}

// Descriptors that once made the parser refuse the interface or made opening it cost gigabytes.
// Windows and the kernel open each of them; so do we, with the lengths Windows computes.
struct Lengths {
  std::uint16_t in, out, feature;
  bool operator==(const Lengths&) const = default;
};

struct HostileRow {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool accepted;
  std::size_t collections;
  std::vector<Lengths> lengths;  // of the first collections; one entry stands for all when short
};

std::string Many(const std::string& prefix, int count, const std::string& each) {
  std::string out = prefix;
  for (int i = 0; i < count; ++i) out += each;
  return out;
}

TEST(DescriptorRules, HostileDescriptorsAsWindowsOpensThem) {
  const std::vector<HostileRow> rows = {
      {"usage maximum below minimum", Fixture("f_reversed_usage_range"), true, 1, {{5, 0, 0}}},
      {"usage range over two pages",
       Hex("05 01 09 02 a1 01 1b 01 00 09 00 2b 05 00 0c 00 15 00 25 01 75 01 95 08 81 02 c0"),
       true,
       1,
       {{2, 0, 0}}},
      {"one id in two collections", Fixture("g_shared_report_id"), true, 2, {{3, 0, 0}, {8, 8, 0}}},
      {"one id in two collections, 4095 bytes in each",
       Hex("06 00 ff 09 01 a1 01 85 05 75 08 96 ff 0f 81 02 c0 "
           "06 00 ff 09 02 a1 01 85 05 81 02 c0"),
       true,
       2,
       {{4096, 0, 0}, {4096, 0, 0}}},
      {"no ids, three collections",
       Fixture("h_no_ids_three_collections"),
       true,
       3,
       {{9, 2, 0}, {3, 0, 0}, {9, 0, 9}}},
      {"report before the first id", Fixture("i_report_before_first_id"), true, 1, {{3, 0, 0}}},
      {"300 collections", Fixture("j_300_collections"), true, 300, {{2, 0, 0}}},
      {"2000 empty collections", Hex(Many("", 2000, "a0 c0 ")), true, 2000, {{0, 0, 0}}},
      {"1500 usages in one item",
       Hex(Many("05 09 09 01 a1 01 75 08 95 01 26 ff 00", 1500, " 08") + " 81 00 c0"),
       true,
       1,
       {{2, 0, 0}}},
      {"400 array usages on one page", Fixture("k_hostile_array_usages"), true, 1, {{4096, 0, 0}}},
      {"255 reports of 32760 buttons",
       Fixture("l_hostile_button_bitmaps"),
       true,
       1,
       {{4096, 0, 0}}},
      {"65520 value usages of each kind",
       Fixture("m_hostile_value_usages"),
       true,
       1,
       {{4096, 4096, 4096}}},
      // Still refused: what cannot be parsed, and what the kernel refuses too.
      {"400 array usages, cut inside an item",
       [] {
         auto b = Fixture("k_hostile_array_usages");
         b.resize(500);
         b.back() = 0x0a;  // a 2-byte usage with its data missing
         return b;
       }(),
       false,
       0,
       {}},
      {"report id 0 item", Hex("06 00 ff 09 01 a1 01 85 00 75 08 95 01 81 02 c0"), false, 0, {}},
  };
  for (const HostileRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const auto d = hid::ParseReportDescriptor(row.bytes, &error);
    ASSERT_EQ(d != nullptr, row.accepted) << error;
    if (!d) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_EQ(d->collections.size(), row.collections);
    for (std::size_t i = 0; i < d->collections.size(); ++i) {
      const hid::Caps& c = d->collections[i]->caps();
      const Lengths expected = row.lengths[std::min(i, row.lengths.size() - 1)];
      EXPECT_EQ(
          (Lengths{c.inputReportByteLength, c.outputReportByteLength, c.featureReportByteLength}),
          expected)
          << "collection " << i + 1;
    }
  }
}

TEST(DescriptorRules, InputReportsOfASharedIdGoToTheFirstCollection) {
  // Id 5 is an input of both collections and an output of the second only.
  const auto g = Parse(Fixture("g_shared_report_id"));
  EXPECT_EQ(g->CollectionOfInputReport(5), 0);
  EXPECT_EQ(g->CollectionOf(ReportType::Output, 5), 1);
  EXPECT_EQ(g->CollectionOfInputReport(6), -1);
  EXPECT_TRUE(g->collections[1]->HasReport(ReportType::Input, 5));  // its own caps keep it
  // Without ids every report is id 0, declared by each collection.
  const auto h = Parse(Fixture("h_no_ids_three_collections"));
  EXPECT_FALSE(h->usesReportIds);
  EXPECT_EQ(h->CollectionOfInputReport(0), 0);
  EXPECT_EQ(h->CollectionOf(ReportType::Feature, 0), 2);
  const auto j = Parse(Fixture("j_300_collections"));
  EXPECT_EQ(j->CollectionOfInputReport(0), 0);
  EXPECT_EQ(j->collections[299]->caps().usage, 300);
  // A report before the first Report ID item has id 0, next to the numbered ones.
  const auto i = Parse(Fixture("i_report_before_first_id"));
  EXPECT_TRUE(i->usesReportIds);
  const auto ids = i->collections[0]->reportIds(ReportType::Input);
  EXPECT_EQ(std::vector<std::uint8_t>(ids.begin(), ids.end()), (std::vector<std::uint8_t>{0, 2}));
  EXPECT_EQ(i->collections[0]->ReportLength(ReportType::Input, 0), 2u);
  EXPECT_EQ(i->collections[0]->ReportLength(ReportType::Input, 2), 3u);
  EXPECT_EQ(i->CollectionOfInputReport(0), 0);
}

TEST(DescriptorRules, ReversedRangeRunsUpFromItsMinimumAsTheKernelReadsIt) {
  const auto d = Parse(Fixture("f_reversed_usage_range"));
  const auto b = d->collections[0]->buttonCaps(ReportType::Input);
  ASSERT_EQ(b.size(), 2u);
  // Sixteen variable buttons declared 0x10..0x01: 0x10 upward, one usage per field.
  EXPECT_EQ(b[0].usagePage, 0x09);
  EXPECT_TRUE(b[0].isRange);
  EXPECT_EQ(b[0].usageMin, 0x10);
  EXPECT_EQ(b[0].usageMax, 0x1F);
  EXPECT_EQ(b[0].reportCount, 16);
  // An array declared 0x20..0x05: 0x20 upward, as many usages as the kernel allows (12288).
  EXPECT_EQ(b[1].usagePage, 0x07);
  EXPECT_EQ(b[1].usageMin, 0x20);
  EXPECT_EQ(b[1].usageMax, 0x20 + 12287);
  EXPECT_EQ(b[1].reportCount, 2);
  // Near the end of the page the run stops at 0xFFFF; over two pages it stays on the first.
  const auto top = Parse(Hex("05 09 09 01 a1 01 1a f0 ff 29 01 75 08 95 01 81 00 c0"));
  EXPECT_EQ(top->collections[0]->buttonCaps(ReportType::Input)[0].usageMax, 0xFFFF);
  const auto pages = Parse(
      Hex("05 01 09 02 a1 01 1b 01 00 09 00 2b 05 00 0c 00 15 00 25 01 75 01 95 08 81 02 c0"));
  const auto p = pages->collections[0]->buttonCaps(ReportType::Input);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].usagePage, 0x09);
  EXPECT_EQ(p[0].usageMin, 1);
  EXPECT_EQ(p[0].usageMax, 8);
}

TEST(DescriptorRules, EveryTruncationOfTheFixturesIsSafe) {
  // Cut every fixture at every length: each prefix either parses or is rejected, nothing else.
  for (const char* name : {"a_gaming_keyboard_if1", "b_gaming_mouse_if2", "c_receiver_if1",
                           "d_plain_keyboard", "e_kernel_rewritten_keyboard"}) {
    const auto bytes = Fixture(name);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      const auto d = hid::ParseReportDescriptor(std::span(bytes.data(), n));
      if (!d) continue;
      for (const auto& c : d->collections) {
        EXPECT_LE(c->caps().inputReportByteLength, 4096);
      }
    }
  }
}

}  // namespace
