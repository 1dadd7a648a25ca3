#include "platform/dui/utils/UIImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace DuiLib {

// Left to guess a file's format, Qt loads every image-format plugin and the libraries behind them
// to ask each about the file: tens of milliseconds of a start. A suffix that names the format
// needs no plugin for the formats Qt reads itself; a file whose content is not what its suffix
// says is read by content, as before.
QImage ReadImageFile(const std::string& path, QString* error) {
  const QString name = QString::fromStdString(path);
  const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
  // Without format detection Qt does not report a file it cannot open, and its format handler
  // complains about the closed file: a file that does not open is left to the reader below.
  QFile file(name);
  if (!suffix.isEmpty() && file.open(QIODevice::ReadOnly)) {
    QImageReader named(&file, suffix);
    named.setAutoDetectImageFormat(false);
    QImage image = named.read();
    if (!image.isNull()) return image;
  }
  QImageReader reader(name);
  QImage image = reader.read();
  if (image.isNull() && error) *error = reader.errorString();
  return image;
}

QIcon IconFromFile(const std::string& path) {
  const QImage image = ReadImageFile(path);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace DuiLib
