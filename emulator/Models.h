#pragma once
// Firmware models of the family: keyboard, mouse, mouse pad, and the receiver that reaches a
// wireless keyboard or mouse.
#include <cstdint>
#include <memory>

#include "emulator/Firmware.h"

namespace emu {

struct KeyboardOptions {
  int keys = 104;      // K, entries of the key code table
  int macroUnits = 8;  // macro memory in 128-byte units
  int activeBlock = 0;
};

struct MouseOptions {
  int keys = 8;
  int macroUnits = 4;
  std::uint16_t sensor = 0x3325;
  std::uint8_t step = 50;
  std::uint8_t steps = 120;
  std::uint16_t base = 50;
};

// The keyboard: device information, key code table (its default codes are the keys' usual
// assignments), LED slot table, settings blocks of 64 bytes with the active block at address 0,
// macro memory, per-key colour slots, light frames and the wireless status (6 bytes).
std::shared_ptr<Firmware> MakeKeyboard(const KeyboardOptions& options = {});
// The mouse: settings blocks of 71 bytes at slot x 128, key map, macro and recoil images.
std::shared_ptr<Firmware> MakeMouse(const MouseOptions& options = {});
// The mouse pad: settings blocks of 64 bytes, light frames, power status.
std::shared_ptr<Firmware> MakeMousePad();

// The 2.4 GHz receiver in front of a wireless device: answers the link query itself, passes every
// other request to the device while it is reachable, and answers with command 0xAA while it is not.
class Receiver final : public Firmware {
 public:
  explicit Receiver(std::shared_ptr<Firmware> device) : device_(std::move(device)) {}
  void SetReachable(bool reachable);
  bool Reachable() const;
  const std::shared_ptr<Firmware>& Device() const { return device_; }

 protected:
  std::optional<Outcome> Special(const Report& request, Report& reply) override;

 private:
  std::shared_ptr<Firmware> device_;
  bool reachable_ = true;
};

// Device information offsets the host reads.
namespace info {
inline constexpr std::size_t Keys = 5, MacroUnits = 6, Sensor = 9, Step = 11, Steps = 12, Base = 14,
                             Size = 34;
}

}  // namespace emu
