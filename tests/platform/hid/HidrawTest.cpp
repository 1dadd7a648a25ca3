// The hidraw backend on a fake sysfs tree: enumeration (one path per collection, "&mi_" from
// bInterfaceNumber, "&col" only with several collections), open by path, and a round trip through
// a FIFO standing in for the node.
#include <gtest/gtest.h>
#include <unistd.h>

#include "FakeSysfs.h"
#include "HidTestSupport.h"
#include "platform/hid/Hid.h"

namespace {

using hidtest::FakeNode;
using hidtest::FakeSysfs;
using hidtest::Fixture;

std::vector<std::string> Paths() {
  std::vector<hid::InterfaceInfo> found;
  EXPECT_TRUE(hid::EnumerateInterfaces(found));
  std::vector<std::string> paths;
  for (const auto& i : found) paths.push_back(i.path);
  return paths;
}

class Hidraw : public ::testing::Test {
 protected:
  void SetUp() override { hid::UseHidrawBackend(sysfs_.roots()); }
  void TearDown() override { hid::UseHidrawBackend(); }
  FakeSysfs sysfs_;
};

TEST_F(Hidraw, NoHidrawClassMeansNoInterfaces) {
  std::filesystem::remove_all(sysfs_.root() / "sys/class/hidraw");
  EXPECT_TRUE(Paths().empty());
}

TEST_F(Hidraw, ListingFailureIsAFailure) {
  sysfs_.BreakClassDirectory();
  std::vector<hid::InterfaceInfo> found;
  std::string error;
  EXPECT_FALSE(hid::EnumerateInterfaces(found, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(found.empty());
}

TEST_F(Hidraw, OnePathPerTopLevelCollection) {
  FakeNode a;
  a.number = 3;
  a.interfaceNumber = 1;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  sysfs_.Add(a);
  FakeNode d;
  d.number = 12;
  d.interfaceNumber = 0;
  d.productId = 0x5056;
  d.sequence = 8;
  d.descriptor = Fixture("d_plain_keyboard");
  sysfs_.Add(d);
  const std::vector<std::string> expected = {
      "hid#vid_320f&pid_5055&mi_01&col01#hidraw3&0003:320F:5055.0007",
      "hid#vid_320f&pid_5055&mi_01&col02#hidraw3&0003:320F:5055.0007",
      "hid#vid_320f&pid_5055&mi_01&col03#hidraw3&0003:320F:5055.0007",
      "hid#vid_320f&pid_5055&mi_01&col04#hidraw3&0003:320F:5055.0007",
      "hid#vid_320f&pid_5055&mi_01&col05#hidraw3&0003:320F:5055.0007",
      "hid#vid_320f&pid_5056&mi_00#hidraw12&0003:320F:5056.0008",  // numeric order: 3 before 12
  };
  EXPECT_EQ(Paths(), expected);
  std::vector<hid::InterfaceInfo> found;
  ASSERT_TRUE(hid::EnumerateInterfaces(found));
  EXPECT_EQ(found[0].attributes.versionNumber, 0x0105);
  EXPECT_EQ(found[0].name, "Halvex Test Keyboard");
  EXPECT_EQ(found[4].collection, 4u);
}

TEST_F(Hidraw, InterfaceNumberIsHexAndOnlyOnUsb) {
  FakeNode usb;
  usb.number = 0;
  usb.interfaceNumber = 10;
  usb.descriptor = Fixture("d_plain_keyboard");
  sysfs_.Add(usb);
  FakeNode bt;
  bt.number = 1;
  bt.bus = 5;
  bt.vendorId = 0x046D;
  bt.productId = 0xB016;
  bt.descriptor = Fixture("d_plain_keyboard");
  sysfs_.Add(bt);
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"hid#vid_320f&pid_5055&mi_0a#hidraw0&0003:320F:5055.0007",
                                      "hid#vid_046d&pid_b016#hidraw1&0005:046D:B016.0007"}));
}

TEST_F(Hidraw, BrokenNodesAreLeftOut) {
  sysfs_.AddDangling(2);
  FakeNode bad;
  bad.number = 4;
  bad.descriptor = hidtest::Hex("05 01 09 02 a1 01 c0 c0");  // rejected descriptor
  sysfs_.Add(bad);
  FakeNode good;
  good.number = 5;
  good.sequence = 9;
  good.descriptor = Fixture("d_plain_keyboard");
  sysfs_.Add(good);
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"hid#vid_320f&pid_5055&mi_01#hidraw5&0003:320F:5055.0009"}));
}

TEST_F(Hidraw, OpenWithoutAccessGivesAttributesAndCaps) {
  FakeNode a;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  a.makeDevNode = false;  // no node needed: sysfs tells everything
  sysfs_.Add(a);
  const auto paths = Paths();
  ASSERT_EQ(paths.size(), 5u);
  hid::OpenError error;
  const auto h = hid::Open(paths[3], hid::kAccessNone, hid::kShareRead | hid::kShareWrite, &error);
  ASSERT_TRUE(h) << hid::Describe(error);
  EXPECT_EQ(h->attributes().vendorId, 0x320F);
  EXPECT_EQ(h->attributes().productId, 0x5055);
  EXPECT_EQ(h->attributes().versionNumber, 0x0105);
  EXPECT_EQ(h->preparsedData()->caps().usagePage, 0xFF43);
  EXPECT_EQ(h->preparsedData()->caps().inputReportByteLength, 20);
  // Without a node, an open for reading fails as "not found".
  EXPECT_FALSE(hid::Open(paths[3], hid::kAccessRead, hid::kShareRead | hid::kShareWrite, &error));
  EXPECT_EQ(error, hid::OpenError::NotFound);
}

TEST_F(Hidraw, RoundTripThroughTheNode) {
  FakeNode a;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  sysfs_.Add(a);
  const auto paths = Paths();
  const auto h =
      hid::Open(paths[3], hid::kAccessRead | hid::kAccessWrite, hid::kShareRead | hid::kShareWrite);
  ASSERT_TRUE(h);
  std::vector<std::uint8_t> out(20, 0x21);
  out[0] = 0x11;
  ASSERT_TRUE(h->Write(out, 1000, nullptr).ok());  // into the FIFO ...
  std::vector<std::uint8_t> in(20);
  const auto r = h->Read(in, 1000, nullptr);  // ... and back out
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(in, out);
  EXPECT_EQ(h->Read(in, 50, nullptr).status, hid::TransferStatus::TimedOut);
}

// The node stands in for one hidraw node: the handles of its collections share one descriptor,
// and a report read by one of them still reaches the handle it belongs to.
TEST_F(Hidraw, TwoCollectionHandlesOfOneNodeEachGetTheirReports) {
  FakeNode a;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  sysfs_.Add(a);
  const auto paths = Paths();
  const unsigned rw = hid::kAccessRead | hid::kAccessWrite;
  const unsigned share = hid::kShareRead | hid::kShareWrite;
  const auto first = hid::Open(paths[3], rw, share);   // id 0x11, 20 bytes
  const auto second = hid::Open(paths[4], rw, share);  // id 0x12, 64 bytes
  ASSERT_TRUE(first && second);
  std::vector<std::uint8_t> out1(20, 0x21), out2(64, 0x42), in1(20), in2(64);
  out1[0] = 0x11;
  out2[0] = 0x12;
  // What is written comes back as input (the node is a FIFO): the report of the first collection
  // is taken from the node by the second handle's read ...
  ASSERT_TRUE(first->Write(out1, 1000, nullptr).ok());
  EXPECT_EQ(second->Read(in2, 50, nullptr).status, hid::TransferStatus::TimedOut);
  ASSERT_TRUE(second->Write(out2, 1000, nullptr).ok());
  // ... and still reaches the first handle; each gets its own.
  ASSERT_TRUE(first->Read(in1, 1000, nullptr).ok());
  EXPECT_EQ(in1, out1);
  ASSERT_TRUE(second->Read(in2, 1000, nullptr).ok());
  EXPECT_EQ(in2, out2);
  EXPECT_EQ(first->Read(in1, 0, nullptr).status, hid::TransferStatus::TimedOut);
}

TEST_F(Hidraw, PathsThatNoLongerMatchAreNotFound) {
  FakeNode a;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  sysfs_.Add(a);
  const auto paths = Paths();
  hid::OpenError error;
  const unsigned share = hid::kShareRead | hid::kShareWrite;
  // The node number reused by another device (new HID device name).
  sysfs_.Remove(a.number);
  FakeNode b = a;
  b.sequence = 8;
  sysfs_.Add(b);
  EXPECT_FALSE(hid::Open(paths[0], hid::kAccessRead, share, &error));
  EXPECT_EQ(error, hid::OpenError::NotFound);
  // Collection numbers and instance names must match exactly.
  EXPECT_FALSE(hid::Open("hid#vid_320f&pid_5055&mi_01&col06#hidraw0&0003:320F:5055.0008",
                         hid::kAccessNone, share));
  EXPECT_FALSE(hid::Open("hid#vid_320f&pid_5055&mi_01#hidraw0&0003:320F:5055.0008",
                         hid::kAccessNone, share));
  EXPECT_FALSE(hid::Open("hid#vid_320f&pid_5055&mi_01&col01#../hidraw0&0003:320F:5055.0008",
                         hid::kAccessNone, share));
  EXPECT_TRUE(hid::Open("HID#VID_320F&PID_5055&MI_01&COL01#HIDRAW0&0003:320F:5055.0008",
                        hid::kAccessNone, share));
}

TEST_F(Hidraw, ShareModesAreEnforcedInTheProcess) {
  FakeNode a;
  a.descriptor = Fixture("a_gaming_keyboard_if1");
  sysfs_.Add(a);
  const auto paths = Paths();
  hid::OpenError error;
  const auto exclusive =
      hid::Open(paths[3], hid::kAccessRead | hid::kAccessWrite, hid::kShareRead, &error);
  ASSERT_TRUE(exclusive);
  EXPECT_FALSE(hid::Open(paths[3], hid::kAccessRead | hid::kAccessWrite,
                         hid::kShareRead | hid::kShareWrite, &error));
  EXPECT_EQ(error, hid::OpenError::SharingViolation);
  // A reader that lets others write may join: the first handle allows reading and does write.
  EXPECT_TRUE(hid::Open(paths[3], hid::kAccessRead, hid::kShareRead | hid::kShareWrite, &error));
  // Another collection of the same node is another path.
  EXPECT_TRUE(hid::Open(paths[4], hid::kAccessRead | hid::kAccessWrite, hid::kShareRead, &error));
}

}  // namespace
