#include "platform/hid/Hidraw.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/hid/InterfacePath.h"
#include "platform/os/Trace.h"

namespace fs = std::filesystem;

namespace hid {
namespace {

constexpr std::uint16_t kBusUsb = 0x03;
constexpr std::size_t kMaxNodes = 1024;  // more hidraw nodes than this is not a real machine

bool IsGone(int error) {
  return error == ENODEV || error == ENXIO || error == ESHUTDOWN || error == ECONNRESET;
}

// Up to 8 leading hexadecimal digits of `text`; nullopt when there is none.
std::optional<std::uint32_t> LeadingHex(std::string_view text) {
  std::uint32_t v = 0;
  std::size_t n = 0;
  for (; n < text.size() && n < 8; ++n) {
    const char c = text[n];
    const int d = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  if (n == 0) return std::nullopt;
  return v;
}

// Reads at most `limit` bytes of a small sysfs file; false when it cannot be opened.
bool ReadSmallFile(const fs::path& file, std::size_t limit, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(limit + 1, '\0');
  in.read(out.data(), static_cast<std::streamsize>(limit + 1));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

bool ReadHexFile(const fs::path& file, std::uint32_t& value) {
  std::string text;
  if (!ReadSmallFile(file, 32, text)) return false;
  const auto v = LeadingHex(text);
  if (!v) return false;
  value = *v;
  return true;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// "hidraw" followed by decimal digits, nothing else (the name becomes part of a file path).
bool IsNodeName(std::string_view name) {
  if (name.size() <= 6 || name.size() > 16 || name.substr(0, 6) != "hidraw") return false;
  return std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Node {
  std::string name;     // hidrawN
  std::string hidName;  // BBBB:VVVV:PPPP.NNNN
  std::uint16_t bus = 0;
  Attributes attributes;
  int interfaceNumber = -1;
  std::string product;
  std::shared_ptr<const ReportDescriptor> descriptor;
  std::string descriptorError;
};

// Reads what sysfs tells about one node. False when the node vanished or cannot be read.
bool ReadNode(const fs::path& classDir, const std::string& name, Node& node) {
  std::error_code ec;
  const fs::path device = fs::canonical(classDir / name / "device", ec);
  if (ec) return false;
  node.name = name;
  node.hidName = device.filename().string();
  std::string uevent;
  if (!ReadSmallFile(device / "uevent", 16384, uevent)) return false;
  std::size_t at = uevent.find("HID_ID=");
  if (at == std::string::npos) return false;
  // HID_ID=0003:0000046D:0000C52B (bus, vendor, product).
  const std::string id = uevent.substr(at + 7, uevent.find('\n', at) - at - 7);
  const std::size_t c1 = id.find(':');
  const std::size_t c2 = c1 == std::string::npos ? c1 : id.find(':', c1 + 1);
  if (c2 == std::string::npos) return false;
  const auto bus = LeadingHex(id), vendor = LeadingHex(id.substr(c1 + 1)),
             product = LeadingHex(id.substr(c2 + 1));
  if (!bus || !vendor || !product) return false;
  node.bus = static_cast<std::uint16_t>(*bus);
  node.attributes.vendorId = static_cast<std::uint16_t>(*vendor);
  node.attributes.productId = static_cast<std::uint16_t>(*product);
  if ((at = uevent.find("HID_NAME=")) != std::string::npos)
    node.product = uevent.substr(at + 9, uevent.find('\n', at) - at - 9);

  std::string bytes;
  if (!ReadSmallFile(device / "report_descriptor", limits::kMaxDescriptorBytes, bytes))
    return false;
  node.descriptor = ParseReportDescriptor(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
      &node.descriptorError);

  // USB: device/.. is the interface (bInterfaceNumber, hex), device/../.. the USB device
  // (bcdDevice). Other buses have no such parents; check what is there instead of assuming.
  if (node.bus == kBusUsb) {
    const fs::path usbInterface = device.parent_path();
    std::uint32_t number = 0;
    if (ReadHexFile(usbInterface / "bInterfaceNumber", number))
      node.interfaceNumber = static_cast<int>(number & 0xFF);
    const fs::path usbDevice = usbInterface.parent_path();
    std::uint32_t version = 0;
    if (fs::exists(usbDevice / "idVendor", ec) && ReadHexFile(usbDevice / "bcdDevice", version))
      node.attributes.versionNumber = static_cast<std::uint16_t>(version);
    std::string usbProduct;
    if (ReadSmallFile(usbDevice / "product", 256, usbProduct) && !Trim(usbProduct).empty())
      node.product = Trim(usbProduct);
  }
  return true;
}

std::string NodeInstance(const Node& node) {
  return node.name + "&" + node.hidName;
}

InterfacePathParts PathParts(const Node& node, std::size_t collection) {
  InterfacePathParts p;
  p.vendorId = node.attributes.vendorId;
  p.productId = node.attributes.productId;
  p.interfaceNumber = node.interfaceNumber;
  p.collection = node.descriptor->collections.size() > 1 ? static_cast<int>(collection + 1) : 0;
  p.instance = NodeInstance(node);
  return p;
}

// hidraw nodes coming and going, from the kernel's device events: through udev when it runs (its
// events come after the node's permissions are set), else straight from the kernel.
class UdevPlugMonitor : public PlugMonitor {
 public:
  static std::unique_ptr<PlugMonitor> Create() {
    udev* context = udev_new();
    if (!context) return nullptr;
    std::error_code ec;
    const char* source = fs::exists("/run/udev/control", ec) ? "udev" : "kernel";
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, source);
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
      os::TraceF("hid: cannot watch %s device events", source);
      if (monitor) udev_monitor_unref(monitor);
      udev_unref(context);
      return nullptr;
    }
    return std::unique_ptr<PlugMonitor>(new UdevPlugMonitor(context, monitor));
  }
  ~UdevPlugMonitor() override {
    udev_monitor_unref(monitor_);
    udev_unref(context_);
  }
  UdevPlugMonitor(const UdevPlugMonitor&) = delete;
  UdevPlugMonitor& operator=(const UdevPlugMonitor&) = delete;

  int fd() const override { return udev_monitor_get_fd(monitor_); }

  void Consume() override {
    // The socket does not block: this ends when the queue is empty (or the socket failed, say
    // after an overflow: the pass that follows looks at everything anyway).
    for (int i = 0; i < 4096; ++i) {
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (!device) break;
      udev_device_unref(device);
    }
  }

 private:
  UdevPlugMonitor(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
  udev* context_;
  udev_monitor* monitor_;
};

class HidrawBackend : public Backend {
 public:
  explicit HidrawBackend(HidrawRoots roots) : roots_(std::move(roots)) {}

  bool Enumerate(std::vector<InterfaceInfo>& out, std::string& error) override {
    const fs::path classDir = ClassDir();
    std::error_code ec;
    if (!fs::exists(classDir, ec)) {
      if (ec) {
        error = "cannot read " + classDir.string() + ": " + ec.message();
        return false;
      }
      return true;  // no hidraw driver loaded: no HID interfaces
    }
    std::vector<std::pair<unsigned long, std::string>> names;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!IsNodeName(name)) continue;
      if (names.size() >= kMaxNodes) break;
      names.emplace_back(std::stoul(name.substr(6)), name);
    }
    if (ec) {
      error = "cannot list " + classDir.string() + ": " + ec.message();
      return false;
    }
    std::sort(names.begin(), names.end());
    for (const auto& [number, name] : names) {
      Node node;
      if (!ReadNode(classDir, name, node)) continue;  // removed while listing: no entry
      if (!node.descriptor) {
        os::TraceF("hid: %s: report descriptor rejected: %s", name.c_str(),
                   node.descriptorError.c_str());
        continue;
      }
      for (std::size_t c = 0; c < node.descriptor->collections.size(); ++c)
        out.push_back(Info(node, c));
    }
    return true;
  }

  bool Lookup(std::string_view path, InterfaceInfo& info, OpenError& error) override {
    error = OpenError::NotFound;
    const auto parts = ParseInterfacePath(path);
    if (!parts) return false;
    const std::size_t amp = parts->instance.find('&');
    if (amp == std::string::npos) return false;
    const std::string name = LowerAscii(parts->instance.substr(0, amp));
    if (!IsNodeName(name)) return false;
    Node node;
    if (!ReadNode(ClassDir(), name, node)) return false;
    if (LowerAscii(node.hidName) != LowerAscii(parts->instance.substr(amp + 1))) return false;
    if (!node.descriptor) {
      error = OpenError::BadDescriptor;
      return false;
    }
    const std::size_t count = node.descriptor->collections.size();
    const std::size_t collection =
        parts->collection > 0 ? static_cast<std::size_t>(parts->collection - 1) : 0;
    if (count == 0 || collection >= count || (count > 1) != (parts->collection > 0)) return false;
    if (LowerAscii(FormatInterfacePath(PathParts(node, collection))) != LowerAscii(path))
      return false;
    info = Info(node, collection);
    error = OpenError::None;
    return true;
  }

  std::unique_ptr<Port> OpenPort(const InterfaceInfo& info, unsigned access,
                                 OpenError& error) override {
    error = OpenError::NotFound;
    if (!IsNodeName(info.node) || !info.descriptor || access == kAccessNone) return nullptr;
    const int mode =
        (access & kAccessWrite) ? ((access & kAccessRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int fd =
        ::open((roots_.dev / info.node).c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      const int e = errno;
      error = (e == EACCES || e == EPERM)                  ? OpenError::AccessDenied
              : (e == ENOENT || e == ENODEV || e == ENXIO) ? OpenError::NotFound
                                                           : OpenError::Failed;
      os::TraceF("hid: open %s: %s", info.node.c_str(), std::strerror(e));
      return nullptr;
    }
    // The node number may have been reused between the sysfs check and the open.
    hidraw_devinfo raw{};
    if (ioctl(fd, HIDIOCGRAWINFO, &raw) == 0 &&
        (static_cast<std::uint16_t>(raw.vendor) != info.attributes.vendorId ||
         static_cast<std::uint16_t>(raw.product) != info.attributes.productId)) {
      ::close(fd);
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<FdPort>(fd, info.descriptor->usesReportIds);
  }

  std::unique_ptr<PlugMonitor> MonitorPlugs() override {
    // A test tree under another root has no device events.
    if (roots_.sysfs != "/sys") return nullptr;
    return UdevPlugMonitor::Create();
  }

 private:
  fs::path ClassDir() const { return roots_.sysfs / "class" / "hidraw"; }

  static InterfaceInfo Info(const Node& node, std::size_t collection) {
    InterfaceInfo i;
    i.path = FormatInterfacePath(PathParts(node, collection));
    i.attributes = node.attributes;
    i.interfaceNumber = node.interfaceNumber;
    i.collection = collection;
    i.descriptor = node.descriptor;
    i.node = node.name;
    i.name = node.product;
    return i;
  }

  HidrawRoots roots_;
};

}  // namespace

std::shared_ptr<Backend> MakeHidrawBackend(const HidrawRoots& roots) {
  return std::make_shared<HidrawBackend>(roots);
}

FdPort::FdPort(int fd, bool usesReportIds) : fd_(fd), usesReportIds_(usesReportIds) {
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

FdPort::~FdPort() {
  ::close(fd_);
}

PortStatus FdPort::TryRead(std::vector<std::uint8_t>& report) {
  // Read into room for the longest report we accept: hidraw cuts a report silently to the buffer.
  const std::size_t prefix = usesReportIds_ ? 0 : 1;
  report.resize(limits::kMaxReportBytes + prefix);
  const ssize_t n = ::read(fd_, report.data() + prefix, limits::kMaxReportBytes);
  if (n > 0) {
    if (prefix) report[0] = 0;
    report.resize(static_cast<std::size_t>(n) + prefix);
    return PortStatus::Ok;
  }
  report.clear();
  if (n == 0) return PortStatus::Gone;  // end of file: the other side is gone
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return PortStatus::Again;
  // A read on a removed hidraw device fails with EIO.
  return (IsGone(errno) || errno == EIO) ? PortStatus::Gone : PortStatus::Failed;
}

bool FdPort::Gone() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

PortStatus FdPort::TryWrite(std::span<const std::uint8_t> report) {
  const ssize_t n = ::write(fd_, report.data(), report.size());
  if (n == static_cast<ssize_t>(report.size())) return PortStatus::Ok;
  if (n >= 0) return PortStatus::Failed;  // hidraw writes whole reports or nothing
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return PortStatus::Again;
  return IsGone(errno) ? PortStatus::Gone : PortStatus::Failed;
}

PortStatus FdPort::SetOutputReport(std::span<const std::uint8_t> report) {
  // HIDIOCSOUTPUT sends SET_REPORT(Output) on the control pipe (kernels from 5.11). Older kernels
  // (and non-hidraw descriptors) refuse it: then write(), which uses SET_REPORT when the
  // interface has no interrupt OUT endpoint.
  std::vector<std::uint8_t> copy(report.begin(), report.end());
  if (ioctl(fd_, HIDIOCSOUTPUT(copy.size()), copy.data()) >= 0) return PortStatus::Ok;
  if (errno != EINVAL && errno != ENOTTY && errno != ENOSYS)
    return IsGone(errno) ? PortStatus::Gone : PortStatus::Failed;
  const PortStatus s = TryWrite(report);
  return s == PortStatus::Again ? PortStatus::Failed : s;
}

}  // namespace hid
