// The connection of a page: opening, switching and closing against emulated devices, what it
// reports, and how it ends I/O that waits on a device that does not answer.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "ChannelFixture.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using device::ConnectionEvent;
using emu::Kind;
using testsupport::ChannelTest;

namespace {

constexpr std::uint8_t kReadSettings = 0x05;

class Connection : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    link_.SetNotify([this](ConnectionEvent e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
    });
  }
  std::vector<ConnectionEvent> Events() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  // Seeds the keyboard's settings memory with a known pattern.
  std::vector<std::uint8_t> SeedSettings() {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i);
    EXPECT_TRUE(Firmware(Kind::Keyboard).SetMemory(kReadSettings, 0, bytes));
    return bytes;
  }
  // Starts an exchange on another thread and waits until it is under way.
  std::future<int> ReadInBackground() {
    auto result = std::async(std::launch::async, [this] {
      std::vector<std::uint8_t> out(8);
      return channel_.ReadSettings(out, 0);
    });
    while (!channel_.Busy() && result.wait_for(1ms) != std::future_status::ready) {
    }
    return result;
  }

  std::mutex mutex_;
  std::vector<ConnectionEvent> events_;
};

TEST_F(Connection, ALateReplyAnswersNothingThatFollows) {
  // The late reply may already wait in the queue when the next request goes out, or come in while
  // the next request waits for its own.
  for (const bool waitForLateReply : {true, false}) {
    SCOPED_TRACE(waitForLateReply ? "late reply queued before the next request"
                                  : "late reply during it");
    Open(Kind::Keyboard, false);
    const auto memory = SeedSettings();
    // A second reader of the channel's collection: it gets a copy of every report, so it sees
    // the late reply arrive (and hands the channel's copy over as it does).
    auto watcher = hid::Open(testsupport::FindPath(emu::IdsOf(Kind::Keyboard).cable, 4),
                             hid::kAccessRead, hid::kShareRead | hid::kShareWrite);
    ASSERT_TRUE(watcher);
    Firmware(Kind::Keyboard).InjectFault({emu::FaultKind::Delay, 1, 2300ms});
    std::vector<std::uint8_t> first(8), second(8), third(8);
    EXPECT_EQ(channel_.ReadSettings(first, 0), 0);  // two 1000 ms reads, no reply
    if (waitForLateReply) {
      std::vector<std::uint8_t> late(64);
      ASSERT_EQ(watcher->Read(late, 10000, nullptr).status, hid::TransferStatus::Ok);
      EXPECT_EQ(late[3], kReadSettings);
    }
    EXPECT_EQ(channel_.ReadSettings(second, 8), 1);
    EXPECT_EQ(second, std::vector<std::uint8_t>(memory.begin() + 8, memory.begin() + 16));
    EXPECT_EQ(channel_.ReadSettings(third, 16), 1);
    EXPECT_EQ(third, std::vector<std::uint8_t>(memory.begin() + 16, memory.begin() + 24));
    watcher.reset();
    link_.Detach();
    emulator_.UnplugCable(Kind::Keyboard);
  }
}

TEST_F(Connection, ClosingEndsAnExchangeWaitingOnASilentReceiver) {
  // A receiver waits up to 5 s per read: detach and switch must not wait for it.
  Open(Kind::Keyboard, true);
  ASSERT_TRUE(emulator_.PlugCable(Kind::Keyboard));
  const std::string cable = testsupport::FindPath(emu::IdsOf(Kind::Keyboard).cable, 4);
  emulator_.ReceiverOf(Kind::Keyboard)->InjectFault({emu::FaultKind::NoReply, 100});

  auto waiting = ReadInBackground();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(link_.Switch(cable, false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);  // not the receiver's 5 s time-out
  EXPECT_NE(waiting.get(), 1);
  EXPECT_FALSE(link_.OnReceiver());

  // Back to the silent receiver, then away from it for good.
  ASSERT_TRUE(link_.Switch(testsupport::FindPath(emu::IdsOf(Kind::Keyboard).receiver, 4), true));
  waiting = ReadInBackground();
  const auto detachStart = std::chrono::steady_clock::now();
  link_.Detach();
  EXPECT_LT(std::chrono::steady_clock::now() - detachStart, 2500ms);
  EXPECT_NE(waiting.get(), 1);
  EXPECT_FALSE(link_.IsOpen());
  std::vector<std::uint8_t> out(8);
  EXPECT_EQ(channel_.ReadSettings(out, 0), 0);
}

TEST_F(Connection, AbortEndsIoInFlightAndKeepsTheConnectionClosed) {
  Open(Kind::Keyboard, true);
  emulator_.ReceiverOf(Kind::Keyboard)->InjectFault({emu::FaultKind::NoReply, 100});
  auto waiting = ReadInBackground();
  link_.Abort();
  EXPECT_EQ(waiting.wait_for(2500ms), std::future_status::ready);
  EXPECT_NE(waiting.get(), 1);
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_EQ(channel_.ConfigBegin(), 0);
}

TEST_F(Connection, LinkPollingIsBoundedAndReportsTheLink) {
  Open(Kind::Keyboard, true);
  Events();
  os::Event stop;

  // An answering receiver: up at the first try.
  EXPECT_TRUE(link_.PollLink(stop));
  EXPECT_EQ(Events(), std::vector{ConnectionEvent::LinkUp});

  // A receiver that never answers: the 500 ms time-outs and the overall bound end the poll.
  emulator_.ReceiverOf(Kind::Keyboard)->InjectFault({emu::FaultKind::NoReply, 1000});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link_.PollLink(stop));
  EXPECT_LT(std::chrono::steady_clock::now() - start, device::Connection::kLinkPollBound + 1500ms);
  EXPECT_EQ(Events(), std::vector{ConnectionEvent::LinkDown});

  // The page stops meanwhile: the poll ends early and reports nothing.
  emulator_.ReceiverOf(Kind::Keyboard)->ClearTraffic();
  std::thread stopper([&] {
    // Stopped once the first query is out and its answer awaited.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return !emulator_.ReceiverOf(Kind::Keyboard)->Traffic().empty(); }));
    stop.Set();
  });
  EXPECT_FALSE(link_.PollLink(stop));
  stopper.join();
  EXPECT_TRUE(Events().empty());
}

TEST_F(Connection, ReportsAttachSwitchAndLossAndWhyAnOpenFailed) {
  ASSERT_TRUE(emulator_.PlugCable(Kind::Mouse));
  ASSERT_TRUE(emulator_.PlugReceiver(Kind::Mouse));
  const auto ids = emu::IdsOf(Kind::Mouse);
  const std::string cable = testsupport::FindPath(ids.cable, 4),
                    receiver = testsupport::FindPath(ids.receiver, 4);

  EXPECT_FALSE(link_.Attach("/nonexistent&col04", false));
  EXPECT_EQ(link_.LastFailure(), hid::OpenError::NotFound);
  EXPECT_TRUE(Events().empty());

  ASSERT_TRUE(link_.Attach(cable, false));
  EXPECT_EQ(link_.LastFailure(), hid::OpenError::None);
  EXPECT_FALSE(link_.Attach(receiver, true));  // open already
  ASSERT_TRUE(link_.Switch(receiver, true));
  EXPECT_TRUE(link_.OnReceiver());
  EXPECT_EQ(channel_.ChunkSize(), 24);
  EXPECT_EQ(channel_.ConfigBegin(), 1);

  // The cable went meanwhile: a switch to it fails and closes the connection.
  emulator_.UnplugCable(Kind::Mouse);
  EXPECT_FALSE(link_.Switch(cable, false));
  EXPECT_FALSE(link_.IsOpen());
  link_.Detach();  // nothing open: nothing to report
  EXPECT_EQ(Events(), (std::vector{ConnectionEvent::Attached, ConnectionEvent::Switched,
                                   ConnectionEvent::Lost}));

  ASSERT_TRUE(link_.Attach(receiver, true));
  link_.Detach();
  EXPECT_EQ(Events(), (std::vector{ConnectionEvent::Attached, ConnectionEvent::Lost}));
}

}  // namespace
