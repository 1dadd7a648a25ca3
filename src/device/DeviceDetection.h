#pragma once
// The device detection thread: finds arriving interfaces of the table, claims their slots, notices
// removals, and reports both to the main window.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
#include "platform/hid/Wait.h"
#include "platform/os/Event.h"
#include "platform/os/Window.h"

namespace device {

inline constexpr std::uint32_t kMsgSlotConnected = 0x0C12;  // wParam = slot index
inline constexpr std::uint32_t kMsgSlotLost = 0x0C13;       // wParam = slot index

// The runtime slots with the lock that guards them: the detection thread claims and releases,
// the user-interface thread reads, and releases a slot whose interface it could not open.
struct SharedSlots {
  mutable std::mutex mutex;
  InterfaceSlots table = MakeInterfaceSlots();

  InterfaceEntry Get(std::size_t index) const;
  bool Valid(std::size_t index) const { return index < table.size(); }
  // Frees a claimed slot so that the next pass probes its interface again (and wakes the thread
  // for it).
  void Release(std::size_t index);
  // Frees a slot whose interface could not be opened; the passes leave it alone for a delay that
  // doubles with each failure in a row (kFirstBackoff up to kMaxBackoff). Returns the failures in a
  // row, this one included.
  int ReleaseAfterFailure(std::size_t index);
  // An open that worked ends the back-off.
  void ClearBackoff(std::size_t index);
  // Under the mutex: whether the passes leave the slot alone now.
  bool BackingOff(std::size_t index, std::chrono::steady_clock::time_point now) const;
  // Under the mutex: the end of the soonest back-off of a free slot still to come, if any.
  std::optional<std::chrono::steady_clock::time_point> NextRetry(
      std::chrono::steady_clock::time_point now) const;

  // Set when the window released a slot or wants another pass: the detection thread looks again.
  hid::EventFd released;

  static constexpr std::chrono::milliseconds kFirstBackoff{200};
  static constexpr std::chrono::milliseconds kMaxBackoff{5000};

 private:
  std::array<int, kInterfaceRows> failures_{};
  std::array<std::chrono::steady_clock::time_point, kInterfaceRows> notBefore_{};
};

class DeviceDetection {
 public:
  DeviceDetection(SharedSlots& shared, os::WindowHandle window, std::uint32_t productMessage);

  // The thread body: a pass at start, then one whenever a device comes or goes (or the window
  // releases a slot), until the stop event is set. Between them it sleeps: no timer, unless
  // plugs cannot be watched (then a pass every kSafetyPeriod) or a slot waits out a back-off.
  void Run(os::Event& stop);
  // One pass: a scan when some slot is free, then the presence check of the claimed slots.
  void Pass();
  // Passes finished so far; what a pass found has been handled by the window when it counts.
  std::uint64_t Passes() const { return passes_; }
  // Times the thread woke from its wait (for any reason) since it started.
  std::uint64_t Wakeups() const { return wakeups_; }

  static constexpr std::chrono::milliseconds kSafetyPeriod{3000};

 private:
  void Scan();
  void Probe(const std::string& path);
  void CheckPresence();
  // How long the thread may sleep after a pass; nullopt: until something happens.
  std::optional<std::chrono::milliseconds> NextWait(bool watching) const;

  SharedSlots& slots_;
  const os::WindowHandle window_;
  const std::uint32_t productMessage_;
  bool firstPass_ = true;
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::uint64_t> wakeups_{0};
  bool retry_ = false;              // the last pass could not read everything it wanted
  HidDevice probe_;                 // enumerates and probes; kept for the life of the thread
  std::set<std::string> rejected_;  // paths whose probe failed for their descriptor, traced once
};

}  // namespace device
