#include "devices/KeyboardLayout.h"

#include <algorithm>

#include "devices/LiveFrame.h"
#include "profiles/MacroFiles.h"

namespace devices::keyboard {

namespace {

// Positions 0-129; 130-169 all carry 20.00.00.
constexpr std::array<std::uint32_t, 130> kDefaultCodes = {
    0x200029, 0x20003a, 0x20003b, 0x20003c, 0x20003d, 0x20003e, 0x20003f, 0x200040, 0x200041,
    0x200042, 0x200043, 0x200044, 0x200045, 0x200046, 0x200047, 0x200048, 0xa01b00, 0xa02400,
    0x200000, 0x200000, 0x200000, 0x200035, 0x20001e, 0x20001f, 0x200020, 0x200021, 0x200022,
    0x200023, 0x200024, 0x200025, 0x200026, 0x200027, 0x20002d, 0x20002e, 0x20002a, 0x200049,
    0x20004a, 0x20004b, 0x200053, 0x200054, 0x200055, 0x200056, 0x20002b, 0x200014, 0x20001a,
    0x200008, 0x200015, 0x200017, 0x20001c, 0x200018, 0x20000c, 0x200012, 0x200013, 0x20002f,
    0x200030, 0x200031, 0x20004c, 0x20004d, 0x20004e, 0x20005f, 0x200060, 0x200061, 0x200032,
    0x200039, 0x200004, 0x200016, 0x200007, 0x200009, 0x20000a, 0x20000b, 0x20000d, 0x20000e,
    0x20000f, 0x200033, 0x200034, 0x200028, 0x20005c, 0x20005d, 0x20005e, 0x20008a, 0x20008b,
    0x200090, 0x200091, 0x200088, 0x200200, 0x20001d, 0x20001b, 0x200006, 0x200019, 0x200005,
    0x200011, 0x200010, 0x200036, 0x200037, 0x200038, 0x202000, 0x200052, 0x200059, 0x20005a,
    0x20005b, 0x200087, 0x200089, 0x200064, 0x200085, 0x200000, 0x200100, 0x200800, 0x200400,
    0x20002c, 0x204000, 0xa00100, 0x200065, 0x201000, 0x200050, 0x200051, 0x20004f, 0x200062,
    0x200063, 0x200058, 0x200057, 0xd0a201, 0xd0a202, 0xd0a203, 0xd0a204, 0xd0a205, 0x208000,
    0x200000, 0x200000, 0x200000, 0x200000,
};

Code Unpack(std::uint32_t packed) {
  return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
          static_cast<std::uint8_t>(packed)};
}

device::MacroImageEvent EncodeEvent(const profiles::MacroEvent& event) {
  device::MacroImageEvent e;
  e.delay = event.delay;
  e.type = event.type;
  e.button = event.button;
  e.down = event.down;
  return e;
}

}  // namespace

Code DefaultCode(std::size_t position) {
  return position < kDefaultCodes.size() ? Unpack(kDefaultCodes[position]) : Code{0x20, 0, 0};
}

PositionMaps BuildPositionMaps(std::span<const std::uint8_t> codeTable,
                               std::span<const std::uint8_t> ledTable, std::size_t keyCount) {
  PositionMaps maps;
  const std::size_t keys = std::min({keyCount, kMaxKeys, codeTable.size() / 3});
  for (std::size_t p = 0; p < kPositions; ++p) {
    const Code code = DefaultCode(p);
    for (std::size_t k = 0; k < keys; ++k) {
      if (!std::equal(code.begin(), code.end(), codeTable.begin() + static_cast<long>(3 * k)))
        continue;
      maps.keyIndex[p] = static_cast<std::uint8_t>(k);
      const std::uint8_t slot = k < ledTable.size() ? ledTable[k] : kNone;
      maps.ledSlot[p] = slot < kMaxKeys && UsableSlot(slot) ? slot : kNone;
      break;
    }
  }
  return maps;
}

SettingsValues DecodeSettings(std::span<const std::uint8_t, kBlockBytes> b,
                              std::uint8_t activeBlock, std::span<const int> modeValues) {
  SettingsValues v;
  v.activeBlock = activeBlock;
  v.modeCode = b[1];
  for (std::size_t i = 0; i < modeValues.size() && i < static_cast<std::size_t>(kModeCount); ++i)
    if (modeValues[i] == b[1]) {
      v.modeIndex = static_cast<int>(i);
      break;
    }
  v.brightness = b[2];
  v.speed = static_cast<std::uint8_t>(b[3] <= 4 ? 4 - b[3] : 0);
  v.direction = b[4];
  v.multiColour = b[5];
  v.red = b[6];
  v.green = b[7];
  v.blue = b[8];
  v.zzccLedMode = b[18];
  v.wFlag = b[19];
  v.key6Flag = b[20];
  v.winFlag = b[21];
  v.customGroup = b[25];
  v.customSlot = b[26];
  return v;
}

std::array<std::uint8_t, kBlockBytes> EncodeSettings(const LightSetting& light,
                                                     const KeyboardSystemSettings& system,
                                                     std::span<const int> modeValues,
                                                     std::uint8_t value,
                                                     std::optional<std::uint8_t> rawModeCode) {
  std::array<std::uint8_t, kBlockBytes> b{};
  b[0] = value;
  if (rawModeCode) {
    b[1] = *rawModeCode;
  } else {
    const std::size_t mode = light.mode < kModeCount ? light.mode : 0;
    b[1] = mode < modeValues.size() ? static_cast<std::uint8_t>(modeValues[mode]) : 0;
  }
  b[2] = light.brightness;
  b[3] = static_cast<std::uint8_t>(4 - std::min<int>(light.speed, 4));
  b[4] = light.direction;
  b[5] = light.multiColour;
  b[6] = light.red;
  b[7] = light.green;
  b[8] = light.blue;
  b[16] = 0;
  b[18] = light.zzccLedMode;
  b[19] = static_cast<std::uint8_t>(system.wFlag);
  b[20] = static_cast<std::uint8_t>(system.key6Flag);
  b[21] = static_cast<std::uint8_t>(system.winFlag);
  b[22] = static_cast<std::uint8_t>(system.pollingRate);
  b[25] = light.customGroup;
  return b;
}

bool IsMacroAssignment(const KeyAssignment& a) {
  return a.type == 0x70 || a.type == 0x71;
}

KeyMapImage BuildKeyMap(std::span<const std::uint8_t> codeTable, std::size_t keyCount,
                        const std::vector<KeyListEntry>& keyList, const PositionMaps& maps,
                        int macroCount) {
  KeyMapImage image;
  const std::size_t keys = std::min(keyCount, kMaxKeys);
  image.bytes.assign(3 * keys, 0);
  std::copy_n(codeTable.begin(), std::min(codeTable.size(), image.bytes.size()),
              image.bytes.begin());
  for (std::size_t p = 0; p < keyList.size() && p < kPositions; ++p) {
    const std::uint8_t k = maps.keyIndex[p];
    if (k == kNone || k >= keys) continue;
    KeyAssignment a = keyList[p].assignment;
    if (IsMacroAssignment(a)) {
      if (a.param1 < macroCount) {
        const auto it = std::find(image.macros.begin(), image.macros.end(), a.param1);
        a.param1 = static_cast<std::uint8_t>(it - image.macros.begin());
        if (it == image.macros.end()) image.macros.push_back(keyList[p].assignment.param1);
      } else {
        a = keyList[p].defaults;
      }
    }
    image.bytes[3 * k + 0] = a.type;
    image.bytes[3 * k + 1] = a.param1;
    image.bytes[3 * k + 2] = a.param2;
  }
  return image;
}

std::array<std::uint8_t, kTableBytes> BuildColourTable(std::span<const LightColor> colours,
                                                       const PositionMaps& maps) {
  std::array<std::uint8_t, kTableBytes> table{};
  for (std::size_t p = 0; p < colours.size() && p < kPositions; ++p) {
    const std::uint8_t slot = maps.ledSlot[p];
    if (slot == kNone || !UsableSlot(slot)) continue;
    const LightColor& c = colours[p];
    table[3 * slot + 0] = static_cast<std::uint8_t>(c.red * c.alpha / 256);
    table[3 * slot + 1] = static_cast<std::uint8_t>(c.green * c.alpha / 256);
    table[3 * slot + 2] = static_cast<std::uint8_t>(c.blue * c.alpha / 256);
  }
  return table;
}

std::optional<int> MacroCount(const std::filesystem::path& folder) {
  const profiles::MacroList list = profiles::ReadMacroList(folder);
  // No list yet is an empty list; only a list that cannot be read says nothing.
  if (list.state == profiles::MacroListState::Broken) return std::nullopt;
  return static_cast<int>(list.entries.size());
}

std::optional<MacroFiles> ReadMacroFiles(const std::filesystem::path& folder,
                                         const std::vector<int>& indexes) {
  const profiles::MacroList list = profiles::ReadMacroList(folder);
  if (list.state == profiles::MacroListState::Broken) return std::nullopt;
  MacroFiles files;
  files.count = static_cast<int>(list.entries.size());
  for (const int index : indexes) {
    device::MacroImageMacro& macro = files.macros.emplace_back();
    if (index < 0 || index >= files.count) continue;
    // The events the macro panel shows are the ones the device plays.
    const profiles::MacroFile file =
        profiles::ReadMacroFile(folder, list.entries[static_cast<std::size_t>(index)].guid);
    for (const profiles::MacroEvent& event : file.events) macro.push_back(EncodeEvent(event));
  }
  return files;
}

std::size_t EventsOver(std::size_t imageLength, std::size_t capacity) {
  return imageLength > capacity ? (imageLength - capacity + 3) / 4 : 0;
}

}  // namespace devices::keyboard
