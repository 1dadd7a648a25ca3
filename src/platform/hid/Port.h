#pragma once
// The backend side of one open descriptor of an interface's node: an open hidraw descriptor, or
// its stand-in on a virtual device. Like hidraw, a port gets every input report of the interface,
// whatever the collection; NodeReader sorts them out. Reports cross this boundary id first: byte 0
// is the report id, or 0 on interfaces that use no ids (the hidraw port adds and strips that byte
// as the kernel wants).
#include <poll.h>

#include <cstdint>
#include <span>
#include <vector>

namespace hid {

enum class PortStatus {
  Ok,
  Again,   // nothing now: wait on the poll descriptor, then try again
  Gone,    // the device was removed
  Failed,  // an I/O error; the device may still be there
};

class Port {
 public:
  virtual ~Port() = default;
  // What to poll before trying again after Again.
  virtual pollfd ReadPoll() const = 0;
  virtual pollfd WritePoll() const = 0;
  // One input report of the interface (any collection) into `report`, resized to its length.
  virtual PortStatus TryRead(std::vector<std::uint8_t>& report) = 0;
  // One output report on the interrupt pipe (WriteFile).
  virtual PortStatus TryWrite(std::span<const std::uint8_t> report) = 0;
  // One output report on the control pipe (HidD_SetOutputReport); synchronous, bounded by the
  // device's own time-out.
  virtual PortStatus SetOutputReport(std::span<const std::uint8_t> report) = 0;
  // True once the device behind the descriptor is known to be removed (checked without waiting).
  virtual bool Gone() const = 0;
};

}  // namespace hid
