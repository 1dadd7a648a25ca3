// The desktop-wide input hook under X11, on a private X server (Xvfb) fed through XTest:
// - latency from an injected key (sent with XFlush) to its handler running on the user-interface
//   thread (the median over the run is the "median_us" counter);
// - the reader thread's wake-ups while no input arrives (voluntary context switches over 1 s).
// Without Xvfb both are skipped with a message.
#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Xvfb.h"
#include "platform/hook/X11Hook.h"
#include "platform/os/Window.h"

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef None

namespace {

using Clock = std::chrono::steady_clock;

struct Rig {
  bench::Xvfb server;
  Display* injector = nullptr;
  os::WindowHandle window = os::CreateWindowHandle({});
  std::unique_ptr<hook::X11Hook> hook;

  Rig() {
    if (server.display().empty()) return;
    injector = XOpenDisplay(server.display().c_str());
    hook = std::make_unique<hook::X11Hook>(server.display());
  }
  ~Rig() {
    hook.reset();
    if (injector) XCloseDisplay(injector);
    os::DestroyWindowHandle(window);
  }
};

void KeyToHandler(benchmark::State& state) {
  Rig rig;
  if (!rig.injector) {
    state.SkipWithError("no X display (Xvfb did not start)");
    return;
  }
  long handled = 0;
  Clock::time_point handledAt;
  hook::Handlers handlers;
  handlers.key = [&](const hook::KeyEvent&) {
    handledAt = Clock::now();
    ++handled;
  };
  if (!rig.hook->Start(rig.window, handlers)) {
    state.SkipWithError("the hook did not start");
    return;
  }
  // Wakes the wait below now and then, so a lost event ends the run instead of hanging it.
  QTimer guard;
  guard.start(200);
  const unsigned keycode = KEY_A + 8;
  bool down = true;
  std::vector<double> latencies;
  for (auto _ : state) {
    const long before = handled;
    const auto sent = Clock::now();
    XTestFakeKeyEvent(rig.injector, keycode, down, CurrentTime);
    XFlush(rig.injector);
    down = !down;
    const auto deadline = sent + std::chrono::seconds(5);
    while (handled == before && Clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (handled == before) {
      state.SkipWithError("an injected key did not arrive");
      break;
    }
    const std::chrono::duration<double> latency = handledAt - sent;
    state.SetIterationTime(latency.count());
    latencies.push_back(latency.count() * 1e6);
  }
  if (!latencies.empty()) {
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
  }
}
BENCHMARK(KeyToHandler)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

long VoluntarySwitches(const std::string& task) {
  std::ifstream status(task + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  return -1;
}

// The task of this process's thread with that name, or empty.
std::string TaskNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    if (std::getline(comm, text) && text == name) return task.path();
  }
  return {};
}

void IdleWakeups(benchmark::State& state) {
  Rig rig;
  if (!rig.injector) {
    state.SkipWithError("no X display (Xvfb did not start)");
    return;
  }
  hook::Handlers handlers;
  handlers.key = [](const hook::KeyEvent&) {};
  handlers.button = [](const hook::ButtonEvent&) {};
  if (!rig.hook->Start(rig.window, handlers)) {
    state.SkipWithError("the hook did not start");
    return;
  }
  const std::string task = TaskNamed("hook-x11");
  if (task.empty()) {
    state.SkipWithError("no reader thread found");
    return;
  }
  long wakeups = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past its start-up
    const long before = VoluntarySwitches(task);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    wakeups = VoluntarySwitches(task) - before;
  }
  state.counters["wakeups_per_s"] = static_cast<double>(wakeups);
}
BENCHMARK(IdleWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
