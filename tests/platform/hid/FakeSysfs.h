#pragma once
// A fake sysfs and /dev tree in a temporary folder, laid out as the kernel does it:
//   sys/devices/.../usbB/B-P/                       idVendor idProduct bcdDevice product
//   sys/devices/.../usbB/B-P/B-P:1.I/               bInterfaceNumber (hex)
//   sys/devices/.../B-P:1.I/BBBB:VVVV:PPPP.NNNN/    uevent report_descriptor
//   sys/class/hidraw/hidrawN/device -> ../../../devices/.../BBBB:VVVV:PPPP.NNNN
//   dev/hidrawN                                     a FIFO standing in for the node
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hid/Hid.h"

namespace hidtest {

struct FakeNode {
  int number = 0;         // hidrawN
  std::uint16_t bus = 3;  // 3 USB, 5 Bluetooth
  std::uint16_t vendorId = 0x320F;
  std::uint16_t productId = 0x5055;
  std::uint16_t bcdDevice = 0x0105;
  int interfaceNumber = 1;     // written as two hex digits
  std::uint32_t sequence = 7;  // the .NNNN of the HID device name
  std::vector<std::uint8_t> descriptor;
  std::string product = "Halvex Test Keyboard";
  bool makeDevNode = true;
};

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  void Add(const FakeNode& node);
  void Remove(int number);       // the class entry and the dev node go away
  void AddDangling(int number);  // a class entry whose device link points nowhere
  void BreakClassDirectory();    // class/hidraw becomes a file: listing fails
  hid::HidrawRoots roots() const;
  std::filesystem::path root() const { return root_; }
  static std::string HidName(const FakeNode& node);

 private:
  std::filesystem::path root_;
};

}  // namespace hidtest
