#pragma once
// A command channel opened on an emulated device through the virtual HID backend.
#include <gtest/gtest.h>

#include <string>

#include "device/CommandChannel.h"
#include "device/Connection.h"
#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "support/ProtocolPrinters.h"

namespace testsupport {

// The path of an emulated interface's collection, found by enumeration as the program finds it.
inline std::string FindPath(std::uint16_t product, std::uint16_t collection) {
  ::HidDevice enumerator;
  if (!enumerator.EnumerateHidPaths()) return {};
  while (const auto* path = enumerator.NextHidPath()) {
    const std::string p(*path);
    if (device::ParsePathId(p, "pid_") == product && device::ParsePathId(p, "&col") == collection)
      return p;
  }
  return {};
}

class ChannelTest : public testing::Test {
 protected:
  void SetUp() override { hid::UseVirtualBackend(); }

  // Opens the channel on the kind's cable (or its receiver) as the owner does.
  void Open(emu::Kind kind, bool receiver) {
    const auto ids = emu::IdsOf(kind);
    ASSERT_TRUE(receiver ? emulator_.PlugReceiver(kind) : emulator_.PlugCable(kind));
    const std::string path = FindPath(receiver ? ids.receiver : ids.cable, 4);
    ASSERT_FALSE(path.empty());
    link_.Detach();  // a second Open replaces the first
    ASSERT_TRUE(link_.Attach(path, receiver));
    Firmware(kind).ClearTraffic();
    if (receiver) emulator_.ReceiverOf(kind)->ClearTraffic();
  }

  emu::Firmware& Firmware(emu::Kind kind) { return *emulator_.DeviceOf(kind); }

  // The requests the device received, in order.
  static std::vector<emu::Report> Requests(const emu::Firmware& firmware) {
    std::vector<emu::Report> requests;
    for (const auto& record : firmware.Traffic())
      if (record.request) requests.push_back(record.bytes);
    return requests;
  }

  emu::Emulator emulator_;
  device::Connection link_;
  device::CommandChannel& channel_ = link_.Channel();
};

}  // namespace testsupport
