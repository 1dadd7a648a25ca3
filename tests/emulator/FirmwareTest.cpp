#include <gtest/gtest.h>

#include <numeric>

#include "emulator/Firmware.h"
#include "emulator/Models.h"
#include "support/ProtocolPrinters.h"

using namespace std::chrono_literals;

namespace {

// Requests built the way the wire defines them, independently of the host's code.
emu::Report Request(std::uint8_t code, std::uint8_t length = 0, std::uint16_t address = 0,
                    std::vector<std::uint8_t> data = {}) {
  emu::Report r{};
  r[0] = 4;
  r[3] = code;
  r[4] = length;
  r[5] = static_cast<std::uint8_t>(address);
  r[6] = static_cast<std::uint8_t>(address >> 8);
  std::copy(data.begin(), data.end(), r.begin() + 8);
  std::uint32_t sum = 0;
  for (std::size_t i = 3; i < 64; ++i) sum += r[i];
  r[1] = static_cast<std::uint8_t>(sum);
  r[2] = static_cast<std::uint8_t>(sum >> 8);
  return r;
}

emu::Report Reply(emu::Firmware& device, const emu::Report& request) {
  const auto response = device.Handle(request);
  EXPECT_TRUE(response.reply.has_value());
  return response.reply.value_or(emu::Report{});
}

std::vector<std::uint8_t> Data(const emu::Report& reply, std::size_t n) {
  return {reply.begin() + 8, reply.begin() + 8 + static_cast<long>(n)};
}

TEST(Firmware, EchoesCommandsAndCountsConfigBrackets) {
  auto keyboard = emu::MakeKeyboard();
  const auto begin = Request(0x01);
  EXPECT_EQ(begin[1], 0x01);  // 04 01 00 01 ...
  EXPECT_EQ(begin[2], 0x00);
  const auto reply = Reply(*keyboard, begin);
  EXPECT_EQ(reply[0], 4);
  EXPECT_EQ(reply[3], 0x01);
  EXPECT_EQ(reply[7], 0x00);
  Reply(*keyboard, Request(0x02));
  Reply(*keyboard, Request(0x1C));
  EXPECT_EQ(keyboard->ConfigBegins(), 1);
  EXPECT_EQ(keyboard->ConfigEnds(), 1);
  EXPECT_TRUE(keyboard->HostLightingOn());
}

TEST(Firmware, RefusesWhatItDoesNotModel) {
  auto keyboard = emu::MakeKeyboard();
  auto badSum = Request(0x01);
  badSum[1] ^= 1;
  struct Case {
    const char* what;
    emu::Report request;
    std::uint8_t status;
  } cases[] = {
      {"wrong checksum", badSum, 0xFE},
      {"unknown command", Request(0x33), 0xFF},
      {"length past the data area", Request(0x05, 57, 0), 0xFF},
      {"settings read past the memory", Request(0x05, 8, 8 * 64 - 4), 0xFF},
      {"key map write past the table", Request(0x09, 56, 3 * 104 - 8), 0xFF},
      {"macro image past the capacity", Request(0x15, 56, 8 * 128 - 16), 0xFF},
      {"status memory read past its 6 bytes", Request(0x1A, 8, 0), 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(Reply(*keyboard, c.request)[7], c.status) << c.what;
  auto notCommand = Request(0x01);
  notCommand[0] = 3;
  EXPECT_FALSE(keyboard->Handle(notCommand).reply.has_value());
}

TEST(Firmware, DeviceInfoReadsWholeOrInChunks) {
  auto keyboard = emu::MakeKeyboard({.keys = 104, .macroUnits = 8});
  const auto whole = Data(Reply(*keyboard, Request(0x03, 34, 0)), 34);
  EXPECT_EQ(whole[emu::info::Keys], 104);
  EXPECT_EQ(whole[emu::info::MacroUnits], 8);
  auto chunks = Data(Reply(*keyboard, Request(0x03, 24, 0)), 24);
  const auto rest = Data(Reply(*keyboard, Request(0x03, 10, 24)), 10);
  chunks.insert(chunks.end(), rest.begin(), rest.end());
  EXPECT_EQ(chunks, whole);
}

TEST(Firmware, SettingsAndKeyMapWritesAreReadBack) {
  auto keyboard = emu::MakeKeyboard();
  EXPECT_EQ(Reply(*keyboard, Request(0x06, 3, 64 + 1, {9, 8, 7}))[7], 0);
  EXPECT_EQ(Data(Reply(*keyboard, Request(0x05, 3, 65)), 3), (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(Reply(*keyboard, Request(0x09, 3, 6, {0x70, 0x00, 0x01}))[7], 0);
  const auto map = keyboard->Memory(0x07);
  EXPECT_EQ(std::vector<std::uint8_t>(map.begin() + 6, map.begin() + 9),
            (std::vector<std::uint8_t>{0x70, 0x00, 0x01}));
  EXPECT_EQ(Data(Reply(*keyboard, Request(0x07, 3, 6)), 3),
            (std::vector<std::uint8_t>{0x70, 0, 1}));
  EXPECT_EQ(keyboard->Memory(0x1B).size(), 104u);
  EXPECT_EQ(Data(Reply(*keyboard, Request(0x1A, 6, 0)), 6), keyboard->Memory(0x1A));
}

TEST(Firmware, LightFramesCountWhenTheirLastChunkArrives) {
  auto keyboard = emu::MakeKeyboard();
  for (std::uint16_t offset = 0; offset < 312; offset += 56) {
    const auto n = static_cast<std::uint8_t>(std::min(56, 312 - offset));
    Reply(*keyboard, Request(0x12, n, offset, std::vector<std::uint8_t>(n, 0x11)));
  }
  EXPECT_EQ(keyboard->FramesCompleted(), 1);
  EXPECT_EQ(keyboard->LastFrame(), std::vector<std::uint8_t>(312, 0x11));
}

TEST(Firmware, FaultsHitTheNextExchangesThenStop) {
  struct Case {
    emu::FaultKind kind;
    bool reply;
    std::uint8_t command;
    std::uint8_t status;
    bool unplug;
  } cases[] = {
      {emu::FaultKind::NoReply, false, 0, 0, false},
      {emu::FaultKind::OtherCommand, true, 0x01 ^ 0x40, 0, false},
      {emu::FaultKind::StatusError, true, 0x01, 0xFF, false},
      {emu::FaultKind::StatusRefused, true, 0x01, 0xFE, false},
      {emu::FaultKind::UnplugMidTransfer, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    auto mouse = emu::MakeMouse();
    mouse->InjectFault({c.kind, 2});
    for (int i = 0; i < 2; ++i) {
      const auto response = mouse->Handle(Request(0x01));
      ASSERT_EQ(response.reply.has_value(), c.reply);
      EXPECT_EQ(response.unplug, c.unplug);
      if (c.reply) {
        EXPECT_EQ((*response.reply)[3], c.command);
        EXPECT_EQ((*response.reply)[7], c.status);
      }
    }
    const auto after = mouse->Handle(Request(0x01));
    ASSERT_TRUE(after.reply.has_value());
    EXPECT_EQ((*after.reply)[3], 0x01);
    EXPECT_EQ((*after.reply)[7], 0);
  }
  auto pad = emu::MakeMousePad();
  pad->SetReplyDelay(1ms);
  pad->InjectFault({emu::FaultKind::Delay, 1, 40ms});
  EXPECT_EQ(pad->Handle(Request(0x01)).delay, 41ms);
  EXPECT_EQ(pad->Handle(Request(0x01)).delay, 1ms);
}

TEST(Firmware, TrafficLogHoldsRequestsAndReplies) {
  auto pad = emu::MakeMousePad();
  Reply(*pad, Request(0x05, 1, 0));
  const auto traffic = pad->Traffic();
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_TRUE(traffic[0].request);
  EXPECT_FALSE(traffic[1].request);
  EXPECT_EQ(traffic[0].command, 0x05);
  EXPECT_EQ(traffic[1].command, 0x05);
  EXPECT_LT(traffic[0].sequence, traffic[1].sequence);
  pad->ClearTraffic();
  EXPECT_TRUE(pad->Traffic().empty());
}

TEST(Receiver, AnswersTheLinkQueryAndForwardsOnlyWhileReachable) {
  auto keyboard = emu::MakeKeyboard();
  emu::Receiver receiver(keyboard);
  EXPECT_EQ(Reply(receiver, Request(0xAA))[8], 0xFF);
  EXPECT_EQ(Reply(receiver, Request(0x06, 1, 64, {5}))[3], 0x06);
  EXPECT_EQ(keyboard->Memory(0x05)[64], 5);

  receiver.SetReachable(false);
  EXPECT_EQ(Reply(receiver, Request(0xAA))[8], 0x00);
  const auto unreachable = Reply(receiver, Request(0x06, 1, 64, {6}));
  EXPECT_EQ(unreachable[3], 0xAA);
  EXPECT_EQ(keyboard->Memory(0x05)[64], 5);

  receiver.SetReachable(true);
  keyboard->InjectFault({emu::FaultKind::NoReply, 1});
  EXPECT_FALSE(receiver.Handle(Request(0x01)).reply.has_value());
}

TEST(Models, MouseInformationAndSettingsLayout) {
  auto mouse = emu::MakeMouse(
      {.keys = 8, .macroUnits = 4, .sensor = 0x3325, .step = 50, .steps = 120, .base = 50});
  const auto info = mouse->Memory(0x03);
  EXPECT_EQ(info[9] | (info[10] << 8), 0x3325);
  EXPECT_EQ(info[11], 50);
  EXPECT_EQ(info[12], 120);
  EXPECT_EQ(info[14] | (info[15] << 8), 50);
  const auto settings = mouse->Memory(0x05);
  EXPECT_EQ(settings.size(), 5u * 128);
  EXPECT_EQ(settings[128 + 59], 1);
  EXPECT_EQ(mouse->Memory(0x17).size(), 1024u);
}

}  // namespace
