#pragma once
// The virtual backend: HID interfaces that live in this process. The emulator (emulator/) plugs
// device models in and out; the program sees them through the same calls as real devices once
// hid::UseVirtualBackend() was called (the app does so when HALVEX_SIMULATE is set). Tests may use
// the bus directly, with or without selecting the backend.
//
// Using it, in short:
//
//   class Keyboard : public hid::virt::Device {
//     hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface& iface,
//                                            std::span<const std::uint8_t> report,
//                                            bool controlPipe) override {
//       std::array<std::uint8_t, 64> reply = ...;       // reply[0] = report id
//       iface.SendInput(reply, std::chrono::milliseconds(2));   // or at once, or not at all
//       return hid::virt::OutputAnswer::Accept;
//     }
//   };
//   hid::virt::DeviceDescription d{0x320F, 0x5055, 0x0100, /*interface*/ 2, descriptorBytes,
//   "Kbd"}; std::shared_ptr<hid::virt::Interface> iface = hid::virt::Bus::Instance().Plug(d,
//   model);
//   ... iface->Unplug(); iface->Replug(); hid::virt::Bus::Instance().Remove(iface);
//
// Rules the program can rely on. Below the handles, an interface behaves as a hidraw node does, so
// that the routing of reports to collection handles (NodeReader) runs here as it does on hardware:
// - One path per top-level collection of the report descriptor ("&colXX" when there are several,
//   "&mi_XX" when interfaceNumber >= 0), listed in plug order.
// - Every open descriptor of the interface (Backend::OpenPort) gets every input report of the
//   interface, whatever its collection, in its own queue of 64 reports; while that queue is full,
//   new reports are dropped. Reports with an id the descriptor declares for no input report are
//   dropped before they reach any queue. A report sent while nothing is open is lost, as with real
//   hardware.
// - Handles (hid::Open) share one descriptor per interface and see only the reports of their own
//   collection, each in its own queue of 32 (the oldest dropped when full); see NodeReader.h.
// - Unplug: the paths disappear from enumeration, every pending read and write of every handle
//   fails at once (TransferStatus::Gone) and those handles stay dead, also after Replug. Reports
//   scheduled with a delay before the unplug are dropped. Opening a path fails while unplugged.
// - Replug: the same paths appear again; new opens work.
// - Plug monitors (hid::MonitorPlugs) wake at every plug and unplug, as udev's do on hardware.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/Hid.h"

namespace hid::virt {

struct DeviceDescription {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
  int interfaceNumber = 0;  // USB interface number; -1 for a device that is not USB (no "&mi_")
  std::vector<std::uint8_t> reportDescriptor;
  std::string name;  // shown by halvex-hidinfo
};

// What a write becomes.
enum class OutputAnswer {
  Accept,  // the write succeeds
  Fail,    // the write fails at once (an I/O error, e.g. a stalled endpoint)
  Stall,   // the write does not complete: it waits until its time-out, abort, close or unplug
};

class Interface;

// A device model, implemented by the emulator.
class Device {
 public:
  virtual ~Device() = default;
  // One output report written by the program: WriteFile (controlPipe false; the length is the
  // collection's output report length) or HidD_SetOutputReport (controlPipe true; as sent).
  // report[0] is the report id, 0 on a device without ids. Called on the writer's thread with no
  // lock of this layer held, so it may call any Interface function (SendInput, Unplug, ...). The
  // span is valid during the call only.
  virtual OutputAnswer OnOutputReport(Interface& iface, std::span<const std::uint8_t> report,
                                      bool controlPipe) = 0;
};

class Bus;
struct Connection;

// One plugged-in interface. Created by Bus::Plug; all functions are thread-safe.
class Interface : public std::enable_shared_from_this<Interface> {
 public:
  // Queues an input report (report[0] = report id, 0 without ids) on every open descriptor, now or
  // after `delay`. Reports with an id of no input report of the descriptor, and empty ones, are
  // dropped.
  void SendInput(std::span<const std::uint8_t> report,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  void Unplug();
  void Replug();
  bool plugged() const;
  // A node the user may read but not write (no udev rule): opens for writing are refused with
  // OpenError::AccessDenied, as hidraw answers EACCES.
  void SetWritable(bool writable) { writable_ = writable; }
  bool writable() const { return writable_; }

  const DeviceDescription& description() const { return description_; }
  const ReportDescriptor& descriptor() const { return *descriptor_; }
  // One interface path per top-level collection.
  std::vector<std::string> paths() const;
  // Descriptors open on the present connection (opened since the last plug and not yet closed).
  // The handles of the interface share one while any of them is open.
  std::size_t openHandles() const;

  // Internal to the backend.
  Interface(std::uint64_t number, DeviceDescription description,
            std::shared_ptr<const ReportDescriptor> descriptor, std::shared_ptr<Device> device);
  ~Interface();
  std::string instance() const;
  std::shared_ptr<Connection> connection() const;
  Device& device() const { return *device_; }
  void Deliver(const std::shared_ptr<Connection>& connection, std::span<const std::uint8_t> report);

 private:
  const std::uint64_t number_;
  const DeviceDescription description_;
  const std::shared_ptr<const ReportDescriptor> descriptor_;
  const std::shared_ptr<Device> device_;
  mutable std::mutex mutex_;
  std::shared_ptr<Connection> connection_;  // null while unplugged
  std::atomic<bool> writable_{true};
};

// The process-wide bus of virtual interfaces.
class Bus {
 public:
  static Bus& Instance();
  ~Bus();

  // Plugs a device in; it is listed at once. Null (with the reason) when its report descriptor is
  // rejected.
  std::shared_ptr<Interface> Plug(DeviceDescription description, std::shared_ptr<Device> device,
                                  std::string* error = nullptr);
  // Unplugs and forgets the interface.
  void Remove(const std::shared_ptr<Interface>& iface);
  // Unplugs and forgets every interface (test teardown).
  void RemoveAll();
  std::vector<std::shared_ptr<Interface>> interfaces() const;

  std::shared_ptr<Backend> backend();
  // Wakes at every Plug, Unplug, Replug and Remove (as hid::MonitorPlugs does on this backend).
  std::unique_ptr<PlugMonitor> MonitorPlugs();

  struct Impl;

 private:
  Bus();
  std::unique_ptr<Impl> impl_;
  friend class Interface;
};

}  // namespace hid::virt
