#include "emulator/Emulator.h"

#include <mutex>

#include "emulator/Descriptors.h"
#include "platform/hid/Virtual.h"

namespace emu {

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Keyboard:
      return "keyboard";
    case Kind::Mouse:
      return "mouse";
    case Kind::MousePad:
      return "mousepad";
    case Kind::Headset:
      return "headset";
  }
  return "";
}

std::optional<Kind> KindFromName(std::string_view name) {
  for (Kind kind : kAllKinds)
    if (KindName(kind) == name) return kind;
  return std::nullopt;
}

Ids IdsOf(Kind kind) {
  switch (kind) {
    case Kind::Keyboard:
      return {0x320F, 0x5055, 0x5091, 1};
    case Kind::Mouse:
      return {0x320F, 0x221C, 0x221D, 1};
    case Kind::MousePad:
      return {0x320F, 0x1004, 0, 1};
    case Kind::Headset:
      return {0xFFFF, 0xFFFF, 0, 3};
  }
  return {};
}

class HeadsetLeds {
 public:
  void Record(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (reports_.size() >= 10000) reports_.erase(reports_.begin());
    reports_.emplace_back(report.begin(), report.end());
  }
  std::vector<std::vector<std::uint8_t>> Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    reports_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> reports_;
};

// What the program's writes reach: a command firmware, or the headset's LED recorder.
class Port final : public hid::virt::Device {
 public:
  explicit Port(std::shared_ptr<Firmware> firmware) : firmware_(std::move(firmware)) {}
  explicit Port(std::shared_ptr<HeadsetLeds> leds) : leds_(std::move(leds)) {}

  hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface& iface,
                                         std::span<const std::uint8_t> report, bool) override {
    if (leds_) {
      if (report.size() == kHeadsetLedReportBytes && report[0] == kHeadsetLedReportId)
        leds_->Record(report);
      return hid::virt::OutputAnswer::Accept;
    }
    const Response response = firmware_->Handle(report);
    if (response.unplug) {
      iface.Unplug();
      return hid::virt::OutputAnswer::Accept;
    }
    if (response.reply) iface.SendInput(*response.reply, response.delay);
    return hid::virt::OutputAnswer::Accept;
  }

 private:
  std::shared_ptr<Firmware> firmware_;
  std::shared_ptr<HeadsetLeds> leds_;
};

Emulator::Emulator() : leds_(std::make_shared<HeadsetLeds>()) {
  auto keyboard = MakeKeyboard();
  auto mouse = MakeMouse();
  units_[Kind::Keyboard] = Unit{keyboard, std::make_shared<Receiver>(keyboard), {}, {}};
  units_[Kind::Mouse] = Unit{mouse, std::make_shared<Receiver>(mouse), {}, {}};
  units_[Kind::MousePad] = Unit{MakeMousePad(), nullptr, {}, {}};
  units_[Kind::Headset] = Unit{};
  for (auto& [kind, unit] : units_) {
    if (kind == Kind::Headset) {
      unit.cable.port = std::make_shared<Port>(leds_);
      continue;
    }
    unit.cable.port = std::make_shared<Port>(unit.device);
    if (unit.receiver)
      unit.wireless.port = std::make_shared<Port>(std::shared_ptr<Firmware>(unit.receiver));
  }
}

Emulator::~Emulator() {
  for (auto& [kind, unit] : units_)
    for (Side* side : {&unit.cable, &unit.wireless})
      if (side->iface) hid::virt::Bus::Instance().Remove(side->iface);
}

bool Emulator::Plug(Side& side, std::uint16_t product, Kind kind) {
  if (!side.port) return false;
  if (side.iface) {
    side.iface->Replug();
    return true;
  }
  const Ids ids = IdsOf(kind);
  hid::virt::DeviceDescription description;
  description.vendorId = ids.vendor;
  description.productId = product;
  description.versionNumber = 0x0100;
  description.interfaceNumber = ids.interfaceNumber;
  description.reportDescriptor =
      kind == Kind::Headset ? HeadsetDescriptor() : CommandInterfaceDescriptor();
  description.name = std::string("Emulated ") + std::string(KindName(kind));
  side.iface = hid::virt::Bus::Instance().Plug(description, side.port);
  return side.iface != nullptr;
}

bool Emulator::Unplug(Side& side) {
  if (!side.iface || !side.iface->plugged()) return false;
  side.iface->Unplug();
  return true;
}

bool Emulator::PlugCable(Kind kind) {
  Unit& unit = units_[kind];
  const bool plugged = Plug(unit.cable, IdsOf(kind).cable, kind);
  if (plugged && unit.cable.iface) unit.cable.iface->SetWritable(unit.cableWritable);
  return plugged;
}

void Emulator::SetCableWritable(Kind kind, bool writable) {
  Unit& unit = units_[kind];
  unit.cableWritable = writable;
  if (unit.cable.iface) unit.cable.iface->SetWritable(writable);
}
bool Emulator::UnplugCable(Kind kind) {
  return Unplug(units_[kind].cable);
}
bool Emulator::PlugReceiver(Kind kind) {
  return IdsOf(kind).receiver != 0 && Plug(units_[kind].wireless, IdsOf(kind).receiver, kind);
}
bool Emulator::UnplugReceiver(Kind kind) {
  return Unplug(units_[kind].wireless);
}

bool Emulator::CablePlugged(Kind kind) const {
  const auto& side = units_.at(kind).cable;
  return side.iface && side.iface->plugged();
}

bool Emulator::ReceiverPlugged(Kind kind) const {
  const auto& side = units_.at(kind).wireless;
  return side.iface && side.iface->plugged();
}

bool Emulator::SetReachable(Kind kind, bool reachable) {
  const auto& receiver = units_.at(kind).receiver;
  if (!receiver) return false;
  receiver->SetReachable(reachable);
  return true;
}

bool Emulator::SendConsumer(Kind kind, std::uint16_t usage) {
  const Unit& unit = units_.at(kind);
  const std::uint8_t report[] = {kConsumerReportId, static_cast<std::uint8_t>(usage & 0xFF),
                                 static_cast<std::uint8_t>(usage >> 8)};
  for (const Side* side : {&unit.cable, &unit.wireless}) {
    if (side->iface && side->iface->plugged()) {
      side->iface->SendInput(report);
      return true;
    }
  }
  return false;
}

std::shared_ptr<Firmware> Emulator::DeviceOf(Kind kind) const {
  return units_.at(kind).device;
}
std::shared_ptr<Receiver> Emulator::ReceiverOf(Kind kind) const {
  return units_.at(kind).receiver;
}

std::vector<std::vector<std::uint8_t>> Emulator::HeadsetLedReports() const {
  return leds_->Reports();
}
void Emulator::ClearHeadsetLedReports() {
  leds_->Clear();
}

}  // namespace emu
