#include "platform/dui/utils/UIFontResource.h"

#include <QFontDatabase>
#include <QString>

namespace DuiLib {

int AddFontFileResource(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  return id < 0 ? 0 : id + 1;
}

void RemoveFontFileResource(int handle) {
  if (handle > 0) QFontDatabase::removeApplicationFont(handle - 1);
}

}  // namespace DuiLib
