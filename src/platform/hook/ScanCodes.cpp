#include "platform/hook/ScanCodes.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace hook {
namespace {

struct Row {
  int key;
  std::uint16_t scan;
  bool extended;
};

// Every key of a PC keyboard (including the ISO, Japanese, Korean and Brazilian extras), sorted by
// key code. The keypad and the navigation block share scan codes; the extended flag tells them
// apart.
constexpr std::array kRows{
    Row{KEY_ESC, 0x01, false},
    Row{KEY_1, 0x02, false},
    Row{KEY_2, 0x03, false},
    Row{KEY_3, 0x04, false},
    Row{KEY_4, 0x05, false},
    Row{KEY_5, 0x06, false},
    Row{KEY_6, 0x07, false},
    Row{KEY_7, 0x08, false},
    Row{KEY_8, 0x09, false},
    Row{KEY_9, 0x0A, false},
    Row{KEY_0, 0x0B, false},
    Row{KEY_MINUS, 0x0C, false},
    Row{KEY_EQUAL, 0x0D, false},
    Row{KEY_BACKSPACE, 0x0E, false},
    Row{KEY_TAB, 0x0F, false},
    Row{KEY_Q, 0x10, false},
    Row{KEY_W, 0x11, false},
    Row{KEY_E, 0x12, false},
    Row{KEY_R, 0x13, false},
    Row{KEY_T, 0x14, false},
    Row{KEY_Y, 0x15, false},
    Row{KEY_U, 0x16, false},
    Row{KEY_I, 0x17, false},
    Row{KEY_O, 0x18, false},
    Row{KEY_P, 0x19, false},
    Row{KEY_LEFTBRACE, 0x1A, false},
    Row{KEY_RIGHTBRACE, 0x1B, false},
    Row{KEY_ENTER, 0x1C, false},
    Row{KEY_LEFTCTRL, 0x1D, false},
    Row{KEY_A, 0x1E, false},
    Row{KEY_S, 0x1F, false},
    Row{KEY_D, 0x20, false},
    Row{KEY_F, 0x21, false},
    Row{KEY_G, 0x22, false},
    Row{KEY_H, 0x23, false},
    Row{KEY_J, 0x24, false},
    Row{KEY_K, 0x25, false},
    Row{KEY_L, 0x26, false},
    Row{KEY_SEMICOLON, 0x27, false},
    Row{KEY_APOSTROPHE, 0x28, false},
    Row{KEY_GRAVE, 0x29, false},
    Row{KEY_LEFTSHIFT, 0x2A, false},
    Row{KEY_BACKSLASH, 0x2B, false},
    Row{KEY_Z, 0x2C, false},
    Row{KEY_X, 0x2D, false},
    Row{KEY_C, 0x2E, false},
    Row{KEY_V, 0x2F, false},
    Row{KEY_B, 0x30, false},
    Row{KEY_N, 0x31, false},
    Row{KEY_M, 0x32, false},
    Row{KEY_COMMA, 0x33, false},
    Row{KEY_DOT, 0x34, false},
    Row{KEY_SLASH, 0x35, false},
    Row{KEY_RIGHTSHIFT, 0x36, false},  // not extended, unlike the right Ctrl and Alt
    Row{KEY_KPASTERISK, 0x37, false},
    Row{KEY_LEFTALT, 0x38, false},
    Row{KEY_SPACE, 0x39, false},
    Row{KEY_CAPSLOCK, 0x3A, false},
    Row{KEY_F1, 0x3B, false},
    Row{KEY_F2, 0x3C, false},
    Row{KEY_F3, 0x3D, false},
    Row{KEY_F4, 0x3E, false},
    Row{KEY_F5, 0x3F, false},
    Row{KEY_F6, 0x40, false},
    Row{KEY_F7, 0x41, false},
    Row{KEY_F8, 0x42, false},
    Row{KEY_F9, 0x43, false},
    Row{KEY_F10, 0x44, false},
    Row{KEY_NUMLOCK, 0x45, true},
    Row{KEY_SCROLLLOCK, 0x46, false},
    Row{KEY_KP7, 0x47, false},
    Row{KEY_KP8, 0x48, false},
    Row{KEY_KP9, 0x49, false},
    Row{KEY_KPMINUS, 0x4A, false},
    Row{KEY_KP4, 0x4B, false},
    Row{KEY_KP5, 0x4C, false},
    Row{KEY_KP6, 0x4D, false},
    Row{KEY_KPPLUS, 0x4E, false},
    Row{KEY_KP1, 0x4F, false},
    Row{KEY_KP2, 0x50, false},
    Row{KEY_KP3, 0x51, false},
    Row{KEY_KP0, 0x52, false},
    Row{KEY_KPDOT, 0x53, false},
    Row{KEY_102ND, 0x56, false},
    Row{KEY_F11, 0x57, false},
    Row{KEY_F12, 0x58, false},
    Row{KEY_RO, 0x73, false},
    Row{KEY_HENKAN, 0x79, false},
    Row{KEY_KATAKANAHIRAGANA, 0x70, false},
    Row{KEY_MUHENKAN, 0x7B, false},
    Row{KEY_KPENTER, 0x1C, true},
    Row{KEY_RIGHTCTRL, 0x1D, true},
    Row{KEY_KPSLASH, 0x35, true},
    Row{KEY_SYSRQ, 0x37, true},
    Row{KEY_RIGHTALT, 0x38, true},
    Row{KEY_HOME, 0x47, true},
    Row{KEY_UP, 0x48, true},
    Row{KEY_PAGEUP, 0x49, true},
    Row{KEY_LEFT, 0x4B, true},
    Row{KEY_RIGHT, 0x4D, true},
    Row{KEY_END, 0x4F, true},
    Row{KEY_DOWN, 0x50, true},
    Row{KEY_PAGEDOWN, 0x51, true},
    Row{KEY_INSERT, 0x52, true},
    Row{KEY_DELETE, 0x53, true},
    Row{KEY_PAUSE, 0x45, false},  // the hook drops the E1 prefix and reports no extended flag
    Row{KEY_KPCOMMA, 0x7E, false},
    Row{KEY_HANGEUL, 0x72, false},
    Row{KEY_HANJA, 0x71, false},
    Row{KEY_YEN, 0x7D, false},
    Row{KEY_LEFTMETA, 0x5B, true},
    Row{KEY_RIGHTMETA, 0x5C, true},
    Row{KEY_COMPOSE, 0x5D, true},
};

constexpr bool SortedByKey() {
  for (std::size_t i = 1; i < kRows.size(); ++i)
    if (kRows[i - 1].key >= kRows[i].key) return false;
  return true;
}
static_assert(SortedByKey(), "rows sorted by key code, each code once");

}  // namespace

std::optional<ScanCode> ScanCodeOfEvdevKey(int code) {
  const auto* it = std::lower_bound(kRows.begin(), kRows.end(), code,
                                    [](const Row& row, int key) { return row.key < key; });
  if (it == kRows.end() || it->key != code) return std::nullopt;
  return ScanCode{it->scan, it->extended};
}

std::optional<MouseButton> MouseButtonOfEvdevCode(int code) {
  switch (code) {
    case BTN_LEFT:
      return MouseButton::Left;
    case BTN_RIGHT:
      return MouseButton::Right;
    case BTN_MIDDLE:
      return MouseButton::Middle;
    case BTN_SIDE:
    case BTN_BACK:
      return MouseButton::Back;
    case BTN_EXTRA:
    case BTN_FORWARD:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

std::optional<MouseButton> MouseButtonOfXButton(int button) {
  switch (button) {
    case 1:
      return MouseButton::Left;
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    case 8:
      return MouseButton::Back;
    case 9:
      return MouseButton::Forward;
    default:
      return std::nullopt;  // 4-7 are the wheel
  }
}

}  // namespace hook
