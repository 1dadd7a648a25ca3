#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "ChannelFixture.h"
#include "device/CommandPacket.h"
#include "device/MacroImage.h"

using namespace std::chrono_literals;
using device::CommandChannel;
using emu::Kind;
using testsupport::ChannelTest;

namespace {

struct Chunk {
  std::uint8_t command, length;
  std::uint16_t address;
  bool operator==(const Chunk&) const = default;
};

void PrintTo(const Chunk& chunk, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "{cmd %02X len %u addr 0x%04X}", chunk.command, chunk.length,
                chunk.address);
  *os << text;
}

std::vector<Chunk> Chunks(const std::vector<emu::Report>& requests) {
  std::vector<Chunk> chunks;
  for (const auto& r : requests)
    chunks.push_back({r[3], r[4], static_cast<std::uint16_t>(r[5] | (r[6] << 8))});
  return chunks;
}

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
  return bytes;
}

TEST(CommandPacket, ChecksumKeepsSixteenBitsLittleEndian) {
  auto begin = device::CommandPacket::Request(0x01);
  begin.Seal();
  EXPECT_EQ(std::vector<std::uint8_t>(begin.bytes.begin(), begin.bytes.begin() + 8),
            (std::vector<std::uint8_t>{0x04, 0x01, 0x00, 0x01, 0, 0, 0, 0}));
  device::CommandPacket full;
  std::fill(full.bytes.begin(), full.bytes.end(), 0xFF);
  full.Seal();  // the largest sum: 61 x 255 = 0x3CC3
  EXPECT_EQ(full.bytes[1], 0xC3);
  EXPECT_EQ(full.bytes[2], 0x3C);
  auto carry = device::CommandPacket::Request(0xFF);
  carry.bytes[8] = 0x01;  // 0xFF + 0x01 carries into the high byte
  carry.Seal();
  EXPECT_EQ(carry.bytes[1], 0x00);
  EXPECT_EQ(carry.bytes[2], 0x01);
}

TEST(MacroImage, TwoMacrosOfThreeAndOneEvents) {
  const device::MacroImageEvent down{300, 0x01, true, 0x04}, up{20, 0x01, false, 0x04};
  const auto image = device::BuildMacroImage({{down, up, down}, {up}});
  ASSERT_EQ(image.size(), 44u);
  EXPECT_EQ(device::MacroImageLength({{down, up, down}, {up}}), 44u);
  const std::vector<std::uint8_t> header{0xAA, 0x55, 44, 0, 2, 0, 0,  0, 0,  0,
                                         0,    0,    0,  0, 0, 0, 20, 0, 36, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 20), header);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 20, image.begin() + 28),
            (std::vector<std::uint8_t>{3, 0, 0, 0, 0x2C, 0x01, 0x81, 0x04}));
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 36, image.end()),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 20, 0, 0x01, 0x04}));
}

TEST_F(ChannelTest, ConfigBracketAndHostLightingAreSinglePackets) {
  Open(Kind::Keyboard, false);
  EXPECT_EQ(channel_.ConfigBegin(), 1);
  EXPECT_EQ(channel_.HostLightingOn(), 1);
  EXPECT_EQ(channel_.ConfigEnd(), 1);
  const auto requests = Requests(Firmware(Kind::Keyboard));
  ASSERT_EQ(requests.size(), 3u);
  emu::Report begin{};
  begin[0] = 4;
  begin[1] = 1;
  begin[3] = 1;
  EXPECT_EQ(requests[0], begin);
  EXPECT_EQ(Firmware(Kind::Keyboard).ConfigBegins(), 1);
  EXPECT_TRUE(Firmware(Kind::Keyboard).HostLightingOn());
}

TEST_F(ChannelTest, DeviceInfoIsOnePacketWiredAndTwoThroughTheReceiver) {
  Open(Kind::Keyboard, false);
  device::DeviceInfo info;
  ASSERT_EQ(channel_.ReadDeviceInfo(info), 1);
  EXPECT_EQ(info.KeyCount(), 104);
  EXPECT_EQ(info.MacroUnits(), 8);
  EXPECT_EQ(Chunks(Requests(Firmware(Kind::Keyboard))), (std::vector<Chunk>{{0x03, 34, 0}}));
}

TEST_F(ChannelTest, DeviceInfoThroughTheReceiverComesInTwoChunks) {
  Open(Kind::Mouse, true);
  device::DeviceInfo info;
  ASSERT_EQ(channel_.ReadDeviceInfo(info), 1);
  EXPECT_EQ(info.SensorModel(), 0x3325);
  EXPECT_EQ(info.BaseResolution(), 50);
  EXPECT_EQ(Chunks(Requests(*emulator_.ReceiverOf(Kind::Mouse))),
            (std::vector<Chunk>{{0x03, 24, 0}, {0x03, 10, 24}}));
}

class KeyMapTest : public ChannelTest, public testing::WithParamInterface<bool> {};

TEST_P(KeyMapTest, BlockSizeBytesInChunksOfTheConnection) {
  const bool receiver = GetParam();
  Open(Kind::Keyboard, receiver);
  ASSERT_TRUE(channel_.SetBlockSize(3 * 104));
  const auto map = Pattern(3 * 104, 7);
  ASSERT_EQ(channel_.WriteKeyMap(map, 0), 1);
  EXPECT_EQ(Firmware(Kind::Keyboard).Memory(0x07), map);
  const emu::Firmware& log =
      receiver ? *emulator_.ReceiverOf(Kind::Keyboard) : Firmware(Kind::Keyboard);
  const auto chunks = Chunks(Requests(log));
  const std::size_t size = receiver ? 24 : 56;
  ASSERT_EQ(chunks.size(), (312 + size - 1) / size);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].command, 0x09);
    EXPECT_EQ(chunks[i].address, i * size);
    EXPECT_EQ(chunks[i].length, std::min(size, 312 - i * size));
  }
  std::vector<std::uint8_t> back(512, 0);
  ASSERT_EQ(channel_.ReadKeyMap(back), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 312), map);
}

INSTANTIATE_TEST_SUITE_P(WiredAndReceiver, KeyMapTest, testing::Values(false, true));

TEST_F(ChannelTest, BlockSizeRulesAndKeyMapEdgeCases) {
  Open(Kind::Keyboard, false);
  EXPECT_TRUE(channel_.SetBlockSize(512));
  EXPECT_FALSE(channel_.SetBlockSize(513));
  EXPECT_EQ(channel_.BlockSize(), 512);
  EXPECT_FALSE(channel_.SetBlockSize(0x10000 + 600));  // taken as 16-bit: 600
  EXPECT_TRUE(channel_.SetBlockSize(0x10000 + 12));    // 12
  EXPECT_EQ(channel_.BlockSize(), 12);

  const std::vector<std::uint8_t> map(512, 0);
  EXPECT_EQ(channel_.WriteKeyMap(map, 1), -201);
  ASSERT_TRUE(channel_.SetBlockSize(0));
  EXPECT_EQ(channel_.WriteKeyMap(map, 0), 1);
  EXPECT_TRUE(Requests(Firmware(Kind::Keyboard)).empty());

  std::vector<std::uint8_t> leds(512, 0xEE);
  ASSERT_TRUE(channel_.SetBlockSize(3 * 104));
  ASSERT_EQ(channel_.ReadLedMap(leds), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(leds.begin(), leds.begin() + 104),
            Firmware(Kind::Keyboard).Memory(0x1B));
  EXPECT_EQ(leds[104], 0xEE);
}

TEST_F(ChannelTest, LedMapOfBlockSizeThreeHundredReadsOneHundredBytes) {
  Open(Kind::Keyboard, false);
  ASSERT_TRUE(channel_.SetBlockSize(300));
  Firmware(Kind::Keyboard).ClearTraffic();
  std::vector<std::uint8_t> leds(512, 0);
  ASSERT_EQ(channel_.ReadLedMap(leds), 1);
  EXPECT_EQ(Chunks(Requests(Firmware(Kind::Keyboard))),
            (std::vector<Chunk>{{0x1B, 56, 0}, {0x1B, 44, 56}}));
}

TEST_F(ChannelTest, AddressedWritesLandWhereTheyBelong) {
  Open(Kind::Keyboard, false);
  const auto block = Pattern(64, 1);
  ASSERT_EQ(channel_.WriteSettings(block, 2 * 64), 1);
  std::vector<std::uint8_t> back(64);
  ASSERT_EQ(channel_.ReadSettings(back, 2 * 64), 1);
  EXPECT_EQ(back, block);
  const auto colours = Pattern(3 * 104, 9);
  ASSERT_EQ(channel_.WriteKeyColours(colours, 3, 512), 1);
  const auto slots = Firmware(Kind::Keyboard).Memory(0x0B);
  EXPECT_EQ(std::vector<std::uint8_t>(slots.begin() + 1536, slots.begin() + 1536 + 312), colours);
  std::array<std::uint8_t, 6> status{};
  ASSERT_EQ(channel_.ReadMemory(status, 0), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(status.begin(), status.end()),
            Firmware(Kind::Keyboard).Memory(0x1A));
}

TEST_F(ChannelTest, MacroImagesChunkByConnectionOrAlwaysByFiftySix) {
  Open(Kind::Mouse, true);
  const auto image = Pattern(100, 3);
  ASSERT_EQ(channel_.WriteMacroImage(image), 1);
  ASSERT_EQ(channel_.WriteMacroImageFixed(image), 1);
  EXPECT_EQ(Chunks(Requests(*emulator_.ReceiverOf(Kind::Mouse))),
            (std::vector<Chunk>{{0x15, 24, 0},
                                {0x15, 24, 24},
                                {0x15, 24, 48},
                                {0x15, 24, 72},
                                {0x15, 4, 96},
                                {0x17, 56, 0},
                                {0x17, 44, 56}}));
  const auto fixed = Firmware(Kind::Mouse).Memory(0x17);
  EXPECT_EQ(std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + 100), image);
}

TEST_F(ChannelTest, ResultsUnderInjectedFaults) {
  Open(Kind::Keyboard, false);
  struct Case {
    const char* what;
    emu::FaultKind fault;
    int result;
  } cases[] = {
      {"no reply", emu::FaultKind::NoReply, 0},
      {"reply to another command (read twice, then no reply)", emu::FaultKind::OtherCommand, 0},
      {"status 0xFF", emu::FaultKind::StatusError, -102},
      {"status 0xFE", emu::FaultKind::StatusRefused, -103},
  };
  for (const auto& c : cases) {
    Firmware(Kind::Keyboard).InjectFault({c.fault, 1});
    std::vector<std::uint8_t> block(64, 0xAB);
    EXPECT_EQ(channel_.ReadSettings(block, 0), c.result) << c.what;
    EXPECT_EQ(block, std::vector<std::uint8_t>(64, 0xAB)) << c.what << ": nothing copied";
    EXPECT_EQ(channel_.ConfigBegin(), 1) << c.what << ": the next exchange works";
  }
}

TEST_F(ChannelTest, AFailedChunkEndsTheTransferAndKeepsWhatWasSent) {
  Open(Kind::Keyboard, false);
  Firmware(Kind::Keyboard).InjectFault({emu::FaultKind::StatusRefused, 1});
  const auto block = Pattern(128, 5);
  Firmware(Kind::Keyboard).ClearTraffic();
  // The fault hits the first chunk: nothing further is sent.
  EXPECT_EQ(channel_.WriteSettings(block, 0), -103);
  EXPECT_EQ(Requests(Firmware(Kind::Keyboard)).size(), 1u);
}

TEST_F(ChannelTest, ReceiverReportsAnUnreachableDeviceAndTheLinkQuery) {
  Open(Kind::Keyboard, true);
  EXPECT_TRUE(channel_.QueryWirelessLink());
  emulator_.SetReachable(Kind::Keyboard, false);
  EXPECT_FALSE(channel_.QueryWirelessLink());
  EXPECT_EQ(channel_.ConfigBegin(), -101);
  std::vector<std::uint8_t> block(8);
  EXPECT_EQ(channel_.ReadSettings(block, 0), -101);
  emulator_.SetReachable(Kind::Keyboard, true);
  EXPECT_EQ(channel_.ConfigBegin(), 1);
}

TEST_F(ChannelTest, WiredLinkQueryAndClosedChannelSendNothing) {
  Open(Kind::Keyboard, false);
  EXPECT_TRUE(channel_.QueryWirelessLink());
  link_.Detach();
  EXPECT_EQ(channel_.ConfigBegin(), 0);
  std::array<std::uint8_t, 64> request{}, reply{};
  std::size_t count = 99;
  EXPECT_EQ(channel_.Exchange(request, reply, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(channel_.Busy());
  EXPECT_TRUE(Requests(Firmware(Kind::Keyboard)).empty());
}

TEST_F(ChannelTest, UnpluggedDeviceFailsTheWriteAndAMidTransferUnplugFailsTheRead) {
  Open(Kind::MousePad, false);
  Firmware(Kind::MousePad).InjectFault({emu::FaultKind::UnplugMidTransfer, 1});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel_.ConfigBegin(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);  // no wait for the time-out
  EXPECT_EQ(channel_.ConfigBegin(), -1);
}

TEST_F(ChannelTest, LightFramesStreamWhenIdle) {
  Open(Kind::Keyboard, false);
  const auto frame = Pattern(3 * 104, 2);
  ASSERT_EQ(channel_.StreamLightFrame(frame), 1);
  EXPECT_EQ(Firmware(Kind::Keyboard).FramesCompleted(), 1);
  EXPECT_EQ(Firmware(Kind::Keyboard).LastFrame(), frame);
}

TEST_F(ChannelTest, StreamingAndConfigurationAtOnceNeverMixUpReplies) {
  Open(Kind::Keyboard, false);
  Firmware(Kind::Keyboard).SetReplyDelay(1ms);
  const auto block = Pattern(64, 11);
  ASSERT_EQ(channel_.WriteSettings(block, 64), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread streamer([&] {
    const auto frame = Pattern(3 * 104, 1);
    while (!stop) {
      EXPECT_EQ(channel_.StreamLightFrame(frame), 1);
      ++frames;
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::vector<std::uint8_t> back(64, 0);
    ASSERT_EQ(channel_.ReadSettings(back, 64), 1);
    ASSERT_EQ(back, block) << "read " << i;
  }
  stop = true;
  streamer.join();
  EXPECT_GT(frames, 0);
  // Every request got its own answer.
  const auto traffic = Firmware(Kind::Keyboard).Traffic();
  int requests = 0, replies = 0;
  for (const auto& record : traffic) (record.request ? requests : replies)++;
  EXPECT_EQ(requests, replies);
}

}  // namespace
