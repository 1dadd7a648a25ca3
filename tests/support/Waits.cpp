#include "support/Waits.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

namespace {

// The number of the system call the thread is in; -1 when it is running or not in one.
long CurrentSyscall(int tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  if (!(file >> first)) return -1;
  try {
    return std::stol(first);  // "running" throws
  } catch (...) {
    return -1;
  }
}

bool IsIn(long call, Blocked in) {
  switch (in) {
    case Blocked::InPoll:
#ifdef SYS_poll
      if (call == SYS_poll) return true;
#endif
#ifdef SYS_ppoll_time64
      if (call == SYS_ppoll_time64) return true;
#endif
      return call == SYS_ppoll;
    case Blocked::InFutex:
#ifdef SYS_futex_time64
      if (call == SYS_futex_time64) return true;
#endif
      return call == SYS_futex;
  }
  return false;
}

// The state letter of /proc/<pid>/task/<tid>/stat ("R", "S", "D", ...).
char ThreadState(const std::filesystem::path& stat) {
  std::ifstream file(stat);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');  // the name may hold spaces and parentheses
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return predicate();
    // Only the pace of the checks: the outcome does not depend on this length.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

int CurrentThreadId() {
  return static_cast<int>(::gettid());
}

bool WaitUntilBlocked(const std::atomic<int>& tid, Blocked in, std::chrono::milliseconds bound) {
  return WaitUntil([&] { return tid.load() != 0 && IsIn(CurrentSyscall(tid.load()), in); }, bound);
}

bool ProcessAsleep(long long pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  bool any = false;
  for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
       it.increment(error)) {
    if (ThreadState(it->path() / "stat") != 'S') return false;
    any = true;
  }
  return any && !error;
}

}  // namespace testsupport
