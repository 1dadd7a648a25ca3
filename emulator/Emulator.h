#pragma once
// The emulated devices of the family, plugged into the virtual HID backend: the keyboard and the
// mouse each on a cable and a receiver, the mouse pad, and the headset.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "emulator/Firmware.h"
#include "emulator/Models.h"

namespace hid::virt {
class Interface;
}

namespace emu {

enum class Kind { Keyboard, Mouse, MousePad, Headset };
inline constexpr Kind kAllKinds[] = {Kind::Keyboard, Kind::Mouse, Kind::MousePad, Kind::Headset};

std::string_view KindName(Kind kind);  // "keyboard", "mouse", "mousepad", "headset"
std::optional<Kind> KindFromName(std::string_view name);

struct Ids {
  std::uint16_t vendor = 0;
  std::uint16_t cable = 0;
  std::uint16_t receiver = 0;  // 0: no receiver
  int interfaceNumber = 1;
};
Ids IdsOf(Kind kind);

class HeadsetLeds;
class Port;

class Emulator {
 public:
  Emulator();
  ~Emulator();  // unplugs and removes everything it plugged
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Cable (or the only connection) and receiver of a device. False when the kind has no such side.
  bool PlugCable(Kind kind);
  bool UnplugCable(Kind kind);
  bool PlugReceiver(Kind kind);
  bool UnplugReceiver(Kind kind);
  bool CablePlugged(Kind kind) const;
  bool ReceiverPlugged(Kind kind) const;
  // Whether the device's cable interface may be opened for writing (as without the udev rule).
  void SetCableWritable(Kind kind, bool writable);
  // Whether the wireless device answers through its receiver.
  bool SetReachable(Kind kind, bool reachable);

  // A consumer-control report whose usage is the given one, on the cable when it is plugged, else
  // on the receiver. False when neither is plugged.
  bool SendConsumer(Kind kind, std::uint16_t usage);

  // The device's firmware (shared by its cable and receiver) and the receiver's own.
  std::shared_ptr<Firmware> DeviceOf(Kind kind) const;
  std::shared_ptr<Receiver> ReceiverOf(Kind kind) const;

  // LED output reports the headset received (11 bytes each), oldest first.
  std::vector<std::vector<std::uint8_t>> HeadsetLedReports() const;
  void ClearHeadsetLedReports();

 private:
  struct Side {
    std::shared_ptr<Port> port;
    std::shared_ptr<hid::virt::Interface> iface;
  };
  struct Unit {
    std::shared_ptr<Firmware> device;
    std::shared_ptr<Receiver> receiver;
    Side cable;
    Side wireless;
    bool cableWritable = true;
  };
  bool Plug(Side& side, std::uint16_t product, Kind kind);
  static bool Unplug(Side& side);
  std::map<Kind, Unit> units_;
  std::shared_ptr<HeadsetLeds> leds_;
};

}  // namespace emu
