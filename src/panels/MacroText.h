#pragma once
// The text the macro panel keeps and reads back: numbers typed into its edits and the JSON its
// rows hold.
#include <json/json.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Unsigned decimal digits at the start of the text, cut to `limit`; nothing when there are none.
std::optional<unsigned long> LeadingNumber(std::string_view text, unsigned long limit) {
  text = std::string_view(text).substr(std::min(text.size(), text.find_first_not_of(" \t")));
  unsigned long value = 0;
  bool any = false;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    any = true;
    value = std::min<unsigned long>(value * 10 + static_cast<unsigned long>(c - '0'), limit);
  }
  return any ? std::optional(value) : std::nullopt;
}

std::string JsonText(const Json::Value& value) {
  Json::StyledWriter writer;
  return writer.write(value);
}

std::optional<Json::Value> ParseJson(std::string_view text) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
  return value;
}

}  // namespace
