#pragma once
// HID access with the operations of SetupAPI and HID.DLL that the transport relies on: enumeration
// of interface paths (one per top-level collection), open by path with access and share modes, and
// through the Handle: attributes, preparsed data, timed reads and writes with an abort.
//
// Two backends sit behind these calls: `hidraw` (real devices, the default) and `virtual`
// (in-process devices plugged in by the emulator, see Virtual.h), chosen once by the program:
// UseVirtualBackend() when it was asked for simulated devices (HALVEX_SIMULATE).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/Handle.h"
#include "platform/hid/PreparsedData.h"
#include "platform/hid/Types.h"

namespace hid {

// What enumeration knows of one interface path.
struct InterfaceInfo {
  std::string path;
  Attributes attributes;
  int interfaceNumber = -1;    // USB interface number; -1 when the device is not USB
  std::size_t collection = 0;  // 0-based top-level collection within the interface
  std::shared_ptr<const ReportDescriptor> descriptor;
  std::string node;  // "hidraw3", "virtual&12"
  std::string name;  // product name when known
};

struct HidrawRoots {
  std::filesystem::path sysfs = "/sys";  // holds class/hidraw/hidrawN
  std::filesystem::path dev = "/dev";    // holds hidrawN
};

// Tells that interfaces may have come or gone, so that a watcher can sleep until then instead of
// listing the devices on a timer.
class PlugMonitor {
 public:
  virtual ~PlugMonitor() = default;
  // Turns readable (POLLIN) after a plug or unplug since the last Consume().
  virtual int fd() const = 0;
  // Takes what is pending; call it before looking at the devices, so that a change while looking
  // wakes the next wait.
  virtual void Consume() = 0;
};

// The backend behind the calls below.
class Backend {
 public:
  virtual ~Backend() = default;
  // Every present interface, one entry per top-level collection. False (with a reason) when the
  // list could not be read at all; interfaces that vanish or fail while being listed are left out.
  virtual bool Enumerate(std::vector<InterfaceInfo>& out, std::string& error) = 0;
  // Looks the path up without opening anything. False (with the reason) when it names no present
  // interface.
  virtual bool Lookup(std::string_view path, InterfaceInfo& info, OpenError& error) = 0;
  // Opens one more descriptor of the node behind `info` (from Lookup) for `access` (not none).
  // Every descriptor gets every input report of the interface.
  virtual std::unique_ptr<Port> OpenPort(const InterfaceInfo& info, unsigned access,
                                         OpenError& error) = 0;
  // Watches plugs and unplugs of this backend's interfaces; null when they cannot be watched.
  virtual std::unique_ptr<PlugMonitor> MonitorPlugs() = 0;
};

void UseVirtualBackend();
void UseHidrawBackend(const HidrawRoots& roots = {});
bool VirtualBackendInUse();

bool EnumerateInterfaces(std::vector<InterfaceInfo>& out, std::string* error = nullptr);

// Whether the path names a present interface; nothing is opened.
bool InterfacePresent(std::string_view path);

// A monitor of the backend in use; null when plugs cannot be watched (then list on a timer).
std::unique_ptr<PlugMonitor> MonitorPlugs();

// CreateFileW on an interface path. `access` and `share` are bit sets of Access and Share. The
// handles of one node share one open descriptor of it while any of them is open.
std::unique_ptr<Handle> Open(std::string_view path, unsigned access, unsigned share,
                             OpenError* error = nullptr);

}  // namespace hid
