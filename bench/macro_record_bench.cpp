// Recording a macro in the real main window (offscreen, in this process, emulated keyboard), with
// the real X11 hook reading a private X server (Xvfb) that XTest feeds:
// - latency from an injected key (sent with XFlush) to its new row in the macro panel's action list
//   (the median over the run is the "median_us" counter);
// - the main thread's wake-ups over 1 s while recording and nothing is typed, next to the same
//   window not recording (voluntary context switches; the timer that ends the second counts one).
// Without Xvfb both are skipped with a message. The user's own display is never typed into.
#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MainWindowBench.h"
#include "Xvfb.h"
#include "app/MainWnd.h"
#include "devices/KeyboardDevice.h"
#include "emulator/Emulator.h"
#include "panels/DeviceHook.h"
#include "panels/MacroControl.h"
#include "platform/hook/X11Hook.h"

// Last: Xlib's macros (None, Bool, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef None

using namespace DuiLib;

namespace {

using Clock = std::chrono::steady_clock;
using bench::Pump;

// The main window on the keyboard's macro tab, with one new macro and its hook on the private
// server. `error` says what failed when the rig is not usable.
struct Rig {
  bench::Xvfb server;
  std::unique_ptr<emu::Emulator> emulator;
  CMainWnd* window = nullptr;
  CTarnwellKeyboardDevice* keyboard = nullptr;
  CMacroControlUI* panel = nullptr;
  Display* injector = nullptr;
  const char* error = nullptr;  // a literal

  Rig() {
    if (server.display().empty()) {
      error = "no X display (Xvfb did not start)";
      return;
    }
    injector = XOpenDisplay(server.display().c_str());
    if (!injector) {
      error = "cannot open the private X display";
      return;
    }
    bench::SetupProgram();
    emulator = std::make_unique<emu::Emulator>();
    window = new CMainWnd;
    window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
    Pump([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); });
    const std::string display = server.display();
    window->DeviceHook().SetBackendFactory(
        [display] { return std::make_unique<hook::X11Hook>(display); });
    keyboard = static_cast<CTarnwellKeyboardDevice*>(
        window->Pages(device::PageType::Keyboard).front()->GetInterface("TarnwellKeyboardDevice"));
    int attaches = 0;
    keyboard->SetAttachedHandler([&attaches] { ++attaches; });
    emulator->PlugCable(emu::Kind::Keyboard);
    const bool attached = Pump([&] { return attaches > 0; });
    keyboard->SetAttachedHandler({});
    if (!attached || window->CurrentPage() != keyboard) {
      error = "the keyboard's page did not show";
      return;
    }
    auto* tab = static_cast<COptionUI*>(Control("macro_Op_tab"));
    panel = keyboard->MacroPanel();
    if (!tab || !panel) {
      error = "no macro panel";
      return;
    }
    tab->Selected(true);
    Click("macro_btn_name_add");
    if (panel->MacroNameList().empty()) error = "no macro was created";
  }
  ~Rig() {
    if (window) {
      DestroyWindow(window->GetHWND());
      QCoreApplication::processEvents();
      delete window;
    }
    emulator.reset();
    if (injector) XCloseDisplay(injector);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  CControlUI* Control(std::string_view name) {
    return window->PaintManager().FindSubControlByName(keyboard, name);
  }
  void Click(std::string_view name) {
    if (CControlUI* control = Control(name))
      window->PaintManager().SendNotify(control, DUI_MSGTYPE_CLICK);
  }
  // Starts recording through the page's own button; false (and `error` set) when the hook does
  // not read the private server.
  bool StartRecording() {
    Click("macro_btn_starredio");
    if (!panel->IsRecording()) {
      error = "recording did not start";
      return false;
    }
    if (!window->DeviceHook().Installed() ||
        window->DeviceHook().Reason() != hook::Unavailable::None) {
      error = "the hook does not read the private X server";
      return false;
    }
    return true;
  }
  // Ends the recording as the user does; the macro is saved.
  bool StopRecording() {
    Click("macro_btn_stopredio");
    if (panel->IsRecording()) {
      error = "recording did not stop";
      return false;
    }
    return true;
  }
};

void KeyToRow(benchmark::State& state) {
  Rig rig;
  if (rig.error || !rig.StartRecording()) {
    state.SkipWithError(rig.error);
    return;
  }
  // Wakes the wait below now and then, so a lost event ends the run instead of hanging it.
  QTimer guard;
  guard.start(200);
  // Down and up of one key in turn: the panel drops a second press of a key held down.
  const unsigned keycode = KEY_A + 8;
  bool down = true;
  std::vector<double> latencies;
  for (auto _ : state) {
    const int before = rig.panel->RowCount();
    const auto sent = Clock::now();
    XTestFakeKeyEvent(rig.injector, keycode, down, CurrentTime);
    XFlush(rig.injector);
    down = !down;
    const auto deadline = sent + std::chrono::seconds(5);
    int rows = before;
    while ((rows = rig.panel->RowCount()) == before && Clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto shown = Clock::now();
    if (rows == before) {
      state.SkipWithError("an injected key did not become a row");
      break;
    }
    const std::chrono::duration<double> latency = shown - sent;
    state.SetIterationTime(latency.count());
    latencies.push_back(latency.count() * 1e6);
  }
  // The key is left up, so the next recording starts from a clean state.
  if (!down) {
    XTestFakeKeyEvent(rig.injector, keycode, False, CurrentTime);
    XFlush(rig.injector);
  }
  const int recorded = rig.panel->RowCount();
  if (!rig.StopRecording()) {
    state.SkipWithError(rig.error);
    return;
  }
  state.counters["rows"] = recorded;
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_us"] = latencies[latencies.size() / 2];
  state.counters["p90_us"] = latencies[latencies.size() * 9 / 10];
}
// Below the panel's bound on recorded rows, so every key makes one.
static_assert(2000 < CMacroControlUI::kMaxRecordedRows);
BENCHMARK(KeyToRow)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

long VoluntarySwitches(const std::string& task) {
  std::ifstream status(task + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  return -1;
}

// Runs the event loop for `span`, waking only for what arrives. Not QEventLoop::exec: a closed
// main window asks the application to quit, and every later exec() would return at once.
void RunEventLoopFor(std::chrono::milliseconds span) {
  bool ended = false;
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, [&ended] { ended = true; });
  end.start(span);
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The main thread's voluntary context switches while its event loop runs for one second.
long MainThreadWakeupsOverOneSecond() {
  std::string task = "/proc/self/task/";
  task += std::to_string(getpid());
  RunEventLoopFor(std::chrono::milliseconds(100));  // past what the last step left queued
  const long before = VoluntarySwitches(task);
  RunEventLoopFor(std::chrono::seconds(1));
  return VoluntarySwitches(task) - before;
}

void IdleRecordingWakeups(benchmark::State& state) {
  Rig rig;
  if (rig.error) {
    state.SkipWithError(rig.error);
    return;
  }
  long recording = 0, notRecording = 0;
  for (auto _ : state) {
    notRecording = MainThreadWakeupsOverOneSecond();
    if (!rig.StartRecording()) {
      state.SkipWithError(rig.error);
      return;
    }
    recording = MainThreadWakeupsOverOneSecond();
    if (!rig.StopRecording()) {
      state.SkipWithError(rig.error);
      return;
    }
  }
  if (rig.panel->RowCount() != 0) {
    state.SkipWithError("a row was recorded while nothing was typed");
    return;
  }
  state.counters["recording_wakeups_per_s"] = static_cast<double>(recording);
  state.counters["not_recording_wakeups_per_s"] = static_cast<double>(notRecording);
}
BENCHMARK(IdleRecordingWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
