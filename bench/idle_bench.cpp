// The whole program with three simulated devices attached and animating (synchronised breathing
// streamed by the host): CPU time it uses per second of wall time, after it has settled.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "ProgramRun.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// User plus system time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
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

void IdleCpuWithThreeAnimatedDevices(benchmark::State& state) {
  const char* seconds = std::getenv("HALVEX_IDLE_SECONDS");
  const int window = seconds ? std::max(5, std::atoi(seconds)) : 60;
  bench::ProgramRun run("idle",
                        {"HALVEX_SIMULATE=keyboard,mouse,mousepad", "HALVEX_SIMULATE_ANIMATE=1"});
  double percent = 0;
  for (auto _ : state) {
    const pid_t pid = run.Start();
    if (pid == 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up and attach are not idle
    const double before = CpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(window));
    const double after = CpuSeconds(pid);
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
    state.SetIterationTime(wall);
  }
  state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(IdleCpuWithThreeAnimatedDevices)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
