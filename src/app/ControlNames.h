#pragma once
// How the window reads its controls' names: a fixed name, or a prefix ending in "_" followed by a
// decimal index ("key_" and 12 in "key_12").
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct SplitName {
  std::string prefix;  // up to and including the last "_"
  int index = 0;       // the rest as a number; a rest that is not one gives 0
};

// Splits at the last "_"; nothing when the name has none. The index reads like C's atoi: leading
// blanks, a sign, then digits up to the first other character (kept within int).
std::optional<SplitName> SplitControlName(std::string_view name);

}  // namespace app
