// A second process for the bus tests and benchmark.
//   bus_peer serve <class> <title> [idle ms] [spare descriptors]
//                                    registers a window, prints "ready", answers until "Test_Quit";
//                                    with spare descriptors, its descriptor limit leaves only that
//                                    many
//   bus_peer broadcast <name> <w> <l> broadcasts and prints how many processes it reached
//   bus_peer instance <name>         takes the single-instance lock or hands over (exit 0 either
//   way) bus_peer ask <class> <title>     sends copy-data to the window, prints "answered" once the
//   window
//                                    has answered with copy-data of its own, then ends
//   bus_peer hold <socket> <n>       opens n connections to a socket, sends nothing, prints "held"
//                                    and keeps them until its standard input closes
// What the served window receives is printed one line each, so tests can read it.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Bus.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Window.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Lowers the descriptor limit to what is open now plus `spare`.
void LeaveSpareDescriptors(int spare) {
  std::size_t open = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++open;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = open + static_cast<rlim_t>(spare);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int Serve(int argc, char** argv, const char* className, const char* title) {
  QCoreApplication app(argc, argv);
  if (argc >= 5) os::bus::SetIdleLimit(std::chrono::milliseconds(std::stol(argv[4])));
  const auto ping = os::RegisterMessage("Test_Ping");
  const auto post = os::RegisterMessage("Test_Post");
  const auto block = os::RegisterMessage("Test_Block");
  const auto quit = os::RegisterMessage("Test_Quit");
  const auto secret = os::RegisterMessage("Test_NotAccepted");
  for (const char* name : {"Test_Ping", "Test_Post", "Test_Block", "Test_Quit", "Test_Broadcast"})
    os::bus::AcceptFromOtherProcesses(name);
  const auto broadcast = os::RegisterMessage("Test_Broadcast");

  const os::WindowHandle window = os::CreateWindowHandle([=](std::uint32_t msg, os::WParam w,
                                                             os::LParam l) -> os::LResult {
    if (msg == ping) return static_cast<os::LResult>(w) + l;
    if (msg == post || msg == broadcast || msg == secret) {
      Say(os::RegisteredMessageName(msg) + " " + std::to_string(w) + " " + std::to_string(l));
      return 0;
    }
    if (msg == block) {
      // A window that is busy for as long as it is told: the tests' slow receiver.
      std::this_thread::sleep_for(std::chrono::milliseconds(w));
      return 1;
    }
    if (msg == quit) {
      QCoreApplication::quit();
      return 1;
    }
    if (msg == os::kMsgCopyData) {
      const auto* data = reinterpret_cast<const os::CopyData*>(l);
      unsigned sum = 0;
      for (std::uint8_t b : data->bytes) sum = sum * 31 + b;
      Say("copy " + std::to_string(data->id) + " " + std::to_string(data->bytes.size()) + " " +
          std::to_string(sum) + " sender-known " + std::to_string(data->sender != 0));
      // Answer the sender with a copy of its first byte, proving the sender can be reached.
      if (data->sender != 0 && !data->bytes.empty())
        os::SendCopyData(data->sender, 0, 99, data->bytes.first(1), std::chrono::milliseconds(500));
      return static_cast<os::LResult>(data->bytes.size());
    }
    return 0;
  });
  if (!os::bus::RegisterTopLevel(window, className, title)) return 2;
  if (argc >= 6) LeaveSpareDescriptors(std::stoi(argv[5]));
  Say("ready");
  const int code = QCoreApplication::exec();
  os::DestroyWindowHandle(window);
  return code;
}

int Ask(int argc, char** argv, const char* className, const char* title) {
  QCoreApplication app(argc, argv);
  bool answered = false;
  const os::WindowHandle self =
      os::CreateWindowHandle([&](std::uint32_t msg, os::WParam, os::LParam) -> os::LResult {
        if (msg != os::kMsgCopyData) return 0;
        answered = true;
        QCoreApplication::quit();
        return 1;
      });
  os::bus::RegisterTopLevel(self, "Asker", "asker " + std::to_string(::getpid()));
  const os::WindowHandle target = os::bus::FindWindow(className, title);
  const std::uint8_t byte = 7;
  if (!target || !os::SendCopyData(target, self, 1, {&byte, 1}, std::chrono::milliseconds(5000)))
    return 3;
  QTimer::singleShot(10000, &app, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  os::DestroyWindowHandle(self);
  os::bus::Shutdown();
  Say(answered ? "answered" : "no answer");
  return answered ? 0 : 4;
}

int Hold(const std::string& path, int count) {
  std::vector<int> held;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      held.push_back(fd);
    else
      ::close(fd);
  }
  Say("held " + std::to_string(held.size()));
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  for (const int fd : held) ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "serve") == 0) return Serve(argc, argv, argv[2], argv[3]);
  if (argc >= 5 && std::strcmp(argv[1], "broadcast") == 0) {
    const auto reached = os::bus::Broadcast(argv[2], std::stoul(argv[3]), std::stol(argv[4]));
    Say("reached " + std::to_string(reached));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "instance") == 0) {
    os::SingleInstanceLock lock(argv[2]);
    if (lock.HeldElsewhere()) {
      os::bus::Broadcast(argv[2], 0, 1);
      Say("handed over");
      return 0;
    }
    Say(lock.Acquired() ? "first" : "no lock");
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "ask") == 0) return Ask(argc, argv, argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], std::stoi(argv[3]));
  std::fprintf(stderr, "usage: bus_peer serve|broadcast|instance|ask|hold ...\n");
  return 64;
}
