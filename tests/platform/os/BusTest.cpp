#include "platform/os/Bus.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/BusFrame.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Window.h"
#include "support/EventLoop.h"
#include "support/Waits.h"

using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

// Every test gets its own runtime folder, so peers of other tests never answer.
class Bus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    os::bus::Shutdown();
    for (auto& peer : peers_) {
      peer->kill();
      peer->waitForFinished(2000);
    }
  }

  // Starts a peer serving a window of this class and title; waits for its "ready".
  QProcess& StartPeer(const QString& className, const QString& title) {
    auto peer = std::make_unique<QProcess>();
    peer->start(BUS_PEER, {"serve", className, title});
    EXPECT_TRUE(peer->waitForStarted(5000));
    EXPECT_TRUE(peer->waitForReadyRead(10000));
    EXPECT_EQ(peer->readLine().trimmed(), "ready");
    peers_.push_back(std::move(peer));
    return *peers_.back();
  }

  static QString Run(const QStringList& arguments) {
    QProcess process;
    process.start(BUS_PEER, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  // What the peer printed once it has handled everything sent to it so far: a send goes through
  // the same connection and queue after the earlier messages, so its answer comes after their
  // output.
  static QString Output(QProcess& peer, const std::string& className, const std::string& title) {
    const os::WindowHandle window = os::bus::FindWindow(className, title);
    EXPECT_NE(window, 0u);
    EXPECT_EQ(os::SendMessageTimeout(window, os::RegisterMessage("Test_Ping"), 0, 0, 10000ms),
              std::optional<os::LResult>(0));
    QString text;
    for (int i = 0; i < 50; ++i) {
      peer.waitForReadyRead(20);
      text += QString::fromUtf8(peer.readAllStandardOutput());
      if (!peer.bytesAvailable() && i >= 2) break;
    }
    return text.trimmed();
  }

  QTemporaryDir runtime_;
  std::vector<std::unique_ptr<QProcess>> peers_;
};

TEST_F(Bus, FindByClassAndTitleThenSendAndPost) {
  QProcess& peer = StartPeer("PeerClass", "Peer Title");
  EXPECT_EQ(os::bus::FindWindow("PeerClass", "Other"), 0u);
  EXPECT_EQ(os::bus::FindWindow("Nobody", ""), 0u);
  const os::WindowHandle window = os::bus::FindWindow("PeerClass", "Peer Title");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(os::bus::FindWindow("", "peer title"), window);  // any class; case ignored; same handle

  const auto ping = os::RegisterMessage("Test_Ping");
  EXPECT_EQ(os::SendMessage(window, ping, 40, 2), 42);
  EXPECT_EQ(os::SendMessageTimeout(window, ping, 1, -3, 1000ms), std::optional<os::LResult>(-2));
  EXPECT_TRUE(os::PostMessage(window, os::RegisterMessage("Test_Post"), 7, -1));
  EXPECT_EQ(Output(peer, "PeerClass", "Peer Title"), "Test_Post 7 -1");
}

TEST_F(Bus, BroadcastReachesEveryRegisteredWindowIncludingOurOwn) {
  QProcess& peer = StartPeer("A", "a");
  std::vector<std::pair<os::WParam, os::LParam>> received;
  const auto msg = os::RegisterMessage("Test_Broadcast");
  os::bus::AcceptFromOtherProcesses("Test_Broadcast");
  const os::WindowHandle own =
      os::CreateWindowHandle([&](std::uint32_t m, os::WParam w, os::LParam l) {
        if (m == msg) received.emplace_back(w, l);
        return os::LResult{0};
      });
  ASSERT_TRUE(os::bus::RegisterTopLevel(own, "Own", "own"));

  EXPECT_EQ(Run({"broadcast", "Test_Broadcast", "3", "9"}), "reached 2");
  ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received.front(), (std::pair<os::WParam, os::LParam>{3, 9}));
  EXPECT_EQ(Output(peer, "A", "a"), "Test_Broadcast 3 9");
  os::DestroyWindowHandle(own);
}

TEST_F(Bus, CopyDataBytesArriveIntactAndTheSenderIsKnown) {
  QProcess& peer = StartPeer("Audio", "Capture");
  std::vector<std::uint8_t> answer;
  const os::WindowHandle own =
      os::CreateWindowHandle([&](std::uint32_t m, os::WParam, os::LParam l) {
        if (m == os::kMsgCopyData) {
          const auto* data = reinterpret_cast<const os::CopyData*>(l);
          answer.assign(data->bytes.begin(), data->bytes.end());
        }
        return os::LResult{0};
      });
  ASSERT_TRUE(os::bus::RegisterTopLevel(own, "Main", "main"));
  const os::WindowHandle window = os::bus::FindWindow("Audio", "Capture");
  ASSERT_NE(window, 0u);

  std::vector<std::uint8_t> bytes(2000);
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    sum = sum * 31 + bytes[i];
  }
  // The peer answers by copy-data to the sender while we wait: keep our loop running meanwhile.
  std::optional<os::LResult> result;
  std::thread sender([&] { result = os::SendCopyData(window, own, 1, bytes, 3000ms); });
  ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
  sender.join();
  EXPECT_EQ(result, std::optional<os::LResult>(2000));
  EXPECT_EQ(Output(peer, "Audio", "Capture"), QString("copy 1 2000 %1 sender-known 1").arg(sum));
  EXPECT_EQ(answer, std::vector<std::uint8_t>{bytes[0]});

  // Past the limit the block is refused, not delivered.
  std::vector<std::uint8_t> huge(os::bus::kDefaultCopyDataLimit + 1, 1);
  EXPECT_FALSE(os::SendCopyData(window, own, 2, huge, 1000ms).has_value());
  EXPECT_EQ(Output(peer, "Audio", "Capture"), "");
  os::DestroyWindowHandle(own);
}

TEST_F(Bus, SendWithTimeoutToAPeerThatDoesNotAnswerReturnsAfterTheTimeout) {
  StartPeer("Slow", "slow");
  const os::WindowHandle window = os::bus::FindWindow("Slow", "slow");
  ASSERT_NE(window, 0u);
  const auto start = std::chrono::steady_clock::now();
  const auto result =
      os::SendMessageTimeout(window, os::RegisterMessage("Test_Block"), 3000, 0, 200ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.has_value());
  EXPECT_GE(waited, 190ms);
  EXPECT_LT(waited, 2000ms);
}

TEST_F(Bus, MessagesNotMeantForOtherProcessesAreDropped) {
  QProcess& peer = StartPeer("P", "p");
  const os::WindowHandle window = os::bus::FindWindow("P", "p");
  ASSERT_NE(window, 0u);
  // Registered, but not accepted from outside; numeric messages never leave the process.
  EXPECT_EQ(os::SendMessage(window, os::RegisterMessage("Test_NotAccepted"), 1, 1), 0);
  EXPECT_TRUE(os::PostMessage(window, os::RegisterMessage("Test_NotAccepted"), 1, 1));
  EXPECT_FALSE(os::PostMessage(window, os::kMsgUser + 0x79, 1, 1));
  EXPECT_EQ(Output(peer, "P", "p"), "");
  EXPECT_EQ(os::SendMessage(window, os::RegisterMessage("Test_Ping"), 1, 1), 2);
}

// Raw frames written straight to the peer's socket.
class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Write(const std::vector<std::uint8_t>& bytes) {
    [[maybe_unused]] auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Waits up to the bound for bytes: their count, 0 at the end of the stream, -1 on time-out.
  int ReadSome(int boundMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, boundMs) <= 0) return -1;
    std::uint8_t buffer[4096];
    return static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST_F(Bus, MalformedFramesAreDroppedAndThePeerKeepsAnswering) {
  QProcess& peer = StartPeer("Target", "t");
  const std::string socket =
      (os::RuntimeFolder() / "bus" / (std::to_string(peer.processId()) + ".sock")).string();
  using os::bus::wire::Type;
  using os::bus::wire::Writer;
  const auto post = [](std::uint32_t target, const char* name) {
    return Writer(Type::Post, 1).U32(target).Str(name).I64(5).I64(6).Frame();
  };
  {
    RawClient bad(socket);
    ASSERT_TRUE(bad.Connected());
    bad.Write({'n', 'o', 'p', 'e', 0, 0, 0, 0});  // bad magic
  }
  {
    RawClient oversized(socket);
    std::vector<std::uint8_t> header = Writer(Type::Query, 1).Frame();
    header[4] = header[5] = header[6] = 0xFF;  // announces ~16 MiB
    oversized.Write(header);
  }
  {
    RawClient truncated(socket);
    auto frame = post(0, "Test_Post");
    frame.resize(frame.size() - 5);
    truncated.Write(frame);
  }
  {
    RawClient junk(socket);
    junk.Write(Writer(Type::Post, 1).U32(0).Str("Test_Post").Frame());  // parameters missing
    junk.Write(Writer(static_cast<Type>(0x42), 1).Frame());             // unknown type
    junk.Write(post(987654, "Test_Post"));                              // unknown window
    junk.Write(Writer(Type::CopyData, 1).U32(1).U32(1).U64(1).U32(0xFFFFFFF0).Frame());
  }
  EXPECT_EQ(Output(peer, "Target", "t"), "");
  const os::WindowHandle window = os::bus::FindWindow("Target", "t");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(os::SendMessage(window, os::RegisterMessage("Test_Ping"), 2, 3), 5);
}

TEST_F(Bus, SocketsOfEndedProcessesAreCleanedUp) {
  QProcess& peer = StartPeer("Gone", "g");
  const auto socket = os::RuntimeFolder() / "bus" / (std::to_string(peer.processId()) + ".sock");
  ASSERT_TRUE(std::filesystem::exists(socket));
  peer.kill();  // no chance to remove its own socket
  peer.waitForFinished(2000);
  EXPECT_EQ(os::bus::FindWindow("Gone", "g"), 0u);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(Bus, SecondStartHandsOverToTheFirstAndExitsZero) {
  std::vector<os::LParam> handovers;
  const auto product = os::RegisterMessage("Test Product");
  os::bus::AcceptFromOtherProcesses("Test Product");
  const os::WindowHandle own =
      os::CreateWindowHandle([&](std::uint32_t m, os::WParam, os::LParam l) {
        if (m == product) handovers.push_back(l);
        return os::LResult{0};
      });
  ASSERT_TRUE(os::bus::RegisterTopLevel(own, "Test Product", "main"));
  EXPECT_EQ(Run({"instance", "Test Product"}), "first");  // nobody holds it yet

  {
    os::SingleInstanceLock ours("Test Product");
    ASSERT_TRUE(ours.Acquired());
    QProcess second;
    second.start(BUS_PEER, {"instance", "Test Product"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()).trimmed(), "handed over");
    ASSERT_TRUE(PumpUntil([&] { return !handovers.empty(); }));
    EXPECT_EQ(handovers.front(), 1);
  }
  // Released with its holder.
  EXPECT_TRUE(os::SingleInstanceLock("Test Product").Acquired());
  os::DestroyWindowHandle(own);
}

std::size_t OpenDescriptors(qint64 pid) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error))
    ++count;
  return count;
}

// Processor time a process has used so far.
std::chrono::milliseconds CpuTime(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));  // the name may hold spaces
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stoll(field);  // user and system time
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

std::string SocketOfPeer(const QProcess& peer) {
  return (os::RuntimeFolder() / "bus" / (std::to_string(peer.processId()) + ".sock")).string();
}

TEST_F(Bus, LinksToProcessesThatHaveEndedAreReleased) {
  // Each short-lived process asks our window something, and our window answers it: the link made
  // for the answer must go with the process, or every asker costs a descriptor for good.
  int asked = 0;
  os::WindowHandle own = 0;
  own = os::CreateWindowHandle([&](std::uint32_t m, os::WParam, os::LParam l) {
    if (m != os::kMsgCopyData) return os::LResult{0};
    const os::WindowHandle sender = reinterpret_cast<const os::CopyData*>(l)->sender;
    ++asked;
    os::PostCall(own, [&own, sender] {
      const std::uint8_t byte = 1;
      os::SendCopyData(sender, own, 2, {&byte, 1}, 2000ms);
    });
    return os::LResult{1};
  });
  ASSERT_TRUE(os::bus::RegisterTopLevel(own, "Own", "own"));
  const auto askOnce = [] {
    QProcess asker;
    asker.start(BUS_PEER, {"ask", "Own", "own"});
    EXPECT_TRUE(PumpUntil([&] { return asker.state() == QProcess::NotRunning; }, 15s));
    return QString::fromUtf8(asker.readAllStandardOutput()).trimmed();
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(askOnce(), "answered");  // what is made once is made now
  const std::size_t before = OpenDescriptors(::getpid());
  for (int i = 0; i < 40; ++i) ASSERT_EQ(askOnce(), "answered") << i;
  EXPECT_EQ(asked, 43);
  EXPECT_TRUE(PumpUntil([&] { return OpenDescriptors(::getpid()) <= before + 2; }))
      << OpenDescriptors(::getpid()) << " descriptors open, " << before << " before";
  os::DestroyWindowHandle(own);
}

TEST_F(Bus, ConnectionsHeldOpenLockNobodyOut) {
  // Ten processes hold ten idle connections each to the peer: more than one process may keep, and
  // more than all together may. The peer keeps a bounded number, and newcomers still get in.
  QProcess& peer = StartPeer("Busy", "busy");
  const std::size_t idle = OpenDescriptors(peer.processId());
  std::vector<std::unique_ptr<QProcess>> holders;
  for (int i = 0; i < 10; ++i) {
    holders.push_back(std::make_unique<QProcess>());
    holders.back()->start(BUS_PEER, {"hold", QString::fromStdString(SocketOfPeer(peer)), "10"});
    ASSERT_TRUE(holders.back()->waitForReadyRead(10000));
    EXPECT_EQ(holders.back()->readLine().trimmed(), "held 10");
  }
  const os::WindowHandle window = os::bus::FindWindow("Busy", "busy");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(os::SendMessageTimeout(window, os::RegisterMessage("Test_Ping"), 2, 2, 10000ms),
            std::optional<os::LResult>(4));
  EXPECT_EQ(Run({"broadcast", "Test_Broadcast", "1", "2"}), "reached 1");
  EXPECT_EQ(Output(peer, "Busy", "busy"), "Test_Broadcast 1 2");
  EXPECT_LE(OpenDescriptors(peer.processId()), idle + os::bus::kMaxConnections + 2);
  for (auto& holder : holders) {
    holder->closeWriteChannel();
    holder->waitForFinished(5000);
  }
}

TEST_F(Bus, QuietConnectionsAreClosedAfterTheIdleLimit) {
  QProcess peer;
  peer.start(BUS_PEER, {"serve", "Idle", "idle", "1000"});
  ASSERT_TRUE(peer.waitForReadyRead(10000));
  ASSERT_EQ(peer.readLine().trimmed(), "ready");
  const std::string socket = SocketOfPeer(peer);

  // One that sends nothing is closed: its read ends with the end of the stream.
  RawClient quiet(socket);
  ASSERT_TRUE(quiet.Connected());
  EXPECT_EQ(quiet.ReadSome(10000), 0);

  // One that keeps asking is kept: every query is answered, over more than the limit.
  RawClient busy(socket);
  ASSERT_TRUE(busy.Connected());
  for (int i = 0; i < 15; ++i) {
    busy.Write(os::bus::wire::Writer(os::bus::wire::Type::Query, 1).Frame());
    EXPECT_GT(busy.ReadSome(10000), 0) << i;
    std::this_thread::sleep_for(100ms);  // spread over more than the limit: time is the point
  }
  peer.kill();
  peer.waitForFinished(2000);
}

TEST_F(Bus, OutOfDescriptorsTheListenerWaitsInsteadOfSpinningAndRecovers) {
  // The peer can open two more descriptors; twelve clients connect. Accepting fails with EMFILE
  // while their connections wait in the queue: the peer must neither spin on it nor end.
  QProcess peer;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HALVEX_DEBUG", "1");  // its trace says when it runs out of descriptors
  peer.setProcessEnvironment(environment);
  peer.start(BUS_PEER, {"serve", "Starved", "starved", "30000", "2"});
  ASSERT_TRUE(peer.waitForReadyRead(10000));
  ASSERT_EQ(peer.readLine().trimmed(), "ready");
  const std::string socket = SocketOfPeer(peer);
  // One connection comes and goes first. Under the sanitizers every first check of a type needs
  // two descriptors of its own, and without them reports a false error: the checks on the way a
  // connection ends are made now, while descriptors are there.
  const std::size_t idle = OpenDescriptors(peer.processId());
  auto first = std::make_unique<RawClient>(socket);
  ASSERT_TRUE(PumpUntil([&] { return OpenDescriptors(peer.processId()) > idle; }));  // accepted
  first.reset();
  ASSERT_TRUE(PumpUntil([&] { return OpenDescriptors(peer.processId()) == idle; }));
  // ... and the rest of that connection's end has run: the peer is back to waiting.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::ProcessAsleep(peer.processId()); }));
  {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 12; ++i) clients.push_back(std::make_unique<RawClient>(socket));
    // The peer meets the limit.
    peer.setReadChannel(QProcess::StandardError);
    QByteArray trace;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      peer.waitForReadyRead(50);
      trace += peer.readAllStandardError();
      return trace.contains("bus: out of descriptors");
    }));
    const auto cpuBefore = CpuTime(peer.processId());
    const auto start = std::chrono::steady_clock::now();
    // What it does over a stretch of time is what is measured: this waits out that stretch.
    std::this_thread::sleep_for(2000ms);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // A spinning listener keeps a processor busy; a waiting one uses next to nothing.
    EXPECT_LT(CpuTime(peer.processId()) - cpuBefore, elapsed / 10);
    EXPECT_EQ(peer.state(), QProcess::Running);
  }
  // The clients have gone: the peer answers again, once its pause is over.
  os::WindowHandle window = 0;
  ASSERT_TRUE(
      PumpUntil([&] { return (window = os::bus::FindWindow("Starved", "starved")) != 0; }, 10s));
  EXPECT_EQ(os::SendMessageTimeout(window, os::RegisterMessage("Test_Ping"), 5, 6, 10000ms),
            std::optional<os::LResult>(11));
  peer.kill();
  peer.waitForFinished(2000);
}

}  // namespace
