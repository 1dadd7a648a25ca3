// Start-up of the whole program, without devices and with three simulated ones:
// - offscreen, from exec to the end of its first paint (the program says so on its output, then
//   quits), and the resident memory it reached;
// - under Xvfb, from exec to its top-level window being mapped, and the resident memory 1.5 s
//   later (the program is then ended).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "Xvfb.h"

namespace {

std::vector<std::string> Devices(bool devices) {
  if (!devices) return {};
  return {"HALVEX_SIMULATE=keyboard,mouse,mousepad"};
}

// Reads the pipe until a line holding `text` arrives; false at its end or after `bound`.
bool WaitForLine(int fd, std::string_view text, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  std::string seen;
  char buffer[512];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(text) != std::string::npos) return true;
  }
}

void StartToFirstPaint(benchmark::State& state, bool devices) {
  auto extra = Devices(devices);
  extra.emplace_back("HALVEX_QUIT_AFTER_SHOW=1");
  bench::ProgramRun run("startup", extra);

  long maxRssKiB = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    int output = -1;
    const pid_t pid = run.Start(&output);
    if (pid == 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    // The program says when its first paint has ended; its exit is not part of the start.
    const bool painted = WaitForLine(output, "first paint", std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    close(output);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
    maxRssKiB = std::max(maxRssKiB, usage.ru_maxrss);
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  state.counters["max_rss_MiB"] = static_cast<double>(maxRssKiB) / 1024.0;
}
BENCHMARK_CAPTURE(StartToFirstPaint, NoDevice, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(StartToFirstPaint, ThreeDevices, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Waits for a top-level window to be mapped on the display; false after `bound`.
bool WaitForMap(Display* display, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

void StartToMappedWindowXvfb(benchmark::State& state, bool devices) {
  bench::Xvfb server;
  Display* display = server.display().empty() ? nullptr : XOpenDisplay(server.display().c_str());
  if (!display) {
    state.SkipWithError("no Xvfb");
    for (auto _ : state) {
    }
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  bench::ProgramRun run("startup-x", Devices(devices), server.display());
  long rssKiB = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = run.Start();
    if (pid == 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    const bool mapped = WaitForMap(display, std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    rssKiB = std::max(rssKiB, bench::ProgramRun::StatusKiB(pid, "VmRSS"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The unmap and destroy of the ended program are not the next run's map.
    XSync(display, True);
    if (!mapped) {
      state.SkipWithError("no window was mapped");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  state.counters["rss_after_1500ms_MiB"] = static_cast<double>(rssKiB) / 1024.0;
  XCloseDisplay(display);
}
BENCHMARK_CAPTURE(StartToMappedWindowXvfb, NoDevice, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(StartToMappedWindowXvfb, ThreeDevices, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
