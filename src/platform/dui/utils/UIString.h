#pragma once
// Text helpers of the user-interface library: comparisons without regard to case (Unicode-aware),
// and the value syntax of layout attributes (colours, rectangles, sizes, booleans).
#include <optional>
#include <string>
#include <string_view>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

// Unicode-aware comparison without regard to case; 0 when equal, else the sign of the order.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// ASCII-only and fast: for attribute and tag names, which are ASCII by construction.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

// Attribute values.
bool ParseBool(std::string_view value);  // true only for "true"
// Leading decimal integer as _ttoi reads it ("12px" -> 12, "x" -> 0).
int ParseInt(std::string_view value);
// AARRGGBB hex with an optional '#' or "0x"; nothing when it is not hex.
std::optional<DWORD> ParseColor(std::string_view value);
// "l,t,r,b" and "cx,cy": missing numbers read as 0, as DuiLib's strtol chain does.
RECT ParseRect(std::string_view value);
SIZE ParseSize(std::string_view value);

}  // namespace DuiLib
