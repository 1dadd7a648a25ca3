#include "devices/LiveFrame.h"

#include <gtest/gtest.h>

#include "device/ChannelFixture.h"

using devices::BuildLiveFrame;
using devices::LedColour;
using devices::LiveFrameSender;
using emu::Kind;

namespace {

TEST(LiveFrame, ColoursLandAtTheirSlotsScaledByBrightness) {
  std::vector<LedColour> leds(172, LedColour{});
  leds[0] = {255, 128, 2, 128};
  leds[1] = {10, 20, 30, 255};
  leds[2] = {99, 99, 99, 255};    // slot 255: no LED there
  leds[3] = {99, 99, 99, 255};    // slot 170 would end one byte past the frame
  leds[170] = {99, 99, 99, 255};  // LED 170 is never sent
  std::vector<std::uint8_t> slots(172, 255);
  slots[0] = 5;
  slots[1] = 169;
  slots[3] = 170;
  slots[170] = 7;
  const auto frame = BuildLiveFrame(leds, slots);
  EXPECT_EQ(frame[15], 127);
  EXPECT_EQ(frame[16], 64);
  EXPECT_EQ(frame[17], 1);
  EXPECT_EQ(frame[507], 9);
  EXPECT_EQ(frame[509], 29);
  EXPECT_EQ(frame[21], 0);  // slot 7 stays dark
  int lit = 0;
  for (const auto b : frame) lit += b != 0;
  EXPECT_EQ(lit, 6);
  // Without a table the slot is the LED index.
  EXPECT_EQ(BuildLiveFrame(std::vector<LedColour>{{}, {200, 0, 0, 255}})[3], 199);
}

class Streaming : public testsupport::ChannelTest {
 protected:
  std::uint64_t now_ = 1000;
  std::uint64_t transferTakes_ = 0;
  bool inTransfer_ = false;
  // Every second reading of the clock ends a transfer that took transferTakes_.
  LiveFrameSender sender_{[this] {
    inTransfer_ = !inTransfer_;
    if (!inTransfer_) now_ += transferTakes_;
    return now_;
  }};
  devices::LiveFrame frame_ =
      BuildLiveFrame(std::vector<LedColour>(104, LedColour{255, 255, 255, 255}));

  int Frames() { return Firmware(Kind::Keyboard).FramesCompleted(); }
};

TEST_F(Streaming, OnlyTheStreamingModeSendsThreeBytesPerKey) {
  Open(Kind::Keyboard, false);
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 5), 1);
  EXPECT_TRUE(Requests(Firmware(Kind::Keyboard)).empty());
  EXPECT_EQ(sender_.Send(channel_, frame_, 171, 11), 1);  // more keys than a frame holds
  EXPECT_TRUE(Requests(Firmware(Kind::Keyboard)).empty());
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 11), 1);
  std::size_t bytes = 0;
  for (const auto& r : Requests(Firmware(Kind::Keyboard))) bytes += r[3] == 0x12 ? r[4] : 0;
  EXPECT_EQ(bytes, 312u);
  link_.Detach();
  Firmware(Kind::Keyboard).ClearTraffic();
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 11), 1);
  EXPECT_TRUE(Requests(Firmware(Kind::Keyboard)).empty());
}

TEST_F(Streaming, TwoSlowFramesGiveUpAFastOneForgivesAndAnAttachResets) {
  struct Case {
    bool receiver;
    std::uint64_t slow, fast;
  } cases[] = {{false, 501, 500}, {true, 501, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receiver ? "receiver" : "wired");
    if (c.receiver)
      Open(Kind::Mouse, true);
    else
      Open(Kind::Keyboard, false);
    sender_.ResetGiveUp();
    transferTakes_ = c.slow;
    sender_.Send(channel_, frame_, 8, 11);
    transferTakes_ = c.fast;
    sender_.Send(channel_, frame_, 8, 11);  // forgives the first slow frame
    transferTakes_ = c.slow;
    sender_.Send(channel_, frame_, 8, 11);
    EXPECT_FALSE(sender_.GaveUp(c.receiver));
    sender_.Send(channel_, frame_, 8, 11);
    EXPECT_TRUE(sender_.GaveUp(c.receiver));
    EXPECT_FALSE(sender_.GaveUp(!c.receiver));
    sender_.ResetGiveUp();
    EXPECT_FALSE(sender_.GaveUp(c.receiver));
  }
}

TEST_F(Streaming, AFailedFrameRestsTheStreamFor200Ms) {
  Open(Kind::Keyboard, false);
  Firmware(Kind::Keyboard).InjectFault({emu::FaultKind::StatusError, 1});
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 11), -102);
  const int before = Frames();
  now_ += 150;
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 11), 1);
  EXPECT_EQ(Frames(), before);
  now_ += 60;
  EXPECT_EQ(sender_.Send(channel_, frame_, 104, 11), 1);
  EXPECT_EQ(Frames(), before + 1);
}

}  // namespace
