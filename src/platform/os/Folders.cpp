#include "platform/os/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/os/Trace.h"

namespace os {
namespace fs = std::filesystem;

namespace {
fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

fs::path XdgFolder(const char* variable, const char* fallback) {
  // The XDG rules ignore relative values.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return HomeFolder() / fallback;
}
}  // namespace

fs::path LocalDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path ConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path ProgramFolder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::current_path(error);
  return exe.parent_path();
}

bool EnsureFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

bool EnsurePrivateFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    TraceF("private folder %s is not ours alone; not used", folder.c_str());
    return false;
  }
  return true;
}

fs::path RuntimeFolder() {
  fs::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    base = fs::path(runtime) / "halvex";
  else
    base = fs::path("/tmp") / ("halvex-" + std::to_string(::getuid()));
  return EnsurePrivateFolder(base) ? base : fs::path();
}

}  // namespace os
