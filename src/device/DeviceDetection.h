#pragma once
// The device detection thread: finds arriving interfaces of the table, claims their slots, notices
// removals, and reports both to the main window.
#include <cstdint>
#include <mutex>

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
};

class DeviceDetection {
 public:
  DeviceDetection(SharedSlots& shared, os::WindowHandle window, std::uint32_t productMessage);

  // The thread body: a pass every 100 ms until the stop event is set.
  void Run(os::Event& stop);
  // One pass: a scan when some slot is free, then the presence check of the claimed slots.
  void Pass();

 private:
  void Scan();
  void Probe(const std::string& path);
  void CheckPresence();

  SharedSlots& slots_;
  const os::WindowHandle window_;
  const std::uint32_t productMessage_;
  bool firstPass_ = true;
  HidDevice probe_;  // enumerates and probes; kept for the life of the thread
};

}  // namespace device
