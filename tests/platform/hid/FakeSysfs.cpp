#include "FakeSysfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace hidtest {
namespace {

void Write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

}  // namespace

FakeSysfs::FakeSysfs() {
  std::string templ = (fs::temp_directory_path() / "halvex-sysfs-XXXXXX").string();
  const char* made = mkdtemp(templ.data());
  EXPECT_NE(made, nullptr);
  root_ = templ;
  fs::create_directories(root_ / "sys/class/hidraw");
  fs::create_directories(root_ / "dev");
}

FakeSysfs::~FakeSysfs() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string FakeSysfs::HidName(const FakeNode& n) {
  char b[32];
  std::snprintf(b, sizeof b, "%04X:%04X:%04X.%04X", n.bus, n.vendorId, n.productId, n.sequence);
  return b;
}

void FakeSysfs::Add(const FakeNode& n) {
  const std::string name = "hidraw" + std::to_string(n.number);
  fs::path device;
  fs::path relative;
  if (n.bus == 3) {
    const std::string port = "1-" + std::to_string(n.number + 1);
    const fs::path usbDevice = root_ / "sys/devices/pci0000:00/0000:00:14.0/usb1" / port;
    char ifname[64];
    std::snprintf(ifname, sizeof ifname, "%s:1.%d", port.c_str(), n.interfaceNumber);
    const fs::path usbInterface = usbDevice / ifname;
    device = usbInterface / HidName(n);
    fs::create_directories(device);
    Write(usbDevice / "idVendor", Hex4(n.vendorId) + "\n");
    Write(usbDevice / "idProduct", Hex4(n.productId) + "\n");
    Write(usbDevice / "bcdDevice", Hex4(n.bcdDevice) + "\n");
    Write(usbDevice / "product", n.product + "\n");
    char number[8];
    std::snprintf(number, sizeof number, "%02x\n", n.interfaceNumber);
    Write(usbInterface / "bInterfaceNumber", number);
  } else {
    device = root_ / "sys/devices/virtual/misc/uhid" / HidName(n);
    fs::create_directories(device);
  }
  char id[64];
  std::snprintf(id, sizeof id, "HID_ID=%04X:%08X:%08X\n", n.bus, n.vendorId, n.productId);
  Write(device / "uevent", std::string("DRIVER=hid-generic\n") + id + "HID_NAME=" + n.product +
                               "\nHID_PHYS=usb-0000:00:14.0-1/input" +
                               std::to_string(n.interfaceNumber) + "\nHID_UNIQ=\n");
  Write(device / "report_descriptor", std::string(n.descriptor.begin(), n.descriptor.end()));
  const fs::path classEntry = root_ / "sys/class/hidraw" / name;
  fs::create_directories(classEntry);
  fs::create_symlink(fs::relative(device, classEntry), classEntry / "device");
  if (n.makeDevNode) {
    const fs::path node = root_ / "dev" / name;
    EXPECT_EQ(mkfifo(node.c_str(), 0600), 0);
  }
}

void FakeSysfs::Remove(int number) {
  const std::string name = "hidraw" + std::to_string(number);
  fs::remove_all(root_ / "sys/class/hidraw" / name);
  fs::remove(root_ / "dev" / name);
}

void FakeSysfs::AddDangling(int number) {
  const fs::path classEntry = root_ / "sys/class/hidraw" / ("hidraw" + std::to_string(number));
  fs::create_directories(classEntry);
  fs::create_symlink("../../../devices/gone/0003:0000:0000.0099", classEntry / "device");
}

void FakeSysfs::BreakClassDirectory() {
  fs::remove_all(root_ / "sys/class/hidraw");
  Write(root_ / "sys/class/hidraw", "not a directory");
}

hid::HidrawRoots FakeSysfs::roots() const {
  return {root_ / "sys", root_ / "dev"};
}

}  // namespace hidtest
