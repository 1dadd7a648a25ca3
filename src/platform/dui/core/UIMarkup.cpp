#include "platform/dui/core/UIMarkup.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

#include "platform/dui/core/UIManager.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

constexpr int kMaxDepth = 256;

std::optional<MarkupNode> Read(const QByteArray& bytes, std::string* error,
                               MarkupNode* partial = nullptr) {
  QXmlStreamReader reader(bytes);
  std::vector<MarkupNode> stack;
  std::optional<MarkupNode> root;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (root || static_cast<int>(stack.size()) >= kMaxDepth) {
        reader.raiseError(root ? "content after the root element" : "nesting too deep");
        break;
      }
      MarkupNode node;
      node.name = reader.name().toString().toStdString();
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        node.attributes.emplace_back(attribute.name().toString().toStdString(),
                                     attribute.value().toString().toStdString());
      stack.push_back(std::move(node));
    } else if (token == QXmlStreamReader::EndElement) {
      MarkupNode done = std::move(stack.back());
      stack.pop_back();
      if (stack.empty())
        root = std::move(done);
      else
        stack.back().children.push_back(std::move(done));
    }
  }
  if (reader.hasError() || !root) {
    if (partial != nullptr) {
      // Close what is still open, innermost first, keeping what each held.
      while (stack.size() > 1) {
        MarkupNode open = std::move(stack.back());
        stack.pop_back();
        stack.back().children.push_back(std::move(open));
      }
      *partial = !stack.empty() ? std::move(stack.front()) : root ? std::move(*root) : MarkupNode{};
    }
    if (error != nullptr)
      *error = reader.hasError() ? reader.errorString().toStdString() + " at line " +
                                       std::to_string(reader.lineNumber())
                                 : std::string("no root element");
    return std::nullopt;
  }
  return root;
}

}  // namespace

std::optional<std::string_view> MarkupNode::Attribute(std::string_view key) const {
  for (const auto& [attribute, value] : attributes)
    if (EqualsAsciiNoCase(attribute, key)) return std::string_view(value);
  return std::nullopt;
}

std::optional<MarkupNode> ParseMarkup(std::string_view text, std::string* error) {
  return Read(QByteArray(text.data(), static_cast<qsizetype>(text.size())), error);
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
  return Read(input.readAll(), error, partial);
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
