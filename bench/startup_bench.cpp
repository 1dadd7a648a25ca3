// Start-up of the whole program with no device: from exec to the end of its first paint (the
// program quits right after it), and the resident memory it reached.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

void StartToFirstPaint(benchmark::State& state) {
  const auto scratch = std::filesystem::temp_directory_path() / ("halvex-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch / "run");
  std::filesystem::permissions(scratch / "run", std::filesystem::perms::owner_all);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("HALVEX_QUIT_AFTER_SHOW=1");
  env.push_back("XDG_RUNTIME_DIR=" + (scratch / "run").string());
  env.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = HALVEX_DEVICE;
  char* argv[] = {program.data(), nullptr};

  long maxRssKiB = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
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
  std::filesystem::remove_all(scratch);
}
BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
