// The program's own fonts through fontconfig's cached folder scan: the families reach Qt, and the
// scan is kept for the next start. Fontconfig runs on a configuration of its own here (no system
// fonts, a cache folder in the test's directory), set before anything in the process used it.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dui/core/UIManager.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/utils/UIFontResource.h"

namespace fs = std::filesystem;
using DuiLib::AddFontFileResource;

namespace {

const fs::path kThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

TEST(FontResource, AFolderOfFontsReachesQtAndItsScanIsKeptForTheNextStart) {
  if (!fs::exists(kThai)) GTEST_SKIP() << "no " << kThai;
  const fs::path root = fs::temp_directory_path() / ("font-resource-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Font");
  fs::create_directories(root / "cache");
  fs::copy_file(kThai, root / "Font" / "Thai.ttf");
  std::ofstream(root / "Font" / "notes.txt") << "not a font";
  {
    std::ofstream conf(root / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (root / "cache").string()
         << "</cachedir></fontconfig>\n";
  }
  setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);

  EXPECT_EQ(AddFontFileResource(root / "Font" / "missing.ttf"), 0);
  const int thai = AddFontFileResource(root / "Font" / "Thai.ttf");
  EXPECT_GT(thai, 0);
  // A file of the folder that is no font is not one, through either way of registering.
  EXPECT_EQ(AddFontFileResource(root / "Font" / "notes.txt"), 0);

  const QStringList families = QFontDatabase::families();
  EXPECT_FALSE(families.contains("DejaVu Sans")) << "the system's fonts leaked into the test";
  EXPECT_TRUE(families.contains("Noto Sans Thai")) << families.join(", ").toStdString();

  bool cached = false;
  for (const auto& entry : fs::directory_iterator(root / "cache"))
    cached = cached || entry.path().filename().string().find(".cache-") != std::string::npos;
  EXPECT_TRUE(cached) << "fontconfig kept no scan of the folder";
  DuiLib::RemoveFontFileResource(thai);
  fs::remove_all(root);
}

// Whether some installed face without Han has the character.
bool AFaceWithoutHanHas(char32_t c) {
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
  FcFontSet* faces = FcFontList(nullptr, pattern, objects);
  bool found = false;
  for (int i = 0; faces != nullptr && i < faces->nfont && !found; ++i) {
    FcCharSet* chars = nullptr;
    found = FcPatternGetCharSet(faces->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch &&
            FcCharSetHasChar(chars, c) && !FcCharSetHasChar(chars, 0x8BBE);
  }
  if (faces != nullptr) FcFontSetDestroy(faces);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

// Where the face that usually draws the window's arrows and shapes is missing (a system without
// DejaVu), each still comes from a face without Han when there is one: the CJK fallback would draw
// it full width.
TEST(FontResource, SymbolsComeFromAFaceWithoutHanWhereTheUsualOneIsMissing) {
  if (!fs::exists("/etc/fonts/fonts.conf")) GTEST_SKIP() << "no system fontconfig";
  const fs::path root = fs::temp_directory_path() / ("font-symbols-" + std::to_string(getpid()));
  fs::create_directories(root);
  {
    std::ofstream conf(root / "fonts.conf");
    conf
        << "<?xml version=\"1.0\"?>\n<fontconfig><include>/etc/fonts/fonts.conf</include>"
           "<selectfont><rejectfont><glob>*DejaVu*</glob></rejectfont></selectfont></fontconfig>\n";
  }
  setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
  const QStringList families = QFontDatabase::families();
  fs::remove_all(root);
  ASSERT_FALSE(families.contains("DejaVu Sans")) << "the configuration did not take";
  const QString cjk = "Noto Sans CJK SC";
  if (!families.contains(cjk)) GTEST_SKIP() << "no " << cjk.toStdString();

  DuiLib::CPaintManagerUI::SetFallbackFontFamily(cjk.toStdString());
  DuiLib::CPaintManagerUI pm;
  pm.AddFont(1, "Verdana Unicode MS", 14, false, false, false);
  DuiLib::CPaintManagerUI::SetFallbackFontFamily("");
  const QFont& font = DuiLib::FontOf(&pm, 1);
  int checked = 0;
  for (const char32_t c :
       {U'←', U'↑', U'→', U'↓', U'≡', U'□', U'▾', U'◆', U'◐', U'⚙', U'✕', U'❐', U'⌨', U'🖱'}) {
    if (!AFaceWithoutHanHas(c)) continue;
    ++checked;
    // Alone, as on an arrow key or a title bar button.
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
      EXPECT_FALSE(run.rawFont().supportsCharacter(QChar(0x8BBE)))
          << std::hex << static_cast<unsigned>(c) << " drawn by "
          << run.rawFont().familyName().toStdString();
  }
  EXPECT_GT(checked, 0) << "no face without Han has any of the symbols";
}

}  // namespace
