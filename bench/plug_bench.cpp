// From plugging an emulated device to its tab being visible in the real main window (offscreen,
// in this process, virtual HID backend): the detection pass, the slot report, the page's attach.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>

#include "MainWindowBench.h"
#include "app/MainWnd.h"
#include "emulator/Emulator.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/hid/Hid.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"
#include "windows/DeviceOption.h"

using namespace DuiLib;

namespace {

using bench::Pump;

void PlugToVisibleTab(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  auto* window = new CMainWnd;
  window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
  Pump([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); });
  CTarnwellUSBDevice* mouse = window->Pages(device::PageType::Mouse).front();
  const auto visible = [&] {
    return mouse->Channel().IsOpen() &&
           static_cast<CDeviceOptionUI*>(mouse->SelectorTab())->IsTabVisible();
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    emulator.PlugCable(emu::Kind::Mouse);
    if (!Pump(visible)) {
      state.SkipWithError("the tab did not show");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    emulator.UnplugCable(emu::Kind::Mouse);
    if (!Pump([&] { return !visible(); })) {
      state.SkipWithError("the tab did not hide");
      break;
    }
  }
  DestroyWindow(window->GetHWND());
  QCoreApplication::processEvents();
  delete window;
}
BENCHMARK(PlugToVisibleTab)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One frame of an animated keyboard on screen: every light takes a new colour, and the picture of
// the keyboard is painted again (what the window does at each step of an effect).
void RepaintAnimatedKeyboard(benchmark::State& state) {
  bench::SetupProgram();
  emu::Emulator emulator;
  emulator.PlugCable(emu::Kind::Keyboard);
  auto* window = new CMainWnd;
  window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
  Pump([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); });
  window->AdjustDpi();
  CTarnwellUSBDevice* keyboard = window->Pages(device::PageType::Keyboard).front();
  if (!Pump([&] { return keyboard->Channel().IsOpen() && keyboard->IsVisible(); })) {
    state.SkipWithError("no keyboard page");
    return;
  }
  Pump([] { return false; }, std::chrono::milliseconds(200));
  CControlUI* panel = window->PaintManager().FindSubControlByName(keyboard, "device_key_light");
  if (!panel) {
    state.SkipWithError("no keyboard picture");
    return;
  }
  const RECT rc = panel->GetPos();
  RECT client{};
  GetClientRect(window->GetHWND(), &client);
  QImage image(client.right, client.bottom, QImage::Format_ARGB32_Premultiplied);
  std::uint8_t level = 0;
  for (auto _ : state) {
    level = static_cast<std::uint8_t>(level + 7);
    for (int i = 0; i < 170; ++i)
      keyboard->SetLedColour(i, 0x0040C0FFu | static_cast<std::uint32_t>(level) << 24);
    keyboard->RefreshLightButtons();
    QPainter painter(&image);
    window->PaintManager().GetImpl()->Paint(painter, rc, rc);
  }
  DestroyWindow(window->GetHWND());
  QCoreApplication::processEvents();
  delete window;
}
BENCHMARK(RepaintAnimatedKeyboard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
