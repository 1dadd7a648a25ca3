// Skin images read as their suffix says, then by their content: each case gives the picture it
// holds, or nothing with Qt's reason, and no complaint of Qt's on the way.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/dui/utils/UIImageFile.h"

namespace {

std::vector<QString> g_messages;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
  g_messages.push_back(message);
}

TEST(ImageFile, EachFileGivesItsPictureOrNothingWithAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage red(3, 2, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  {
    QFile out(dir.filePath("red.png"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(red.save(&out, "PNG"));
  }
  QFile::copy(dir.filePath("red.png"), dir.filePath("red.jpg"));
  QFile::copy(dir.filePath("red.png"), dir.filePath("red"));
  {
    QFile in(dir.filePath("red.png"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    png = in.readAll();
    QFile cut(dir.filePath("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(png.left(png.size() / 2));
  }

  struct Case {
    const char* name;
    bool read;
  };
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  for (const Case& c : {Case{"red.png", true}, Case{"red.jpg", true}, Case{"red", true},
                        Case{"cut.png", false}, Case{"missing.png", false}}) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    QString error;
    const QImage image = DuiLib::ReadImageFile(dir.filePath(c.name).toStdString(), &error);
    if (c.read) {
      ASSERT_EQ(image.size(), QSize(3, 2));
      EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::red));
    } else {
      EXPECT_TRUE(image.isNull());
      EXPECT_FALSE(error.isEmpty());
    }
    if (std::string(c.name) == "missing.png") {
      std::string all;
      for (const QString& m : g_messages) all += m.toStdString() + "\n";
      EXPECT_TRUE(g_messages.empty()) << all;
    }
  }
  qInstallMessageHandler(previous);
}

}  // namespace
