#include "platform/hook/ScanCodes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <set>
#include <utility>

namespace {

struct Row {
  const char* name;
  int key;
  std::uint16_t scan;
  bool extended;
};

// What a Windows low-level keyboard hook reports for these keys; the rows where the scan code or
// the extended flag is easy to get wrong, and a sample of the plain ones.
const Row kRows[] = {
    {"Esc", KEY_ESC, 0x01, false},
    {"A", KEY_A, 0x1E, false},
    {"Z", KEY_Z, 0x2C, false},
    {"0", KEY_0, 0x0B, false},
    {"backslash", KEY_BACKSLASH, 0x2B, false},
    {"grave", KEY_GRAVE, 0x29, false},
    {"F10", KEY_F10, 0x44, false},
    {"F11", KEY_F11, 0x57, false},
    {"F12", KEY_F12, 0x58, false},
    {"LeftCtrl", KEY_LEFTCTRL, 0x1D, false},
    {"RightCtrl", KEY_RIGHTCTRL, 0x1D, true},
    {"LeftShift", KEY_LEFTSHIFT, 0x2A, false},
    {"RightShift", KEY_RIGHTSHIFT, 0x36, false},
    {"LeftAlt", KEY_LEFTALT, 0x38, false},
    {"RightAlt", KEY_RIGHTALT, 0x38, true},
    {"LeftMeta", KEY_LEFTMETA, 0x5B, true},
    {"RightMeta", KEY_RIGHTMETA, 0x5C, true},
    {"Menu", KEY_COMPOSE, 0x5D, true},
    {"PrintScr", KEY_SYSRQ, 0x37, true},
    {"ScrollLock", KEY_SCROLLLOCK, 0x46, false},
    {"Pause", KEY_PAUSE, 0x45, false},
    {"NumLock", KEY_NUMLOCK, 0x45, true},
    {"KpAsterisk", KEY_KPASTERISK, 0x37, false},
    {"KpEnter", KEY_KPENTER, 0x1C, true},
    {"Enter", KEY_ENTER, 0x1C, false},
    {"KpSlash", KEY_KPSLASH, 0x35, true},
    {"Slash", KEY_SLASH, 0x35, false},
    {"KpMinus", KEY_KPMINUS, 0x4A, false},
    {"KpPlus", KEY_KPPLUS, 0x4E, false},
    {"KpDot", KEY_KPDOT, 0x53, false},
    {"Kp7", KEY_KP7, 0x47, false},
    {"Kp0", KEY_KP0, 0x52, false},
    {"Home", KEY_HOME, 0x47, true},
    {"Insert", KEY_INSERT, 0x52, true},
    {"Delete", KEY_DELETE, 0x53, true},
    {"End", KEY_END, 0x4F, true},
    {"PageUp", KEY_PAGEUP, 0x49, true},
    {"PageDown", KEY_PAGEDOWN, 0x51, true},
    {"Up", KEY_UP, 0x48, true},
    {"Left", KEY_LEFT, 0x4B, true},
    {"Right", KEY_RIGHT, 0x4D, true},
    {"Down", KEY_DOWN, 0x50, true},
    {"102nd", KEY_102ND, 0x56, false},
    {"Ro", KEY_RO, 0x73, false},
    {"Yen", KEY_YEN, 0x7D, false},
    {"KpComma", KEY_KPCOMMA, 0x7E, false},
    {"Muhenkan", KEY_MUHENKAN, 0x7B, false},
    {"Henkan", KEY_HENKAN, 0x79, false},
    {"KatakanaHiragana", KEY_KATAKANAHIRAGANA, 0x70, false},
    {"Hanja", KEY_HANJA, 0x71, false},
    {"Hangeul", KEY_HANGEUL, 0x72, false},
};

TEST(ScanCodes, KeysGiveTheScanCodeAndFlagTheWindowsHookReports) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const auto scan = hook::ScanCodeOfEvdevKey(row.key);
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->code, row.scan);
    EXPECT_EQ(scan->extended, row.extended);
  }
}

// Two keys with the same scan code and flag would be recorded as one and the same key.
TEST(ScanCodes, EveryKeyOfAFullKeyboardHasACodeOfItsOwn) {
  std::map<std::pair<std::uint16_t, bool>, int> owner;
  int mapped = 0;
  for (int key = 0; key <= KEY_MAX; ++key) {
    const auto scan = hook::ScanCodeOfEvdevKey(key);
    if (!scan) continue;
    ++mapped;
    const auto [it, fresh] = owner.emplace(std::pair{scan->code, scan->extended}, key);
    EXPECT_TRUE(fresh) << "keys " << it->second << " and " << key;
  }
  // 104 keys of a US keyboard, the ISO key and the Japanese, Korean and Brazilian extras.
  EXPECT_EQ(mapped, 104 + 1 + 8);
  for (int key = KEY_1; key <= KEY_0; ++key) EXPECT_TRUE(hook::ScanCodeOfEvdevKey(key)) << key;
  for (int key = KEY_F1; key <= KEY_F10; ++key) EXPECT_TRUE(hook::ScanCodeOfEvdevKey(key)) << key;
}

TEST(ScanCodes, KeysNoPcKeyboardHasAreNotMapped) {
  for (const int key : {KEY_RESERVED, KEY_VOLUMEUP, KEY_MUTE, KEY_PLAYPAUSE, KEY_F13, KEY_POWER,
                        KEY_MENU, BTN_LEFT, KEY_MAX, -1, 100000})
    EXPECT_FALSE(hook::ScanCodeOfEvdevKey(key)) << key;
}

TEST(ScanCodes, MouseButtons) {
  using hook::MouseButton;
  const std::map<int, MouseButton> evdev{
      {BTN_LEFT, MouseButton::Left},      {BTN_RIGHT, MouseButton::Right},
      {BTN_MIDDLE, MouseButton::Middle},  {BTN_SIDE, MouseButton::Back},
      {BTN_BACK, MouseButton::Back},      {BTN_EXTRA, MouseButton::Forward},
      {BTN_FORWARD, MouseButton::Forward}};
  for (int code = BTN_MISC; code <= BTN_GEAR_UP; ++code) {
    const auto it = evdev.find(code);
    EXPECT_EQ(hook::MouseButtonOfEvdevCode(code),
              it == evdev.end() ? std::nullopt : std::optional(it->second))
        << code;
  }
  const std::map<int, MouseButton> x{{1, MouseButton::Left},
                                     {2, MouseButton::Middle},
                                     {3, MouseButton::Right},
                                     {8, MouseButton::Back},
                                     {9, MouseButton::Forward}};
  for (int button = 0; button <= 12; ++button) {
    const auto it = x.find(button);
    EXPECT_EQ(hook::MouseButtonOfXButton(button),
              it == x.end() ? std::nullopt : std::optional(it->second))
        << button;
  }
}

}  // namespace
