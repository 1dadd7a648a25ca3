// The real program driven from outside: halvex-device runs offscreen with simulated devices, and
// every step is a halvex-ctl command whose JSON answer the test reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <json/json.h>

namespace {

constexpr int kLinkQuery = 0xAA;  // the command code of the wireless link query on the wire

class Automation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir("run");
    QFile::setPermissions(dir_.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
    env_.insert("XDG_DATA_HOME", dir_.path() + "/data");
    env_.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.remove("HALVEX_SCREENSHOT");
    env_.remove("HALVEX_QUIT_AFTER_SHOW");
    env_.remove("HALVEX_AUTOMATION");
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.terminate();
      if (!program_.waitForFinished(5000)) program_.kill();
      program_.waitForFinished(5000);
    }
  }

  void Start(const QString& simulate) {
    QProcessEnvironment env = env_;
    if (!simulate.isEmpty()) env.insert("HALVEX_SIMULATE", simulate);
    program_.setProcessEnvironment(env);
    program_.start(HALVEX_DEVICE, {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    // Ready once its window can be found.
    for (int i = 0; i < 100 && Ctl({"windows"})["error"].asString().find("not running") != std::string::npos; ++i)
      QThread::msleep(100);
  }

  // One command; its JSON answer (with "exit" added: the command's exit status).
  Json::Value Ctl(const QStringList& arguments) {
    QProcess ctl;
    ctl.setProcessEnvironment(env_);
    ctl.start(HALVEX_CTL, arguments);
    EXPECT_TRUE(ctl.waitForFinished(30000));
    const QByteArray out = ctl.readAllStandardOutput();
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(out.constData(), out.constData() + out.size(), &reply, &errors)) reply = Json::Value();
    reply["exit"] = ctl.exitCode();
    return reply;
  }
  bool Ok(const QStringList& arguments) {
    const Json::Value reply = Ctl(arguments);
    EXPECT_TRUE(reply["ok"].asBool()) << arguments.join(' ').toStdString() << ": " << reply["error"].asString();
    return reply["ok"].asBool();
  }
  void Idle() { Ok({"wait", "timeout_ms=10000"}); }

  // The selector tab of a device page by its name: {visible, selected, receiver, attached}.
  Json::Value TabOf(const std::string& name) {
    const Json::Value reply = Ctl({"tab"});
    for (const Json::Value& tab : reply["tabs"])
      if (tab["name"].asString() == name) return tab;
    return {};
  }
  bool WaitTab(const std::string& name, bool visible) {
    for (int i = 0; i < 50; ++i) {
      if (TabOf(name)["visible"].asBool() == visible) return true;
      QThread::msleep(100);
    }
    return false;
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  QProcess program_;
};

TEST_F(Automation, DevicesComeAndGoAsTheUserSeesThem) {
  Start("keyboard");
  Idle();
  ASSERT_TRUE(WaitTab("keyboard", true));
  EXPECT_TRUE(TabOf("keyboard")["selected"].asBool());
  EXPECT_FALSE(Ctl({"get", "control=No_device_Link"})["visible"].asBool());
  EXPECT_FALSE(TabOf("mouse")["visible"].asBool());

  // Each kind attaches and detaches with its tab.
  for (const char* kind : {"mouse", "mousepad", "headset"}) {
    SCOPED_TRACE(kind);
    const std::string tab = std::string(kind) == "mousepad" ? "MousePad" : std::string(kind) == "headset" ? "HD" : kind;
    ASSERT_TRUE(Ok({"plug", QString("kind=") + kind}));
    ASSERT_TRUE(WaitTab(tab, true));
    ASSERT_TRUE(Ok({"unplug", QString("kind=") + kind}));
    ASSERT_TRUE(WaitTab(tab, false));
  }

  // The mouse moves from its cable to its receiver and back, its tab staying.
  ASSERT_TRUE(Ok({"plug", "kind=mouse"}));
  ASSERT_TRUE(WaitTab("mouse", true));
  ASSERT_TRUE(Ok({"plug", "kind=mouse", "side=receiver"}));
  Idle();
  ASSERT_TRUE(Ok({"unplug", "kind=mouse", "side=cable"}));
  for (int i = 0; i < 50 && !TabOf("mouse")["receiver"].asBool(); ++i) QThread::msleep(100);
  EXPECT_TRUE(TabOf("mouse")["receiver"].asBool());
  EXPECT_TRUE(TabOf("mouse")["visible"].asBool());
  // Through the receiver the program asked for the wireless link: the receiver's traffic shows it.
  const Json::Value traffic = Ctl({"traffic", "kind=mouse", "side=receiver"})["traffic"];
  bool linkQuery = false;
  for (const Json::Value& record : traffic)
    linkQuery |= record["direction"].asString() == "request" && record["command"].asInt() == kLinkQuery;
  EXPECT_TRUE(linkQuery) << traffic.size() << " records";

  // Everything goes: the hint comes back.
  ASSERT_TRUE(Ok({"unplug", "kind=mouse", "side=receiver"}));
  ASSERT_TRUE(Ok({"unplug", "kind=keyboard"}));
  ASSERT_TRUE(WaitTab("keyboard", false));
  ASSERT_TRUE(WaitTab("mouse", false));
  Idle();
  EXPECT_TRUE(Ctl({"get", "control=No_device_Link"})["visible"].asBool());

  // A picture of the window.
  const QString shot = dir_.path() + "/shot.png";
  ASSERT_TRUE(Ok({"screenshot", "path=" + shot}));
  EXPECT_FALSE(QImage(shot).isNull());
  EXPECT_EQ(Ctl({"datafolder"})["folder"].asString(), (dir_.path() + "/data/Halvex Keyboard Device").toStdString());
}

TEST_F(Automation, BadRequestsGetClearErrorsAndChangeNothing) {
  Start("mouse");
  Idle();
  ASSERT_TRUE(WaitTab("mouse", true));
  struct Case {
    QStringList arguments;
    const char* error;  // a part of the error text
  };
  const Case cases[] = {
      {{"nonsense"}, "unknown request"},
      {{"{not json"}, "not a JSON object"},
      {{"get", "control=no_such_control"}, "no control named"},
      {{"plug", "kind=toaster"}, "unknown device kind"},
      {{"plug", "kind=mousepad", "side=receiver"}, "no such side"},
      {{"consumer", "kind=mouse", "usage=70000"}, "usage is a number"},
      {{"fault", "kind=mouse", "fault=explode"}, "fault is one of"},
      {{"tab", "index=99"}, "no visible tab"},
      {{"answer", "kind=messagebox", "answer=maybe"}, "answer is ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Json::Value reply = Ctl(c.arguments);
    EXPECT_FALSE(reply["ok"].asBool());
    EXPECT_NE(reply["error"].asString().find(c.error), std::string::npos) << reply["error"].asString();
    EXPECT_EQ(reply["exit"].asInt(), 1);
  }
  EXPECT_TRUE(TabOf("mouse")["visible"].asBool());
  EXPECT_TRUE(TabOf("mouse")["attached"].asBool());
}

TEST_F(Automation, OffUnlessAskedFor) {
  Start("");
  // Without simulated devices and without HALVEX_AUTOMATION the program takes no requests.
  const Json::Value reply = Ctl({"windows"});
  EXPECT_FALSE(reply["ok"].asBool());
  EXPECT_NE(reply["error"].asString().find("does not take automation requests"), std::string::npos)
      << reply["error"].asString();
  EXPECT_EQ(reply["exit"].asInt(), 2);
}

TEST_F(Automation, TerminationSignalsEndTheProgramCleanlyWithASilentReceiver) {
  // Logout (SIGTERM) and Ctrl+C (SIGINT) take the tray's tear-down, also while a page waits on a
  // receiver that never answers: exit status 0, and the bus socket is gone.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    Start("mouse");
    ASSERT_TRUE(WaitTab("mouse", true));
    ASSERT_TRUE(Ok({"plug", "kind=mouse", "side=receiver"}));
    ASSERT_TRUE(Ok({"unplug", "kind=mouse", "side=cable"}));
    ASSERT_TRUE(Ok({"fault", "kind=mouse", "side=receiver", "fault=no-reply", "count=1000"}));
    QThread::msleep(700);  // the page's thread is now waiting on the silent receiver
    QDir bus(dir_.path() + "/run/halvex/bus");
    ASSERT_FALSE(bus.entryList({"*.sock"}, QDir::System).isEmpty());
    ::kill(static_cast<pid_t>(program_.processId()), signal);
    ASSERT_TRUE(program_.waitForFinished(10000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(bus.entryList({"*.sock"}, QDir::System).isEmpty()) << bus.entryList(QDir::System).join(' ').toStdString();
  }
}

TEST_F(Automation, WithDebugTracesFailuresOtherThanTimeOutsSayWhereAndWhy) {
  env_.insert("HALVEX_DEBUG", "1");
  program_.setProcessChannelMode(QProcess::SeparateChannels);
  Start("mouse");
  ASSERT_TRUE(WaitTab("mouse", true));
  ASSERT_TRUE(Ok({"plug", "kind=mouse", "side=receiver"}));
  ASSERT_TRUE(Ok({"unplug", "kind=mouse", "side=cable"}));
  ASSERT_TRUE(WaitTab("mouse", true));
  // The periodic link checks meet a wrong echo, then a refusing status.
  ASSERT_TRUE(Ok({"fault", "kind=mouse", "side=receiver", "fault=other-command", "count=2"}));
  QByteArray log;
  for (int i = 0; i < 100 && !log.contains("reply echoes"); ++i) {
    program_.waitForReadyRead(100);
    log += program_.readAllStandardError();
  }
  ASSERT_TRUE(Ok({"fault", "kind=mouse", "side=receiver", "fault=status-fe", "count=1"}));
  for (int i = 0; i < 100 && !log.contains("status 0xFE"); ++i) {
    program_.waitForReadyRead(100);
    log += program_.readAllStandardError();
  }
  EXPECT_TRUE(log.contains("reply echoes 0xEA")) << log.constData();
  EXPECT_TRUE(log.contains("status 0xFE")) << log.constData();
  EXPECT_TRUE(log.contains("pid_221d")) << "the receiver's interface path is named";
}

}  // namespace
