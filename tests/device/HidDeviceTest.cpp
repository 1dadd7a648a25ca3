// HidDevice on the virtual backend: enumeration into the doubling path list, open and close,
// capabilities and HidData records, transfers with their timeout rules, unpacking, and the edge
// cases that matter: aborts, pending transfers at close, failed enumerations.
#include "device/HidDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "HidTestSupport.h"
#include "platform/hid/Virtual.h"
#include "support/Waits.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hidtest::Fixture;
using hidtest::Hex;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The 64-byte command interface of the External interfaces: usage page 0xFF1C, usage 0x92,
// report id 4 with 63 data bytes both ways.
const char* kCommandInterface =
    "06 1c ff 09 92 a1 01 85 04 15 00 26 ff 00 75 08 95 3f 09 01 81 00 09 01 91 00 c0";

// Echoes each output report with byte 1 incremented, unless silent.
class Echo : public hid::virt::Device {
 public:
  hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface& iface,
                                         std::span<const std::uint8_t> report, bool) override {
    if (stall) return hid::virt::OutputAnswer::Stall;
    if (!silent) {
      std::vector<std::uint8_t> reply(report.begin(), report.end());
      ++reply[1];
      iface.SendInput(reply);
    }
    return hid::virt::OutputAnswer::Accept;
  }
  std::atomic<bool> silent{false};
  std::atomic<bool> stall{false};
};

class HidDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { hid::UseVirtualBackend(); }
  void TearDown() override { hid::virt::Bus::Instance().RemoveAll(); }

  std::shared_ptr<hid::virt::Interface> Plug(const std::vector<std::uint8_t>& descriptor,
                                             int interfaceNumber = 2,
                                             std::uint16_t productId = 0x5055) {
    hid::virt::DeviceDescription d;
    d.vendorId = 0x320F;
    d.productId = productId;
    d.versionNumber = 0x0100;
    d.interfaceNumber = interfaceNumber;
    d.reportDescriptor = descriptor;
    auto iface = hid::virt::Bus::Instance().Plug(d, echo_);
    EXPECT_TRUE(iface);
    return iface;
  }
  std::vector<std::string> Listed(HidDevice& dev) {
    std::vector<std::string> out;
    while (const std::string* p = dev.NextHidPath()) out.push_back(*p);
    return out;
  }

  std::shared_ptr<Echo> echo_ = std::make_shared<Echo>();
};

// ---- enumeration ----

TEST_F(HidDeviceTest, NoInterfacesGivesAnEmptyList) {
  HidDevice dev;
  EXPECT_EQ(dev.NextHidPath(), nullptr);  // never enumerated
  ASSERT_TRUE(dev.EnumerateHidPaths());
  EXPECT_EQ(dev.pathCount(), 0);
  EXPECT_EQ(dev.NextHidPath(), nullptr);
}

TEST_F(HidDeviceTest, PathListGrowsByDoublingAndKeepsOrder) {
  const auto descriptor = Hex(kCommandInterface);
  std::vector<std::string> plugged;
  struct Step {
    int count;
    int capacity;
  };
  int n = 0;
  for (const Step step : {Step{8, 8}, Step{9, 16}, Step{16, 16}, Step{17, 32}, Step{32, 32},
                          Step{33, 64}, Step{40, 64}}) {
    while (n < step.count) {
      auto iface = Plug(descriptor, 0, static_cast<std::uint16_t>(0x6000 + n));
      plugged.push_back(iface->paths()[0]);
      ++n;
    }
    HidDevice dev;
    ASSERT_TRUE(dev.EnumerateHidPaths());
    EXPECT_EQ(dev.pathCount(), step.count);
    EXPECT_EQ(dev.pathCapacity(), step.capacity);
    EXPECT_EQ(Listed(dev), plugged);
    EXPECT_EQ(dev.NextHidPath(), nullptr);
  }
}

TEST_F(HidDeviceTest, FreeHidPathsEmptiesTheListButKeepsTheCount) {
  Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(dev.EnumerateHidPaths());
  dev.FreeHidPaths();
  EXPECT_EQ(dev.pathCount(), 1);
  EXPECT_EQ(dev.NextHidPath(), nullptr);
  ASSERT_TRUE(dev.EnumerateHidPaths());  // a new enumeration resets the cursor
  EXPECT_NE(dev.NextHidPath(), nullptr);
}

TEST_F(HidDeviceTest, FailedEnumerationIsAnOrdinaryFailure) {
  // the hidraw backend on a class folder that cannot be listed.
  const auto dir = std::filesystem::temp_directory_path() / "halvex-hid-a11";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sys/class");
  { std::ofstream(dir / "sys/class/hidraw") << "x"; }
  hid::UseHidrawBackend({dir / "sys", dir / "dev"});
  HidDevice dev;
  EXPECT_FALSE(dev.EnumerateHidPaths());
  EXPECT_EQ(dev.pathCount(), 0);
  EXPECT_EQ(dev.NextHidPath(), nullptr);
  // The next pass works once the tree is readable again.
  std::filesystem::remove(dir / "sys/class/hidraw");
  std::filesystem::create_directories(dir / "sys/class/hidraw");
  EXPECT_TRUE(dev.EnumerateHidPaths());
  std::filesystem::remove_all(dir);
}

// ---- open, caps and path numbers ----

TEST_F(HidDeviceTest, OpenLoadsCapabilitiesAndHidData) {
  auto iface = Plug(Fixture("d_plain_keyboard"), 0);
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  EXPECT_TRUE(dev.isOpen());
  EXPECT_EQ(dev.attributes().vendorId, 0x320F);
  EXPECT_EQ(dev.attributes().productId, 0x5055);
  EXPECT_EQ(dev.caps().usagePage, 0x01);
  EXPECT_EQ(dev.caps().usage, 0x06);
  EXPECT_EQ(dev.caps().inputReportByteLength, 9);
  EXPECT_EQ(dev.caps().outputReportByteLength, 2);
  ASSERT_EQ(dev.inputDataLength(), 2u);
  const HidData* d = dev.inputData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].isButton, 1);
  EXPECT_EQ(d[0].usagePage, 0x07);
  EXPECT_EQ(d[0].button.usageMin, 0xE0u);
  EXPECT_EQ(d[0].button.usageMax, 0xE7u);
  EXPECT_EQ(d[0].button.maxUsageCount, 8u);  // its own cap: eight fields, eight usages
  EXPECT_EQ(d[0].button.usages.size(), 8u);
  EXPECT_EQ(d[1].button.usageMin, 0x00u);
  EXPECT_EQ(d[1].button.usageMax, 0xA4u);
  EXPECT_EQ(d[1].button.maxUsageCount, 6u);  // six array fields
  EXPECT_EQ(d[1].button.usages.size(), 6u);
  EXPECT_EQ(d[0].status, hid::Status::Success);
  // Output and feature: caps and buffers, but no records (nothing unpacks them).
  EXPECT_EQ(dev.outputButtonCaps().size(), 1u);
  EXPECT_NE(dev.outputReportBuffer(), nullptr);
  EXPECT_EQ(dev.outputDataLength(), 0u);
  EXPECT_EQ(dev.featureDataLength(), 0u);
  EXPECT_EQ(dev.interfaceNumber(), 0u);
  EXPECT_EQ(dev.collectionNumber(), 0u);
  ASSERT_NE(dev.inputReportBuffer(), nullptr);
}

TEST_F(HidDeviceTest, ValueCapsGiveOneRecordPerUsage) {
  auto iface = Plug(Fixture("a_gaming_keyboard_if1"), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[1], {.read = true, .overlapped = true}));
  ASSERT_EQ(dev.inputDataLength(), 5u);  // buttons, then X, Y, wheel, AC pan
  const HidData* d = dev.inputData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].isButton, 1);
  EXPECT_EQ(d[1].isButton, 0);
  EXPECT_EQ(d[1].value.usage, 0x30);
  EXPECT_EQ(d[4].usagePage, 0x0C);
  EXPECT_EQ(d[4].value.usage, 0x238);
  EXPECT_EQ(d[4].reportId, 2u);
}

TEST_F(HidDeviceTest, PathNumbersAreHexadecimalWhateverTheCase) {
  // Ten vendor collections on interface 1: the tenth path carries "&col0a".
  std::string text;
  for (int i = 0; i < 10; ++i) {
    char c[96];
    std::snprintf(c, sizeof c, "06 00 ff 09 %02x a1 01 85 %02x 75 08 95 02 09 01 81 02 c0 ", i + 1,
                  i + 1);
    text += c;
  }
  auto iface = Plug(Hex(text), 1);
  std::string path = iface->paths()[9];
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(path.find("&MI_01&COL0A"), std::string::npos);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(path, {.read = true, .overlapped = true}));
  EXPECT_EQ(dev.interfaceNumber(), 1u);
  EXPECT_EQ(dev.collectionNumber(), 10u);
  EXPECT_EQ(dev.caps().usage, 10);

  auto plain = Plug(Hex(kCommandInterface), -1, 0x5060);
  ASSERT_EQ(plain->paths()[0].find("&mi_"), std::string::npos);
  ASSERT_TRUE(dev.OpenHidDevice(plain->paths()[0], {.read = true, .overlapped = true}));
  EXPECT_EQ(dev.interfaceNumber(), 0u);
  EXPECT_EQ(dev.collectionNumber(), 0u);
}

// What the records of an open interface hold: the records and their usage lists.
std::size_t RecordBytes(HidDevice& dev) {
  std::size_t bytes = dev.inputDataLength() * sizeof(HidData);
  for (std::uint32_t i = 0; i < dev.inputDataLength(); ++i)
    bytes += dev.inputData()[i].button.usages.capacity() * sizeof(std::uint16_t);
  return bytes;
}

// 200 reports, each an array of 2047 16-bit fields over three usage ranges 0..0xFFFF on one page:
// 600 button caps of 2047 fields. Sized by its page, each record would take 1.2 million usages.
std::vector<std::uint8_t> ManyReportsOfBigRanges() {
  std::string text = "05 09 09 01 a1 01 15 00 27 ff ff 00 00 75 10 95 ff 96 ff 07";
  for (int id = 1; id <= 200; ++id) {
    char part[80];
    std::snprintf(part, sizeof part, " 85 %02x 19 00 2a ff ff 19 00 2a ff ff 19 00 2a ff ff 81 00",
                  id);
    text += part;
  }
  return Hex(text + " c0");
}

TEST_F(HidDeviceTest, HostileDescriptorsOpenWithRecordsSizedByTheirOwnCaps) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> descriptor;
    std::size_t collection;
    std::uint32_t records;     // input HidData records
    std::uint32_t maxUsages;   // the largest maxUsageCount of a button record
    std::size_t usagesAtOpen;  // usage entries of all button records together
  };
  const std::vector<Row> rows = {
      {"many reports of big ranges", ManyReportsOfBigRanges(), 0, 600, 2047, 600 * 256},
      {"400 array usages on one page", Fixture("k_hostile_array_usages"), 0, 400, 1, 400},
      {"255 reports of 32760 buttons", Fixture("l_hostile_button_bitmaps"), 0, 255, 32760,
       255 * 256},
      {"65520 value usages", Fixture("m_hostile_value_usages"), 0, 65520, 0, 0},
      {"300 collections, the last", Fixture("j_300_collections"), 299, 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    hid::virt::Bus::Instance().RemoveAll();
    auto iface = Plug(row.descriptor, 1);
    ASSERT_TRUE(iface);
    HidDevice dev;
    ASSERT_TRUE(
        dev.OpenHidDevice(iface->paths()[row.collection], {.read = true, .overlapped = true}));
    ASSERT_EQ(dev.inputDataLength(), row.records);
    std::uint32_t maxUsages = 0;
    std::size_t usages = 0;
    const auto caps = dev.inputButtonCaps();
    for (std::uint32_t i = 0; i < dev.inputDataLength(); ++i) {
      const HidData& d = dev.inputData()[i];
      if (!d.isButton) continue;
      // A record's bound is its own cap's: one usage per field, at most its range.
      const hid::ButtonCaps& c = caps[i];
      const std::uint32_t range = c.isRange ? c.usageMax - c.usageMin + 1u : 1u;
      EXPECT_EQ(d.button.maxUsageCount, std::min<std::uint32_t>(c.reportCount, range));
      maxUsages = std::max(maxUsages, d.button.maxUsageCount);
      usages += d.button.usages.size();
    }
    EXPECT_EQ(maxUsages, row.maxUsages);
    EXPECT_EQ(usages, row.usagesAtOpen);
    EXPECT_LT(RecordBytes(dev), std::size_t{10} << 20);
  }
}

TEST_F(HidDeviceTest, ALongUsageListGetsItsRoomWhenItComes) {
  // Report 7 of the many big ranges: its 2047 fields select usages 1..2047 in a shuffled order.
  // Its three records (their ranges are the same) each list all 2047, in field order.
  auto iface = Plug(ManyReportsOfBigRanges(), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
  std::vector<std::uint8_t> report(dev.caps().inputReportByteLength, 0);
  report[0] = 7;
  std::vector<std::uint16_t> expected;
  for (std::uint32_t f = 0; f < 2047; ++f) {
    const auto usage = static_cast<std::uint16_t>((f * 7) % 2047 + 1);
    report[1 + 2 * f] = static_cast<std::uint8_t>(usage & 0xFF);
    report[2 + 2 * f] = static_cast<std::uint8_t>(usage >> 8);
    expected.push_back(usage);
  }
  const auto unpack = [&] {
    return HidDevice::UnpackInputReport(report.data(), static_cast<std::uint32_t>(report.size()),
                                        hid::ReportType::Input, dev.inputData(),
                                        dev.inputDataLength(), dev.preparsedData());
  };
  ASSERT_TRUE(unpack());
  const HidData* d = dev.inputData();
  for (std::uint32_t i = 18; i < 21; ++i) {  // report 7: records 18, 19 and 20
    SCOPED_TRACE(i);
    ASSERT_EQ(d[i].reportId, 7u);
    EXPECT_EQ(d[i].status, hid::Status::Success);
    EXPECT_EQ(d[i].button.usages, expected);
  }
  EXPECT_EQ(d[17].isSet, 0u);
  // A shorter list later ends with a 0 in the grown array.
  std::fill(report.begin() + 1, report.end(), 0);
  report[1] = 0x34;
  report[2] = 0x12;
  ASSERT_TRUE(unpack());
  EXPECT_EQ(d[20].button.usages[0], 0x1234);
  EXPECT_EQ(d[20].button.usages[1], 0);
}

TEST_F(HidDeviceTest, RecordsOfSingleUsagesTakeTheirOwnFromALongList) {
  // Fixture K: 400 single-usage caps of one 4095-field array over logical 0..255 (value v selects
  // usage v + 1). Fields 0..3 select usages 200, 1, 200 and 7, the 4091 others usage 256.
  auto iface = Plug(Fixture("k_hostile_array_usages"), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
  std::vector<std::uint8_t> report(dev.caps().inputReportByteLength, 0xFF);
  report[0] = 1;
  report[1] = 199;
  report[2] = 0;
  report[3] = 199;
  report[4] = 6;
  ASSERT_TRUE(HidDevice::UnpackInputReport(report.data(), static_cast<std::uint32_t>(report.size()),
                                           hid::ReportType::Input, dev.inputData(),
                                           dev.inputDataLength(), dev.preparsedData()));
  const HidData* d = dev.inputData();
  for (std::uint32_t i = 0; i < dev.inputDataLength(); ++i) {
    const std::uint32_t usage = d[i].button.usageMin;
    const bool on = usage == 1 || usage == 7 || usage == 200 || usage == 256;
    ASSERT_EQ(d[i].button.usages.size(), 1u);
    EXPECT_EQ(d[i].button.usages[0], on ? usage : 0u) << "usage " << usage;
  }
}

TEST_F(HidDeviceTest, InputReportsOfASharedIdReachTheFirstCollection) {
  auto iface = Plug(Fixture("g_shared_report_id"), 1);
  HidDevice first, second;
  ASSERT_TRUE(first.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
  ASSERT_TRUE(
      second.OpenHidDevice(iface->paths()[1], {.read = true, .write = true, .overlapped = true}));
  EXPECT_EQ(first.caps().inputReportByteLength, 3);
  EXPECT_EQ(second.caps().inputReportByteLength, 8);
  EXPECT_EQ(second.caps().outputReportByteLength, 8);
  iface->SendInput(Hex("05 aa bb"));
  std::uint32_t n = 0;
  ASSERT_EQ(first.ReadInputReport(&n, 1000), 1);
  ASSERT_TRUE(first.UnpackInputReport(n));
  EXPECT_EQ(first.inputData()[1].value.usage, 2);
  EXPECT_EQ(first.inputData()[1].value.value, 0xBBu);
  EXPECT_EQ(second.ReadInputReport(&n, 50), 0);  // not delivered to the second collection
}

TEST_F(HidDeviceTest, ThreeHundredCollectionsHaveUniquePaths) {
  auto iface = Plug(Fixture("j_300_collections"), 1);
  const auto paths = iface->paths();
  ASSERT_EQ(paths.size(), 300u);
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), 300u);
  EXPECT_NE(paths[255].find("&mi_01&col100#"), std::string::npos) << paths[255];
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(paths[299], {.read = true, .overlapped = true}));
  EXPECT_EQ(dev.collectionNumber(), 300u);
  EXPECT_EQ(dev.caps().usage, 300);
  HidDevice enumerated;
  ASSERT_TRUE(enumerated.EnumerateHidPaths());
  EXPECT_EQ(Listed(enumerated), paths);
}

TEST_F(HidDeviceTest, OpenFailureLeavesNothingBehind) {
  auto iface = Plug(Hex(kCommandInterface));
  const std::string path = iface->paths()[0];
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true}));
  iface->Unplug();
  EXPECT_FALSE(dev.ReopenHidDevice());  // path gone
  EXPECT_FALSE(dev.isOpen());
  EXPECT_EQ(dev.lastOpenError(), hid::OpenError::NotFound);
  EXPECT_EQ(dev.inputReportBuffer(), nullptr);
  EXPECT_EQ(dev.inputDataLength(), 0u);
  EXPECT_EQ(dev.preparsedData(), nullptr);
  EXPECT_EQ(dev.caps().inputReportByteLength, 0);
  EXPECT_EQ(dev.devicePath(), path);  // path and flags stay
  EXPECT_TRUE(dev.wantWrite());
  EXPECT_FALSE(
      dev.OpenHidDevice("hid#vid_320f&pid_5055#nothing&1", {.read = true, .overlapped = true}));
}

TEST_F(HidDeviceTest, LongPathsAreCutTo259Characters) {
  HidDevice dev;
  EXPECT_FALSE(dev.OpenHidDevice(std::string(400, 'x'), {.read = true, .overlapped = true}));
  EXPECT_EQ(dev.devicePath().size(), 259u);
}

TEST_F(HidDeviceTest, ExclusiveOpenKeepsWritersOut) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice a, b, c;
  ASSERT_TRUE(a.OpenHidDevice(
      iface->paths()[0], {.read = true, .write = true, .overlapped = true, .exclusive = true}));
  EXPECT_FALSE(
      b.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  EXPECT_EQ(b.lastOpenError(), hid::OpenError::SharingViolation);
  EXPECT_TRUE(c.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
}

// ---- transfers ----

TEST_F(HidDeviceTest, CommandExchange) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  ASSERT_EQ(dev.caps().outputReportByteLength, 64);
  std::uint8_t request[64] = {0x04, 0x10};
  std::uint32_t n = 99;
  ASSERT_EQ(dev.WriteReport(request, 64, &n, 1000), 1);
  EXPECT_EQ(n, 64u);
  std::uint8_t reply[64] = {};
  ASSERT_EQ(dev.ReadReport(reply, 64, &n, 1000), 1);
  EXPECT_EQ(n, 64u);
  EXPECT_EQ(reply[0], 0x04);
  EXPECT_EQ(reply[1], 0x11);
  ASSERT_EQ(dev.WriteReport(request, 64, nullptr, 1000), 1);  // the count may be omitted
  ASSERT_EQ(dev.ReadReport(reply, 64, nullptr, 1000), 1);
  // A write of the wrong length fails and reports 0 bytes.
  EXPECT_EQ(dev.WriteReport(request, 63, &n, 1000), 0);
  EXPECT_EQ(n, 0u);
}

TEST_F(HidDeviceTest, SetOutputReportReachesTheDevice) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::uint8_t report[64] = {0x04, 0x40};
  ASSERT_EQ(dev.SetOutputReport(report, 64), 1);
  std::uint32_t n = 0;
  ASSERT_EQ(dev.ReadInputReport(&n, 1000), 1);  // the echo of it
  report[0] = 0x05;                             // not an output report of this collection
  EXPECT_EQ(dev.SetOutputReport(report, 64), 0);
  dev.CloseHidDevice();
  EXPECT_EQ(dev.SetOutputReport(report, 64), 0);
}

TEST_F(HidDeviceTest, TimeoutOf1000MsOnASilentDevice) {
  echo_->silent = true;
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::uint8_t request[64] = {0x04, 0x10};
  ASSERT_EQ(dev.WriteReport(request, 64, nullptr, 1000), 1);
  std::uint8_t reply[64];
  std::uint32_t n = 5;
  const auto start = Clock::now();
  EXPECT_EQ(dev.ReadReport(reply, 64, &n, 1000), 0);
  const auto ms = MsSince(start);
  EXPECT_GE(ms, 1000);
  EXPECT_LT(ms, 1500);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(dev.readPending());
  // Nothing was left pending: a later report is read by the next call.
  echo_->silent = false;
  ASSERT_EQ(dev.WriteReport(request, 64, nullptr, 1000), 1);
  ASSERT_EQ(dev.ReadReport(reply, 64, &n, 1000), 1);
  EXPECT_EQ(reply[1], 0x11);
}

TEST_F(HidDeviceTest, InfiniteReadEndsWhenAnotherThreadCloses) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::atomic<int> result{-1};
  std::thread listener([&] {
    std::uint32_t n = 0;
    result = dev.ReadInputReport(&n, hid::kInfinite);
  });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dev.readPending(); }));
  const auto start = Clock::now();
  dev.CloseHidDevice();  // returns only after the read has ended
  EXPECT_LT(MsSince(start), 500);
  listener.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(dev.isOpen());
  EXPECT_FALSE(dev.readPending());
  EXPECT_EQ(dev.inputReportBuffer(), nullptr);
}

TEST_F(HidDeviceTest, DestroyingTheRecordEndsItsReadFirst) {
  auto iface = Plug(Hex(kCommandInterface));
  for (int round = 0; round < 20; ++round) {
    auto dev = std::make_unique<HidDevice>();
    ASSERT_TRUE(
        dev->OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
    HidDevice* raw = dev.get();
    std::atomic<int> result{-1};
    std::thread listener(
        [raw, &result] { result = raw->ReadInputReport(nullptr, hid::kInfinite); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dev->readPending(); }));
    dev.reset();  // closes first: the read ends before the record goes
    listener.join();
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(iface->openHandles(), 0u);
}

TEST_F(HidDeviceTest, ReadAndWriteWaitingTogetherBothEndOnClose) {
  echo_->stall = true;  // the device takes no output report: the write waits
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::uint8_t in[64] = {};
  std::uint8_t out[64] = {0x04, 0x01};
  std::atomic<int> readResult{-1}, writeResult{-1};
  std::thread reader([&] { readResult = dev.ReadReport(in, 64, nullptr, hid::kInfinite); });
  std::thread writer([&] { writeResult = dev.WriteReport(out, 64, nullptr, hid::kInfinite); });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dev.readPending() && dev.writePending(); }));
  const auto start = Clock::now();
  dev.CloseHidDevice();
  EXPECT_LT(MsSince(start), 500);
  reader.join();
  writer.join();
  EXPECT_EQ(readResult, 0);
  EXPECT_EQ(writeResult, 0);
  EXPECT_FALSE(dev.abortEvent().IsSet());
}

TEST_F(HidDeviceTest, UnplugEndsAnInfiniteReadAtOnce) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::atomic<int> result{-1};
  std::thread listener([&] { result = dev.ReadInputReport(nullptr, hid::kInfinite); });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dev.readPending(); }));
  const auto start = Clock::now();
  iface->Unplug();
  listener.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(dev.isOpen());  // the owner closes when it learns of the removal
}

TEST_F(HidDeviceTest, ReopenFromAnotherThreadEndsTheWaitingRead) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::atomic<int> result{-1};
  std::thread listener([&] { result = dev.ReadInputReport(nullptr, hid::kInfinite); });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dev.readPending(); }));
  ASSERT_TRUE(dev.ReopenHidDevice());
  listener.join();
  EXPECT_EQ(result, 0);
  std::uint8_t request[64] = {0x04, 0x20};
  ASSERT_EQ(dev.WriteReport(request, 64, nullptr, 1000), 1);
  std::uint32_t n = 0;
  ASSERT_EQ(dev.ReadInputReport(&n, 1000), 1);
  const std::uint8_t* buffer = dev.inputReportBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[1], 0x21);
}

TEST_F(HidDeviceTest, AbortEndsOneWaitingTransferAndNeverTheNext) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  std::atomic<int> result{-1};
  std::atomic<int> readerId{0};
  std::thread reader([&] {
    readerId = testsupport::CurrentThreadId();
    result = dev.ReadInputReport(nullptr, hid::kInfinite);
  });
  // Pending is set before the read starts waiting: the abort must end the wait itself.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dev.readPending(); }));
  EXPECT_TRUE(testsupport::WaitUntilBlocked(readerId, testsupport::Blocked::InPoll));
  dev.abortEvent().Set();
  reader.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(dev.isOpen());
  // an abort set while nothing waits does not fail the next transfer.
  dev.abortEvent().Set();
  std::uint8_t request[64] = {0x04, 0x30};
  ASSERT_EQ(dev.WriteReport(request, 64, nullptr, 1000), 1);
  ASSERT_EQ(dev.ReadInputReport(nullptr, 1000), 1);
  const std::uint8_t* buffer = dev.inputReportBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[1], 0x31);
}

TEST_F(HidDeviceTest, ClosingANeverOpenedRecordDoesNothingHarmful) {
  HidDevice dev;
  dev.CloseHidDevice();
  dev.CloseHidDevice();
  EXPECT_FALSE(dev.isOpen());
  EXPECT_FALSE(dev.abortEvent().IsSet());
  EXPECT_EQ(dev.inputReportBuffer(), nullptr);
  std::uint8_t buffer[8];
  std::uint32_t n = 7;
  EXPECT_EQ(dev.ReadReport(buffer, 8, &n, 0), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(dev.WriteReport(buffer, 8, &n, 0), 0);
  EXPECT_FALSE(dev.UnpackInputReport(8));
}

TEST_F(HidDeviceTest, CloseAfterAnIdleAbortLeavesNoAbortBehind) {
  auto iface = Plug(Hex(kCommandInterface));
  HidDevice dev;
  ASSERT_TRUE(
      dev.OpenHidDevice(iface->paths()[0], {.read = true, .write = true, .overlapped = true}));
  dev.abortEvent().Set();
  dev.CloseHidDevice();
  EXPECT_FALSE(dev.abortEvent().IsSet());
}

// ---- unpacking ----

TEST_F(HidDeviceTest, UnpackKeepsEachButtonRecordToItsOwnRange) {
  auto iface = Plug(Fixture("d_plain_keyboard"), 0);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
  // LeftShift (E1) and keys 4 and 5: the two records share page 7.
  iface->SendInput(Hex("00 02 00 04 05 00 00 00 00"));
  std::uint32_t n = 0;
  ASSERT_EQ(dev.ReadInputReport(&n, 1000), 1);
  ASSERT_TRUE(dev.UnpackInputReport(n));
  const HidData* d = dev.inputData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].button.usages[0], 0xE1);
  EXPECT_EQ(d[0].button.usages[1], 0);
  EXPECT_EQ(d[1].button.usages[0], 0x04);
  EXPECT_EQ(d[1].button.usages[1], 0x05);
  EXPECT_EQ(d[1].button.usages[2], 0);
  EXPECT_EQ(d[0].isSet, 1u);
  EXPECT_EQ(d[0].status, hid::Status::Success);
}

TEST_F(HidDeviceTest, UnpackWithEveryKeyDownFillsEachRecordFromItsOwnRange) {
  // All eight modifiers and six keys: the page lists 14 usages, each record holds its own.
  auto iface = Plug(Fixture("d_plain_keyboard"), 0);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[0], {.read = true, .overlapped = true}));
  iface->SendInput(Hex("00 ff 00 04 05 06 07 08 09"));
  std::uint32_t n = 0;
  ASSERT_EQ(dev.ReadInputReport(&n, 1000), 1);
  ASSERT_TRUE(dev.UnpackInputReport(n));
  const HidData* d = dev.inputData();
  EXPECT_EQ(d[0].button.usages,
            (std::vector<std::uint16_t>{0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7}));
  EXPECT_EQ(d[1].button.usages, (std::vector<std::uint16_t>{0x04, 0x05, 0x06, 0x07, 0x08, 0x09}));
  EXPECT_EQ(d[1].status, hid::Status::Success);
}

TEST_F(HidDeviceTest, UnpackOfAnUnknownReportIdChangesNothing) {
  auto iface = Plug(Fixture("a_gaming_keyboard_if1"), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[1], {.read = true, .overlapped = true}));
  std::vector<std::uint8_t> report = Hex("07 05 00 fb ff 07 00 ff 02");
  EXPECT_TRUE(HidDevice::UnpackInputReport(report.data(), 9, hid::ReportType::Input,
                                           dev.inputData(), dev.inputDataLength(),
                                           dev.preparsedData()));
  for (std::uint32_t i = 0; i < dev.inputDataLength(); ++i) EXPECT_EQ(dev.inputData()[i].isSet, 0u);
}

TEST_F(HidDeviceTest, UnpackValuesAndButtons) {
  auto iface = Plug(Fixture("a_gaming_keyboard_if1"), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[1], {.read = true, .overlapped = true}));
  iface->SendInput(Hex("02 05 00 fb ff 07 00 ff 02"));
  std::uint32_t n = 0;
  ASSERT_EQ(dev.ReadInputReport(&n, 1000), 1);
  EXPECT_EQ(n, 9u);
  ASSERT_TRUE(dev.UnpackInputReport(n));
  const HidData* d = dev.inputData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].button.usages[0], 1);
  EXPECT_EQ(d[0].button.usages[1], 3);
  EXPECT_EQ(d[0].button.usages[2], 0);
  EXPECT_EQ(d[1].value.value, 0xFFFBu);
  EXPECT_EQ(d[1].value.scaledValue, -5);
  EXPECT_EQ(d[2].value.scaledValue, 7);
  EXPECT_EQ(d[3].value.scaledValue, -1);
  EXPECT_EQ(d[4].value.value, 2u);
  for (std::uint32_t i = 0; i < dev.inputDataLength(); ++i) EXPECT_EQ(d[i].isSet, 1u);
}

TEST_F(HidDeviceTest, UnpackStopsAtAValueThatCannotBeRead) {
  auto iface = Plug(Fixture("a_gaming_keyboard_if1"), 1);
  HidDevice dev;
  ASSERT_TRUE(dev.OpenHidDevice(iface->paths()[1], {.read = true, .overlapped = true}));
  std::vector<std::uint8_t> report = Hex("02 05 00 fb ff 07 00 ff");  // one byte short
  EXPECT_FALSE(HidDevice::UnpackInputReport(report.data(), 8, hid::ReportType::Input,
                                            dev.inputData(), dev.inputDataLength(),
                                            dev.preparsedData()));
  EXPECT_EQ(dev.inputData()[0].isSet, 1u);  // records before the failing value keep their contents
  EXPECT_EQ(dev.inputData()[0].status, hid::Status::InvalidReportLength);
  EXPECT_EQ(dev.inputData()[1].status, hid::Status::InvalidReportLength);
  EXPECT_EQ(dev.inputData()[1].isSet, 0u);
}

}  // namespace
