#include "platform/dui/core/UIMarkup.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dui/core/UIManager.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

constexpr int kMaxDepth = 256;
constexpr std::size_t kMaxAttributes = 1024;

// A reader of the XML the layouts and language files are written in, straight from UTF-8: elements,
// attributes, the five named entities and character references, comments, processing instructions
// and CDATA sections. No document type declarations. Reading the bytes as they are keeps a start
// from converting every name and value to UTF-16 and back.
class Reader {
 public:
  // The text up to its first byte that is no UTF-8: what comes before it still counts.
  explicit Reader(std::string_view text) : s_(text.substr(0, Utf8Length(text))) {
    badBytes_ = s_.size() < text.size();
  }

  std::optional<MarkupNode> Read(std::string* error, MarkupNode* partial) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    std::optional<MarkupNode> root;
    if (Prolog()) root = Document();
    // The bad bytes are the fault when the reading came to them, not when it stopped before.
    if (badBytes_ && (error_.empty() || at_ >= s_.size())) {
      error_ = "bytes that are no UTF-8";
    }
    if (badBytes_ && root) {
      stack_.push_back(std::move(*root));
      root.reset();
    }
    if (!error_.empty() || !root) {
      if (partial != nullptr) {
        // Close what is still open, innermost first, keeping what each held.
        while (stack_.size() > 1) {
          MarkupNode open = std::move(stack_.back());
          stack_.pop_back();
          stack_.back().children.push_back(std::move(open));
        }
        *partial = !stack_.empty() ? std::move(stack_.front()) : MarkupNode{};
      }
      if (error != nullptr)
        *error = error_.empty() ? std::string("no root element")
                                : error_ + " at line " + std::to_string(line_);
      return std::nullopt;
    }
    return root;
  }

 private:
  static std::size_t Utf8Length(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
      const unsigned char c = byte(0);
      std::size_t n = 0;
      std::uint32_t code = 0;
      if (c < 0x80) {
        ++i;
        continue;
      }
      if (c >= 0xC2 && c <= 0xDF) {
        n = 1;
        code = c & 0x1Fu;
      } else if (c >= 0xE0 && c <= 0xEF) {
        n = 2;
        code = c & 0x0Fu;
      } else if (c >= 0xF0 && c <= 0xF4) {
        n = 3;
        code = c & 0x07u;
      } else {
        return i;
      }
      if (i + n >= text.size()) return i;
      for (std::size_t k = 1; k <= n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return i;
        code = code << 6 | (byte(k) & 0x3Fu);
      }
      const bool overlong = (n == 2 && code < 0x800) || (n == 3 && code < 0x10000);
      if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || code == 0xFFFE ||
          code == 0xFFFF)
        return i;
      i += n + 1;
    }
    return i;
  }

  bool Fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  bool AtEnd() const { return at_ >= s_.size(); }
  bool Next(std::string_view text) const { return s_.substr(at_, text.size()) == text; }
  void Advance(std::size_t n) {
    for (const std::size_t end = std::min(s_.size(), at_ + n); at_ < end; ++at_)
      if (s_[at_] == '\n' || (s_[at_] == '\r' && (at_ + 1 == s_.size() || s_[at_ + 1] != '\n')))
        ++line_;
  }
  static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipBlanks() {
    while (!AtEnd() && Blank(s_[at_])) Advance(1);
  }
  // Up to and past `end` over characters XML allows; a document that ends first is told at the
  // line where the construct opened.
  bool SkipPast(std::string_view end, const char* unterminated) {
    const int opened = line_;
    const std::size_t found = s_.find(end, at_);
    for (const std::size_t stop = std::min(found, s_.size()); at_ < stop; Advance(1))
      if (!Allowed(s_[at_])) return false;
    if (found == std::string_view::npos) {
      line_ = opened;
      return Fail(unterminated);
    }
    Advance(end.size());
    return true;
  }
  static bool NameStart(unsigned char c) {
    return std::isalpha(c) != 0 || c == '_' || c == ':' || c >= 0x80;
  }
  static bool NameChar(unsigned char c) {
    return NameStart(c) || std::isdigit(c) != 0 || c == '-' || c == '.';
  }
  std::string_view Name() {
    const std::size_t from = at_;
    if (AtEnd() || !NameStart(static_cast<unsigned char>(s_[at_]))) return {};
    while (!AtEnd() && NameChar(static_cast<unsigned char>(s_[at_]))) ++at_;
    return s_.substr(from, at_ - from);
  }

  // Comments, processing instructions and blanks between the parts of the document.
  bool Misc() {
    for (;;) {
      SkipBlanks();
      if (Next("<!--")) {
        if (!Comment()) return false;
      } else if (Next("<?")) {
        if (!Instruction()) return false;
      } else {
        return true;
      }
    }
  }
  // <?target ...?>; "xml" is no target there, nor is a name in its namespace.
  bool Instruction() {
    Advance(2);
    const std::string_view target = Name();
    const bool reserved = EqualsAsciiNoCase(target, "xml") ||
                          (target.size() > 3 && EqualsAsciiNoCase(target.substr(0, 4), "xml:"));
    if (target.empty() || reserved) return Fail("malformed processing instruction");
    if (!Next("?>") && (AtEnd() || !Blank(s_[at_])))
      return Fail("malformed processing instruction");
    return SkipPast("?>", "unterminated processing instruction");
  }
  bool Comment() {
    Advance(4);
    if (!SkipPast("--", "unterminated comment")) return false;
    if (!Next(">")) return Fail("-- inside a comment");
    Advance(1);
    return true;
  }
  // "UTF-8" as encoding names are compared: case and dashes or underscores aside.
  static bool Utf8Name(std::string_view name) {
    std::string plain = ToLowerAscii(name);
    std::erase_if(plain, [](char c) { return c == '-' || c == '_'; });
    return plain == "utf8";
  }
  // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>: the bytes are read as UTF-8 only.
  bool Declaration() {
    Advance(5);
    const char* const names[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    for (;;) {
      const std::size_t before = at_;
      SkipBlanks();
      if (Next("?>")) break;
      const bool first = next == 0;
      const std::string_view name = at_ == before ? std::string_view() : Name();
      if (name.empty()) return Fail("malformed XML declaration");
      while (next < 3 && name != names[next]) ++next;
      if (next == 3 || (first && next != 0)) return Fail("malformed XML declaration");
      SkipBlanks();
      if (AtEnd() || s_[at_] != '=') return Fail("malformed XML declaration");
      Advance(1);
      SkipBlanks();
      if (AtEnd() || (s_[at_] != '"' && s_[at_] != '\'')) return Fail("malformed XML declaration");
      const std::size_t close = s_.find(s_[at_], at_ + 1);
      if (close == std::string_view::npos || close > s_.find("?>", at_))
        return Fail("malformed XML declaration");
      const std::string_view value = s_.substr(at_ + 1, close - at_ - 1);
      Advance(close + 1 - at_);
      const bool fine = next == 0   ? value == "1.0"
                        : next == 1 ? Utf8Name(value)
                                    : value == "yes" || value == "no";
      if (!fine)
        return Fail(next == 1 ? "an encoding other than UTF-8" : "malformed XML declaration");
      ++next;
    }
    if (next == 0) return Fail("XML declaration without a version");
    Advance(2);
    return true;
  }
  bool Prolog() {
    if (Next("<?xml") && at_ + 5 < s_.size() && Blank(s_[at_ + 5]) && !Declaration()) return false;
    if (!Misc()) return false;
    if (Next("<!")) return Fail("document type declarations are not read");
    return true;
  }

  // The root element and what may follow it.
  std::optional<MarkupNode> Document() {
    if (AtEnd() || s_[at_] != '<') {
      Fail(AtEnd() ? "no root element" : "text before the root element");
      return std::nullopt;
    }
    if (!Element()) return std::nullopt;
    // The root stays on the stack until the end: a fault after it still leaves it to the caller.
    if (!Misc()) return std::nullopt;
    if (!AtEnd()) {
      Fail(s_[at_] == '<' ? "content after the root element" : "text after the root element");
      return std::nullopt;
    }
    MarkupNode root = std::move(stack_.back());
    stack_.pop_back();
    return root;
  }

  // An element at `<`, left complete on top of the stack.
  bool Element() {
    const std::size_t depth = stack_.size();
    if (!StartTag()) return false;
    if (closed_) return true;  // <Root/>
    while (stack_.size() > depth) {
      if (!Content()) return false;
      if (Next("</")) {
        Advance(2);
        const std::string_view name = Name();
        SkipBlanks();
        if (name.empty() || AtEnd() || s_[at_] != '>') return Fail("malformed end tag");
        if (name != stack_.back().name) return Fail("end tag does not match its start tag");
        Advance(1);
        if (stack_.size() == depth + 1) return true;
        MarkupNode done = std::move(stack_.back());
        stack_.pop_back();
        stack_.back().children.push_back(std::move(done));
      } else if (!StartTag()) {
        return false;
      }
    }
    return true;
  }

  // A start tag at `<`: an element pushed, or completed into its parent when it closes itself.
  bool StartTag() {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return Fail("nesting too deep");
    Advance(1);
    MarkupNode node;
    node.name = std::string(Name());
    if (node.name.empty()) return Fail("malformed start tag");
    for (;;) {
      const std::size_t before = at_;
      SkipBlanks();
      if (AtEnd()) return Fail("unterminated start tag");
      if (s_[at_] == '>' || Next("/>")) break;
      if (at_ == before) return Fail("attributes must be separated by blanks");
      const std::string_view name = Name();
      if (name.empty()) return Fail("malformed attribute");
      SkipBlanks();
      if (AtEnd() || s_[at_] != '=') return Fail("attribute without a value");
      Advance(1);
      SkipBlanks();
      if (AtEnd() || (s_[at_] != '"' && s_[at_] != '\'')) return Fail("attribute value not quoted");
      // Checked pairwise: a bound keeps a hostile file from taking quadratic time.
      if (node.attributes.size() >= kMaxAttributes) return Fail("too many attributes");
      for (const auto& attribute : node.attributes)
        if (attribute.first == name) return Fail("attribute given twice");
      std::string value;
      if (!AttributeValue(value)) return false;
      node.attributes.emplace_back(std::string(name), std::move(value));
    }
    closed_ = s_[at_] == '/';
    Advance(closed_ ? 2 : 1);
    if (closed_ && !stack_.empty()) {
      stack_.back().children.push_back(std::move(node));
      return true;
    }
    stack_.push_back(std::move(node));
    return true;
  }

  // Control characters other than blanks are no XML.
  bool Allowed(char c) {
    return static_cast<unsigned char>(c) >= 0x20 || Blank(c) ||
           Fail("character XML does not allow");
  }

  bool AttributeValue(std::string& value) {
    const char quote = s_[at_];
    Advance(1);
    for (;;) {
      if (AtEnd()) return Fail("unterminated attribute value");
      const char c = s_[at_];
      if (c == quote) {
        Advance(1);
        return true;
      }
      if (c == '<') return Fail("< in an attribute value");
      if (c == '&') {
        if (!Reference(value)) return false;
      } else if (c == '\r') {
        // A line end is one blank, whatever its form.
        Advance(Next("\r\n") ? 2 : 1);
        value += ' ';
      } else {
        if (!Allowed(c)) return false;
        value += Blank(c) ? ' ' : c;
        Advance(1);
      }
    }
  }

  // Text, comments, instructions and CDATA up to the next tag.
  bool Content() {
    std::string ignored;  // text is checked, not kept
    for (;;) {
      const std::size_t lt = s_.find('<', at_);
      const std::size_t end = lt == std::string_view::npos ? s_.size() : lt;
      while (at_ < end) {
        if (s_[at_] == '&') {
          if (!Reference(ignored)) return false;
        } else if (Next("]]>")) {
          return Fail("]]> in text");
        } else {
          if (!Allowed(s_[at_])) return false;
          Advance(1);
        }
      }
      if (AtEnd()) return Fail("premature end of document");
      if (Next("<!--")) {
        if (!Comment()) return false;
      } else if (Next("<![CDATA[")) {
        Advance(9);
        if (!SkipPast("]]>", "unterminated CDATA section")) return false;
      } else if (Next("<?")) {
        if (!Instruction()) return false;
      } else if (Next("<!")) {
        return Fail("declaration inside an element");
      } else {
        return true;
      }
    }
  }

  // An entity or character reference at `&`, appended as UTF-8.
  bool Reference(std::string& out) {
    const std::size_t end = s_.find(';', at_);
    if (end == std::string_view::npos || end - at_ > 40) return Fail("malformed reference");
    const std::string_view ref = s_.substr(at_ + 1, end - at_ - 1);
    const int at = line_;  // a fault is told where the reference starts
    Advance(end + 1 - at_);
    const auto bad = [&](const char* what) {
      line_ = at;
      return Fail(what);
    };
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, c] : kNamed)
      if (ref == name) {
        out += c;
        return true;
      }
    if (ref.size() < 2 || ref[0] != '#') return bad("undefined entity");
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    if (digits.empty()) return bad("malformed character reference");
    for (const char d : digits) {
      const int v = std::isdigit(static_cast<unsigned char>(d)) != 0 ? d - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(d)) != 0
                        ? (std::tolower(static_cast<unsigned char>(d)) - 'a' + 10)
                        : -1;
      if (v < 0) return bad("malformed character reference");
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      if (code > 0x10FFFF) return bad("character reference out of range");
    }
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                         (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                         code >= 0x10000;
    if (!allowed) return bad("character reference to a character XML does not allow");
    const char32_t character = code;
    out += QString::fromUcs4(&character, 1).toStdString();
    return true;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::string error_;
  std::vector<MarkupNode> stack_;
  bool closed_ = false;    // the last start tag closed itself
  bool badBytes_ = false;  // the text was cut at bytes that are no UTF-8
};

}  // namespace

std::optional<std::string_view> MarkupNode::Attribute(std::string_view key) const {
  for (const auto& [attribute, value] : attributes)
    if (EqualsAsciiNoCase(attribute, key)) return std::string_view(value);
  return std::nullopt;
}

std::optional<MarkupNode> ParseMarkup(std::string_view text, std::string* error) {
  return Reader(text).Read(error, nullptr);
}

std::optional<MarkupNode> LoadMarkupFile(const std::filesystem::path& file, std::string* error) {
  return LoadMarkupFile(file, error, nullptr);
}

std::optional<MarkupNode> LoadMarkupFile(const std::filesystem::path& file, std::string* error,
                                         MarkupNode* partial) {
  if (partial != nullptr) *partial = MarkupNode{};
  QFile input(QString::fromStdString(file.string()));
  if (!input.open(QIODevice::ReadOnly)) {
    if (error != nullptr) *error = "cannot open " + file.string();
    return std::nullopt;
  }
  const QByteArray bytes = input.readAll();
  return Reader(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
      .Read(error, partial);
}

bool LooksLikeMarkup(std::string_view text) {
  const auto first = std::find_if(text.begin(), text.end(), [](char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n';
  });
  return first != text.end() && *first == '<';
}

std::filesystem::path ResourceFile(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path.front() == '/') return path;
  return CPaintManagerUI::GetResourcePath() + path;
}

}  // namespace DuiLib
