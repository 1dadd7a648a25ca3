// A second process for the bus tests and benchmark.
//   bus_peer serve <class> <title>   registers a window, prints "ready", answers until "Test_Quit"
//   bus_peer broadcast <name> <w> <l> broadcasts and prints how many processes it reached
//   bus_peer instance <name>         takes the single-instance lock or hands over (exit 0 either way)
// What the served window receives is printed one line each, so tests can read it.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os/Bus.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Window.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Serve(int argc, char** argv, const char* className, const char* title) {
  QCoreApplication app(argc, argv);
  const auto ping = os::RegisterMessage("Test_Ping");
  const auto post = os::RegisterMessage("Test_Post");
  const auto block = os::RegisterMessage("Test_Block");
  const auto quit = os::RegisterMessage("Test_Quit");
  const auto secret = os::RegisterMessage("Test_NotAccepted");
  for (const char* name : {"Test_Ping", "Test_Post", "Test_Block", "Test_Quit", "Test_Broadcast"})
    os::bus::AcceptFromOtherProcesses(name);
  const auto broadcast = os::RegisterMessage("Test_Broadcast");

  const os::WindowHandle window = os::CreateWindowHandle(
      [=](std::uint32_t msg, os::WParam w, os::LParam l) -> os::LResult {
        if (msg == ping) return static_cast<os::LResult>(w) + l;
        if (msg == post || msg == broadcast || msg == secret) {
          Say(os::RegisteredMessageName(msg) + " " + std::to_string(w) + " " + std::to_string(l));
          return 0;
        }
        if (msg == block) {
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
  Say("ready");
  const int code = QCoreApplication::exec();
  os::DestroyWindowHandle(window);
  return code;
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
  std::fprintf(stderr, "usage: bus_peer serve|broadcast|instance ...\n");
  return 64;
}
