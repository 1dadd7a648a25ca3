#pragma once
// Starting the whole program from a benchmark: offscreen (or on the given X display), with private
// runtime, data and settings folders in a scratch folder that goes away with the object.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

class ProgramRun {
 public:
  ProgramRun(const std::string& tag, std::vector<std::string> extra,
             const std::string& display = {})
      : scratch_(std::filesystem::temp_directory_path() /
                 ("halvex-" + tag + "-" + std::to_string(getpid()))),
        program_(HALVEX_DEVICE) {
    std::filesystem::create_directories(scratch_ / "run");
    std::filesystem::permissions(scratch_ / "run", std::filesystem::perms::owner_all);
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("DISPLAY=")) continue;
      env_.emplace_back(entry);
    }
    if (display.empty()) {
      env_.emplace_back("QT_QPA_PLATFORM=offscreen");
    } else {
      env_.emplace_back("QT_QPA_PLATFORM=xcb");
      env_.push_back("DISPLAY=" + display);
    }
    env_.push_back("XDG_RUNTIME_DIR=" + (scratch_ / "run").string());
    env_.push_back("XDG_DATA_HOME=" + (scratch_ / "data").string());
    env_.push_back("XDG_CONFIG_HOME=" + (scratch_ / "config").string());
    for (auto& e : extra) env_.push_back(std::move(e));
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  ~ProgramRun() { std::filesystem::remove_all(scratch_); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The program's environment, for companion commands such as halvex-ctl.
  char** Environment() { return envp_.data(); }

  // A value of /proc/<pid>/status in kB ("VmRSS"); -1 when it cannot be read.
  static long StatusKiB(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
    return -1;
  }

  // The started process, or 0 when it could not start. With `output`, the program's standard
  // output comes to the pipe whose reading end is put there (the caller closes it).
  pid_t Start(int* output = nullptr) {
    pid_t pid = 0;
    char* argv[] = {program_.data(), nullptr};
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) return 0;
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    const bool started =
        posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, envp_.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
      close(pipeFds[1]);
      if (started)
        *output = pipeFds[0];
      else
        close(pipeFds[0]);
    }
    return started ? pid : 0;
  }

 private:
  std::filesystem::path scratch_;
  std::string program_;
  std::vector<std::string> env_;
  std::vector<char*> envp_;
};

}  // namespace bench
