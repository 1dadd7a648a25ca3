// Interface paths: the form device detection parses ("vid_", "pid_", "&mi_", "&col", hexadecimal).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/hid/InterfacePath.h"

namespace {

TEST(InterfacePath, FormatsLikeWindows) {
  hid::InterfacePathParts p;
  p.vendorId = 0x320F;
  p.productId = 0x5055;
  p.interfaceNumber = 1;
  p.collection = 2;
  p.instance = "hidraw3&0003:320F:5055.0007";
  EXPECT_EQ(hid::FormatInterfacePath(p),
            "hid#vid_320f&pid_5055&mi_01&col02#hidraw3&0003:320F:5055.0007");
  p.interfaceNumber = -1;
  p.collection = 0;
  EXPECT_EQ(hid::FormatInterfacePath(p), "hid#vid_320f&pid_5055#hidraw3&0003:320F:5055.0007");
  p.interfaceNumber = 10;
  p.collection = 11;
  EXPECT_EQ(hid::FormatInterfacePath(p),
            "hid#vid_320f&pid_5055&mi_0a&col0b#hidraw3&0003:320F:5055.0007");
}

TEST(InterfacePath, CollectionsPast255TakeMoreDigits) {
  // Windows writes the number with at least two digits; past 0xFF each path must stay unique.
  hid::InterfacePathParts p;
  p.vendorId = 0x320F;
  p.productId = 0x5055;
  p.interfaceNumber = 1;
  p.instance = "virtual&3";
  for (const auto& [collection, text] : std::vector<std::pair<int, std::string>>{
           {0xFF, "&colff#"}, {0x100, "&col100#"}, {0x12C, "&col12c#"}, {0x1000, "&col1000#"}}) {
    p.collection = collection;
    const std::string path = hid::FormatInterfacePath(p);
    EXPECT_NE(path.find("&mi_01" + text), std::string::npos) << path;
    const auto back = hid::ParseInterfacePath(path);
    ASSERT_TRUE(back) << path;
    EXPECT_EQ(back->collection, collection);
    EXPECT_EQ(hid::HexAfter(path, "&col"), static_cast<std::uint32_t>(collection));
  }
}

TEST(InterfacePath, ParsesAnyCase) {
  const auto p = hid::ParseInterfacePath("HID#VID_320F&PID_5055&MI_01&COL0A#VIRTUAL&7");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->vendorId, 0x320F);
  EXPECT_EQ(p->productId, 0x5055);
  EXPECT_EQ(p->interfaceNumber, 1);
  EXPECT_EQ(p->collection, 10);
  EXPECT_EQ(p->instance, "VIRTUAL&7");
}

TEST(InterfacePath, RejectsMalformedPaths) {
  for (const char* bad :
       {"", "hid#", "hid#vid_320f", "hid#vid_320g&pid_5055#x", "hid#vid_320f&pid_5055",
        "hid#vid_320f&pid_5055#", "hid#vid_320f&pid_5055&col00#x", "hid#vid_320f&pid_5055&mi_1#x",
        "hid#vid_320f&pid_5055&col1#x", "hid#vid_320f&pid_5055&col12g#x",
        "hid#vid_320f&pid_5055&col1234567#x", "usb#vid_320f&pid_5055#x",
        "hid#vid_320f&pid_5055&extra#x"}) {
    EXPECT_FALSE(hid::ParseInterfacePath(bad)) << bad;
  }
}

TEST(InterfacePath, HexAfterIgnoresCase) {
  EXPECT_EQ(hid::HexAfter("hid#vid_320f&pid_5055&MI_01&COL0A#x", "&mi_"), 1u);
  EXPECT_EQ(hid::HexAfter("hid#vid_320f&pid_5055&MI_01&COL0A#x", "&col"), 10u);
  EXPECT_EQ(hid::HexAfter("hid#vid_320f&pid_5055#x", "&mi_"), 0u);
  EXPECT_EQ(hid::HexAfter("hid#vid_320f&pid_5055#x", "&col"), 0u);
  EXPECT_EQ(hid::HexAfter("hid#VID_320F", "vid_"), 0x320Fu);
}

}  // namespace
