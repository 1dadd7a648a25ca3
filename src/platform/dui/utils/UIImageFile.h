#pragma once
// Image files of the skin, read without making Qt load every image-format plugin.
#include <QIcon>
#include <QImage>
#include <QString>
#include <string>

namespace DuiLib {

// Reads the file as its name's suffix says, then, when that fails, by its content. Null on failure,
// with Qt's reason in `error` when given.
QImage ReadImageFile(const std::string& path, QString* error = nullptr);
// An icon of the one image in the file; null when it cannot be read.
QIcon IconFromFile(const std::string& path);

}  // namespace DuiLib
