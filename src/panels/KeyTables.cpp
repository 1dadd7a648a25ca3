#include "panels/KeyTables.h"

namespace panels {

std::optional<std::size_t> KeyRowOfScanCode(std::uint8_t scanCode, bool extended) {
  for (std::size_t i = 0; i < ScanCodeTable.size(); ++i)
    if (ScanCodeTable[i].scanCode == scanCode && ScanCodeTable[i].extended == extended) return i;
  return std::nullopt;
}

std::optional<std::size_t> KeyRowOfUsage(std::uint8_t usage) {
  for (std::size_t i = kFirstKeyRow; i <= kLastKeyRow; ++i) {
    const KeyAssignment& code = KeyCodeTable[i].code;
    if (code.type == kTypeKey && code.param1 == 0 && code.param2 == usage) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> ModifierRowOfBit(std::uint8_t bit) {
  for (std::size_t i = 0; i < kFirstKeyRow; ++i)
    if (KeyCodeTable[i].code.param1 == bit) return i;
  return std::nullopt;
}

std::string_view MouseButtonTextKey(std::uint8_t bit) {
  for (const NamedRow& row : MouseButtonTable)
    if (row.code.param1 == bit) return row.textKey;
  return {};
}

std::string_view MoveTextKey(int type, bool down) {
  if (type == 4) return down ? "mouse_move_to_left_text" : "mouse_move_to_right_text";
  if (type == 5) return down ? "mouse_move_to_up_text" : "mouse_move_to_down_text";
  return {};
}

std::string_view MacroEventTextKey(int type, int button, bool down) {
  if (button < 0 || button > 0xFF) return {};
  const auto byte = static_cast<std::uint8_t>(button);
  switch (type) {
    case 1:
      return MouseButtonTextKey(byte);
    case 4:
    case 5:
      return MoveTextKey(type, down);
    case 9:
      if (const auto row = ModifierRowOfBit(byte)) return KeyCodeTable[*row].textKey;
      return {};
    case 10:
      if (const auto row = KeyRowOfUsage(byte)) return KeyCodeTable[*row].textKey;
      return {};
    default:
      return {};
  }
}

std::string_view AssignmentTextKey(const KeyAssignment& a) {
  switch (a.type) {
    case kTypeMouseButton:
      return MouseButtonTextKey(a.param1);
    case kTypeMouseSwing:
      return a.param2 & 0x80 ? "mouse_key_right_Swing" : "mouse_key_left_Swing";
    case kTypeMouseWheel:
      return a.param2 & 0x80 ? "mouse_key_down_Swing" : "mouse_key_up_Swing";
    case kTypeDpi:
      for (const NamedRow& row : DpiFunctionTable)
        if (SameFunction(row.code, a)) return row.textKey;
      return {};
    case kTypeKey:
      if (a.param1 != 0 && a.param2 != 0) return {};
      break;
    default:
      break;
  }
  for (const NamedRow& row : KeyCodeTable)
    if (SameFunction(row.code, a)) return row.textKey;
  return {};
}

}  // namespace panels
