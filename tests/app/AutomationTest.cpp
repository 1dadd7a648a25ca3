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

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <json/json.h>

#include "app/Automation.h"
#include "platform/os/Bus.h"
#include "platform/os/Window.h"
#include "support/EventLoop.h"

namespace {

constexpr int kLinkQuery = 0xAA;  // the command code of the wireless link query on the wire
constexpr int kWaitRounds = 200;

class Automation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir("run");
    QFile::setPermissions(dir_.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
    env_.insert("XDG_DATA_HOME", dir_.path() + "/data");
    env_.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.remove("HALVEX_SCREENSHOT");
    env_.remove("HALVEX_QUIT_AFTER_SHOW");
    env_.remove("HALVEX_AUTOMATION");
    // This process reaches the program over the bus too (BusClient).
    ::setenv("XDG_RUNTIME_DIR", (dir_.path() + "/run").toUtf8().constData(), 1);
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
    for (int i = 0;
         i < 100 && Ctl({"windows"})["error"].asString().find("not running") != std::string::npos;
         ++i)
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
    if (!reader->parse(out.constData(), out.constData() + out.size(), &reply, &errors))
      reply = Json::Value();
    reply["exit"] = ctl.exitCode();
    return reply;
  }
  bool Ok(const QStringList& arguments) {
    const Json::Value reply = Ctl(arguments);
    EXPECT_TRUE(reply["ok"].asBool())
        << arguments.join(' ').toStdString() << ": " << reply["error"].asString();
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
    const std::string tab = std::string(kind) == "mousepad"  ? "MousePad"
                            : std::string(kind) == "headset" ? "HD"
                                                             : kind;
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
    linkQuery |=
        record["direction"].asString() == "request" && record["command"].asInt() == kLinkQuery;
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
  EXPECT_EQ(Ctl({"datafolder"})["folder"].asString(),
            (dir_.path() + "/data/Halvex Keyboard Device").toStdString());
}

TEST_F(Automation, ProfilesAreCreatedRenamedSwitchedAndDeletedOnTheKeyboardPage) {
  Start("keyboard");
  Idle();
  ASSERT_TRUE(WaitTab("keyboard", true));
  const std::filesystem::path folder =
      (dir_.path() + "/data/Halvex Keyboard Device/keyboard").toStdString();
  const auto list = [&] {
    Json::Value document;
    std::ifstream in(folder / "ProfileList.ini");
    Json::CharReaderBuilder reader;
    std::string errors;
    Json::parseFromStream(reader, in, &document, &errors);
    return document;
  };
  const auto file = [&](int entry) {
    return folder / (list()["profilelist"][entry]["profileUUID"].asString() + ".Json");
  };
  // First start: one profile, selected, with its file.
  ASSERT_EQ(list()["profilelist"].size(), 1u);
  EXPECT_EQ(list()["profilelist"][0]["profilename"].asString(), "profile1");
  EXPECT_TRUE(std::filesystem::exists(file(0)));

  // Create: a second profile and its file; the first stays current. The buttons are in the
  // profile menu, which opens first.
  ASSERT_TRUE(Ok({"click", "control=profile_fun_spread_btn"}));
  ASSERT_TRUE(Ok({"click", "control=device_add_btn"}));
  Idle();
  ASSERT_EQ(list()["profilelist"].size(), 2u);
  EXPECT_EQ(list()["profilelist"][1]["profilename"].asString(), "profile2");
  EXPECT_TRUE(std::filesystem::exists(file(1)));

  // Switch to it through the list, then rename it.
  ASSERT_TRUE(Ok({"select", "control=device_profile_combo", "index=1"}));
  for (int i = 0; i < kWaitRounds && list()["profileselect"].asInt() != 1; ++i) QThread::msleep(50);
  EXPECT_EQ(list()["profileselect"].asInt(), 1);
  // The choice loads once the list has been still for 400 ms; that load puts the profile's name
  // into the edit, so typing waits for it.
  QThread::msleep(600);
  Idle();
  ASSERT_TRUE(Ok({"type", "control=device_profile_name_edit", "text= Gaming"}));
  ASSERT_TRUE(Ok({"click", "control=device_profile_edit_save_btn"}));
  Idle();
  EXPECT_EQ(list()["profilelist"][1]["profilename"].asString(), " Gaming");
  Json::Value profile;
  {
    std::ifstream in(file(1));
    Json::CharReaderBuilder reader;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(reader, in, &profile, &errors)) << errors;
  }
  EXPECT_EQ(profile["profilename"].asString(), " Gaming");
  EXPECT_EQ(profile["Device"][0]["KeyList"].size(), 170u);

  // Delete the current one: its file goes and the other becomes current.
  const std::filesystem::path gone = file(1);
  ASSERT_TRUE(Ok({"click", "control=device_sub_btn"}));
  Idle();
  for (int i = 0; i < kWaitRounds && list()["profilelist"].size() != 1u; ++i) QThread::msleep(50);
  ASSERT_EQ(list()["profilelist"].size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(list()["profileselect"].asInt(), 0);
  EXPECT_EQ(Ctl({"get", "control=device_profile_name_edit"})["text"].asString(), "profile1");
}

TEST_F(Automation, AModeAndAColourChosenOnTheLightingPanelReachTheKeyboardsSettingsBlock) {
  Start("keyboard");
  Idle();
  ASSERT_TRUE(WaitTab("keyboard", true));
  ASSERT_TRUE(Ok({"click", "control=deng_Op_tab"}));
  ASSERT_TRUE(Ok({"select", "control=light_combo_modeSelect", "index=6"}));  // steady light
  // As JSON: a bare number would arrive as a number, not as the text to type.
  ASSERT_TRUE(Ok({R"({"op": "type", "control": "deng_edit_R", "text": "200"})"}));
  ASSERT_TRUE(Ok({R"({"op": "type", "control": "deng_edit_G", "text": "300"})"}));  // 255
  Idle();
  EXPECT_EQ(Ctl({"get", "control=deng_edit_G"})["text"].asString(), "255");

  // The settings block as the page last wrote it: addressed chunks of data put together.
  std::map<int, int> block;
  const Json::Value traffic = Ctl({"traffic", "kind=keyboard"});
  for (const Json::Value& record : traffic["traffic"]) {
    if (record["direction"].asString() != "request" || record["command"].asInt() != 6) continue;
    const std::string hex = record["bytes"].asString();
    if (hex.size() < 128) continue;
    const auto at = [&](std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    const int length = at(4), address = at(5) | at(6) << 8;
    for (int i = 0; i < length && 8 + i < 64; ++i)
      block[address + i] = at(8 + static_cast<std::size_t>(i));
  }
  ASSERT_TRUE(block.contains(8));
  EXPECT_EQ(block.at(1), 7);  // the device's code of the steady mode
  EXPECT_EQ(block.at(5), 0);  // a typed colour is one colour
  EXPECT_EQ(block.at(6), 200);
  EXPECT_EQ(block.at(7), 255);
}

TEST_F(Automation, AMediaKeyAssignedToAKeyReachesTheKeyboardsKeyMapByteForByte) {
  Start("keyboard");
  Idle();
  ASSERT_TRUE(WaitTab("keyboard", true));
  // The key map as the device holds it (its replies to the page's reads), then as the page
  // writes it: addressed chunks of data put together.
  const auto image = [&](int command, const char* direction) {
    std::map<int, int> bytes;
    const Json::Value reply = Ctl({"traffic", "kind=keyboard"});
    for (const Json::Value& record : reply["traffic"]) {
      if (record["direction"].asString() != direction || record["command"].asInt() != command)
        continue;
      const std::string hex = record["bytes"].asString();
      const auto at = [&](std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
      if (hex.size() < 128) continue;
      const int length = at(4), address = at(5) | at(6) << 8;
      for (int i = 0; i < length && 8 + i < 64; ++i)
        bytes[address + i] = at(8 + static_cast<std::size_t>(i));
    }
    return bytes;
  };
  std::map<int, int> before;
  for (int i = 0; i < kWaitRounds && before.size() < 3 * 100; ++i) {  // the page reads it on attach
    Idle();
    before = image(7, "reply");
  }
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(Ok({"click", "control=key_Op_tab"}));
  ASSERT_TRUE(Ok({"click", "control=key_42"}));  // Tab
  EXPECT_TRUE(Ctl({"get", "control=keyset_layout"})["visible"].asBool());
  ASSERT_TRUE(Ok({"select", "control=keyset_function_combo", "index=7"}));  // media keys
  ASSERT_TRUE(Ok({"select", "control=keyset_media_combo", "index=6"}));     // volume up, 0x00E9
  ASSERT_TRUE(Ok({"click", "control=key_butt_prosave"}));
  Idle();

  const std::map<int, int> written = image(9, "request");
  ASSERT_EQ(written.size(), before.size());
  std::vector<int> changed;
  for (const auto& [address, value] : written)
    if (before.at(address) != value) changed.push_back(address);
  // Exactly one key's three bytes differ: the function type and the usage, low byte first.
  ASSERT_FALSE(changed.empty());
  const int key = changed.front() / 3;
  EXPECT_LE(changed.back(), 3 * key + 2);
  EXPECT_EQ(written.at(3 * key), 0x30);
  EXPECT_EQ(written.at(3 * key + 1), 0xE9);
  EXPECT_EQ(written.at(3 * key + 2), 0x00);

  // The profile keeps it too.
  const std::filesystem::path folder =
      (dir_.path() + "/data/Halvex Keyboard Device/keyboard").toStdString();
  Json::Value list, profile;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::ifstream listIn(folder / "ProfileList.ini");
  ASSERT_TRUE(Json::parseFromStream(reader, listIn, &list, &errors));
  std::ifstream in(folder / (list["profilelist"][0]["profileUUID"].asString() + ".Json"));
  ASSERT_TRUE(Json::parseFromStream(reader, in, &profile, &errors));
  EXPECT_EQ(profile["Device"][0]["KeyList"][42]["Assignment"].asUInt(), 0x30E900u);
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
    EXPECT_NE(reply["error"].asString().find(c.error), std::string::npos)
        << reply["error"].asString();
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
    EXPECT_TRUE(bus.entryList({"*.sock"}, QDir::System).isEmpty())
        << bus.entryList(QDir::System).join(' ').toStdString();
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

// Requests straight over the bus, as halvex-ctl sends them but without its checks, and without a
// process for each.
class BusClient {
 public:
  BusClient() {
    window_ = os::CreateWindowHandle(
        [this](std::uint32_t msg, os::WParam, os::LParam lParam) -> os::LResult {
          const auto* data = reinterpret_cast<const os::CopyData*>(lParam);
          if (msg != os::kMsgCopyData || data->id != app::kAutomationReply) return 0;
          answer_ = std::string(data->bytes.begin(), data->bytes.end());
          return 1;
        });
    os::bus::SetCopyDataLimit(os::bus::kMaxFrameBytes);
    os::bus::RegisterTopLevel(window_, "HalvexTestClient", "test client");
  }
  ~BusClient() {
    os::DestroyWindowHandle(window_);
    os::bus::Shutdown();
  }

  // The program's answer to a request's text; {"error": ...} when none came.
  Json::Value Send(const std::string& text) {
    if (!program_)
      program_ = os::bus::FindWindow(app::kAutomationWindowClass, "Halvex Keyboard Device");
    answer_.reset();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    const auto taken = os::SendCopyData(program_, window_, app::kAutomationRequest, bytes,
                                        std::chrono::seconds(5));
    Json::Value reply;
    if (!taken || *taken == 0) {
      reply["error"] = "the request was not taken";
      return reply;
    }
    if (!testsupport::PumpUntil([&] { return answer_.has_value(); }, std::chrono::seconds(30))) {
      reply["error"] = "no answer";
      return reply;
    }
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(answer_->data(), answer_->data() + answer_->size(), &reply, &errors))
      reply["error"] = errors;
    return reply;
  }

 private:
  os::WindowHandle window_ = 0;
  os::WindowHandle program_ = 0;
  std::optional<std::string> answer_;
};

std::size_t OpenDescriptors(qint64 pid) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error))
    ++count;
  return count;
}

TEST_F(Automation, RequestsLeaveNoDescriptorsBehindInTheProgram) {
  Start("keyboard");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Ok({"windows"}));  // what is made once is made now
  const std::size_t before = OpenDescriptors(program_.processId());
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(Ok({"windows"})) << i;
  // Each halvex-ctl was a process of its own, answered and gone: nothing of it stays open.
  std::size_t after = 0;
  for (int i = 0; i < 50 && (after = OpenDescriptors(program_.processId())) > before + 4; ++i)
    QThread::msleep(100);
  EXPECT_LE(after, before + 4) << before << " descriptors before";
}

TEST_F(Automation, HeldConnectionsLockOutNeitherRequestsNorASecondStart) {
  Start("keyboard");
  Idle();
  // Another process of the user's holds forty connections to the program, idle.
  const std::string socket = (dir_.path() + "/run/halvex/bus/").toStdString() +
                             std::to_string(program_.processId()) + ".sock";
  std::vector<int> held;
  for (int i = 0; i < 40; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    held.push_back(fd);
  }
  const auto mainWindow = [&] {
    const Json::Value reply = Ctl({"windows"});
    for (const Json::Value& window : reply["windows"])
      if (window["class"].asString() == "MainWnd") return window;
    return reply;
  };
  ASSERT_TRUE(Ok({"click", "control=minbtn"}));
  ASSERT_TRUE(mainWindow()["minimized"].asBool());

  // Starting the program again hands over to the running one, which comes back to the front.
  QProcess second;
  second.setProcessEnvironment(env_);
  second.start(HALVEX_DEVICE, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  bool shown = false;
  for (int i = 0; i < 50 && !shown; ++i) {
    const Json::Value window = mainWindow();
    shown = window["visible"].asBool() && !window["minimized"].asBool();
    if (!shown) QThread::msleep(100);
  }
  EXPECT_TRUE(shown);
  for (const int fd : held) ::close(fd);
}

TEST_F(Automation, DeepOrLargeRequestsGetClearErrorsOnBothSides) {
  Start("mouse");
  const std::string deep = std::string(1200, '[') + std::string(1200, ']');
  const std::string large(70000, 'x');
  // halvex-ctl refuses them itself.
  Json::Value reply = Ctl({"get", QString::fromStdString("control=" + deep)});
  EXPECT_EQ(reply["exit"].asInt(), 1);
  EXPECT_NE(reply["error"].asString().find("nests deeper than 64 levels"), std::string::npos)
      << reply["error"].asString();
  reply = Ctl({"get", QString::fromStdString("control=" + large)});
  EXPECT_EQ(reply["exit"].asInt(), 1);
  EXPECT_NE(reply["error"].asString().find("requests are at most 65536 bytes"), std::string::npos)
      << reply["error"].asString();

  // Sent as they are, the program answers them the same way.
  BusClient client;
  reply = client.Send(R"({"op": "get", "control": )" + deep + "}");
  EXPECT_FALSE(reply["ok"].asBool());
  EXPECT_NE(reply["error"].asString().find("nests deeper than 64 levels"), std::string::npos)
      << reply["error"].asString();
  reply = client.Send(R"({"op": "get", "control": ")" + large + R"("})");
  EXPECT_FALSE(reply["ok"].asBool());
  EXPECT_NE(reply["error"].asString().find("requests are at most 65536 bytes"), std::string::npos)
      << reply["error"].asString();
  EXPECT_TRUE(client.Send(R"({"op": "windows"})")["ok"].asBool());
  EXPECT_TRUE(Ok({"windows"}));
}

TEST_F(Automation, WaitReturnsOnlyOnceTheReceiverTabHasSettled) {
  // The mouse comes and goes on its receiver; right after each wait its tab must show the result.
  Start("keyboard");
  BusClient client;
  const auto ok = [&](const std::string& request) {
    const Json::Value reply = client.Send(request);
    EXPECT_TRUE(reply["ok"].asBool()) << request << ": " << reply["error"].asString();
    return reply["ok"].asBool();
  };
  // The mouse's tab, or the whole answer when it has none.
  const auto mouseTab = [&] {
    const Json::Value reply = client.Send(R"({"op": "tab"})");
    for (const Json::Value& tab : reply["tabs"])
      if (tab["name"].asString() == "mouse") return tab;
    return reply;
  };
  const std::string wait = R"({"op": "wait", "timeout_ms": 10000, "quiet_ms": 10})";
  ASSERT_TRUE(ok(wait));
  for (int round = 0; round < kWaitRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ok(R"({"op": "plug", "kind": "mouse", "side": "receiver"})"));
    ASSERT_TRUE(ok(wait));
    const Json::Value plugged = mouseTab();
    ASSERT_TRUE(plugged["visible"].asBool() && plugged["receiver"].asBool() &&
                plugged["attached"].asBool())
        << plugged.toStyledString();
    ASSERT_TRUE(ok(R"({"op": "unplug", "kind": "mouse", "side": "receiver"})"));
    ASSERT_TRUE(ok(wait));
    ASSERT_FALSE(mouseTab()["visible"].asBool());
  }
}

TEST_F(Automation, WithoutATrayTheCloseButtonEndsTheProgramCleanly) {
  // Offscreen there is no tray: hiding the window would leave nothing to bring it back.
  Start("mouse");
  Idle();
  QDir bus(dir_.path() + "/run/halvex/bus");
  ASSERT_FALSE(bus.entryList({"*.sock"}, QDir::System).isEmpty());
  EXPECT_TRUE(Ok({"click", "control=closebtn"}));
  ASSERT_TRUE(program_.waitForFinished(10000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(bus.entryList({"*.sock"}, QDir::System).isEmpty())
      << bus.entryList(QDir::System).join(' ').toStdString();
}

}  // namespace
