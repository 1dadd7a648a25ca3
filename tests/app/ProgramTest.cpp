// The real program as a process: start-up, the single instance, a program folder without fonts or
// with a damaged language list, and the picture of the empty main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <json/json.h>

namespace fs = std::filesystem;

namespace {

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir("run");
    QFile::setPermissions(dir_.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
    env.insert("XDG_DATA_HOME", dir_.path() + "/data");
    env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HALVEX_DEBUG", "1");
    env.remove("HALVEX_SCREENSHOT");
    env.remove("HALVEX_SIMULATE");
    return env;
  }

  // A copy of the program folder to change: without fonts, or with another language list.
  QString CopyProgram(bool fonts, const std::string& languageConfig = {}) {
    const fs::path from = fs::path(HALVEX_DEVICE).parent_path();
    const fs::path to = fs::path(dir_.path().toStdString()) / "program";
    fs::create_directories(to);
    fs::copy_file(HALVEX_DEVICE, to / "halvex-device");
    fs::copy(from / "skin", to / "skin", fs::copy_options::recursive);
    fs::copy(from / "DefaultData", to / "DefaultData", fs::copy_options::recursive);
    if (fonts) fs::copy(from / "Font", to / "Font", fs::copy_options::recursive);
    if (!languageConfig.empty()) std::ofstream(to / "DefaultData" / "Language.config", std::ios::trunc) << languageConfig;
    return QString::fromStdString((to / "halvex-device").string());
  }

  // Runs the program until it exits by itself (it quits after its first paint).
  int RunOnce(const QString& program, QByteArray* log = nullptr, QProcessEnvironment env = {}) {
    if (env.isEmpty()) env = Environment();
    if (!env.contains("HALVEX_SCREENSHOT")) env.insert("HALVEX_QUIT_AFTER_SHOW", "1");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {});
    EXPECT_TRUE(process.waitForFinished(30000));
    if (log) *log = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  Json::Value Settings() const {
    std::ifstream in(dir_.path().toStdString() + "/config/halvex/settings.json");
    Json::Value root;
    in >> root;
    return root["keys"]["SOFTWARE\\Halvex R40 GamingDevice"];
  }

  QTemporaryDir dir_;
};

TEST_F(Program, SecondStartHandsOverAndExitsZero) {
  QProcess first;
  first.setProcessEnvironment(Environment());
  first.start(HALVEX_DEVICE, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  QDir bus(dir_.path() + "/run/halvex/bus");
  for (int i = 0; i < 400 && bus.entryList({"*.sock"}, QDir::System).isEmpty(); ++i) first.waitForFinished(25);
  ASSERT_FALSE(bus.entryList({"*.sock"}, QDir::System).isEmpty());

  QProcess second;
  second.setProcessEnvironment(Environment());
  second.start(HALVEX_DEVICE, {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  QByteArray log;
  for (int i = 0; i < 200 && !log.contains("(lParam 1)"); ++i) {
    first.waitForReadyRead(50);
    log += first.readAllStandardError();
  }
  EXPECT_TRUE(log.contains("product message (lParam 1): showing the window")) << log.constData();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  first.waitForFinished(5000);
}

TEST_F(Program, StartsAndEndsWithoutTheFontFolder) {
  QByteArray log;
  EXPECT_EQ(RunOnce(CopyProgram(false), &log), 0) << log.constData();
  EXPECT_TRUE(log.contains("product message (lParam 0)")) << log.constData();
}

TEST_F(Program, ADamagedLanguageListStartsInTheBaseLanguage) {
  // The stored id is that of entry 0, or 0 when there is none; a file outside the skin folder is
  // never opened.
  const std::pair<std::string, unsigned> cases[] = {
      {"", 0},            // empty
      {"not json {", 0},  // not JSON
      {R"({"Language": 5})", 0},
      {R"({"Language": [{"Language_ID": "x", "Language_file": 7, "Language_name": []}]})", 0},
      {R"({"Language": [{"Language_ID": 9, "Language_file": "../../etc/passwd", "Language_name": "x"}]})", 9},
      {R"({"Language": [{"Language_ID": 9, "Language_file": "/etc/passwd", "Language_name": "x"}]})", 9},
  };
  for (const auto& [config, id] : cases) {
    SCOPED_TRACE(config);
    fs::remove_all(fs::path(dir_.path().toStdString()) / "program");
    const QString program = CopyProgram(true, config.empty() ? std::string(" ") : config);
    QByteArray log;
    EXPECT_EQ(RunOnce(program, &log), 0) << log.constData();
    EXPECT_FALSE(log.contains("passwd")) << log.constData();
    EXPECT_EQ(Settings()["LANGUAGE"]["value"].asUInt(), id);
  }
}

TEST_F(Program, AnUnlistedStoredLanguageIsReplacedByTheFirstEntry) {
  fs::create_directories(dir_.path().toStdString() + "/config/halvex");
  std::ofstream(dir_.path().toStdString() + "/config/halvex/settings.json")
      << R"({"keys": {"SOFTWARE\\Halvex R40 GamingDevice": {"LANGUAGE": {"type": "dword", "value": 4242}}}})";
  EXPECT_EQ(RunOnce(HALVEX_DEVICE), 0);
  EXPECT_EQ(Settings()["LANGUAGE"]["value"].asUInt(), 2052u);
}

TEST_F(Program, FirstStartCreatesTheSettingsKeyAndStoresTheLanguage) {
  EXPECT_EQ(RunOnce(HALVEX_DEVICE), 0);
  EXPECT_EQ(Settings()["LANGUAGE"]["value"].asUInt(), 2052u);
  // The user's copy of the audio-light settings is made from the default.
  EXPECT_TRUE(fs::exists(dir_.path().toStdString() + "/data/Halvex Keyboard Device/AudioFile.json"));
}

TEST_F(Program, SimulatedDevicesArePluggedInAtStartAndFound) {
  QProcessEnvironment env = Environment();
  env.insert("HALVEX_SIMULATE", "keyboard,mousepad");
  QByteArray log;
  ASSERT_EQ(RunOnce(HALVEX_DEVICE, &log, env), 0) << log.constData();
  for (const char* line : {"slot 0 claimed", "slot 1 claimed", "slot 8 claimed", "slot 9 claimed"})
    EXPECT_TRUE(log.contains(line)) << line << "\n" << log.constData();
  EXPECT_FALSE(log.contains("slot 4 claimed"));  // "mousepad" is not "mouse"
  EXPECT_FALSE(log.contains("simulated mouse plugged"));
}

TEST_F(Program, PictureOfTheEmptyMainWindowShowsTheHint) {
  QProcessEnvironment env = Environment();
  const QString shot = dir_.path() + "/main.png";
  env.insert("HALVEX_SCREENSHOT", shot);
  ASSERT_EQ(RunOnce(HALVEX_DEVICE, nullptr, env), 0);
  QImage image(shot);
  ASSERT_FALSE(image.isNull());
  // The start-up size of a 96-DPI monitor.
  EXPECT_EQ(image.size(), QSize(1000, 640));
  EXPECT_EQ(image.pixel(500, 200), 0xFF15171Cu);  // window background
  EXPECT_EQ(image.pixel(500, 60), 0xFF1E2128u);   // selector row
  // The hint's button is drawn in the accent colour under the hint text.
  int accent = 0;
  for (int x = 400; x < 600; ++x) accent += image.pixel(x, 425) == 0xFF22C7E8u;
  EXPECT_GT(accent, 100);
  // The hint text is drawn: secondary-text pixels on its line.
  int text = 0;
  for (int x = 250; x < 750; ++x) text += qGray(image.pixel(x, 401)) > 80;
  EXPECT_GT(text, 20);
}

}  // namespace
