#include "emulator/Models.h"

#include <algorithm>
#include <array>

namespace emu {
namespace {

// The usual assignment of the keyboard's keys (function type, parameter 1, parameter 2), in the
// order the keyboard lists its keys; keys beyond this list get the plain code 20.00.00.
constexpr std::array<std::array<std::uint8_t, 3>, 125> kKeyboardCodes = {{
    {0x20, 0, 0x29}, {0x20, 0, 0x3a}, {0x20, 0, 0x3b}, {0x20, 0, 0x3c}, {0x20, 0, 0x3d},
    {0x20, 0, 0x3e}, {0x20, 0, 0x3f}, {0x20, 0, 0x40}, {0x20, 0, 0x41}, {0x20, 0, 0x42},
    {0x20, 0, 0x43}, {0x20, 0, 0x44}, {0x20, 0, 0x45}, {0x20, 0, 0x46}, {0x20, 0, 0x47},
    {0x20, 0, 0x48}, {0xa0, 0x1b, 0}, {0xa0, 0x24, 0}, {0x20, 0, 0x35}, {0x20, 0, 0x1e},
    {0x20, 0, 0x1f}, {0x20, 0, 0x20}, {0x20, 0, 0x21}, {0x20, 0, 0x22}, {0x20, 0, 0x23},
    {0x20, 0, 0x24}, {0x20, 0, 0x25}, {0x20, 0, 0x26}, {0x20, 0, 0x27}, {0x20, 0, 0x2d},
    {0x20, 0, 0x2e}, {0x20, 0, 0x2a}, {0x20, 0, 0x49}, {0x20, 0, 0x4a}, {0x20, 0, 0x4b},
    {0x20, 0, 0x53}, {0x20, 0, 0x54}, {0x20, 0, 0x55}, {0x20, 0, 0x56}, {0x20, 0, 0x2b},
    {0x20, 0, 0x14}, {0x20, 0, 0x1a}, {0x20, 0, 0x08}, {0x20, 0, 0x15}, {0x20, 0, 0x17},
    {0x20, 0, 0x1c}, {0x20, 0, 0x18}, {0x20, 0, 0x0c}, {0x20, 0, 0x12}, {0x20, 0, 0x13},
    {0x20, 0, 0x2f}, {0x20, 0, 0x30}, {0x20, 0, 0x31}, {0x20, 0, 0x4c}, {0x20, 0, 0x4d},
    {0x20, 0, 0x4e}, {0x20, 0, 0x5f}, {0x20, 0, 0x60}, {0x20, 0, 0x61}, {0x20, 0, 0x32},
    {0x20, 0, 0x39}, {0x20, 0, 0x04}, {0x20, 0, 0x16}, {0x20, 0, 0x07}, {0x20, 0, 0x09},
    {0x20, 0, 0x0a}, {0x20, 0, 0x0b}, {0x20, 0, 0x0d}, {0x20, 0, 0x0e}, {0x20, 0, 0x0f},
    {0x20, 0, 0x33}, {0x20, 0, 0x34}, {0x20, 0, 0x28}, {0x20, 0, 0x5c}, {0x20, 0, 0x5d},
    {0x20, 0, 0x5e}, {0x20, 0x02, 0}, {0x20, 0, 0x1d}, {0x20, 0, 0x1b}, {0x20, 0, 0x06},
    {0x20, 0, 0x19}, {0x20, 0, 0x05}, {0x20, 0, 0x11}, {0x20, 0, 0x10}, {0x20, 0, 0x36},
    {0x20, 0, 0x37}, {0x20, 0, 0x38}, {0x20, 0x20, 0}, {0x20, 0, 0x52}, {0x20, 0, 0x59},
    {0x20, 0, 0x5a}, {0x20, 0, 0x5b}, {0x20, 0x01, 0}, {0x20, 0x08, 0}, {0x20, 0x04, 0},
    {0x20, 0, 0x2c}, {0x20, 0x40, 0}, {0xa0, 0x01, 0}, {0x20, 0, 0x65}, {0x20, 0x10, 0},
    {0x20, 0, 0x50}, {0x20, 0, 0x51}, {0x20, 0, 0x4f}, {0x20, 0, 0x62}, {0x20, 0, 0x63},
    {0x20, 0, 0x58}, {0x20, 0, 0x57}, {0x20, 0, 0x8a}, {0x20, 0, 0x8b}, {0x20, 0, 0x90},
    {0x20, 0, 0x91}, {0x20, 0, 0x88}, {0x20, 0, 0x87}, {0x20, 0, 0x89}, {0x20, 0, 0x64},
    {0x20, 0, 0x85}, {0xd0, 0xa2, 1}, {0xd0, 0xa2, 2}, {0xd0, 0xa2, 3}, {0xd0, 0xa2, 4},
    {0xd0, 0xa2, 5}, {0x20, 0x80, 0}, {0x20, 0, 0x00}, {0x20, 0, 0x00}, {0x20, 0, 0x00},
}};

// Mouse buttons: left, right, middle, back, forward, resolution up, down, cycle.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kMouseCodes = {{
    {0x10, 0x01, 0},
    {0x10, 0x02, 0},
    {0x10, 0x04, 0},
    {0x10, 0x08, 0},
    {0x10, 0x10, 0},
    {0x40, 0x01, 0},
    {0x40, 0x02, 0},
    {0x40, 0x03, 0},
}};

std::vector<std::uint8_t> Info(std::uint8_t keys, std::uint8_t macroUnits) {
  std::vector<std::uint8_t> info(info::Size, 0);
  info[0] = 0x01;  // block version
  info[1] = 0x20;
  info[2] = 0x0F;  // vendor, little endian
  info[3] = 0x32;
  info[info::Keys] = keys;
  info[info::MacroUnits] = macroUnits;
  return info;
}

class Model final : public Firmware {
 public:
  using Firmware::AddRegion;
  using Firmware::SetStatusMemory;
};

}  // namespace

std::shared_ptr<Firmware> MakeKeyboard(const KeyboardOptions& options) {
  auto model = std::make_shared<Model>();
  const auto keys = static_cast<std::size_t>(std::clamp(options.keys, 0, 255));
  model->AddRegion(
      command::ReadInfo, 0,
      {Info(static_cast<std::uint8_t>(keys), static_cast<std::uint8_t>(options.macroUnits))});
  std::vector<std::uint8_t> codes(3 * keys, 0);
  for (std::size_t k = 0; k < keys; ++k) {
    const auto code =
        k < kKeyboardCodes.size() ? kKeyboardCodes[k] : std::array<std::uint8_t, 3>{0x20, 0, 0};
    std::copy(code.begin(), code.end(), codes.begin() + static_cast<long>(3 * k));
  }
  model->AddRegion(command::ReadKeyMap, command::WriteKeyMap, {codes});
  // LED slot of each key: the slots run in a different order than the keys.
  std::vector<std::uint8_t> slots(keys);
  for (std::size_t k = 0; k < keys; ++k)
    slots[k] = static_cast<std::uint8_t>((k * 7) % std::max<std::size_t>(keys, 1));
  model->AddRegion(command::ReadLedMap, 0, {slots});

  std::vector<std::uint8_t> settings(8 * 64, 0);
  for (std::size_t block = 0; block < 8; ++block) {
    std::uint8_t* b = settings.data() + block * 64;
    b[1] = 0x01;  // mode code
    b[2] = 4;     // brightness
    b[3] = 2;     // 4 - speed
    b[6] = 0xFF;  // red
    b[25] = static_cast<std::uint8_t>(block);
  }
  settings[0] = static_cast<std::uint8_t>(options.activeBlock);
  model->AddRegion(command::ReadSettings, command::WriteSettings, {settings});
  model->AddRegion(0, command::WriteColours, {std::vector<std::uint8_t>(8 * 512, 0)});
  // A live frame carries three bytes per key.
  model->AddRegion(0, command::LightFrame, {std::vector<std::uint8_t>(3 * keys, 0)});
  model->AddRegion(
      0, command::WriteMacro,
      {std::vector<std::uint8_t>(static_cast<std::size_t>(options.macroUnits) * 128, 0)});
  model->SetStatusMemory({85, 0, 0, 0, 1, 0});  // charge %, charging, -, wireless mark, event, -
  return model;
}

std::shared_ptr<Firmware> MakeMouse(const MouseOptions& options) {
  auto model = std::make_shared<Model>();
  const auto keys = static_cast<std::size_t>(std::clamp(options.keys, 0, 170));
  auto info = Info(static_cast<std::uint8_t>(keys), static_cast<std::uint8_t>(options.macroUnits));
  info[info::Sensor] = static_cast<std::uint8_t>(options.sensor);
  info[info::Sensor + 1] = static_cast<std::uint8_t>(options.sensor >> 8);
  info[info::Step] = options.step;
  info[info::Steps] = options.steps;
  info[info::Base] = static_cast<std::uint8_t>(options.base);
  info[info::Base + 1] = static_cast<std::uint8_t>(options.base >> 8);
  model->AddRegion(command::ReadInfo, 0, {info});
  std::vector<std::uint8_t> codes(3 * keys, 0);
  for (std::size_t k = 0; k < keys; ++k) {
    const auto code =
        k < kMouseCodes.size() ? kMouseCodes[k] : std::array<std::uint8_t, 3>{0x10, 0, 0};
    std::copy(code.begin(), code.end(), codes.begin() + static_cast<long>(3 * k));
  }
  model->AddRegion(command::ReadKeyMap, command::WriteKeyMap, {codes});

  std::vector<std::uint8_t> settings(5 * 128, 0);
  for (std::size_t slot = 0; slot < 5; ++slot) {
    std::uint8_t* b = settings.data() + slot * 128;
    b[1] = 0x01;
    b[2] = 3;
    b[3] = 2;
    b[7] = 0xFF;  // green
    b[11] = 1;    // report-rate option
    for (std::size_t s = 0; s < 5; ++s) {
      std::uint8_t* stage = b + 14 + 9 * s;
      stage[0] = 1;
      stage[2] = static_cast<std::uint8_t>(8 * (s + 1));  // X position
      stage[4] = static_cast<std::uint8_t>(8 * (s + 1));  // Y position
    }
    b[59] = 1;
  }
  settings[0] = 0;
  model->AddRegion(command::ReadSettings, command::WriteSettings, {settings});
  model->AddRegion(0, command::LightFrame, {std::vector<std::uint8_t>(3 * keys, 0)});
  model->AddRegion(
      0, command::WriteMacro,
      {std::vector<std::uint8_t>(static_cast<std::size_t>(options.macroUnits) * 128, 0)});
  model->AddRegion(0, command::WriteFixedImage, {std::vector<std::uint8_t>(1024, 0)});
  model->SetStatusMemory({70, 1, 0, 0, 0, 0});
  return model;
}

std::shared_ptr<Firmware> MakeMousePad() {
  auto model = std::make_shared<Model>();
  // The pad's 15 lights count as its keys.
  model->AddRegion(command::ReadInfo, 0, {Info(15, 0)});
  std::vector<std::uint8_t> settings(4 * 64, 0);
  for (std::size_t block = 0; block < 4; ++block) {
    std::uint8_t* b = settings.data() + block * 64;
    b[1] = 0x02;
    b[2] = 4;
    b[3] = 1;
    b[8] = 0xFF;   // blue
    b[20] = 0x5A;  // kept by the host as read
  }
  model->AddRegion(command::ReadSettings, command::WriteSettings, {settings});
  model->AddRegion(0, command::LightFrame, {std::vector<std::uint8_t>(3 * 15, 0)});
  model->SetStatusMemory({60, 1, 0, 0, 0, 1});  // charge %, charging, -, -, event, phone type
  return model;
}

void Receiver::SetReachable(bool reachable) {
  std::lock_guard lock(mutex_);
  reachable_ = reachable;
}

bool Receiver::Reachable() const {
  std::lock_guard lock(mutex_);
  return reachable_;
}

std::optional<Outcome> Receiver::Special(const Report& request, Report& reply) {
  if (request[3] == command::LinkQuery) {
    reply[kDataOffset] = reachable_ ? 0xFF : 0x00;
    return Outcome{status::Ok};
  }
  if (!reachable_) {
    reply[3] = command::LinkQuery;
    return Outcome{status::Ok};
  }
  const Response forwarded = device_->Handle(request);
  if (!forwarded.reply) return Outcome{0, true, forwarded.delay};
  reply = *forwarded.reply;
  return Outcome{reply[7], false, forwarded.delay};
}

}  // namespace emu
