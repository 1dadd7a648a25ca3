#include "platform/dui/utils/UIString.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

namespace DuiLib {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// strtol over a view: skips blanks, reads an optional sign and digits; returns where it stopped.
long ReadLong(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value < 100000000L) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return negative ? -value : value;
}

// Reads the next number of a comma list and steps over the comma after it.
int NextListNumber(std::string_view text, std::size_t& pos) {
  const long value = ReadLong(text, pos);
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == ',') ++pos;
  return static_cast<int>(value);
}

}  // namespace

bool CEventSource::operator()(void* param) const {
  for (const auto& handler : handlers_)
    if (handler && !handler(param)) return false;
  return true;
}

bool IsRectEmpty(const RECT& rc) {
  return rc.right <= rc.left || rc.bottom <= rc.top;
}

bool PtInRect(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsRectEmpty(r)) {
    *out = RECT{};
    return false;
  }
  *out = r;
  return true;
}

bool UnionRect(RECT* out, const RECT& a, const RECT& b) {
  if (IsRectEmpty(a)) {
    *out = b;
  } else if (IsRectEmpty(b)) {
    *out = a;
  } else {
    *out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  }
  return !IsRectEmpty(*out);
}

void OffsetRect(RECT* rc, int dx, int dy) {
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  const int r = QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                                 Qt::CaseInsensitive);
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return EqualsAsciiNoCase(a, b);
  return CompareNoCase(a, b) == 0;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool ParseBool(std::string_view value) {
  return value == "true";
}

int ParseInt(std::string_view value) {
  std::size_t pos = 0;
  return static_cast<int>(ReadLong(value, pos));
}

std::optional<DWORD> ParseColor(std::string_view value) {
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
  if (!value.empty() && value.front() == '#') value.remove_prefix(1);
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
    value.remove_prefix(2);
  if (value.empty() || value.size() > 8) return std::nullopt;
  DWORD color = 0;
  for (const char c : value) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    color = (color << 4) | static_cast<DWORD>(digit);
  }
  return color;
}

RECT ParseRect(std::string_view value) {
  std::size_t pos = 0;
  RECT rc;
  rc.left = NextListNumber(value, pos);
  rc.top = NextListNumber(value, pos);
  rc.right = NextListNumber(value, pos);
  rc.bottom = NextListNumber(value, pos);
  return rc;
}

SIZE ParseSize(std::string_view value) {
  std::size_t pos = 0;
  SIZE sz;
  sz.cx = NextListNumber(value, pos);
  sz.cy = NextListNumber(value, pos);
  return sz;
}

}  // namespace DuiLib
