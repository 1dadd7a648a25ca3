// The virtual backend: devices plugged in and out in the process, answering output reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HidTestSupport.h"
#include "platform/hid/Hid.h"
#include "platform/hid/Virtual.h"
#include "support/Waits.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hid::TransferStatus;
using hid::virt::OutputAnswer;
using hidtest::Fixture;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Echoes every output report as an input report with byte 1 incremented, as told.
class EchoDevice : public hid::virt::Device {
 public:
  OutputAnswer OnOutputReport(hid::virt::Interface& iface, std::span<const std::uint8_t> report,
                              bool controlPipe) override {
    ++writes;
    lastControlPipe = controlPipe;
    if (answer != OutputAnswer::Accept) return answer;
    if (unplugOnWrite) {
      iface.Unplug();
      return OutputAnswer::Accept;
    }
    if (silent) return OutputAnswer::Accept;
    std::vector<std::uint8_t> reply(report.begin(), report.end());
    if (reply.size() > 1) ++reply[1];
    iface.SendInput(reply, delay);
    return OutputAnswer::Accept;
  }
  std::atomic<int> writes{0};
  std::atomic<bool> lastControlPipe{false};
  OutputAnswer answer = OutputAnswer::Accept;
  bool silent = false;
  bool unplugOnWrite = false;
  std::chrono::milliseconds delay{0};
};

class Virtual : public ::testing::Test {
 protected:
  void SetUp() override { hid::UseVirtualBackend(); }
  void TearDown() override { hid::virt::Bus::Instance().RemoveAll(); }

  std::shared_ptr<hid::virt::Interface> Plug(const char* fixture, int interfaceNumber = 1,
                                             std::uint16_t productId = 0x5055) {
    hid::virt::DeviceDescription d;
    d.vendorId = 0x320F;
    d.productId = productId;
    d.versionNumber = 0x0102;
    d.interfaceNumber = interfaceNumber;
    d.reportDescriptor = Fixture(fixture);
    d.name = "echo";
    auto iface = hid::virt::Bus::Instance().Plug(d, device_);
    EXPECT_TRUE(iface);
    return iface;
  }
  static std::unique_ptr<hid::Handle> OpenRW(const std::string& path) {
    hid::OpenError e;
    auto h = hid::Open(path, hid::kAccessRead | hid::kAccessWrite,
                       hid::kShareRead | hid::kShareWrite, &e);
    EXPECT_TRUE(h) << path << ": " << hid::Describe(e);
    return h;
  }
  static std::vector<std::uint8_t> Command(std::uint8_t id, std::size_t length, std::uint8_t b1) {
    std::vector<std::uint8_t> r(length, 0);
    r[0] = id;
    r[1] = b1;
    return r;
  }

  std::shared_ptr<EchoDevice> device_ = std::make_shared<EchoDevice>();
};

TEST_F(Virtual, PlugListsOnePathPerCollection) {
  auto iface = Plug("a_gaming_keyboard_if1");
  const std::string n = iface->instance();
  std::vector<hid::InterfaceInfo> found;
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].path, "hid#vid_320f&pid_5055&mi_01&col01#" + n);
  EXPECT_EQ(found[4].path, "hid#vid_320f&pid_5055&mi_01&col05#" + n);
  EXPECT_EQ(found[2].attributes.versionNumber, 0x0102);
  auto single = Plug("d_plain_keyboard", -1, 0x5056);
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[5].path, "hid#vid_320f&pid_5056#" + single->instance());
  EXPECT_TRUE(hid::VirtualBackendInUse());
}

TEST_F(Virtual, RejectedDescriptorIsNotPlugged) {
  hid::virt::DeviceDescription d;
  d.reportDescriptor = hidtest::Hex("05 01 a1 01 c0 c0");
  std::string error;
  EXPECT_FALSE(hid::virt::Bus::Instance().Plug(d, device_, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Virtual, WriteIsAnsweredByAnInputReport) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);  // id 0x12, 64 bytes
  ASSERT_TRUE(h->Write(Command(0x12, 64, 0x41), 1000, nullptr).ok());
  std::vector<std::uint8_t> in(64);
  const auto r = h->Read(in, 1000, nullptr);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 64u);
  EXPECT_EQ(in[0], 0x12);
  EXPECT_EQ(in[1], 0x42);
  EXPECT_FALSE(device_->lastControlPipe);
  ASSERT_TRUE(h->SetOutputReport(Command(0x12, 64, 0x50)).ok());
  EXPECT_TRUE(device_->lastControlPipe);
}

TEST_F(Virtual, ReportsGoOnlyToTheirCollectionAndEveryHandleHasItsQueue) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto vendor1 = OpenRW(iface->paths()[3]);   // id 0x11
  auto vendor2a = OpenRW(iface->paths()[4]);  // id 0x12
  auto vendor2b = OpenRW(iface->paths()[4]);
  EXPECT_EQ(iface->openHandles(), 1u);  // the handles of one interface share its descriptor
  iface->SendInput(Command(0x12, 64, 7));
  std::vector<std::uint8_t> in(64);
  EXPECT_TRUE(vendor2a->Read(in, 500, nullptr).ok());
  EXPECT_TRUE(vendor2b->Read(in, 500, nullptr).ok());
  EXPECT_EQ(vendor1->Read(in, 50, nullptr).status, TransferStatus::TimedOut);
  iface->SendInput(Command(0x77, 10, 7));  // an id of no input report: dropped
  EXPECT_EQ(vendor2a->Read(in, 50, nullptr).status, TransferStatus::TimedOut);
}

TEST_F(Virtual, DelayedAnswerArrivesAfterTheDelay) {
  device_->delay = 150ms;
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);
  const auto start = Clock::now();
  ASSERT_TRUE(h->Write(Command(0x12, 64, 1), 1000, nullptr).ok());
  std::vector<std::uint8_t> in(64);
  EXPECT_EQ(h->Read(in, 20, nullptr).status, TransferStatus::TimedOut);
  ASSERT_TRUE(h->Read(in, 2000, nullptr).ok());
  EXPECT_GE(MsSince(start), 150);
  EXPECT_EQ(in[1], 2);
}

TEST_F(Virtual, SilentDeviceTimesOut) {
  device_->silent = true;
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);
  ASSERT_TRUE(h->Write(Command(0x12, 64, 1), 1000, nullptr).ok());
  std::vector<std::uint8_t> in(64);
  const auto start = Clock::now();
  EXPECT_EQ(h->Read(in, 100, nullptr).status, TransferStatus::TimedOut);
  EXPECT_GE(MsSince(start), 100);
}

TEST_F(Virtual, FailedAndStalledWrites) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);
  device_->answer = OutputAnswer::Fail;
  EXPECT_EQ(h->Write(Command(0x12, 64, 1), 1000, nullptr).status, TransferStatus::Failed);
  device_->answer = OutputAnswer::Stall;
  auto start = Clock::now();
  EXPECT_EQ(h->Write(Command(0x12, 64, 1), 100, nullptr).status, TransferStatus::TimedOut);
  EXPECT_GE(MsSince(start), 100);
  hid::AbortEvent abort;
  hid::TransferResult result;
  std::atomic<int> writerId{0};
  std::thread writer([&] {
    writerId = testsupport::CurrentThreadId();
    result = h->Write(Command(0x12, 64, 1), hid::kInfinite, &abort);
  });
  EXPECT_TRUE(testsupport::WaitUntilBlocked(writerId, testsupport::Blocked::InPoll));
  abort.Set();
  writer.join();
  EXPECT_EQ(result.status, TransferStatus::Aborted);
  std::atomic<int> stalledId{0};
  std::thread stalled([&] {
    stalledId = testsupport::CurrentThreadId();
    result = h->Write(Command(0x12, 64, 1), hid::kInfinite, nullptr);
  });
  EXPECT_TRUE(testsupport::WaitUntilBlocked(stalledId, testsupport::Blocked::InPoll));
  start = Clock::now();
  iface->Unplug();
  stalled.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result.status, TransferStatus::Gone);
}

TEST_F(Virtual, UnplugFailsPendingReadsAtOnceAndReplugGivesNewHandles) {
  auto iface = Plug("a_gaming_keyboard_if1");
  const auto paths = iface->paths();
  auto h = OpenRW(paths[4]);
  std::vector<std::uint8_t> in(64);
  hid::TransferResult result;
  std::atomic<int> readerId{0};
  std::thread reader([&] {
    readerId = testsupport::CurrentThreadId();
    result = h->Read(in, hid::kInfinite, nullptr);
  });
  EXPECT_TRUE(testsupport::WaitUntilBlocked(readerId, testsupport::Blocked::InPoll));
  const auto start = Clock::now();
  iface->Unplug();
  reader.join();
  EXPECT_LT(MsSince(start), 500);
  EXPECT_EQ(result.status, TransferStatus::Gone);
  std::vector<hid::InterfaceInfo> found;
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  EXPECT_TRUE(found.empty());
  hid::OpenError e;
  EXPECT_FALSE(hid::Open(paths[4], hid::kAccessRead, hid::kShareRead | hid::kShareWrite, &e));
  EXPECT_EQ(e, hid::OpenError::NotFound);

  iface->Replug();
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  EXPECT_EQ(found.size(), 5u);
  EXPECT_EQ(found[4].path, paths[4]);                               // same port, same path
  EXPECT_EQ(h->Read(in, 0, nullptr).status, TransferStatus::Gone);  // the old handle stays dead
  auto fresh = OpenRW(paths[4]);
  ASSERT_TRUE(fresh->Write(Command(0x12, 64, 9), 1000, nullptr).ok());
  ASSERT_TRUE(fresh->Read(in, 1000, nullptr).ok());
  EXPECT_EQ(in[1], 10);
}

TEST_F(Virtual, DelayedReportsFromBeforeAnUnplugAreDropped) {
  auto iface = Plug("a_gaming_keyboard_if1");
  iface->SendInput(Command(0x12, 64, 1), 100ms);
  iface->Unplug();
  iface->Replug();
  auto h = OpenRW(iface->paths()[4]);
  std::vector<std::uint8_t> in(64);
  EXPECT_EQ(h->Read(in, 250, nullptr).status, TransferStatus::TimedOut);
}

TEST_F(Virtual, UnplugFromInsideTheDeviceDuringAWrite) {
  device_->unplugOnWrite = true;
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);
  h->Write(Command(0x12, 64, 1), 1000, nullptr);
  std::vector<std::uint8_t> in(64);
  EXPECT_EQ(h->Read(in, 1000, nullptr).status, TransferStatus::Gone);
  EXPECT_EQ(h->Write(Command(0x12, 64, 1), 1000, nullptr).status, TransferStatus::Gone);
}

TEST_F(Virtual, QueueKeepsTheNewest32Reports) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto h = OpenRW(iface->paths()[4]);
  for (int i = 0; i < 40; ++i) iface->SendInput(Command(0x12, 64, static_cast<std::uint8_t>(i)));
  std::vector<std::uint8_t> in(64);
  for (int i = 8; i < 40; ++i) {
    ASSERT_TRUE(h->Read(in, 0, nullptr).ok());
    EXPECT_EQ(in[1], i);
  }
  EXPECT_EQ(h->Read(in, 0, nullptr).status, TransferStatus::TimedOut);
}

// Below the handles, an interface behaves as a hidraw node: each open descriptor gets every report.
class VirtualNode : public Virtual {
 protected:
  std::unique_ptr<hid::Port> OpenDescriptor(const std::string& path) {
    auto backend = hid::virt::Bus::Instance().backend();
    hid::InterfaceInfo info;
    hid::OpenError e = hid::OpenError::None;
    EXPECT_TRUE(backend->Lookup(path, info, e)) << hid::Describe(e);
    auto port = backend->OpenPort(info, hid::kAccessRead | hid::kAccessWrite, e);
    EXPECT_TRUE(port) << hid::Describe(e);
    return port;
  }
};

TEST_F(VirtualNode, EveryDescriptorGetsEveryCollectionsReports) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto a = OpenDescriptor(iface->paths()[0]);
  auto b = OpenDescriptor(iface->paths()[4]);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(iface->openHandles(), 2u);
  iface->SendInput(Command(0x01, 21, 1));
  iface->SendInput(Command(0x77, 10, 2));  // declared by no input report: dropped
  iface->SendInput(Command(0x03, 2, 3));
  iface->SendInput(Command(0x12, 64, 4));
  for (hid::Port* port : {a.get(), b.get()}) {
    std::vector<std::uint8_t> report;
    for (const std::uint8_t id : {0x01, 0x03, 0x12}) {
      ASSERT_EQ(port->TryRead(report), hid::PortStatus::Ok);
      EXPECT_EQ(report[0], id);
    }
    EXPECT_EQ(port->TryRead(report), hid::PortStatus::Again);
  }
}

TEST_F(VirtualNode, AFullDescriptorQueueDropsNewReports) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto port = OpenDescriptor(iface->paths()[4]);
  ASSERT_TRUE(port);
  for (int i = 0; i < 65; ++i) iface->SendInput(Command(0x12, 64, static_cast<std::uint8_t>(i)));
  std::vector<std::uint8_t> report;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(port->TryRead(report), hid::PortStatus::Ok);
    EXPECT_EQ(report[1], i);  // the first 64 stay, the 65th is gone
  }
  EXPECT_EQ(port->TryRead(report), hid::PortStatus::Again);
  EXPECT_FALSE(port->Gone());
  iface->Unplug();
  EXPECT_TRUE(port->Gone());
  EXPECT_EQ(port->TryRead(report), hid::PortStatus::Gone);
}

TEST_F(Virtual, HandlesOpenedAfterAReplugDoNotJoinTheDeadNode) {
  auto iface = Plug("a_gaming_keyboard_if1");
  auto old = OpenRW(iface->paths()[4]);
  iface->Unplug();
  iface->Replug();
  auto fresh = OpenRW(iface->paths()[3]);
  EXPECT_EQ(iface->openHandles(), 1u);
  std::vector<std::uint8_t> in(64);
  ASSERT_TRUE(fresh->Write(Command(0x11, 20, 1), 1000, nullptr).ok());
  ASSERT_TRUE(fresh->Read(in, 1000, nullptr).ok());
  EXPECT_EQ(in[1], 2);
  EXPECT_EQ(old->Read(in, 0, nullptr).status, TransferStatus::Gone);
}

// Opens `path` with the descriptor table filled below a low limit, freeing k descriptors for each
// try. 0 when every failed open said Failed and left nothing open, and the first open that worked
// (k > 0) makes a round trip; another number says what went wrong.
int OpenUnderDescriptorLimit(const std::string& path) {
  auto roundTrip = [&](hid::Handle& h) {
    std::vector<std::uint8_t> out(64, 0), in(64);
    out[0] = 0x12;
    out[1] = 0x30;
    return h.Write(out, 1000, nullptr).ok() && h.Read(in, 1000, nullptr).ok() && in[1] == 0x31;
  };
  // Once with descriptors to spare. (This also lets the sanitizer check its types before it runs
  // out of descriptors itself.)
  if (auto h =
          hid::Open(path, hid::kAccessRead | hid::kAccessWrite, hid::kShareRead | hid::kShareWrite);
      !h || !roundTrip(*h))
    return 9;
  const int base = open("/dev/null", O_RDONLY | O_CLOEXEC);
  rlimit limit{256, 256};
  if (base < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
  std::vector<int> held;
  for (int fd; (fd = dup(base)) >= 0;) held.push_back(fd);
  if (held.size() < 16) return 17;
  for (std::size_t k = 0; k < 16; ++k) {
    for (std::size_t i = 0; i < k; ++i) close(held[held.size() - 1 - i]);
    hid::OpenError e = hid::OpenError::None;
    auto h = hid::Open(path, hid::kAccessRead | hid::kAccessWrite,
                       hid::kShareRead | hid::kShareWrite, &e);
    if (h) {
      if (!roundTrip(*h)) return 11;
      return k > 0 ? 0 : 12;
    }
    if (e != hid::OpenError::Failed) return 13;
    // Nothing of the failed open stays open: exactly the k descriptors are free again.
    for (std::size_t i = 0; i < k; ++i) {
      const int fd = dup(base);
      if (fd < 0) return 14;
      held[held.size() - 1 - i] = fd;
    }
    if (dup(base) >= 0) return 15;
  }
  return 16;
}

// Out of descriptors, an open fails; it never ends the program.
TEST_F(Virtual, OpenWithoutFreeDescriptorsFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto iface = Plug("a_gaming_keyboard_if1");
  const std::string path = iface->paths()[4];
  EXPECT_EXIT(_exit(OpenUnderDescriptorLimit(path)), ::testing::ExitedWithCode(0), "");
}

TEST_F(Virtual, RemoveForgetsTheInterface) {
  auto iface = Plug("d_plain_keyboard");
  hid::virt::Bus::Instance().Remove(iface);
  std::vector<hid::InterfaceInfo> found;
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(hid::virt::Bus::Instance().interfaces().empty());
}

}  // namespace

namespace {

bool Readable(const hid::PlugMonitor& monitor) {
  pollfd p{monitor.fd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST_F(Virtual, PlugMonitorsWakeAtEveryPlugAndUnplugEachOnItsOwn) {
  const auto first = hid::MonitorPlugs();
  const auto second = hid::MonitorPlugs();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(Readable(*first));

  auto iface = Plug("a_gaming_keyboard_if1");
  EXPECT_TRUE(Readable(*first));
  first->Consume();
  EXPECT_FALSE(Readable(*first));
  EXPECT_TRUE(Readable(*second));  // one watcher taking the change hides it from no other
  second->Consume();

  // Traffic is no plug.
  auto h = OpenRW(iface->paths()[4]);
  ASSERT_TRUE(h->Write(Command(0x12, 64, 0x41), 1000, nullptr).ok());
  EXPECT_FALSE(Readable(*first));

  iface->Unplug();
  EXPECT_TRUE(Readable(*first));
  first->Consume();
  iface->Unplug();  // already out: nothing changed
  EXPECT_FALSE(Readable(*first));
  iface->Replug();
  EXPECT_TRUE(Readable(*first));
  first->Consume();
  hid::virt::Bus::Instance().Remove(iface);
  EXPECT_TRUE(Readable(*first));
}

TEST_F(Virtual, PresenceIsALookUpThatOpensNothing) {
  auto iface = Plug("a_gaming_keyboard_if1");
  const std::string path = iface->paths()[0];
  EXPECT_TRUE(hid::InterfacePresent(path));
  EXPECT_EQ(iface->openHandles(), 0u);
  iface->Unplug();
  EXPECT_FALSE(hid::InterfacePresent(path));
  EXPECT_FALSE(hid::InterfacePresent("hid#vid_320f&pid_5055#virtual&999999"));
}

}  // namespace
