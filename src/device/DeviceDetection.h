#pragma once
// The device detection thread: finds arriving interfaces of the table, claims their slots, notices
// removals, and reports both to the main window.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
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
  // Frees a claimed slot so that the next pass probes its interface again.
  void Release(std::size_t index);
  // Frees a slot whose interface could not be opened; the passes leave it alone for a delay that
  // doubles with each failure in a row (kFirstBackoff up to kMaxBackoff). Returns the failures in a
  // row, this one included.
  int ReleaseAfterFailure(std::size_t index);
  // An open that worked ends the back-off.
  void ClearBackoff(std::size_t index);
  // Under the mutex: whether the passes leave the slot alone now.
  bool BackingOff(std::size_t index, std::chrono::steady_clock::time_point now) const;

  static constexpr std::chrono::milliseconds kFirstBackoff{200};
  static constexpr std::chrono::milliseconds kMaxBackoff{5000};

 private:
  std::array<int, kInterfaceRows> failures_{};
  std::array<std::chrono::steady_clock::time_point, kInterfaceRows> notBefore_{};
};

class DeviceDetection {
 public:
  DeviceDetection(SharedSlots& shared, os::WindowHandle window, std::uint32_t productMessage);

  // The thread body: a pass every 100 ms until the stop event is set.
  void Run(os::Event& stop);
  // One pass: a scan when some slot is free, then the presence check of the claimed slots.
  void Pass();
  // Passes finished so far; what a pass found has been handled by the window when it counts.
  std::uint64_t Passes() const { return passes_; }

 private:
  void Scan();
  void Probe(const std::string& path);
  void CheckPresence();

  SharedSlots& slots_;
  const os::WindowHandle window_;
  const std::uint32_t productMessage_;
  bool firstPass_ = true;
  std::atomic<std::uint64_t> passes_{0};
  HidDevice probe_;                 // enumerates and probes; kept for the life of the thread
  std::set<std::string> rejected_;  // paths whose probe failed for their descriptor, traced once
};

}  // namespace device
