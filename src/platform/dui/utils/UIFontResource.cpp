#include "platform/dui/utils/UIFontResource.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QString>
#include <set>
#include <string>

namespace DuiLib {

namespace {

// Handles of fonts that came with their folder start here; Qt's ids (plus one) stay below.
constexpr int kFolderHandleBase = 1 << 20;

// Whether fontconfig's application fonts hold a face of the file.
bool InApplicationFonts(const std::string& file) {
  FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication);
  if (fonts == nullptr) return false;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path &&
        file == reinterpret_cast<const char*>(path))
      return true;
  }
  return false;
}

// Adds the file's folder to fontconfig's application fonts once. Fontconfig keeps a cache of the
// folder (in the system's or the user's font cache) that holds while the folder is unchanged: from
// the second start on, the faces come from it. Qt's own registration of a file asks the font engine
// about every face on every start: the ten faces of the CJK collection took 50-60 ms of it.
bool AddFolderOnce(const std::filesystem::path& folder) {
  static std::set<std::filesystem::path> added;
  if (added.contains(folder)) return true;
  if (!FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder.c_str())))
    return false;
  added.insert(folder);
  return true;
}

}  // namespace

int AddFontFileResource(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  // Qt lists the families of fontconfig's application fonts when it first needs fonts, which is
  // after the program registered its own.
  static int folderFonts = 0;
  if (AddFolderOnce(file.parent_path()) && InApplicationFonts(file.string()))
    return kFolderHandleBase + ++folderFonts;
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  return id < 0 ? 0 : id + 1;
}

void RemoveFontFileResource(int handle) {
  // A folder's fonts stay until the process ends: fontconfig drops application fonts only all at
  // once, Qt's among them.
  if (handle > 0 && handle < kFolderHandleBase) QFontDatabase::removeApplicationFont(handle - 1);
}

}  // namespace DuiLib
