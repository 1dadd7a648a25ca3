// The whole program's exit on SIGTERM while its mouse page waits on a receiver that never
// answers: from the signal to the process gone.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ProgramRun.h"

namespace {

// Runs halvex-ctl with the program's environment; its exit status.
int Ctl(bench::ProgramRun& run, std::vector<std::string> args) {
  std::vector<std::string> argv{HALVEX_CTL};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, HALVEX_CTL, nullptr, nullptr, raw.data(), run.Environment()) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExitSilentReceiver(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bench::ProgramRun run("exit", {"HALVEX_SIMULATE=mouse"});
    const pid_t pid = run.Start();
    if (pid == 0) {
      state.SkipWithError("could not start");
      break;
    }
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      ready = Ctl(run, {"wait", "timeout_ms=5000"}) == 0;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Ctl(run, {"plug", "kind=mouse", "side=receiver"});
    Ctl(run, {"unplug", "kind=mouse", "side=cable"});
    Ctl(run, {"fault", "kind=mouse", "side=receiver", "fault=no-reply", "count=1000"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the page waits on the receiver
    state.ResumeTiming();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    state.PauseTiming();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("exit status not 0");
    state.ResumeTiming();
  }
}
BENCHMARK(ExitSilentReceiver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
