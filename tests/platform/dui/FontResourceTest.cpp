// The program's own fonts through fontconfig's cached folder scan: the families reach Qt, and the
// scan is kept for the next start. Fontconfig runs on a configuration of its own here (no system
// fonts, a cache folder in the test's directory), set before anything in the process used it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
