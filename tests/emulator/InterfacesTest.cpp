// The emulated devices as the program finds and opens them: the paths of the interface table,
// the collections' usages and report lengths, consumer-control reports and the headset's LEDs.
#include <gtest/gtest.h>

#include <thread>

#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"

namespace {

std::vector<std::string> Paths() {
  ::HidDevice enumerator;
  std::vector<std::string> paths;
  if (!enumerator.EnumerateHidPaths()) return paths;
  while (const auto* path = enumerator.NextHidPath()) paths.push_back(*path);
  return paths;
}

std::string PathOf(std::uint16_t product, std::uint16_t collection) {
  for (const auto& p : Paths())
    if (device::ParsePathId(p, "pid_") == product && device::ParsePathId(p, "&col") == collection)
      return p;
  return {};
}

class Interfaces : public testing::Test {
 protected:
  void SetUp() override { hid::UseVirtualBackend(); }
  emu::Emulator emulator_;
};

TEST_F(Interfaces, EveryRowOfTheTableHasItsInterface) {
  for (emu::Kind kind : emu::kAllKinds) {
    emulator_.PlugCable(kind);
    emulator_.PlugReceiver(kind);
  }
  for (const device::InterfaceEntry& row : device::InterfaceTable()) {
    SCOPED_TRACE(row.ProductID);
    std::string found;
    for (const auto& p : Paths()) {
      if (device::ParsePathId(p, "vid_") == row.VendorID &&
          device::ParsePathId(p, "pid_") == row.ProductID &&
          device::ParsePathId(p, "&mi_") == row.interfaceNumber &&
          device::ParsePathId(p, "&col") == row.collectionNumber)
        found = p;
    }
    ASSERT_FALSE(found.empty());
    ::HidDevice probe;
    ASSERT_TRUE(probe.OpenHidDevice(found, {.read = true, .overlapped = true}));
    EXPECT_EQ(probe.caps().usagePage, row.usagePage);
    EXPECT_EQ(probe.caps().usage, row.usage);
    if (row.usagePage == 0xFF1C) {
      EXPECT_EQ(probe.caps().inputReportByteLength, 64);
      EXPECT_EQ(probe.caps().outputReportByteLength, 64);
    }
  }
}

TEST_F(Interfaces, ConsumerReportsArriveWithTheirFirstUsage) {
  emulator_.PlugCable(emu::Kind::Keyboard);
  ::HidDevice listener;
  ASSERT_TRUE(
      listener.OpenHidDevice(PathOf(0x5055, 3), {.read = true, .write = true, .overlapped = true}));
  for (const std::uint16_t usage : {0x0401, 0x0402, 0x1003, 0x1125, 1027}) {
    ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Keyboard, usage));
    std::uint32_t count = 0;
    ASSERT_TRUE(listener.ReadInputReport(&count, 1000));
    ASSERT_TRUE(listener.UnpackInputReport(count));
    ASSERT_GT(listener.inputDataLength(), 0u);
    const HidData& first = listener.inputData()[0];
    ASSERT_TRUE(first.isButton);
    EXPECT_EQ(first.button.usages.at(0), usage);
  }
  // The command collection does not see them.
  ::HidDevice command;
  ASSERT_TRUE(
      command.OpenHidDevice(PathOf(0x5055, 4), {.read = true, .write = true, .overlapped = true}));
  emulator_.SendConsumer(emu::Kind::Keyboard, 0x0401);
  std::uint8_t buffer[64];
  std::uint32_t count = 0;
  EXPECT_FALSE(command.ReadReport(buffer, 64, &count, 50));
}

TEST_F(Interfaces, ConsumerReportsGoThroughTheReceiverWhenTheCableIsOut) {
  emulator_.PlugReceiver(emu::Kind::Mouse);
  ::HidDevice listener;
  ASSERT_TRUE(
      listener.OpenHidDevice(PathOf(0x221D, 3), {.read = true, .write = true, .overlapped = true}));
  ASSERT_TRUE(emulator_.SendConsumer(emu::Kind::Mouse, 0x1002));
  std::uint32_t count = 0;
  ASSERT_TRUE(listener.ReadInputReport(&count, 1000));
  ASSERT_TRUE(listener.UnpackInputReport(count));
  EXPECT_EQ(listener.inputData()[0].button.usages.at(0), 0x1002);
  EXPECT_FALSE(emulator_.SendConsumer(emu::Kind::MousePad, 0x0401));  // not plugged
}

TEST_F(Interfaces, UnplugAndReplugOfACable) {
  emulator_.PlugCable(emu::Kind::MousePad);
  const std::string path = PathOf(0x1004, 4);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(emulator_.UnplugCable(emu::Kind::MousePad));
  EXPECT_FALSE(emulator_.CablePlugged(emu::Kind::MousePad));
  EXPECT_TRUE(PathOf(0x1004, 4).empty());
  ::HidDevice device;
  EXPECT_FALSE(device.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true}));
  EXPECT_TRUE(emulator_.PlugCable(emu::Kind::MousePad));
  EXPECT_TRUE(device.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true}));
}

TEST_F(Interfaces, HeadsetRecordsItsLedOutputReports) {
  emulator_.PlugCable(emu::Kind::Headset);
  const auto paths = Paths();
  std::string path;
  for (const auto& p : paths)
    if (device::ParsePathId(p, "pid_") == 0xFFFF) path = p;
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(device::ParsePathId(path, "&mi_"), 3);
  EXPECT_EQ(device::ParsePathId(path, "&col"), 0);  // one collection: no "&col"
  ::HidDevice headset;
  ASSERT_TRUE(headset.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true}));
  EXPECT_EQ(headset.caps().outputReportByteLength, 11);
  const std::uint8_t leds[11] = {255, 34, 170, 1, 2, 3, 4, 5, 6, 7, 8};
  std::uint32_t written = 0;
  ASSERT_TRUE(headset.WriteReport(leds, 11, &written, 1000));
  const auto reports = emulator_.HeadsetLedReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::vector<std::uint8_t>(leds, leds + 11));
}

}  // namespace
