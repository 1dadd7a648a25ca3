#pragma once
// The code tables behind key assignment and macro recording. Each row is a KeyAssignment pattern:
// its key index holds the row number or a Windows virtual-key code, the rest is the function the
// row stands for. A combo's item index is the row index of its table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "profiles/ProfileData.h"

namespace panels {

// Function types of KeyAssignment.
inline constexpr std::uint8_t kTypeMouseButton = 0x10;
inline constexpr std::uint8_t kTypeMouseSwing = 0x11;
inline constexpr std::uint8_t kTypeMouseWheel = 0x12;
inline constexpr std::uint8_t kTypeDpi = 0x13;
inline constexpr std::uint8_t kTypeRapidFire = 0x14;
inline constexpr std::uint8_t kTypeKey = 0x20;
inline constexpr std::uint8_t kTypeMedia = 0x30;
inline constexpr std::uint8_t kTypeSystem = 0x40;
inline constexpr std::uint8_t kTypeMacro = 0x70;
inline constexpr std::uint8_t kTypeMacroRepeated = 0x71;
inline constexpr std::uint8_t kTypeGunKey = 0x72;
inline constexpr std::uint8_t kTypeSpecialKey = 0xA0;
inline constexpr std::uint8_t kTypeCombination = 0xB0;
inline constexpr std::uint8_t kTypeMacroKey = 0xD0;

// A table row with the language text key that names it.
struct NamedRow {
  KeyAssignment code;
  std::string_view textKey;
};

// One key as a low-level keyboard hook reports it.
struct ScanCodeRow {
  std::uint16_t virtualKey = 0;
  std::uint8_t scanCode = 0;
  bool extended = false;
};

// Same function: type and both parameters (the key index is not part of the function).
constexpr bool SameFunction(const KeyAssignment& a, const KeyAssignment& b) {
  return a.type == b.type && a.param1 == b.param1 && a.param2 == b.param2;
}

// "keyset_mousekey_combo": the button bits of a HID mouse report.
inline constexpr std::array<NamedRow, 5> MouseButtonTable = {{
    {{0, kTypeMouseButton, 0x01, 0}, "mouse_key_left"},
    {{1, kTypeMouseButton, 0x04, 0}, "mouse_key_middle"},
    {{2, kTypeMouseButton, 0x02, 0}, "mouse_key_right"},
    {{3, kTypeMouseButton, 0x10, 0}, "mouse_key_forward"},
    {{4, kTypeMouseButton, 0x08, 0}, "mouse_key_back"},
}};

// "keyset_mousedpi_combo".
inline constexpr std::array<NamedRow, 3> DpiFunctionTable = {{
    {{0, kTypeDpi, 1, 0}, "mouse_key_DPI_add"},
    {{1, kTypeDpi, 2, 0}, "mouse_key_DPI_sub"},
    {{2, kTypeDpi, 3, 0}, "mouse_key_DPI_loop"},
}};

// "keyset_system_combo": power, sleep, wake.
inline constexpr std::array<KeyAssignment, 3> SystemKeyTable = {{
    {0, kTypeSystem, 1, 0},
    {1, kTypeSystem, 2, 0},
    {2, kTypeSystem, 4, 0},
}};

// "keyset_media_combo": HID consumer usages, low byte first.
inline constexpr std::array<KeyAssignment, 18> MediaKeyTable = {{
    {0, kTypeMedia, 0x83, 0x01},   // media player
    {1, kTypeMedia, 0xCD, 0x00},   // play / pause
    {2, kTypeMedia, 0xB7, 0x00},   // stop
    {3, kTypeMedia, 0xB6, 0x00},   // previous track
    {4, kTypeMedia, 0xB5, 0x00},   // next track
    {5, kTypeMedia, 0xEA, 0x00},   // volume down
    {6, kTypeMedia, 0xE9, 0x00},   // volume up
    {7, kTypeMedia, 0xE2, 0x00},   // mute
    {8, kTypeMedia, 0x23, 0x02},   // browser home
    {9, kTypeMedia, 0x27, 0x02},   // refresh
    {10, kTypeMedia, 0x26, 0x02},  // stop loading
    {11, kTypeMedia, 0x24, 0x02},  // back
    {12, kTypeMedia, 0x25, 0x02},  // forward
    {13, kTypeMedia, 0x2A, 0x02},  // bookmarks
    {14, kTypeMedia, 0x21, 0x02},  // search
    {15, kTypeMedia, 0x94, 0x01},  // my computer
    {16, kTypeMedia, 0x92, 0x01},  // calculator
    {17, kTypeMedia, 0x8A, 0x01},  // email
}};

// "keyset_combokey_combo": left Ctrl with O, N, Z, S, C, X, V, F, A, "-", "=".
inline constexpr std::array<KeyAssignment, 11> CombinationKeyTable = {{
    {0, kTypeKey, 0x01, 0x12},
    {1, kTypeKey, 0x01, 0x11},
    {2, kTypeKey, 0x01, 0x1D},
    {3, kTypeKey, 0x01, 0x16},
    {4, kTypeKey, 0x01, 0x06},
    {5, kTypeKey, 0x01, 0x1B},
    {6, kTypeKey, 0x01, 0x19},
    {7, kTypeKey, 0x01, 0x09},
    {8, kTypeKey, 0x01, 0x04},
    {9, kTypeKey, 0x01, 0x2D},
    {10, kTypeKey, 0x01, 0x2E},
}};

// Every key a keyboard may carry, by Windows virtual-key code: modifiers (rows 0-7), keys with a
// HID usage (8-113), media keys (114-131), system keys (132-134), M1-M5 (135-139), FN and GM.
inline constexpr std::size_t kFirstKeyRow = 8;
inline constexpr std::size_t kLastKeyRow = 113;
inline constexpr std::array<NamedRow, 142> KeyCodeTable = {{
    {{0x0A2, kTypeKey, 0x01, 0x00}, "keyboard_key_LCtrl"},                  // 0
    {{0x0A0, kTypeKey, 0x02, 0x00}, "keyboard_key_LShift"},                 // 1
    {{0x0A4, kTypeKey, 0x04, 0x00}, "keyboard_key_LAlt"},                   // 2
    {{0x05B, kTypeKey, 0x08, 0x00}, "keyboard_key_LWin"},                   // 3
    {{0x0A3, kTypeKey, 0x10, 0x00}, "keyboard_key_RCtrl"},                  // 4
    {{0x0A1, kTypeKey, 0x20, 0x00}, "keyboard_key_RShift"},                 // 5
    {{0x0A5, kTypeKey, 0x40, 0x00}, "keyboard_key_RAlt"},                   // 6
    {{0x05C, kTypeKey, 0x80, 0x00}, "keyboard_key_RWin"},                   // 7
    {{0x041, kTypeKey, 0x00, 0x04}, "keyboard_key_A"},                      // 8
    {{0x042, kTypeKey, 0x00, 0x05}, "keyboard_key_B"},                      // 9
    {{0x043, kTypeKey, 0x00, 0x06}, "keyboard_key_C"},                      // 10
    {{0x044, kTypeKey, 0x00, 0x07}, "keyboard_key_D"},                      // 11
    {{0x045, kTypeKey, 0x00, 0x08}, "keyboard_key_E"},                      // 12
    {{0x046, kTypeKey, 0x00, 0x09}, "keyboard_key_F"},                      // 13
    {{0x047, kTypeKey, 0x00, 0x0A}, "keyboard_key_G"},                      // 14
    {{0x048, kTypeKey, 0x00, 0x0B}, "keyboard_key_H"},                      // 15
    {{0x049, kTypeKey, 0x00, 0x0C}, "keyboard_key_I"},                      // 16
    {{0x04A, kTypeKey, 0x00, 0x0D}, "keyboard_key_J"},                      // 17
    {{0x04B, kTypeKey, 0x00, 0x0E}, "keyboard_key_K"},                      // 18
    {{0x04C, kTypeKey, 0x00, 0x0F}, "keyboard_key_L"},                      // 19
    {{0x04D, kTypeKey, 0x00, 0x10}, "keyboard_key_M"},                      // 20
    {{0x04E, kTypeKey, 0x00, 0x11}, "keyboard_key_N"},                      // 21
    {{0x04F, kTypeKey, 0x00, 0x12}, "keyboard_key_O"},                      // 22
    {{0x050, kTypeKey, 0x00, 0x13}, "keyboard_key_P"},                      // 23
    {{0x051, kTypeKey, 0x00, 0x14}, "keyboard_key_Q"},                      // 24
    {{0x052, kTypeKey, 0x00, 0x15}, "keyboard_key_R"},                      // 25
    {{0x053, kTypeKey, 0x00, 0x16}, "keyboard_key_S"},                      // 26
    {{0x054, kTypeKey, 0x00, 0x17}, "keyboard_key_T"},                      // 27
    {{0x055, kTypeKey, 0x00, 0x18}, "keyboard_key_U"},                      // 28
    {{0x056, kTypeKey, 0x00, 0x19}, "keyboard_key_V"},                      // 29
    {{0x057, kTypeKey, 0x00, 0x1A}, "keyboard_key_W"},                      // 30
    {{0x058, kTypeKey, 0x00, 0x1B}, "keyboard_key_X"},                      // 31
    {{0x059, kTypeKey, 0x00, 0x1C}, "keyboard_key_Y"},                      // 32
    {{0x05A, kTypeKey, 0x00, 0x1D}, "keyboard_key_Z"},                      // 33
    {{0x031, kTypeKey, 0x00, 0x1E}, "keyboard_key_1"},                      // 34
    {{0x032, kTypeKey, 0x00, 0x1F}, "keyboard_key_2"},                      // 35
    {{0x033, kTypeKey, 0x00, 0x20}, "keyboard_key_3"},                      // 36
    {{0x034, kTypeKey, 0x00, 0x21}, "keyboard_key_4"},                      // 37
    {{0x035, kTypeKey, 0x00, 0x22}, "keyboard_key_5"},                      // 38
    {{0x036, kTypeKey, 0x00, 0x23}, "keyboard_key_6"},                      // 39
    {{0x037, kTypeKey, 0x00, 0x24}, "keyboard_key_7"},                      // 40
    {{0x038, kTypeKey, 0x00, 0x25}, "keyboard_key_8"},                      // 41
    {{0x039, kTypeKey, 0x00, 0x26}, "keyboard_key_9"},                      // 42
    {{0x030, kTypeKey, 0x00, 0x27}, "keyboard_key_0"},                      // 43
    {{0x00D, kTypeKey, 0x00, 0x28}, "keyboard_key_Enter"},                  // 44
    {{0x01B, kTypeKey, 0x00, 0x29}, "keyboard_key_Esc"},                    // 45
    {{0x008, kTypeKey, 0x00, 0x2A}, "keyboard_key_BackSpace"},              // 46
    {{0x009, kTypeKey, 0x00, 0x2B}, "keyboard_key_Tab"},                    // 47
    {{0x020, kTypeKey, 0x00, 0x2C}, "keyboard_key_Space"},                  // 48
    {{0x0BD, kTypeKey, 0x00, 0x2D}, "keyboard_key_-"},                      // 49
    {{0x0BB, kTypeKey, 0x00, 0x2E}, "keyboard_key_="},                      // 50
    {{0x0DB, kTypeKey, 0x00, 0x2F}, "keyboard_key_["},                      // 51
    {{0x0DD, kTypeKey, 0x00, 0x30}, "keyboard_key_]"},                      // 52
    {{0x0DC, kTypeKey, 0x00, 0x31}, "keyboard_key_xiegang"},                // 53
    {{0x0BA, kTypeKey, 0x00, 0x33}, "keyboard_key_;"},                      // 54
    {{0x0DE, kTypeKey, 0x00, 0x34}, "keyboard_key_'"},                      // 55
    {{0x0C0, kTypeKey, 0x00, 0x35}, "keyboard_key_`"},                      // 56
    {{0x0BC, kTypeKey, 0x00, 0x36}, "keyboard_key_<"},                      // 57
    {{0x0BE, kTypeKey, 0x00, 0x37}, "keyboard_key_."},                      // 58
    {{0x0BF, kTypeKey, 0x00, 0x38}, "keyboard_key_/"},                      // 59
    {{0x014, kTypeKey, 0x00, 0x39}, "keyboard_key_Caplk"},                  // 60
    {{0x070, kTypeKey, 0x00, 0x3A}, "keyboard_key_F1"},                     // 61
    {{0x071, kTypeKey, 0x00, 0x3B}, "keyboard_key_F2"},                     // 62
    {{0x072, kTypeKey, 0x00, 0x3C}, "keyboard_key_F3"},                     // 63
    {{0x073, kTypeKey, 0x00, 0x3D}, "keyboard_key_F4"},                     // 64
    {{0x074, kTypeKey, 0x00, 0x3E}, "keyboard_key_F5"},                     // 65
    {{0x075, kTypeKey, 0x00, 0x3F}, "keyboard_key_F6"},                     // 66
    {{0x076, kTypeKey, 0x00, 0x40}, "keyboard_key_F7"},                     // 67
    {{0x077, kTypeKey, 0x00, 0x41}, "keyboard_key_F8"},                     // 68
    {{0x078, kTypeKey, 0x00, 0x42}, "keyboard_key_F9"},                     // 69
    {{0x079, kTypeKey, 0x00, 0x43}, "keyboard_key_F10"},                    // 70
    {{0x07A, kTypeKey, 0x00, 0x44}, "keyboard_key_F11"},                    // 71
    {{0x07B, kTypeKey, 0x00, 0x45}, "keyboard_key_F12"},                    // 72
    {{0x02C, kTypeKey, 0x00, 0x46}, "keyboard_key_Print Scr"},              // 73
    {{0x091, kTypeKey, 0x00, 0x47}, "keyboard_key_Scroll Lock"},            // 74
    {{0x013, kTypeKey, 0x00, 0x48}, "keyboard_key_Pause"},                  // 75
    {{0x02D, kTypeKey, 0x00, 0x49}, "keyboard_key_Insert"},                 // 76
    {{0x024, kTypeKey, 0x00, 0x4A}, "keyboard_key_Home"},                   // 77
    {{0x021, kTypeKey, 0x00, 0x4B}, "keyboard_key_Page Up"},                // 78
    {{0x02E, kTypeKey, 0x00, 0x4C}, "keyboard_key_Delete"},                 // 79
    {{0x023, kTypeKey, 0x00, 0x4D}, "keyboard_key_End"},                    // 80
    {{0x022, kTypeKey, 0x00, 0x4E}, "keyboard_key_Page Down"},              // 81
    {{0x027, kTypeKey, 0x00, 0x4F}, "keyboard_key_Right"},                  // 82
    {{0x025, kTypeKey, 0x00, 0x50}, "keyboard_key_Left"},                   // 83
    {{0x028, kTypeKey, 0x00, 0x51}, "keyboard_key_Down"},                   // 84
    {{0x026, kTypeKey, 0x00, 0x52}, "keyboard_key_Up"},                     // 85
    {{0x090, kTypeKey, 0x00, 0x53}, "keyboard_key_Num Lock"},               // 86
    {{0x06F, kTypeKey, 0x00, 0x54}, "keyboard_key_Num /"},                  // 87
    {{0x06A, kTypeKey, 0x00, 0x55}, "keyboard_key_Num *"},                  // 88
    {{0x06D, kTypeKey, 0x00, 0x56}, "keyboard_key_Num -"},                  // 89
    {{0x06B, kTypeKey, 0x00, 0x57}, "keyboard_key_Num +"},                  // 90
    {{0x101, kTypeKey, 0x00, 0x58}, "keyboard_key_Num Enter"},              // 91
    {{0x061, kTypeKey, 0x00, 0x59}, "keyboard_key_Num 1"},                  // 92
    {{0x062, kTypeKey, 0x00, 0x5A}, "keyboard_key_Num 2"},                  // 93
    {{0x063, kTypeKey, 0x00, 0x5B}, "keyboard_key_Num 3"},                  // 94
    {{0x064, kTypeKey, 0x00, 0x5C}, "keyboard_key_Num 4"},                  // 95
    {{0x065, kTypeKey, 0x00, 0x5D}, "keyboard_key_Num 5"},                  // 96
    {{0x066, kTypeKey, 0x00, 0x5E}, "keyboard_key_Num 6"},                  // 97
    {{0x067, kTypeKey, 0x00, 0x5F}, "keyboard_key_Num 7"},                  // 98
    {{0x068, kTypeKey, 0x00, 0x60}, "keyboard_key_Num 8"},                  // 99
    {{0x069, kTypeKey, 0x00, 0x61}, "keyboard_key_Num 9"},                  // 100
    {{0x060, kTypeKey, 0x00, 0x62}, "keyboard_key_Num 0"},                  // 101
    {{0x06E, kTypeKey, 0x00, 0x63}, "keyboard_key_Decimal"},                // 102
    {{0x05D, kTypeKey, 0x00, 0x65}, "keyboard_key_App"},                    // 103
    {{0x0E2, kTypeKey, 0x00, 0x64}, "keyboard_key_K45"},                    // 104
    {{0x0C1, kTypeKey, 0x00, 0x87}, "keyboard_key_K56"},                    // 105
    {{0x0FF, kTypeKey, 0x00, 0x89}, "keyboard_key_K14"},                    // 106
    {{0x0C2, kTypeKey, 0x00, 0x85}, "keyboard_key_K107"},                   // 107
    {{0x0EB, kTypeKey, 0x00, 0x8B}, "keyboard_key_K131"},                   // 108
    {{0x0FF, kTypeKey, 0x00, 0x8A}, "keyboard_key_K132"},                   // 109
    {{0x0FF, kTypeKey, 0x00, 0x88}, "keyboard_key_K133"},                   // 110
    {{0x0E9, kTypeKey, 0x00, 0x91}, "keyboard_key_K150"},                   // 111
    {{0x0FF, kTypeKey, 0x00, 0x90}, "keyboard_key_K151"},                   // 112
    {{0x0BF, kTypeKey, 0x00, 0x32}, "keyboard_key_K42"},                    // 113
    {{0x0B7, kTypeMedia, 0x92, 0x01}, "keyboard_key_Launch App2"},          // 114
    {{0x0AC, kTypeMedia, 0x23, 0x02}, "keyboard_key_Browaer Home"},         // 115
    {{0x0B3, kTypeMedia, 0xCD, 0x00}, "keyboard_key_Media Play Pause"},     // 116
    {{0x0AA, kTypeMedia, 0x21, 0x02}, "keyboard_key_Browser Search"},       // 117
    {{0x0B4, kTypeMedia, 0x8A, 0x01}, "keyboard_key_Launch Mail"},          // 118
    {{0x0AF, kTypeMedia, 0xE9, 0x00}, "keyboard_key_Volume Up"},            // 119
    {{0x0AD, kTypeMedia, 0xE2, 0x00}, "keyboard_key_Volume Mute"},          // 120
    {{0x0B2, kTypeMedia, 0xB7, 0x00}, "keyboard_key_Media Stop"},           // 121
    {{0x0AE, kTypeMedia, 0xEA, 0x00}, "keyboard_key_Volume Down"},          // 122
    {{0x0AB, kTypeMedia, 0x2A, 0x02}, "keyboard_key_Browser Favorites"},    // 123
    {{0x0A7, kTypeMedia, 0x25, 0x02}, "keyboard_key_Browser ForWard"},      // 124
    {{0x0A6, kTypeMedia, 0x24, 0x02}, "keyboard_key_Browser Back"},         // 125
    {{0x0B1, kTypeMedia, 0xB6, 0x00}, "keyboard_key_Media Prev Track"},     // 126
    {{0x0B0, kTypeMedia, 0xB5, 0x00}, "keyboard_key_Media Next Track"},     // 127
    {{0x0B6, kTypeMedia, 0x94, 0x01}, "keyboard_key_Computer"},             // 128
    {{0x0A8, kTypeMedia, 0x27, 0x02}, "keyboard_key_Browser Refresh"},      // 129
    {{0x0A9, kTypeMedia, 0x26, 0x02}, "wed_stop"},                          // 130
    {{0x0B5, kTypeMedia, 0x83, 0x01}, "keyboard_key_Launch Media Select"},  // 131
    {{0x103, kTypeSystem, 0x01, 0x00}, "keyboard_key_Power"},               // 132
    {{0x104, kTypeSystem, 0x02, 0x00}, "keyboard_key_Sleep"},               // 133
    {{0x105, kTypeSystem, 0x04, 0x00}, "keyboard_key_Wakeup"},              // 134
    {{0x000, kTypeMacroKey, 0xA2, 0x01}, "keyboard_key_M1"},                // 135
    {{0x000, kTypeMacroKey, 0xA2, 0x02}, "keyboard_key_M2"},                // 136
    {{0x000, kTypeMacroKey, 0xA2, 0x03}, "keyboard_key_M3"},                // 137
    {{0x000, kTypeMacroKey, 0xA2, 0x04}, "keyboard_key_M4"},                // 138
    {{0x000, kTypeMacroKey, 0xA2, 0x05}, "keyboard_key_M5"},                // 139
    {{0x000, kTypeSpecialKey, 0x01, 0x00}, "keyboard_key_FN"},              // 140
    {{0x000, kTypeSpecialKey, 0x1B, 0x00}, "keyboard_key_GM"},              // 141
}};

// Row i is the key of KeyCodeTable row i, for rows 0-112. The last key row, K42, has none: the
// hook reports it with the backslash key's code.
inline constexpr std::array<ScanCodeRow, 113> ScanCodeTable = {{
    {0x0A2, 0x1D, false},  // LCtrl
    {0x0A0, 0x2A, false},  // LShift
    {0x0A4, 0x38, false},  // LAlt
    {0x05B, 0x5B, true},   // LWin
    {0x0A3, 0x1D, true},   // RCtrl
    {0x0A1, 0x36, false},  // RShift
    {0x0A5, 0x38, true},   // RAlt
    {0x05C, 0x5C, true},   // RWin
    {0x041, 0x1E, false},  // A
    {0x042, 0x30, false},  // B
    {0x043, 0x2E, false},  // C
    {0x044, 0x20, false},  // D
    {0x045, 0x12, false},  // E
    {0x046, 0x21, false},  // F
    {0x047, 0x22, false},  // G
    {0x048, 0x23, false},  // H
    {0x049, 0x17, false},  // I
    {0x04A, 0x24, false},  // J
    {0x04B, 0x25, false},  // K
    {0x04C, 0x26, false},  // L
    {0x04D, 0x32, false},  // M
    {0x04E, 0x31, false},  // N
    {0x04F, 0x18, false},  // O
    {0x050, 0x19, false},  // P
    {0x051, 0x10, false},  // Q
    {0x052, 0x13, false},  // R
    {0x053, 0x1F, false},  // S
    {0x054, 0x14, false},  // T
    {0x055, 0x16, false},  // U
    {0x056, 0x2F, false},  // V
    {0x057, 0x11, false},  // W
    {0x058, 0x2D, false},  // X
    {0x059, 0x15, false},  // Y
    {0x05A, 0x2C, false},  // Z
    {0x031, 0x02, false},  // 1
    {0x032, 0x03, false},  // 2
    {0x033, 0x04, false},  // 3
    {0x034, 0x05, false},  // 4
    {0x035, 0x06, false},  // 5
    {0x036, 0x07, false},  // 6
    {0x037, 0x08, false},  // 7
    {0x038, 0x09, false},  // 8
    {0x039, 0x0A, false},  // 9
    {0x030, 0x0B, false},  // 0
    {0x00D, 0x1C, false},  // Enter
    {0x01B, 0x01, false},  // Esc
    {0x008, 0x0E, false},  // BackSpace
    {0x009, 0x0F, false},  // Tab
    {0x020, 0x39, false},  // Space
    {0x0BD, 0x0C, false},  // -
    {0x0BB, 0x0D, false},  // =
    {0x0DB, 0x1A, false},  // [
    {0x0DD, 0x1B, false},  // ]
    {0x0DC, 0x2B, false},  // xiegang
    {0x0BA, 0x27, false},  // ;
    {0x0DE, 0x28, false},  // '
    {0x0C0, 0x29, false},  // `
    {0x0BC, 0x33, false},  // <
    {0x0BE, 0x34, false},  // .
    {0x0BF, 0x35, false},  // /
    {0x014, 0x3A, false},  // Caplk
    {0x070, 0x3B, false},  // F1
    {0x071, 0x3C, false},  // F2
    {0x072, 0x3D, false},  // F3
    {0x073, 0x3E, false},  // F4
    {0x074, 0x3F, false},  // F5
    {0x075, 0x40, false},  // F6
    {0x076, 0x41, false},  // F7
    {0x077, 0x42, false},  // F8
    {0x078, 0x43, false},  // F9
    {0x079, 0x44, false},  // F10
    {0x07A, 0x57, false},  // F11
    {0x07B, 0x58, false},  // F12
    {0x02C, 0x37, true},   // Print Scr
    {0x091, 0x46, false},  // Scroll Lock
    {0x013, 0x45, false},  // Pause
    {0x02D, 0x52, true},   // Insert
    {0x024, 0x47, true},   // Home
    {0x021, 0x49, true},   // Page Up
    {0x02E, 0x53, true},   // Delete
    {0x023, 0x4F, true},   // End
    {0x022, 0x51, true},   // Page Down
    {0x027, 0x4D, true},   // Right
    {0x025, 0x4B, true},   // Left
    {0x028, 0x50, true},   // Down
    {0x026, 0x48, true},   // Up
    {0x090, 0x45, true},   // Num Lock
    {0x06F, 0x35, true},   // Num /
    {0x06A, 0x37, false},  // Num *
    {0x06D, 0x4A, false},  // Num -
    {0x06B, 0x4E, false},  // Num +
    {0x101, 0x1C, true},   // Num Enter
    {0x061, 0x4F, false},  // Num 1
    {0x062, 0x50, false},  // Num 2
    {0x063, 0x51, false},  // Num 3
    {0x064, 0x4B, false},  // Num 4
    {0x065, 0x4C, false},  // Num 5
    {0x066, 0x4D, false},  // Num 6
    {0x067, 0x47, false},  // Num 7
    {0x068, 0x48, false},  // Num 8
    {0x069, 0x49, false},  // Num 9
    {0x060, 0x52, false},  // Num 0
    {0x06E, 0x53, false},  // Decimal
    {0x05D, 0x5D, true},   // App
    {0x0E2, 0x56, false},  // K45
    {0x0C1, 0x73, false},  // K56
    {0x0FF, 0x7D, false},  // K14
    {0x0C2, 0x7E, false},  // K107
    {0x0EB, 0x7B, false},  // K131
    {0x0FF, 0x79, false},  // K132
    {0x0FF, 0x70, false},  // K133
    {0x0E9, 0x71, false},  // K150
    {0x0FF, 0x72, false},  // K151
}};

// The KeyCodeTable row of a key the hook reported.
std::optional<std::size_t> KeyRowOfScanCode(std::uint8_t scanCode, bool extended);
// The key row (type 0x20, no modifier) with that HID usage.
std::optional<std::size_t> KeyRowOfUsage(std::uint8_t usage);
// The modifier row with that modifier bit.
std::optional<std::size_t> ModifierRowOfBit(std::uint8_t bit);

// The name of a mouse button bit; empty for anything else.
std::string_view MouseButtonTextKey(std::uint8_t bit);
// The name of a pointer move (type 4 horizontal, 5 vertical; "down" is left or up); empty for
// other types.
std::string_view MoveTextKey(int type, bool down);
// The name a macro event is shown with: the key, the modifier, the mouse button or the move. Empty
// when there is none (types 2 and 3, unknown keys).
std::string_view MacroEventTextKey(int type, int button, bool down);

// The text key that names an assignment's function (a key, a modifier, a mouse button, a media,
// system or special key, a DPI function or a swing/wheel direction); empty when no single name
// fits (modifier with key, macros, rapid fire).
std::string_view AssignmentTextKey(const KeyAssignment& a);

// The row index of an item of a table whose function equals a's.
template <typename Table>
std::optional<std::size_t> FindFunction(const Table& table, const KeyAssignment& a) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if constexpr (std::is_same_v<typename Table::value_type, NamedRow>) {
      if (SameFunction(table[i].code, a)) return i;
    } else {
      if (SameFunction(table[i], a)) return i;
    }
  }
  return std::nullopt;
}

}  // namespace panels
