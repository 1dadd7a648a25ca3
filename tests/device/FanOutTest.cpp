// One interface, several collections: the keyboard's interface carries its keys, system and
// consumer controls besides the command collection, and the reports of all of them arrive on the
// same node. The command channel and the listeners must each get their own, however many of the
// others arrive.
#include <gtest/gtest.h>

#include <functional>

#include "ChannelFixture.h"
#include "device/Connection.h"
#include "emulator/Descriptors.h"
#include "emulator/Models.h"
#include "platform/hid/Virtual.h"

namespace {

constexpr std::uint8_t kKeysId = 1, kConsumerId = 3;
constexpr std::size_t kKeysReportBytes = 9, kConsumerReportBytes = 3;

// The keyboard's firmware behind its cable interface. `beforeReply` runs on each request before
// the firmware answers it: the keyboard goes on sending its other reports while it answers.
class Cable final : public hid::virt::Device {
 public:
  explicit Cable(std::shared_ptr<emu::Firmware> firmware) : firmware_(std::move(firmware)) {}
  hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface& iface,
                                         std::span<const std::uint8_t> report, bool) override {
    if (beforeReply) beforeReply();
    const emu::Response response = firmware_->Handle(report);
    if (response.reply) iface.SendInput(*response.reply, response.delay);
    return hid::virt::OutputAnswer::Accept;
  }
  std::function<void()> beforeReply;

 private:
  std::shared_ptr<emu::Firmware> firmware_;
};

class FanOut : public testing::Test {
 protected:
  void SetUp() override {
    hid::UseVirtualBackend();
    hid::virt::DeviceDescription d;
    d.vendorId = 0x320F;
    d.productId = 0x5055;
    d.versionNumber = 0x0100;
    d.interfaceNumber = 1;
    d.reportDescriptor = emu::CommandInterfaceDescriptor();
    d.name = "keyboard";
    iface_ = hid::virt::Bus::Instance().Plug(d, cable_);
    ASSERT_TRUE(iface_);
    ASSERT_TRUE(link_.Attach(Path(4), false));
  }
  void TearDown() override { hid::virt::Bus::Instance().Remove(iface_); }

  static std::string Path(std::uint16_t collection) {
    return testsupport::FindPath(0x5055, collection);
  }
  void SendKeys(std::uint8_t sequence) {
    std::uint8_t report[kKeysReportBytes] = {kKeysId, 0, 0, sequence};
    iface_->SendInput(report);
  }
  void SendConsumer(std::uint16_t usage) {
    const std::uint8_t report[kConsumerReportBytes] = {
        kConsumerId, static_cast<std::uint8_t>(usage), static_cast<std::uint8_t>(usage >> 8)};
    iface_->SendInput(report);
  }
  std::size_t Requests() const {
    std::size_t n = 0;
    for (const auto& record : firmware_->Traffic()) n += record.request ? 1 : 0;
    return n;
  }

  // 171 keys: a key map of 513 bytes.
  std::shared_ptr<emu::Firmware> firmware_ = emu::MakeKeyboard({.keys = 171});
  std::shared_ptr<Cable> cable_ = std::make_shared<Cable>(firmware_);
  std::shared_ptr<hid::virt::Interface> iface_;
  device::Connection link_;
  device::CommandChannel& channel_ = link_.Channel();
};

TEST_F(FanOut, KeyMapReadCompletesWhileOtherCollectionsReportsPourIn) {
  std::vector<std::uint8_t> map(513);
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i * 13 + 5);
  ASSERT_TRUE(firmware_->SetMemory(emu::command::ReadKeyMap, 0, map));
  ASSERT_TRUE(channel_.SetBlockSize(512));
  firmware_->ClearTraffic();

  // Typing while the command handle sits idle: more than a node's queue holds. Replies come at
  // once, while the write is still under way, before a read could make room.
  int sent = 0;
  for (; sent < 68; ++sent) SendKeys(static_cast<std::uint8_t>(sent));
  // Then, during the read, a burst of key and consumer reports before each answer but the first
  // (the burst stays below what the node's queue holds).
  int requests = 0;
  cable_->beforeReply = [&] {
    if (++requests == 1) return;
    for (int i = 0; i < 48; ++i, ++sent) {
      if (i % 3 == 2)
        SendConsumer(static_cast<std::uint16_t>(0x0400 + sent));
      else
        SendKeys(static_cast<std::uint8_t>(sent));
    }
  };
  std::vector<std::uint8_t> back(512, 0);
  EXPECT_EQ(channel_.ReadKeyMap(back), 1);
  cable_->beforeReply = nullptr;
  EXPECT_EQ(back, std::vector<std::uint8_t>(map.begin(), map.begin() + 512));
  EXPECT_EQ(Requests(), 10u);  // 512 bytes in chunks of 56
  EXPECT_EQ(sent, 500);
}

TEST_F(FanOut, AHandleSeesOnlyTheReportsOfItsCollection) {
  ::HidDevice keys, consumer, command;
  ASSERT_TRUE(command.OpenHidDevice(Path(4), {.read = true, .write = true, .overlapped = true}));
  ASSERT_TRUE(keys.OpenHidDevice(Path(1), {.read = true, .write = true, .overlapped = true}));
  ASSERT_TRUE(consumer.OpenHidDevice(Path(3), {.read = true, .write = true, .overlapped = true}));
  SendKeys(1);
  SendConsumer(0x0401);
  SendKeys(2);
  SendConsumer(0x0402);
  std::uint32_t n = 0;
  for (const std::uint8_t expected : {1, 2}) {
    ASSERT_EQ(keys.ReadInputReport(&n, 1000), 1);
    EXPECT_EQ(n, kKeysReportBytes);
    EXPECT_EQ(keys.inputReportBuffer()[0], kKeysId);
    EXPECT_EQ(keys.inputReportBuffer()[3], expected);
  }
  EXPECT_EQ(keys.ReadInputReport(&n, 0), 0);
  for (const std::uint16_t expected : {0x0401, 0x0402}) {
    ASSERT_EQ(consumer.ReadInputReport(&n, 1000), 1);
    ASSERT_TRUE(consumer.UnpackInputReport(n));
    EXPECT_EQ(consumer.inputData()[0].button.usages.at(0), expected);
  }
  EXPECT_EQ(consumer.ReadInputReport(&n, 0), 0);
  // The command collection got none of them.
  std::uint8_t reply[64];
  EXPECT_EQ(command.ReadReport(reply, sizeof reply, &n, 0), 0);
}

TEST_F(FanOut, AnIdleHandleThatOverflowedHoldsUpNoOne) {
  ::HidDevice idleKeys, consumer;
  ASSERT_TRUE(idleKeys.OpenHidDevice(Path(1), {.read = true, .write = true, .overlapped = true}));
  ASSERT_TRUE(consumer.OpenHidDevice(Path(3), {.read = true, .write = true, .overlapped = true}));
  std::uint32_t n = 0;
  std::uint8_t sequence = 0;
  // Two rounds of 60 key reports, each taken off the node by a read of the consumer handle: the
  // idle handle's queue overflows.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 60; ++i) SendKeys(sequence++);
    EXPECT_EQ(consumer.ReadInputReport(&n, 0), 0);
  }
  SendConsumer(0x0405);
  ASSERT_EQ(consumer.ReadInputReport(&n, 1000), 1);
  ASSERT_TRUE(consumer.UnpackInputReport(n));
  EXPECT_EQ(consumer.inputData()[0].button.usages.at(0), 0x0405);
  EXPECT_EQ(channel_.HostLightingOn(), 1);
  // The idle handle kept the newest 32.
  for (int expected = 120 - 32; expected < 120; ++expected) {
    ASSERT_EQ(idleKeys.ReadInputReport(&n, 0), 1);
    EXPECT_EQ(idleKeys.inputReportBuffer()[3], expected);
  }
  EXPECT_EQ(idleKeys.ReadInputReport(&n, 0), 0);
}

}  // namespace
