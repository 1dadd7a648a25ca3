// The real program, started twice: the second start hands over to the first and exits 0.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QProcessEnvironment Environment(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", dir.path() + "/run");
  env.insert("XDG_DATA_HOME", dir.path() + "/data");
  env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HALVEX_DEBUG", "1");
  env.remove("HALVEX_SCREENSHOT");
  return env;
}

TEST(Program, SecondStartHandsOverAndExitsZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkdir("run");
  QFile::setPermissions(dir.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
  QProcess first;
  first.setProcessEnvironment(Environment(dir));
  first.start(HALVEX_DEVICE, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  // Wait until the first instance listens: its bus socket appears.
  QDir bus(dir.path() + "/run/halvex/bus");
  for (int i = 0; i < 200 && bus.entryList({"*.sock"}, QDir::System).isEmpty(); ++i)
    first.waitForFinished(25);
  ASSERT_FALSE(bus.entryList({"*.sock"}, QDir::System).isEmpty());

  QProcess second;
  second.setProcessEnvironment(Environment(dir));
  second.start(HALVEX_DEVICE, {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  QByteArray log;
  for (int i = 0; i < 100 && !log.contains("lParam 1"); ++i) {
    first.waitForReadyRead(50);
    log += first.readAllStandardError();
  }
  EXPECT_TRUE(log.contains("product message received (lParam 1)")) << log.constData();
  EXPECT_EQ(first.state(), QProcess::Running);  // the first one goes on
  first.terminate();
  first.waitForFinished(5000);
}

}  // namespace
