#include "device/DeviceDetection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "emulator/Descriptors.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "platform/hid/Virtual.h"
#include "platform/os/WorkerThread.h"
#include "support/EventLoop.h"

using namespace std::chrono_literals;
using device::kMsgSlotConnected;
using device::kMsgSlotLost;

namespace {

class Detection : public testing::Test {
 protected:
  void SetUp() override { hid::UseVirtualBackend(); }
  void TearDown() override { os::DestroyWindowHandle(window_); }

  std::vector<std::pair<std::uint32_t, os::WParam>> Take() { return std::exchange(seen_, {}); }

  const std::uint32_t product_ = os::RegisterMessage("Halvex R40 GamingDevice");
  std::vector<std::pair<std::uint32_t, os::WParam>> seen_;
  std::function<void(std::uint32_t, os::WParam)> onMessage_;
  const os::WindowHandle window_ =
      os::CreateWindowHandle([this](std::uint32_t m, os::WParam w, os::LParam) {
        seen_.emplace_back(m, w);
        if (onMessage_) onMessage_(m, w);
        return os::LResult{0};
      });
  device::SharedSlots slots_;
  emu::Emulator emulator_;
  device::DeviceDetection detection_{slots_, window_, product_};
};

using Seen = std::vector<std::pair<std::uint32_t, os::WParam>>;

// Stops the thread while this one pumps, so that a send of the thread's pass still gets through.
bool StopPumping(os::WorkerThread& thread, std::chrono::milliseconds bound) {
  std::atomic<int> stopped{-1};
  std::thread stopper([&] { stopped = thread.Stop(bound) ? 1 : 0; });
  testsupport::PumpUntil([&] { return stopped >= 0; }, bound + 5000ms);
  stopper.join();
  return stopped == 1;
}

TEST_F(Detection, FirstPassShowsTheWindowEvenWithNoDevice) {
  detection_.Pass();
  EXPECT_TRUE(Take().empty());  // posted, not yet handled
  testsupport::PumpFor(20ms);
  EXPECT_EQ(Take(), (Seen{{product_, 0}}));
  detection_.Pass();
  testsupport::PumpFor(20ms);
  EXPECT_TRUE(Take().empty());  // only after the first pass
}

TEST_F(Detection, ArrivalClaimsTheRowsOfTheInterfaceAndRemovalReleasesThem) {
  detection_.Pass();
  testsupport::PumpFor(10ms);
  Take();
  emulator_.PlugCable(emu::Kind::Keyboard);
  detection_.Pass();
  auto seen = Take();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Seen{{kMsgSlotConnected, 0}, {kMsgSlotConnected, 1}}));
  EXPECT_EQ(slots_.Get(0).connected, 1);
  EXPECT_EQ(device::ParsePathId(slots_.Get(0).path, "&col"), 4);
  EXPECT_EQ(device::ParsePathId(slots_.Get(1).path, "&col"), 3);

  detection_.Pass();  // nothing new
  EXPECT_TRUE(Take().empty());

  emulator_.UnplugCable(emu::Kind::Keyboard);
  detection_.Pass();
  seen = Take();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Seen{{kMsgSlotLost, 0}, {kMsgSlotLost, 1}}));
  EXPECT_TRUE(slots_.Get(0).Free());
}

TEST_F(Detection, CableAndReceiverClaimTheirOwnRows) {
  emulator_.PlugCable(emu::Kind::Mouse);
  emulator_.PlugReceiver(emu::Kind::Mouse);
  emulator_.PlugCable(emu::Kind::MousePad);
  emulator_.PlugCable(emu::Kind::Headset);
  detection_.Pass();
  auto seen = Take();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Seen{{kMsgSlotConnected, 4},
                        {kMsgSlotConnected, 5},
                        {kMsgSlotConnected, 6},
                        {kMsgSlotConnected, 7},
                        {kMsgSlotConnected, 8},
                        {kMsgSlotConnected, 9},
                        {kMsgSlotConnected, 10}}));
  EXPECT_EQ(device::ParsePathId(slots_.Get(6).path, "pid_"), 0x221D);
}

TEST_F(Detection, ASecondIdenticalDeviceClaimsNothingUntilTheFirstGoes) {
  emu::Emulator second;
  emulator_.PlugCable(emu::Kind::Keyboard);
  detection_.Pass();
  const std::string first = slots_.Get(0).path;
  second.PlugCable(emu::Kind::Keyboard);
  detection_.Pass();
  detection_.Pass();
  auto seen = Take();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (Seen{{kMsgSlotConnected, 0}, {kMsgSlotConnected, 1}}));  // once each
  EXPECT_EQ(slots_.Get(0).path, first);

  // The rows come free with the first device, and the second one takes them.
  emulator_.UnplugCable(emu::Kind::Keyboard);
  detection_.Pass();
  detection_.Pass();
  EXPECT_EQ(slots_.Get(0).connected, 1);
  EXPECT_NE(slots_.Get(0).path, first);
}

// A path without "&col" is collection 0: only a row with collection 0 can take it.
TEST_F(Detection, AnInterfaceWithOneCollectionMatchesOnlyRowsWithoutCollections) {
  struct Silent : hid::virt::Device {
    hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface&, std::span<const std::uint8_t>,
                                           bool) override {
      return hid::virt::OutputAnswer::Accept;
    }
  };
  auto& bus = hid::virt::Bus::Instance();
  // The keyboard's ids on interface 1, but with its consumer collection alone.
  const auto lone = bus.Plug({0x320F, 0x5055, 0x0100, 1, emu::HeadsetDescriptor(), "lone"},
                             std::make_shared<Silent>());
  ASSERT_NE(lone, nullptr);
  ASSERT_EQ(lone->paths().size(), 1u);
  EXPECT_EQ(device::ParsePathId(lone->paths()[0], "&col"), 0);
  detection_.Pass();
  for (std::size_t i = 0; i < device::kInterfaceRows; ++i) EXPECT_TRUE(slots_.Get(i).Free()) << i;
  bus.Remove(lone);
}

TEST_F(Detection, ASlotReleasedAfterAFailedAttachIsProbedAgain) {
  emulator_.PlugCable(emu::Kind::MousePad);
  int refusals = 1;
  onMessage_ = [&](std::uint32_t m, os::WParam s) {
    if (m == kMsgSlotConnected && s == 8 && refusals-- > 0) slots_.Release(s);
  };
  detection_.Pass();
  detection_.Pass();
  const auto seen = Take();
  EXPECT_EQ(std::count(seen.begin(), seen.end(),
                       std::pair<std::uint32_t, os::WParam>{kMsgSlotConnected, 8}),
            2);
  EXPECT_EQ(slots_.Get(8).connected, 1);
}

TEST_F(Detection, TheThreadReportsThroughSendsAndStopsPromptly) {
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  emulator_.PlugCable(emu::Kind::MousePad);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return std::count(seen_.begin(), seen_.end(),
                      std::pair<std::uint32_t, os::WParam>{kMsgSlotConnected, 9}) > 0;
  }));
  emulator_.UnplugCable(emu::Kind::MousePad);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return std::count(seen_.begin(), seen_.end(),
                      std::pair<std::uint32_t, os::WParam>{kMsgSlotLost, 9}) > 0;
  }));
  EXPECT_TRUE(thread.Stop(1000ms));
}

TEST_F(Detection, TheThreadSleepsUntilADeviceComesOrGoes) {
  const auto count = [&](std::uint32_t message, os::WParam slot) {
    return std::count(seen_.begin(), seen_.end(), std::pair{message, slot});
  };
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  ASSERT_TRUE(testsupport::PumpUntil([&] { return count(product_, 0) > 0; }));
  // Nothing plugged, nothing unplugged: no pass (a 100 ms timer would have run several).
  const auto asleep = detection_.Wakeups();
  testsupport::PumpFor(400ms);
  EXPECT_EQ(detection_.Wakeups(), asleep);
  EXPECT_EQ(detection_.Passes(), 1u);

  emulator_.PlugCable(emu::Kind::MousePad);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return count(kMsgSlotConnected, 9) > 0; }));
  testsupport::PumpFor(100ms);  // the pass that reported it ends
  const auto plugged = detection_.Passes();
  testsupport::PumpFor(200ms);
  EXPECT_EQ(detection_.Passes(), plugged);
  // The removal is seen from the unplug itself, without a timer to find it.
  emulator_.UnplugCable(emu::Kind::MousePad);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return count(kMsgSlotLost, 9) > 0; }));
  EXPECT_TRUE(slots_.Get(9).Free());
  EXPECT_TRUE(thread.Stop(1000ms));
}

TEST_F(Detection, ASlotThatFailedToOpenIsProbedAgainWhenItsBackOffEnds) {
  emulator_.PlugCable(emu::Kind::MousePad);
  int refusals = 2;
  onMessage_ = [&](std::uint32_t m, os::WParam s) {
    if (m == kMsgSlotConnected && s == 9 && refusals-- > 0) slots_.ReleaseAfterFailure(s);
  };
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  // No device event comes: the thread wakes for the end of each back-off on its own.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return std::count(seen_.begin(), seen_.end(), std::pair{kMsgSlotConnected, os::WParam{9}}) >= 3;
  }));
  EXPECT_EQ(slots_.Get(9).connected, 1);
  EXPECT_TRUE(thread.Stop(1000ms));
}

// What changes while the thread is in a pass (here: while the window handles what the pass
// reported) wakes its next wait: nothing is left for a timer that no longer runs.
TEST_F(Detection, ADeviceThatComesOrGoesDuringAPassIsSeenWithoutAnotherEvent) {
  struct Case {
    const char* name;
    std::function<void(emu::Emulator&)> duringPass;
    std::size_t slot;
    bool claimedAtEnd;
  };
  const Case cases[] = {
      {"plugged", [](emu::Emulator& e) { e.PlugCable(emu::Kind::MousePad); }, 9, true},
      {"unplugged", [](emu::Emulator& e) { e.UnplugCable(emu::Kind::Keyboard); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::Emulator emulator;
    emulator.PlugCable(emu::Kind::Keyboard);
    bool done = false;
    onMessage_ = [&](std::uint32_t m, os::WParam s) {
      if (m == kMsgSlotConnected && s == 0 && !done) {
        done = true;
        c.duringPass(emulator);
      }
    };
    seen_.clear();
    os::WorkerThread thread("detection");
    thread.Start([this](os::Event& stop) { detection_.Run(stop); });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return done; }));
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const bool claimed = slots_.Get(c.slot).connected != 0;
      return claimed == c.claimedAtEnd;
    }));
    onMessage_ = nullptr;
    EXPECT_TRUE(StopPumping(thread, 1000ms));
    emulator.UnplugCable(emu::Kind::Keyboard);
    emulator.UnplugCable(emu::Kind::MousePad);
    detection_.Pass();  // the rows come free for the next case
    testsupport::PumpFor(20ms);
  }
}

// Plugs and unplugs in a burst, faster than passes: the rows end as the last of them left them.
TEST_F(Detection, ABurstOfPlugsAndUnplugsEndsWithTheRowsOfTheLastState) {
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  for (const bool endPlugged : {true, false, true}) {
    SCOPED_TRACE(endPlugged ? "ends plugged" : "ends unplugged");
    std::thread burst([&] {
      for (int i = 0; i < 40; ++i) {
        emulator_.PlugCable(emu::Kind::MousePad);
        emulator_.UnplugCable(emu::Kind::MousePad);
      }
      if (endPlugged) emulator_.PlugCable(emu::Kind::MousePad);
    });
    // Pumped meanwhile: the thread reports through sends that the burst must not hold up.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return burst.joinable(); }));
    while (burst.joinable()) {
      testsupport::PumpFor(10ms);
      if (emulator_.CablePlugged(emu::Kind::MousePad) == endPlugged) {
        burst.join();
      }
    }
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      if ((slots_.Get(9).connected != 0) != endPlugged) return false;
      return !endPlugged || hid::InterfacePresent(slots_.Get(9).path);
    }));
  }
  EXPECT_TRUE(StopPumping(thread, 1000ms));
}

TEST_F(Detection, ASlotTheWindowReleasesIsClaimedAgainWithoutADeviceEvent) {
  emulator_.PlugCable(emu::Kind::MousePad);
  const auto connects = [&] {
    return std::count(seen_.begin(), seen_.end(), std::pair{kMsgSlotConnected, os::WParam{9}});
  };
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  ASSERT_TRUE(testsupport::PumpUntil([&] { return connects() == 1; }));
  slots_.Release(9);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return connects() == 2; }));
  EXPECT_EQ(slots_.Get(9).connected, 1);
  EXPECT_TRUE(StopPumping(thread, 1000ms));
}

// Out of descriptors, the stop event cannot be turned into one: the thread must still end.
TEST_F(Detection, TheThreadEndsWhenItsStopCouldNotBeMadeADescriptor) {
  {
    // What the process sets up once (the sanitizers' type checks among it) is done with
    // descriptors to spare.
    os::WorkerThread warmUp("detection");
    warmUp.Start([this](os::Event& stop) { detection_.Run(stop); });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return detection_.Passes() > 0; }));
    ASSERT_TRUE(StopPumping(warmUp, 1000ms));
  }
  // Every descriptor taken but one: the plug monitor gets it, the stop relay none.
  std::vector<int> held;
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    held.push_back(fd);
  }
  ASSERT_FALSE(held.empty());
  ::close(held.back());
  held.pop_back();
  os::WorkerThread thread("detection");
  thread.Start([this](os::Event& stop) { detection_.Run(stop); });
  ASSERT_TRUE(testsupport::PumpUntil([&] { return detection_.Passes() > 1; }));
  for (const int fd : held) ::close(fd);
  const bool ended = StopPumping(thread, device::DeviceDetection::kSafetyPeriod * 3);
  EXPECT_TRUE(ended);
  if (!ended) {
    slots_.released.Set();  // lets it see the stop, so that it outlives nothing of the fixture
    EXPECT_TRUE(thread.Stop(5000ms));
  }
}

}  // namespace
