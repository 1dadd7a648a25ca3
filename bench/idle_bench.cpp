// The whole program left alone after it has settled: CPU time it uses per second of wall time, and
// how often its device detection thread woke. Without devices, with three simulated devices that
// show still colours, and with the three animating (synchronised breathing streamed by the host);
// under Xvfb, and the animated case offscreen as well.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include "ProgramRun.h"
#include "Xvfb.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// User plus system time of a process so far, in seconds: the process's CPU-time clock, in
// nanoseconds, threads that have ended included. The user and system times of /proc/<pid>/stat
// come in clock ticks of 10 ms: over 20 s at 1 % that is some 20 ticks, and one tick more or less
// moved a figure by 0.05 %.
double CpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec now{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &now) == 0)
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  // Without that clock: the ticks.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches of one task (a thread's folder under /proc/<pid>/task) so far.
long TaskSwitches(const std::filesystem::path& task) {
  std::ifstream status(task / "status");
  std::string line;
  long total = 0;
  while (std::getline(status, line))
    if (line.starts_with("voluntary_ctxt_switches:") ||
        line.starts_with("nonvoluntary_ctxt_switches:"))
      total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

// Context switches of the program's thread with the given name so far; -1 when there is none.
long ThreadSwitches(pid_t pid, const std::string& name) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) return TaskSwitches(task.path());
  }
  return -1;
}

// Context switches of all the program's threads so far.
long ProcessSwitches(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec))
    total += TaskSwitches(task.path());
  return total;
}

enum class Devices { None, Still, Animating };

void IdleCpu(benchmark::State& state, Devices devices, bool xvfb) {
  const char* seconds = std::getenv("HALVEX_IDLE_SECONDS");
  const int window = seconds ? std::max(5, std::atoi(seconds)) : 60;
  std::vector<std::string> extra;
  if (devices != Devices::None) extra.emplace_back("HALVEX_SIMULATE=keyboard,mouse,mousepad");
  if (devices == Devices::Animating) extra.emplace_back("HALVEX_SIMULATE_ANIMATE=1");
  std::unique_ptr<bench::Xvfb> server;
  if (xvfb) {
    server = std::make_unique<bench::Xvfb>();
    if (server->display().empty()) {
      state.SkipWithError("no Xvfb");
      for (auto _ : state) {
      }
      return;
    }
  }
  bench::ProgramRun run("idle", extra, server ? server->display() : std::string());
  double percent = 0;
  long wakeups = -1;
  double perSecond = 0;
  for (auto _ : state) {
    const pid_t pid = run.Start();
    if (pid == 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up and attach are not idle
    const double before = CpuSeconds(pid);
    const long switchesBefore = ThreadSwitches(pid, "halvex-detect");
    const long allBefore = ProcessSwitches(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(window));
    const double after = CpuSeconds(pid);
    const long switchesAfter = ThreadSwitches(pid, "halvex-detect");
    const long allAfter = ProcessSwitches(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (before < 0 || after < 0) {
      state.SkipWithError("cannot read the program's CPU time");
      break;
    }
    percent = 100.0 * (after - before) / wall;
    if (switchesBefore >= 0 && switchesAfter >= 0) wakeups = switchesAfter - switchesBefore;
    // Threads that ended during the window take their count with them: a floor, not a bound.
    perSecond = static_cast<double>(std::max(0L, allAfter - allBefore)) / wall;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_percent_of_one_core"] = percent;
  // Context switches of the detection thread over the window (-1: no such thread found).
  state.counters["detection_wakeups"] = static_cast<double>(wakeups);
  // Every wake-up costs the same kernel work, whatever the thread: the whole program's rate.
  state.counters["all_threads_wakeups_per_s"] = perSecond;
}

// The name the earlier figures were recorded under.
void IdleCpuWithThreeAnimatedDevices(benchmark::State& state) {
  IdleCpu(state, Devices::Animating, false);
}
BENCHMARK(IdleCpuWithThreeAnimatedDevices)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, XvfbNoDevice, Devices::None, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, XvfbThreeStillDevices, Devices::Still, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, XvfbThreeAnimatedDevices, Devices::Animating, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
