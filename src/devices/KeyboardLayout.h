#pragma once
// What the keyboard page computes from and for the keyboard's memories: the page's 170 key
// positions tied to the device's keys, the 64-byte settings block, the key map with its macro
// numbers, the per-key colour table and the macro image. No I/O and no state: the page does that.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "device/MacroImage.h"
#include "profiles/LightSetting.h"
#include "profiles/ProfileData.h"

namespace devices::keyboard {

inline constexpr std::size_t kPositions = 170;
inline constexpr std::uint8_t kNone = 255;
inline constexpr std::size_t kMaxKeys = 170;  // more and the key map does not fit its block
inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kTableBytes = 512;
inline constexpr int kModeCount = 31;  // page modes 0-30

using Code = std::array<std::uint8_t, 3>;  // function type, parameter 1, parameter 2

// The default code of a page key position (position < 170).
Code DefaultCode(std::size_t position);

struct PositionMaps {
  std::array<std::uint8_t, kPositions> keyIndex;  // device key index, kNone when none
  std::array<std::uint8_t, kPositions> ledSlot;   // LED slot, kNone when none
  PositionMaps() {
    keyIndex.fill(kNone);
    ledSlot.fill(kNone);
  }
};

// Ties each position to the first device key whose code table entry is the position's default
// code, and to that key's LED slot. Keys past `keyCount`, past the tables or above kMaxKeys count
// as absent; a slot that would not fit a frame counts as none.
PositionMaps BuildPositionMaps(std::span<const std::uint8_t> codeTable,
                               std::span<const std::uint8_t> ledTable, std::size_t keyCount);

// The lighting and system values the settings block carries, as the page keeps them.
struct SettingsValues {
  std::uint8_t activeBlock = 0;
  std::uint8_t modeCode = 0;     // the device's code, as read
  std::optional<int> modeIndex;  // the page's mode of that code; none when the list lacks it
  std::uint8_t brightness = 0, speed = 0, direction = 0, multiColour = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
  std::uint8_t zzccLedMode = 0, customGroup = 0, customSlot = 0;
  std::uint8_t wFlag = 0, key6Flag = 0, winFlag = 0;
};

// Reads a block; `modeValues` is the mode code list (page mode i has code modeValues[i]).
SettingsValues DecodeSettings(std::span<const std::uint8_t, kBlockBytes> block,
                              std::uint8_t activeBlock, std::span<const int> modeValues);

// The block the page writes: byte 0 = `value`, the mode's code from the list (a mode of 31 or more
// writes mode 0's code; `rawModeCode` when given is written as it is), the levels, colour, flags.
std::array<std::uint8_t, kBlockBytes> EncodeSettings(const LightSetting& light,
                                                     const KeyboardSystemSettings& system,
                                                     std::span<const int> modeValues,
                                                     std::uint8_t value,
                                                     std::optional<std::uint8_t> rawModeCode = {});

bool IsMacroAssignment(const KeyAssignment& a);

struct KeyMapImage {
  std::vector<std::uint8_t> bytes;  // 3 x key count
  std::vector<int> macros;          // the macro indexes the image carries, in record order
};

// The key map the page writes: the codes as read, then each mapped position's assignment at 3 x
// its device key index. Macro assignments are renumbered into the list of macros used (in key
// order); an index at or beyond `macroCount` falls back to the key's default assignment. The same
// list orders the macro image, so the key map and the image agree.
KeyMapImage BuildKeyMap(std::span<const std::uint8_t> codeTable, std::size_t keyCount,
                        const std::vector<KeyListEntry>& keyList, const PositionMaps& maps,
                        int macroCount);

// The per-key colour table: the colour of each position with an LED slot, scaled by its
// brightness byte, at 3 x slot.
std::array<std::uint8_t, kTableBytes> BuildColourTable(std::span<const LightColor> colours,
                                                       const PositionMaps& maps);

// The macros of "macro.config" by index: each one's events, read from its ".mac" file in `folder`.
// Nothing when the list cannot be read. A Guid that is not a plain file name, or a file that
// cannot be read, gives a macro without events.
struct MacroFiles {
  int count = 0;  // macros in the list
  std::vector<device::MacroImageMacro> macros;
};
std::optional<MacroFiles> ReadMacroFiles(const std::filesystem::path& folder,
                                         const std::vector<int>& indexes);
// Macros in "macro.config"; nothing when it cannot be read.
std::optional<int> MacroCount(const std::filesystem::path& folder);

// Events the image is too long by for a memory of `capacity` bytes (0 when it fits).
std::size_t EventsOver(std::size_t imageLength, std::size_t capacity);

}  // namespace devices::keyboard
