// Building a layout the size of a keyboard page (about 400 controls) and painting it offscreen.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dui/UIlib.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIMarkup.h"

using namespace DuiLib;

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// A page like the keyboard page: title bar, device tabs, function tabs, profile list, a key
// picture of 6 rows of key buttons with light images, and a settings panel.
std::string KeyboardPage(int* controls) {
  int count = 0;
  std::string xml = R"(<Window size="1000,700" caption="0,0,0,40">
    <Default name="Button" value="font=&quot;0&quot; textcolor=&quot;#FFE8EAED&quot;"/>
    <VerticalLayout name="root" bkcolor="#FF15171C">
      <HorizontalLayout height="40" bkcolor="#FF1E2128">
        <Label text="Halvex" padding="16,0,0,0" textcolor="#FFE8EAED" font="2"/>)";
  count += 3;
  for (const char* name : {"skinbtn", "setbtn", "minbtn", "closebtn"}) {
    xml += std::string(R"(<Button width="40" hotbkcolor="#FF343945" name=")") + name + R"("/>)";
    ++count;
  }
  xml += R"(</HorizontalLayout><HorizontalLayout height="56" childpadding="8" inset="16,8,16,8">)";
  ++count;
  for (int i = 0; i < 6; ++i) {
    xml += R"(<Option group="device" width="120" selectedbkcolor="#FF2A2E37" text="Device )" +
           std::to_string(i) + R"(" normalimage="file='icon.png' dest='4,8,28,32'"/>)";
    ++count;
  }
  xml +=
      R"(</HorizontalLayout><HorizontalLayout><VerticalLayout width="140" childpadding="4" inset="8,8,8,8">)";
  count += 2;
  for (const char* tab :
       {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab", "cursor_Op_tab"}) {
    xml += std::string(
               R"(<Option height="32" group="function" selectedtextcolor="#FF22C7E8" name=")") +
           tab + R"(" text=")" + tab + R"("/>)";
    ++count;
  }
  xml += R"(<Combo name="device_profile_combo" height="28">)";
  ++count;
  for (int i = 0; i < 8; ++i) {
    xml += R"(<ListLabelElement height="30" text="Profile )" + std::to_string(i) + R"("/>)";
    ++count;
  }
  xml += R"(</Combo></VerticalLayout><VerticalLayout name="picture" bkcolor="#FF1E2128">)";
  ++count;
  int key = 0;
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 20; ++col) {
      const int x = 16 + col * 42, y = 16 + row * 42;
      const std::string pos = std::to_string(x) + "," + std::to_string(y) + "," +
                              std::to_string(x + 40) + "," + std::to_string(y + 40);
      xml += R"(<Button name="light_)" + std::to_string(key) + R"(" float="true" pos=")" + pos +
             R"(" normalimage="file='glow.png' fade='160'"/>)";
      xml +=
          R"(<Button name="key_)" + std::to_string(key) + R"(" float="true" pos=")" + pos +
          R"(" normalimage="file='key.png' corner='4,4,4,4'" hotimage="file='keyhot.png' corner='4,4,4,4'" text="K)" +
          std::to_string(key) + R"("/>)";
      count += 2;
      ++key;
    }
  }
  xml +=
      R"(</VerticalLayout><VerticalLayout width="240" inset="12,12,12,12" childpadding="8" bkcolor="#FF1E2128">)";
  ++count;
  for (int i = 0; i < 40; ++i) {
    xml += R"(<HorizontalLayout height="14" childpadding="8"><Label width="80" text="Setting )" +
           std::to_string(i) + R"(" textcolor="#FF9AA0A6"/>)";
    xml +=
        i % 3 == 0
            ? R"(<Slider value="40" trackheight="4" bkcolor="#FF3A3F4B" forecolor="#FF22C7E8" thumbsize="14,14" thumbcolor="#FFE8EAED"/>)"
        : i % 3 == 1
            ? R"(<Edit text="1600" bkcolor="#FF2A2E37" bordersize="1" bordercolor="#FF3A3F4B" align="right"/>)"
            : R"(<CheckBox width="16" height="16" padding="0,6,0,0" normalimage="file='check.png'"/>)";
    xml += "</HorizontalLayout>";
    count += 3;
  }
  xml += "</VerticalLayout></HorizontalLayout></VerticalLayout></Window>";
  *controls = count;
  return xml;
}

struct Fixture {
  QTemporaryDir folder;
  std::string xml;
  int controls = 0;

  Fixture() {
    const auto image = [&](const char* name, int size, QRgb color) {
      QImage pixels(size, size, QImage::Format_ARGB32);
      pixels.fill(color);
      pixels.save(folder.path() + "/" + name, "PNG");
    };
    image("icon.png", 24, 0xFF22C7E8);
    image("glow.png", 40, 0xFFFFFFFF);
    image("key.png", 16, 0xFF2A2E37);
    image("keyhot.png", 16, 0xFF343945);
    image("check.png", 16, 0xFF22C7E8);
    CPaintManagerUI::SetResourcePath(folder.path().toStdString());
    xml = KeyboardPage(&controls);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

CControlUI* Build(CPaintManagerUI& pm) {
  CDialogBuilder builder;
  CControlUI* root = builder.Create(Shared().xml, {}, nullptr, &pm);
  pm.AttachDialog(root);
  return root;
}

void BM_BuildKeyboardPage(benchmark::State& state) {
  Fixture& fixture = Shared();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto pm = std::make_unique<CPaintManagerUI>();
    pm->SetInitSize(kWidth, kHeight);
    benchmark::DoNotOptimize(Build(*pm));
    bytes = mallinfo2().uordblks - before;
    state.PauseTiming();
    pm.reset();
    state.ResumeTiming();
  }
  state.counters["controls"] = fixture.controls;
  state.counters["bytes_per_control"] = static_cast<double>(bytes) / fixture.controls;
}
BENCHMARK(BM_BuildKeyboardPage)->Unit(benchmark::kMillisecond);

// Layout and paint of the whole page into an offscreen image, as a first paint does.
void BM_PaintKeyboardPage(benchmark::State& state) {
  CPaintManagerUI pm;
  pm.SetInitSize(kWidth, kHeight);
  CControlUI* root = Build(pm);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const RECT rc{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    root->NeedUpdate();
    QPainter painter(&image);
    pm.GetImpl()->Paint(painter, rc, rc);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  // A blank picture would make the figure meaningless.
  if (image.pixel(500, 5) != 0xFF1E2128u || image.pixel(60, 150) == 0xFF1E2128u)
    state.SkipWithError("the page did not paint as expected");
}
BENCHMARK(BM_PaintKeyboardPage)->Unit(benchmark::kMillisecond);

// Reading every layout and language file of the skin into markup trees, as a start does (about
// 245 KB), against Qt's XML reader tokenising the same bytes into the same strings.
std::vector<std::string> SkinTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HALVEX_SOURCE_SKIN))
    if (entry.path().extension() == ".xml") {
      std::ifstream in(entry.path(), std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  return texts;
}

void BM_ReadSkinMarkup(benchmark::State& state) {
  const std::vector<std::string> texts = SkinTexts();
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const std::string& text : texts) {
      const auto root = ParseMarkup(text, nullptr);
      if (!root) state.SkipWithError("a skin file did not read");
      benchmark::DoNotOptimize(root);
      bytes += text.size();
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadSkinMarkup)->Unit(benchmark::kMillisecond);

void BM_ReadSkinMarkupWithQtsReader(benchmark::State& state) {
  const std::vector<std::string> texts = SkinTexts();
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const std::string& text : texts) {
      QXmlStreamReader reader(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
      std::size_t elements = 0;
      while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) {
          std::string name = reader.name().toString().toStdString();
          for (const QXmlStreamAttribute& a : reader.attributes()) {
            std::string key = a.name().toString().toStdString();
            std::string value = a.value().toString().toStdString();
            benchmark::DoNotOptimize(key);
            benchmark::DoNotOptimize(value);
          }
          benchmark::DoNotOptimize(name);
          ++elements;
        }
      if (reader.hasError() || elements == 0) state.SkipWithError("a skin file did not read");
      bytes += text.size();
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadSkinMarkupWithQtsReader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
