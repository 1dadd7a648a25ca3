#pragma once
// The hidraw backend: enumeration from sysfs (class/hidraw/hidrawN/device with its uevent and
// report_descriptor, the USB interface number from the parent interface's bInterfaceNumber, the
// version from the USB device's bcdDevice), transfers on /dev/hidrawN. Both roots are
// configurable, so that tests can lay out a fake tree.
#include <memory>
#include <string>

#include "platform/hid/Hid.h"
#include "platform/hid/Port.h"

namespace hid {

std::shared_ptr<Backend> MakeHidrawBackend(const HidrawRoots& roots);

// One descriptor of a hidraw node, or in tests a socket pair or pipe (one write() per report, as
// hidraw keeps report boundaries). Owns the descriptor; it is switched to non-blocking mode, and
// every wait happens in poll() (NodeReader, Handle), never in read() or write().
// Without report ids the kernel gives reports without an id byte: TryRead puts a 0 in front; on
// writes the 0 in byte 0 is passed through (the kernel strips it).
class FdPort : public Port {
 public:
  FdPort(int fd, bool usesReportIds);
  ~FdPort() override;
  FdPort(const FdPort&) = delete;
  FdPort& operator=(const FdPort&) = delete;

  pollfd ReadPoll() const override { return {fd_, POLLIN, 0}; }
  pollfd WritePoll() const override { return {fd_, POLLOUT, 0}; }
  PortStatus TryRead(std::vector<std::uint8_t>& report) override;
  PortStatus TryWrite(std::span<const std::uint8_t> report) override;
  PortStatus SetOutputReport(std::span<const std::uint8_t> report) override;
  bool Gone() const override;

 private:
  const int fd_;
  const bool usesReportIds_;
};

}  // namespace hid
