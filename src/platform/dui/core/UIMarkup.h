#pragma once
// A small XML tree for layouts, resource indexes and language files. Not for the program.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DuiLib {

struct MarkupNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // document order
  std::vector<MarkupNode> children;

  // The value of an attribute (name compared without regard to ASCII case), or nothing.
  std::optional<std::string_view> Attribute(std::string_view key) const;
};

// The document's root element; nothing (and a description in error) when it is not well-formed.
std::optional<MarkupNode> ParseMarkup(std::string_view text, std::string* error);
std::optional<MarkupNode> LoadMarkupFile(const std::filesystem::path& file, std::string* error);
// The same; when the document is damaged, partial (if given) receives what was read before the
// fault: the elements still open there, each holding the elements completed before it. Its name is
// empty when not even the root element was read.
std::optional<MarkupNode> LoadMarkupFile(const std::filesystem::path& file, std::string* error,
                                         MarkupNode* partial);
// A layout argument is XML text when it starts with '<' (after blanks).
bool LooksLikeMarkup(std::string_view text);
// A resource file name as a path: backslashes become slashes; relative names are under the
// resource path.
std::filesystem::path ResourceFile(std::string_view name);

}  // namespace DuiLib
