// Start-up of the whole program with no device: from exec to the end of its first paint (the
// program quits right after it), and the resident memory it reached.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include "ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void StartToFirstPaint(benchmark::State& state) {
  bench::ProgramRun run("startup", {"HALVEX_QUIT_AFTER_SHOW=1"});

  long maxRssKiB = 0;
  for (auto _ : state) {
    const pid_t pid = run.Start();
    if (pid == 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
    maxRssKiB = std::max(maxRssKiB, usage.ru_maxrss);
  }
  state.counters["max_rss_MiB"] = static_cast<double>(maxRssKiB) / 1024.0;
}
BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
