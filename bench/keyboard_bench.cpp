// The keyboard page in the real main window (offscreen, in this process, virtual HID backend),
// against the emulated keyboard answering each report after 1 ms:
// - from plugging the keyboard to its page showing the keyboard's settings (the window's attach
//   timer included), and the page's attach alone against the bound the bus sets on its exchanges;
// - CPU of the page's lighting thread and of its frame thread over a few seconds, in the streaming
//   mode and in an animated one.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MainWindowBench.h"
#include "app/MainWnd.h"
#include "devices/KeyboardDevice.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"
#include "windows/DeviceKeyButton.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

constexpr auto kReplyDelay = std::chrono::milliseconds(1);
constexpr double kConfigEndWaitMs = 10;  // the keyboard's wait before it ends a configuration

using bench::Pump;

struct Window {
  CMainWnd* window = new CMainWnd;
  CTarnwellKeyboardDevice* keyboard = nullptr;
  Window() {
    window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
    Pump([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); });
    keyboard = static_cast<CTarnwellKeyboardDevice*>(
        window->Pages(device::PageType::Keyboard).front()->GetInterface("TarnwellKeyboardDevice"));
  }
  ~Window() {
    DestroyWindow(window->GetHWND());
    QCoreApplication::processEvents();
    delete window;
  }
};

// CPU seconds a thread of this process used, by its name.
double ThreadCpuSeconds(const std::string& name) {
  double total = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    std::getline(comm, n);
    if (n != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) {
        stime = std::stoll(field);
        break;
      }
    }
    total += static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return total;
}

// Plugs the emulated keyboard and waits for its page to show its settings.
bool PlugKeyboard(Window& w, emu::Emulator& emulator) {
  bool attached = false;
  w.keyboard->SetAttachedHandler([&] { attached = true; });
  emulator.PlugCable(emu::Kind::Keyboard);
  const bool ok = Pump([&] { return attached; });
  w.keyboard->SetAttachedHandler({});
  return ok;
}

void PlugToKeyboardSettings(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  Window w;
  int attaches = 0;
  w.keyboard->SetAttachedHandler([&] { ++attaches; });
  for (auto _ : state) {
    const int before = attaches;
    const auto start = std::chrono::steady_clock::now();
    emulator.PlugCable(emu::Kind::Keyboard);
    emulator.DeviceOf(emu::Kind::Keyboard)->SetReplyDelay(kReplyDelay);
    if (!Pump([&] { return attaches > before; })) {
      state.SkipWithError("the keyboard's settings did not show");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    emulator.UnplugCable(emu::Kind::Keyboard);
    if (!Pump([&] { return !w.keyboard->Channel().IsOpen(); })) {
      state.SkipWithError("the keyboard did not go");
      break;
    }
  }
}
BENCHMARK(PlugToKeyboardSettings)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The page's own part: its exchanges with the keyboard and showing what they brought.
void KeyboardAttachAgainstBusBound(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  Window w;
  if (!PlugKeyboard(w, emulator)) {
    state.SkipWithError("no keyboard");
    return;
  }
  int attaches = 0;
  w.keyboard->SetAttachedHandler([&] { ++attaches; });
  emu::Firmware& firmware = *emulator.DeviceOf(emu::Kind::Keyboard);
  firmware.SetReplyDelay(kReplyDelay);
  double boundMs = 0;
  for (auto _ : state) {
    const int before = attaches;
    firmware.ClearTraffic();
    const auto start = std::chrono::steady_clock::now();
    w.keyboard->OnAttached();
    if (!Pump([&] { return attaches > before; })) {
      state.SkipWithError("the attach did not end");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    int replies = 0;
    for (const auto& record : firmware.Traffic()) replies += record.request ? 0 : 1;
    boundMs =
        replies * std::chrono::duration<double, std::milli>(kReplyDelay).count() + kConfigEndWaitMs;
  }
  state.counters["bus_bound_ms"] = boundMs;
}
BENCHMARK(KeyboardAttachAgainstBusBound)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void LightingThreadCpu(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  Window w;
  if (!PlugKeyboard(w, emulator)) {
    state.SkipWithError("no keyboard");
    return;
  }
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  w.keyboard->SetLightingState({.mode = mode, .brightness = 4, .speed = 2, .multiColour = 1});
  double lighting = 0, frames = 0, seconds = 0;
  for (auto _ : state) {
    const double lighting0 = ThreadCpuSeconds("kb lighting");
    const double frames0 = ThreadCpuSeconds("page");
    const auto start = std::chrono::steady_clock::now();
    // The window runs as it does for a user: its timers repaint the changed lights.
    Pump([] { return false; }, std::chrono::milliseconds(5000));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lighting = ThreadCpuSeconds("kb lighting") - lighting0;
    frames = ThreadCpuSeconds("page") - frames0;
    state.SetIterationTime(seconds);
  }
  state.counters["lighting_thread_percent_of_one_core"] = 100 * lighting / seconds;
  state.counters["frame_threads_percent_of_one_core"] = 100 * frames / seconds;
}
// 29: streaming to the keyboard; 5: breathing, a mode the thread animates.
BENCHMARK(LightingThreadCpu)
    ->Arg(29)
    ->Arg(5)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Main-thread CPU time of one preview frame: every light of the keyboard picture takes a new
// colour, the window's frame timer refreshes the light buttons and the picture repaints (the
// keyboard in a still mode, so that only the benchmark changes colours). Offscreen, or under Xvfb
// when run with QT_QPA_PLATFORM=xcb and a DISPLAY.
void LightFrameMainThreadCpu(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  Window w;
  if (!PlugKeyboard(w, emulator)) {
    state.SkipWithError("no keyboard");
    return;
  }
  w.keyboard->SetLightingState({.mode = 6, .brightness = 4, .speed = 2, .red = 255});
  Pump([] { return false; }, std::chrono::milliseconds(300));
  const auto& lights = w.keyboard->LightButtons();
  CDeviceKeyButtonUI* probe = nullptr;
  for (CDeviceKeyButtonUI* light : lights)
    if (light && light->IsVisible()) probe = light;
  if (!probe) {
    state.SkipWithError("no light in sight");
    return;
  }
  const auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  std::uint32_t step = 0;
  for (auto _ : state) {
    ++step;
    const std::uint64_t paints = probe->LightPaints();
    const double before = threadCpu();
    for (std::size_t i = 0; i < w.keyboard->LedCount(); ++i)
      w.keyboard->SetLedColour(static_cast<int>(i),
                               0xFF000000u | ((step * 37u) & 0xFFu) << 8 | (i & 0xFFu));
    // Waiting blocks (a spinning wait would count as the frame's cost).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (probe->LightPaints() == paints && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (probe->LightPaints() == paints) {
      state.SkipWithError("the lights did not repaint");
      break;
    }
    state.SetIterationTime(threadCpu() - before);
  }
}
BENCHMARK(LightFrameMainThreadCpu)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
