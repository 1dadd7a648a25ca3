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
#include <functional>
#include <memory>

#include <json/json.h>

#include "profiles/DamagedFiles.h"

namespace fs = std::filesystem;

namespace {

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir("run");
    QFile::setPermissions(dir_.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    if (!languageConfig.empty())
      std::ofstream(to / "DefaultData" / "Language.config", std::ios::trunc) << languageConfig;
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
  for (int i = 0; i < 400 && bus.entryList({"*.sock"}, QDir::System).isEmpty(); ++i)
    first.waitForFinished(25);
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
      {R"({"Language": [{"Language_ID": 9, "Language_file": "../../etc/passwd", "Language_name": "x"}]})",
       9},
      {R"({"Language": [{"Language_ID": 9, "Language_file": "/etc/passwd", "Language_name": "x"}]})",
       9},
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
  EXPECT_TRUE(
      fs::exists(dir_.path().toStdString() + "/data/Halvex Keyboard Device/AudioFile.json"));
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

// ---- Damaged stored files and program folders ----

// The program run by the tests below, with the automation interface when it is to be asked.
class ProgramFiles : public Program {
 protected:
  void TearDown() override {
    if (running_.state() != QProcess::NotRunning) {
      running_.terminate();
      if (!running_.waitForFinished(10000)) running_.kill();
      running_.waitForFinished(5000);
    }
  }

  fs::path Temp() const { return dir_.path().toStdString(); }
  fs::path SettingsFile() const { return Temp() / "config" / "halvex" / "settings.json"; }
  fs::path AudioFile() const {
    return Temp() / "data" / "Halvex Keyboard Device" / "AudioFile.json";
  }
  static fs::path ProgramFolder(const QString& program) {
    return fs::path(program.toStdString()).parent_path();
  }

  // Starts the program to be driven by halvex-ctl; ready once it answers.
  void Start(const QString& program, const QString& simulate = {}) {
    QProcessEnvironment env = Environment();
    env.insert("HALVEX_AUTOMATION", "1");
    if (!simulate.isEmpty()) env.insert("HALVEX_SIMULATE", simulate);
    running_.setProcessEnvironment(env);
    running_.start(program, {});
    ASSERT_TRUE(running_.waitForStarted(10000));
    for (int i = 0;
         i < 300 && Ctl({"windows"})["error"].asString().find("not running") != std::string::npos;
         ++i)
      running_.waitForFinished(100);
  }
  // Ends the program as logout does; its trace.
  QByteArray Stop() {
    running_.terminate();
    EXPECT_TRUE(running_.waitForFinished(20000));
    return running_.readAllStandardError();
  }

  // One halvex-ctl request; its JSON answer.
  Json::Value Ctl(const QStringList& arguments) {
    QProcess ctl;
    ctl.setProcessEnvironment(Environment());
    ctl.start(HALVEX_CTL, arguments);
    EXPECT_TRUE(ctl.waitForFinished(30000));
    const QByteArray out = ctl.readAllStandardOutput();
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(out.constData(), out.constData() + out.size(), &reply, &errors))
      reply = Json::Value();
    return reply;
  }
  // Asks until the answer satisfies done, within a generous bound.
  Json::Value CtlUntil(const QStringList& arguments,
                       const std::function<bool(const Json::Value&)>& done) {
    Json::Value reply;
    for (int i = 0; i < 200; ++i) {
      reply = Ctl(arguments);
      if (done(reply)) break;
      running_.waitForFinished(100);
    }
    return reply;
  }

  QProcess running_;
};

TEST_F(ProgramFiles, StoredFilesThatEndedOrStalledTheStartAreKeptAsideAndDefaultsUsed) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::vector<damaged::Damage> cases = {
      damaged::Text(
          "LANGUAGE -7",
          R"({"keys": {"SOFTWARE\\Halvex R40 GamingDevice": {"LANGUAGE": {"type": "dword", "value": -7}}}})",
          true),
      damaged::Text("nested 100 000 deep", deep),
      {"a FIFO", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      damaged::Text("empty", ""),
      damaged::Text("array-shaped", R"([{"keys": {}}])", true),
  };
  Json::Value defaults;
  std::ifstream(fs::path(HALVEX_DEVICE).parent_path() / "DefaultData" / "AudioFile.json") >>
      defaults;
  for (const damaged::Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    fs::remove_all(Temp() / "config");
    fs::remove_all(Temp() / "data");
    fs::create_directories(SettingsFile().parent_path());
    fs::create_directories(AudioFile().parent_path());
    damage.make(SettingsFile());
    damage.make(AudioFile());
    QByteArray log;
    EXPECT_EQ(RunOnce(HALVEX_DEVICE, &log), 0) << log.constData();
    // Both originals kept, the defaults in their place, and the user told once about both.
    EXPECT_EQ(damaged::KeptBeside(SettingsFile()).size(), 1u);
    EXPECT_EQ(damaged::KeptBeside(AudioFile()).size(), 1u);
    EXPECT_EQ(Settings()["LANGUAGE"]["value"].asUInt(), 2052u);
    Json::Value audio;
    std::ifstream(AudioFile()) >> audio;
    EXPECT_EQ(audio, defaults);
    EXPECT_EQ(log.count("message box, answered unattended"), 1) << log.constData();
    EXPECT_EQ(log.count(".broken-"), 4) << log.constData();  // two traces, two names in the message
  }
}

TEST_F(ProgramFiles, TheUserIsToldInAMessageBoxWhereTheKeptFileIs) {
  fs::create_directories(SettingsFile().parent_path());
  damaged::WriteBytes(SettingsFile(), "{\"keys\": ");
  Start(HALVEX_DEVICE);
  const Json::Value text = CtlUntil({"get", "window=MsgWnd", "control=MessageText"},
                                    [](const Json::Value& reply) { return reply["ok"].asBool(); });
  ASSERT_TRUE(text["visible"].asBool()) << text.toStyledString();
  const auto kept = damaged::KeptBeside(SettingsFile());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(text["text"].asString().find(kept[0].string()), std::string::npos)
      << text["text"].asString();
  EXPECT_TRUE(Ctl({"click", "window=MsgWnd", "control=confirm_btn"})["ok"].asBool());
  const Json::Value gone = CtlUntil({"get", "window=MsgWnd", "control=MessageText"},
                                    [](const Json::Value& reply) { return !reply["ok"].asBool(); });
  EXPECT_NE(gone["error"].asString().find("no open window"), std::string::npos)
      << gone.toStyledString();
}

TEST_F(ProgramFiles, ADamagedMainLayoutIsToldInAMessageBoxAndTheStartEndsWithOne) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& skin)> damage;
    const char* detail;  // in the message
  };
  const Case cases[] = {
      {"missing", [](const fs::path& skin) { fs::remove(skin / "main.xml"); }, "cannot open"},
      {"truncated",
       [](const fs::path& skin) {
         fs::resize_file(skin / "main.xml", fs::file_size(skin / "main.xml") / 2);
       },
       "at line"},
      {"no control in it",
       [](const fs::path& skin) {
         damaged::WriteBytes(skin / "main.xml", "<Window size=\"800,600\"/>");
       },
       "no window could be built"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Temp() / "program");
    const QString program = CopyProgram(false);
    c.damage(ProgramFolder(program) / "skin");
    QByteArray log;
    EXPECT_EQ(RunOnce(program, &log), 1) << log.constData();
    const int box = log.indexOf("message box, answered unattended");
    ASSERT_GE(box, 0) << log.constData();
    const QByteArray message =
        log.mid(box, log.indexOf('\n', log.indexOf("skin/main.xml", box)) - box);
    EXPECT_TRUE(message.contains("skin/main.xml")) << log.constData();
    EXPECT_TRUE(message.contains(c.detail)) << log.constData();
  }
  // Without a readable message box layout either, the reason still reaches the terminal.
  fs::remove_all(Temp() / "program");
  const QString program = CopyProgram(false);
  fs::remove(ProgramFolder(program) / "skin" / "main.xml");
  damaged::WriteBytes(ProgramFolder(program) / "skin" / "MsgWnd.xml", "<Window><Label");
  QProcessEnvironment env = Environment();
  env.remove("HALVEX_DEBUG");
  QByteArray log;
  EXPECT_EQ(RunOnce(program, &log, env), 1);
  EXPECT_TRUE(log.contains("the program folder is damaged: skin/main.xml")) << log.constData();
}

TEST_F(ProgramFiles, AMissingLanguageFileShowsTheOtherLanguageThenTheKeys) {
  QString english;
  {
    // The base language is Chinese; the English text is what the list's second entry shows.
    QFile file(QString::fromStdString(
        (fs::path(HALVEX_DEVICE).parent_path() / "skin" / "lan_en.xml").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    const int at = xml.indexOf("id=\"no_device_text\" value=\"") + 27;
    english = xml.mid(at, xml.indexOf('"', at) - at);
    ASSERT_FALSE(english.isEmpty());
  }
  const std::pair<std::vector<const char*>, QString> cases[] = {
      {{"lan_cn.xml"}, english},
      {{"lan_cn.xml", "lan_en.xml"}, "no_device_text"},
  };
  for (const auto& [removed, shown] : cases) {
    SCOPED_TRACE(shown.toStdString());
    fs::remove_all(Temp() / "program");
    const QString program = CopyProgram(true);
    for (const char* file : removed) fs::remove(ProgramFolder(program) / "skin" / file);
    Start(program);
    EXPECT_EQ(QString::fromStdString(Ctl({"get", "control=no_device_hint"})["text"].asString()),
              shown);
    Stop();
  }
}

TEST_F(ProgramFiles, ADamagedPageLayoutShowsItsTabWithTheErrorInThePage) {
  const QString program = CopyProgram(false);
  const fs::path layout = ProgramFolder(program) / "skin" / "XML" / "DeviceXml" / "mousedevice.xml";
  fs::resize_file(layout, fs::file_size(layout) / 2);
  Start(program, "mouse");
  const auto mouseShown = [](const Json::Value& reply) {
    for (const Json::Value& tab : reply["tabs"])
      if (tab["name"].asString() == "mouse" && tab["visible"].asBool() && tab["selected"].asBool())
        return true;
    return false;
  };
  const Json::Value tabs = CtlUntil({"tab"}, mouseShown);
  ASSERT_TRUE(mouseShown(tabs)) << tabs.toStyledString();
  const Json::Value detail = Ctl({"get", "control=layout_error_detail"});
  EXPECT_TRUE(detail["visible"].asBool()) << detail.toStyledString();
  EXPECT_NE(detail["text"].asString().find("XML/DeviceXml/mousedevice.xml: "), std::string::npos)
      << detail["text"].asString();
  EXPECT_NE(detail["text"].asString().find("at line"), std::string::npos);
  const QByteArray log = Stop();
  EXPECT_TRUE(log.contains("mousedevice.xml: ")) << log.constData();
  EXPECT_EQ(running_.exitCode(), 0);
}

}  // namespace
