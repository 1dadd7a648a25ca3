// The transfer core (Handles on a NodeReader over FdPort) on a socket pair and a pipe: routing by
// report id, report lengths, time-outs, aborts, cancel, removal, write checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "HidTestSupport.h"
#include "platform/hid/Handle.h"
#include "platform/hid/Hidraw.h"
#include "support/Waits.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hid::TransferStatus;
using hidtest::Fixture;
using hidtest::Parse;
using testsupport::Blocked;
using testsupport::CurrentThreadId;
using testsupport::WaitUntilBlocked;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A handle on one collection of a descriptor, with the device side of a SOCK_SEQPACKET pair
// (each write() is one report, as on hidraw).
class Transfer : public ::testing::Test {
 protected:
  void Open(const char* fixture, std::size_t collection,
            unsigned access = hid::kAccessRead | hid::kAccessWrite) {
    std::signal(SIGPIPE, SIG_IGN);
    descriptor_ = Parse(Fixture(fixture));
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    device_ = fds[1];
    node_ = std::make_shared<hid::NodeReader>(
        std::make_unique<hid::FdPort>(fds[0], descriptor_->usesReportIds), descriptor_);
    handle_ = OpenOn(collection, access);
  }
  // Another handle on the same node.
  std::unique_ptr<hid::Handle> OpenOn(std::size_t collection,
                                      unsigned access = hid::kAccessRead | hid::kAccessWrite) {
    return std::make_unique<hid::Handle>("test", access, hid::Attributes{0x320F, 0x5055, 0x0100},
                                         descriptor_->collections[collection], node_, nullptr);
  }
  void TearDown() override {
    handle_.reset();
    node_.reset();
    if (device_ >= 0) close(device_);
  }
  void DeviceSends(const std::vector<std::uint8_t>& report) {
    ASSERT_EQ(write(device_, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  }
  std::vector<std::uint8_t> DeviceReceives() {
    std::vector<std::uint8_t> buffer(8192);
    const ssize_t n = read(device_, buffer.data(), buffer.size());
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }

  std::shared_ptr<const hid::ReportDescriptor> descriptor_;
  std::shared_ptr<hid::NodeReader> node_;
  std::unique_ptr<hid::Handle> handle_;
  int device_ = -1;
};

TEST_F(Transfer, ReadsOnlyReportsOfItsCollection) {
  Open("a_gaming_keyboard_if1", 3);  // FF43:0602, id 0x11, 20 bytes
  DeviceSends({0x01, 0x04, 0x05});   // keyboard collection: not ours
  DeviceSends({0x99, 0x01});         // no collection at all
  std::vector<std::uint8_t> report(20, 0);
  report[0] = 0x11;
  report[1] = 0xAB;
  DeviceSends(report);
  std::vector<std::uint8_t> buffer(64, 0xEE);
  const auto r = handle_->Read(buffer, 1000, nullptr);
  ASSERT_EQ(r.status, TransferStatus::Ok);
  EXPECT_EQ(r.bytes, 20u);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[1], 0xAB);
  EXPECT_EQ(buffer[20], 0xEE);  // nothing written past the report length
}

TEST_F(Transfer, ShortReportsKeepTheirLengthAndLongOnesAreCut) {
  Open("a_gaming_keyboard_if1", 3);
  DeviceSends({0x11, 0x01, 0x02});
  std::vector<std::uint8_t> buffer(24, 0xEE);
  auto r = handle_->Read(buffer, 1000, nullptr);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 3u);  // what the device sent, not the collection's length
  EXPECT_EQ(buffer[2], 0x02);
  EXPECT_EQ(buffer[3], 0x00);  // zero-filled up to the collection's length ...
  EXPECT_EQ(buffer[19], 0x00);
  EXPECT_EQ(buffer[20], 0xEE);  // ... and no further
  std::vector<std::uint8_t> longReport(40, 0x7F);
  longReport[0] = 0x11;
  DeviceSends(longReport);
  r = handle_->Read(buffer, 1000, nullptr);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 20u);
  EXPECT_EQ(buffer[19], 0x7F);
  EXPECT_EQ(buffer[20], 0xEE);
}

TEST_F(Transfer, HandlesOfOneNodeEachGetTheirCollectionsReports) {
  Open("a_gaming_keyboard_if1", 3);  // id 0x11
  auto other = OpenOn(4);            // id 0x12
  auto second = OpenOn(3);           // another handle of 0x11
  std::vector<std::uint8_t> big(64, 0);
  big[0] = 0x12;
  big[1] = 1;
  DeviceSends(big);
  DeviceSends({0x11, 2});
  big[1] = 3;
  DeviceSends(big);
  DeviceSends({0x11, 4});
  std::vector<std::uint8_t> small(20), in(64);
  // The first reader drains the node; every report lands with the handles of its collection.
  ASSERT_TRUE(handle_->Read(small, 1000, nullptr).ok());
  EXPECT_EQ(small[1], 2);
  ASSERT_TRUE(handle_->Read(small, 0, nullptr).ok());
  EXPECT_EQ(small[1], 4);
  EXPECT_EQ(handle_->Read(small, 0, nullptr).status, TransferStatus::TimedOut);
  for (const int expected : {2, 4}) {
    ASSERT_TRUE(second->Read(small, 0, nullptr).ok());
    EXPECT_EQ(small[1], expected);
  }
  for (const int expected : {1, 3}) {
    const auto r = other->Read(in, 0, nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, 64u);
    EXPECT_EQ(in[1], expected);
  }
  EXPECT_EQ(other->Read(in, 0, nullptr).status, TransferStatus::TimedOut);
}

TEST_F(Transfer, AHandleKeepsTheNewest32AndOthersAreNotHeldUp) {
  Open("a_gaming_keyboard_if1", 3);
  auto idle = OpenOn(4);
  std::vector<std::uint8_t> big(64, 0), small(20);
  big[0] = 0x12;
  for (int i = 0; i < 40; ++i) {
    big[1] = static_cast<std::uint8_t>(i);
    DeviceSends(big);
  }
  DeviceSends({0x11, 0x55});
  // The idle handle's queue overflows while the other one reads through.
  ASSERT_TRUE(handle_->Read(small, 1000, nullptr).ok());
  EXPECT_EQ(small[1], 0x55);
  std::vector<std::uint8_t> in(64);
  for (int i = 8; i < 40; ++i) {
    ASSERT_TRUE(idle->Read(in, 0, nullptr).ok());
    EXPECT_EQ(in[1], i);
  }
  EXPECT_EQ(idle->Read(in, 0, nullptr).status, TransferStatus::TimedOut);
}

TEST_F(Transfer, AWaitingReaderGetsTheReportAnotherReaderDrainedForIt) {
  Open("a_gaming_keyboard_if1", 3);
  auto other = OpenOn(4);
  std::vector<std::uint8_t> in(64);
  hid::TransferResult result;
  std::atomic<int> waiterId{0};
  std::thread waiter([&] {
    waiterId = CurrentThreadId();
    result = other->Read(in, 10000, nullptr);
  });
  EXPECT_TRUE(WaitUntilBlocked(waiterId, Blocked::InPoll));
  std::vector<std::uint8_t> big(64, 0), small(20);
  big[0] = 0x12;
  big[1] = 0x66;
  DeviceSends(big);
  DeviceSends({0x11, 0x77});
  ASSERT_TRUE(handle_->Read(small, 1000, nullptr).ok());
  EXPECT_EQ(small[1], 0x77);
  waiter.join();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(in[1], 0x66);
}

TEST_F(Transfer, ReadBufferShorterThanTheReportLengthFails) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> buffer(19);
  EXPECT_EQ(handle_->Read(buffer, 0, nullptr).status, TransferStatus::InvalidBuffer);
}

TEST_F(Transfer, InterfaceWithoutIdsGetsAZeroInFront) {
  Open("d_plain_keyboard", 0);
  DeviceSends({0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});
  std::vector<std::uint8_t> buffer(9, 0xEE);
  const auto r = handle_->Read(buffer, 1000, nullptr);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 9u);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0}));
  // Writes pass the 0 through (hidraw strips it).
  const std::vector<std::uint8_t> leds{0x00, 0x01};
  ASSERT_TRUE(handle_->Write(leds, 1000, nullptr).ok());
  EXPECT_EQ(DeviceReceives(), leds);
}

TEST_F(Transfer, TimeoutOnASilentDevice) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> buffer(20);
  const auto start = Clock::now();
  EXPECT_EQ(handle_->Read(buffer, 150, nullptr).status, TransferStatus::TimedOut);
  const auto ms = MsSince(start);
  EXPECT_GE(ms, 150);
  EXPECT_LT(ms, 1000);
  // Nothing stays pending: the next report is read by the next call, not swallowed.
  DeviceSends({0x11, 0x42});
  ASSERT_TRUE(handle_->Read(buffer, 1000, nullptr).ok());
  EXPECT_EQ(buffer[1], 0x42);
}

TEST_F(Transfer, ReportsOfOtherCollectionsDoNotExtendTheTimeout) {
  Open("a_gaming_keyboard_if1", 3);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop) {
      const std::uint8_t r[3] = {0x01, 0x04, 0x00};
      [[maybe_unused]] auto n = write(device_, r, sizeof r);
      std::this_thread::sleep_for(1ms);  // a steady stream all through the wait, not a burst
    }
  });
  std::vector<std::uint8_t> buffer(20);
  const auto start = Clock::now();
  EXPECT_EQ(handle_->Read(buffer, 100, nullptr).status, TransferStatus::TimedOut);
  EXPECT_LT(MsSince(start), 1000);
  stop = true;
  flood.join();
}

TEST_F(Transfer, AbortEndsAnInfiniteReadAtOnceAndTheHandleStaysUsable) {
  Open("a_gaming_keyboard_if1", 3);
  hid::AbortEvent abort;
  std::vector<std::uint8_t> buffer(20);
  hid::TransferResult result;
  std::atomic<int> readerId{0};
  std::thread reader([&] {
    readerId = CurrentThreadId();
    result = handle_->Read(buffer, hid::kInfinite, &abort);
  });
  EXPECT_TRUE(WaitUntilBlocked(readerId, Blocked::InPoll));
  const auto start = Clock::now();
  abort.Set();
  reader.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result.status, TransferStatus::Aborted);
  EXPECT_FALSE(abort.IsSet());  // consumed by the read it ended
  DeviceSends({0x11, 0x43});
  ASSERT_TRUE(handle_->Read(buffer, 1000, &abort).ok());
  EXPECT_EQ(buffer[1], 0x43);
}

TEST_F(Transfer, CancelEndsReadAndWriteAndEveryLaterTransfer) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> buffer(20);
  hid::TransferResult result;
  std::atomic<int> readerId{0};
  std::thread reader([&] {
    readerId = CurrentThreadId();
    result = handle_->Read(buffer, hid::kInfinite, nullptr);
  });
  EXPECT_TRUE(WaitUntilBlocked(readerId, Blocked::InPoll));
  handle_->Cancel();
  reader.join();
  EXPECT_EQ(result.status, TransferStatus::Cancelled);
  std::vector<std::uint8_t> out(20, 0);
  out[0] = 0x11;
  EXPECT_EQ(handle_->Write(out, 100, nullptr).status, TransferStatus::Cancelled);
  EXPECT_EQ(handle_->Read(buffer, 0, nullptr).status, TransferStatus::Cancelled);
}

TEST_F(Transfer, RemovedDeviceFailsAtOnce) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> buffer(20);
  hid::TransferResult result;
  std::atomic<int> readerId{0};
  std::thread reader([&] {
    readerId = CurrentThreadId();
    result = handle_->Read(buffer, hid::kInfinite, nullptr);
  });
  EXPECT_TRUE(WaitUntilBlocked(readerId, Blocked::InPoll));
  const auto start = Clock::now();
  close(device_);
  device_ = -1;
  reader.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result.status, TransferStatus::Gone);
}

TEST_F(Transfer, WriteChecksLengthIdAndAccess) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> out(20, 0x55);
  out[0] = 0x11;
  ASSERT_EQ(handle_->Write(out, 1000, nullptr).status, TransferStatus::Ok);
  EXPECT_EQ(DeviceReceives(), out);
  std::vector<std::uint8_t> shortOut(19, 0x11), longOut(21, 0x11);
  EXPECT_EQ(handle_->Write(shortOut, 0, nullptr).status, TransferStatus::InvalidBuffer);
  EXPECT_EQ(handle_->Write(longOut, 0, nullptr).status, TransferStatus::InvalidBuffer);
  out[0] = 0x12;  // an output id of another collection
  EXPECT_EQ(handle_->Write(out, 0, nullptr).status, TransferStatus::InvalidReportId);
  out[0] = 0x11;
  EXPECT_EQ(handle_->SetOutputReport(out).status, TransferStatus::Ok);
  EXPECT_EQ(DeviceReceives(), out);  // no HIDIOCSOUTPUT on a socket: falls back to write()
}

TEST_F(Transfer, ReadOnlyHandleCannotWrite) {
  Open("a_gaming_keyboard_if1", 3, hid::kAccessRead);
  std::vector<std::uint8_t> out(20, 0);
  out[0] = 0x11;
  EXPECT_EQ(handle_->Write(out, 0, nullptr).status, TransferStatus::AccessDenied);
}

TEST_F(Transfer, BlockedWriteTimesOutAndCanBeAborted) {
  Open("a_gaming_keyboard_if1", 3);
  // Fill the socket so that it stops being writable.
  std::vector<std::uint8_t> out(20, 0);
  out[0] = 0x11;
  for (int i = 0; i < 100000; ++i) {
    const auto r = handle_->Write(out, 0, nullptr);
    if (r.status == TransferStatus::TimedOut) break;
    ASSERT_EQ(r.status, TransferStatus::Ok);
  }
  auto start = Clock::now();
  EXPECT_EQ(handle_->Write(out, 100, nullptr).status, TransferStatus::TimedOut);
  EXPECT_GE(MsSince(start), 100);
  hid::AbortEvent abort;
  hid::TransferResult result;
  std::atomic<int> writerId{0};
  std::thread writer([&] {
    writerId = CurrentThreadId();
    result = handle_->Write(out, hid::kInfinite, &abort);
  });
  EXPECT_TRUE(WaitUntilBlocked(writerId, Blocked::InPoll));
  start = Clock::now();
  abort.Set();
  writer.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result.status, TransferStatus::Aborted);
}

TEST_F(Transfer, ReadAndWriteWaitTogether) {
  Open("a_gaming_keyboard_if1", 3);
  std::vector<std::uint8_t> buffer(20);
  hid::TransferResult readResult;
  std::thread reader([&] { readResult = handle_->Read(buffer, 2000, nullptr); });
  std::vector<std::uint8_t> out(20, 0);
  out[0] = 0x11;
  ASSERT_TRUE(handle_->Write(out, 1000, nullptr).ok());
  auto got = DeviceReceives();
  got[1] = 0x99;  // the device answers
  DeviceSends(got);
  reader.join();
  ASSERT_TRUE(readResult.ok());
  EXPECT_EQ(buffer[1], 0x99);
}

TEST(TransferOnPipe, ReadsReportsFromAPipe) {
  const auto d = Parse(Fixture("b_gaming_mouse_if2"));
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  hid::Handle handle(
      "pipe", hid::kAccessRead, {}, d->collections[3],
      std::make_shared<hid::NodeReader>(std::make_unique<hid::FdPort>(fds[0], true), d), nullptr);
  const std::uint8_t report[7] = {0x10, 1, 2, 3, 4, 5, 6};
  ASSERT_EQ(write(fds[1], report, sizeof report), 7);
  std::vector<std::uint8_t> buffer(7);
  const auto r = handle.Read(buffer, 1000, nullptr);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(buffer[6], 6);
  close(fds[1]);
  EXPECT_EQ(handle.Read(buffer, 1000, nullptr).status, TransferStatus::Gone);
}

}  // namespace
