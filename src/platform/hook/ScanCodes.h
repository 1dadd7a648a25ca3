#pragma once
// Linux input key codes to the PC scan codes (set 1) a Windows low-level keyboard hook reports,
// which the key tables and the stored macros are written in.
#include <cstdint>
#include <optional>

#include "platform/hook/InputHook.h"

namespace hook {

struct ScanCode {
  std::uint16_t code = 0;
  bool extended = false;
  friend bool operator==(const ScanCode&, const ScanCode&) = default;
};

// Nothing for codes no PC keyboard key produces (media keys, mouse buttons, F13 and up).
std::optional<ScanCode> ScanCodeOfEvdevKey(int code);

// BTN_LEFT, BTN_SIDE, ...; nothing for the other button codes.
std::optional<MouseButton> MouseButtonOfEvdevCode(int code);

// X core button numbers 1-3, 8, 9; nothing for the wheel (4-7) and the rest.
std::optional<MouseButton> MouseButtonOfXButton(int button);

}  // namespace hook
