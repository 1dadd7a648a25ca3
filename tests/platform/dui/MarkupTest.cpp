// The markup reader against Qt's XML reader, an independent one: the same tree from every layout
// and language file, the same verdict on damaged copies of them, and the cases the files may hold.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dui/core/UIMarkup.h"

namespace fs = std::filesystem;
using DuiLib::MarkupNode;
using DuiLib::ParseMarkup;

namespace {

// What Qt's reader makes of a document, in the same shape; `partial` as the reader's.
std::optional<MarkupNode> QtRead(const std::string& text, MarkupNode* partial = nullptr) {
  QXmlStreamReader reader(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  std::vector<MarkupNode> stack;
  std::optional<MarkupNode> root;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::DTD) reader.raiseError("no DTD");
    if (token == QXmlStreamReader::StartElement) {
      if (root || stack.size() >= 256) {
        reader.raiseError("refused");
        break;
      }
      MarkupNode node;
      node.name = reader.name().toString().toStdString();
      for (const QXmlStreamAttribute& a : reader.attributes())
        node.attributes.emplace_back(a.name().toString().toStdString(),
                                     a.value().toString().toStdString());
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
  if (!reader.hasError() && root) return root;
  if (partial != nullptr) {
    while (stack.size() > 1) {
      MarkupNode open = std::move(stack.back());
      stack.pop_back();
      stack.back().children.push_back(std::move(open));
    }
    *partial = !stack.empty() ? std::move(stack.front()) : root ? std::move(*root) : MarkupNode{};
  }
  return std::nullopt;
}

void Print(const MarkupNode& node, std::ostream& out, int depth = 0) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << '<' << node.name;
  for (const auto& [name, value] : node.attributes) out << ' ' << name << "=[" << value << ']';
  out << ">\n";
  for (const MarkupNode& child : node.children) Print(child, out, depth + 1);
}

std::string Text(const std::optional<MarkupNode>& node) {
  if (!node) return "(not well-formed)";
  std::ostringstream out;
  Print(*node, out);
  return out.str();
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> SkinFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(HALVEX_SOURCE_SKIN))
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Markup, EveryLayoutAndLanguageFileReadsAsQtReadsIt) {
  const std::vector<fs::path> files = SkinFiles();
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& file : files) {
    const std::string text = ReadFile(file);
    std::string error;
    const auto ours = ParseMarkup(text, &error);
    ASSERT_TRUE(ours) << file << ": " << error;
    EXPECT_EQ(Text(ours), Text(QtRead(text))) << file;
  }
}

TEST(Markup, CasesReadAsQtReadsThem) {
  const char* cases[] = {
      // well-formed
      "<a/>",
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a b=\"1\" c='2'/>",
      "<!-- before --><?pi x?><a><!-- in --><b/><?pi?><![CDATA[<x>&]]>text &amp; "
      "more</a><!--after-->",
      "<a t=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x4e2d;&#x1F600;\"/>",
      "<a t=\"one\r\ntwo\tthree\nfour\rfive\" u=\"&#10;&#9;\"/>",
      "<a  b = \"1\"\n\tc\t=\t'x\"y' ></a >",
      "<Window><Font id=\"1\"/><VerticalLayout><Button text=\"设备\"/></VerticalLayout></Window>",
      // not well-formed
      "",
      "   ",
      "text",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "<a/>tail",
      "<a b=\"1\" b=\"2\"/>",
      "<a b=1/>",
      "<a b=\"1\"c=\"2\"/>",
      "<a b=\"<\"/>",
      "<a>&bogus;</a>",
      "<a>&amp</a>",
      "<a t=\"&#0;\"/>",
      "<a t=\"&#xD800;\"/>",
      "<a t=\"&#x110000;\"/>",
      "<a>\x01</a>",
      "<a>]]></a>",
      "<!DOCTYPE a><a/>",
      "<a><!-- -- --></a>",
      "<a><!-- open</a>",
      "<a><![CDATA[ open</a>",
      "<1a/>",
      "< a/>",
      "<a></ a>",
      "<?xmla version=\"1.0\"?><a/>",
      "<?xml- version=\"1.0\"?><a/>",
      "<?xml: version=\"1.0\"?><a/>",
      "<?xml. version=\"1.0\"?><a/>",
      "<?XML version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF_8\" standalone=\"no\"?><a/>",
      "<?xml encoding=\"utf-8\"?><a/>",
      "<?xml version=\"1.1\"?><a/>",
      "<a><!-- \x01 --></a>",
      "<a><?pi \x01?></a>",
      "<a><![CDATA[\x01]]></a>",
      "<a>\xEF\xBF\xBF</a>",
      "<a>&#x0000000041;</a>",
  };
  for (const char* text : cases) {
    std::string error;
    const auto ours = ParseMarkup(text, &error);
    const auto qt = QtRead(text);
    EXPECT_EQ(Text(ours), Text(qt)) << text;
    if (!ours) {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
  // A fault is told at the line it is on: where an unfinished construct opened, where a reference
  // starts, and with lines ended by CR alone.
  const struct {
    const char* text;
    const char* line;
  } faults[] = {
      {"<Window>\n  <!-- header\n  <Label/>\n</Window>\n", "at line 2"},
      {"<Window>\n  <?note\n  <Label/>\n</Window>\n", "at line 2"},
      {"<Window>\n <![CDATA[\n  <Label/>\n</Window>\n", "at line 2"},
      {"<?xml version='1.0\" encoding=\"utf-8\"?>\n<a/>\n", "at line 1"},
      {"<a>\n\n\n&amp\n\n;</a>", "at line 4"},
      {"<Window>\r  <Label/>\r  <Bad\r</Window>\r", "at line 4"},
      {"<W>\n<B t=\"&bogus;\"/>\n<L t=\"caf\xe9\"/>\n</W>\n", "undefined entity at line 2"},
  };
  for (const auto& fault : faults) {
    std::string error;
    EXPECT_FALSE(ParseMarkup(fault.text, &error)) << fault.text;
    EXPECT_NE(error.find(fault.line), std::string::npos) << fault.text << ": " << error;
  }
  // Deeper than the builder goes: refused, not a stack overflow.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  EXPECT_FALSE(ParseMarkup(deep, nullptr));
  // So is an element with more attributes than any layout: each is checked against the others.
  std::string wide = "<a";
  for (int i = 0; i < 1025; ++i) wide += " a" + std::to_string(i) + "=\"\"";
  EXPECT_TRUE(ParseMarkup(wide.substr(0, wide.rfind(" a1024")) + "/>", nullptr));
  EXPECT_FALSE(ParseMarkup(wide + "/>", nullptr));
}

// Damaged copies of the real files: cut short, a byte gone, a markup character put in. Both readers
// give the same verdict and, on the well-formed ones, the same tree; a file cut short leaves the
// same part behind.
TEST(Markup, DamagedFilesGetQtsVerdictAndCutFilesLeaveTheSamePart) {
  std::mt19937 random(20261214);
  const std::string inserted = "<>&;\"'=/!?-[] ax#\n";
  const fs::path folder = fs::temp_directory_path() / ("markup-" + std::to_string(getpid()));
  fs::create_directories(folder);
  int damaged = 0;
  for (const fs::path& file : SkinFiles()) {
    const std::string text = ReadFile(file);
    for (int round = 0; round < 60; ++round) {
      std::string copy = text;
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, copy.size() - 1)(random);
      const int kind = round % 3;
      if (kind == 0)
        copy.resize(at);
      else if (kind == 1)
        copy.erase(at, 1);
      else
        copy.insert(at, 1, inserted[random() % inserted.size()]);
      MarkupNode ours, qt;
      const auto read = ParseMarkup(copy, nullptr);
      const auto expected = QtRead(copy, &qt);
      ASSERT_EQ(Text(read), Text(expected)) << file << " round " << round << " at " << at;
      if (kind == 0 && !read) {
        // The file way gives the part left.
        const fs::path cut = folder / file.filename();
        std::ofstream(cut, std::ios::binary) << copy;
        std::string error;
        EXPECT_FALSE(DuiLib::LoadMarkupFile(cut, &error, &ours));
        EXPECT_NE(error.find("at line"), std::string::npos) << error;
        EXPECT_EQ(Text(ours), Text(qt)) << file << " cut at " << at;
      }
      damaged += read ? 0 : 1;
    }
  }
  fs::remove_all(folder);
  EXPECT_GT(damaged, 100);  // the damage was real
}

}  // namespace
