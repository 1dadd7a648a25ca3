#include "platform/os/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace os {
namespace {
std::mutex g_traceMutex;
}

int TraceLevel() {
  static const int level = [] {
    const char* value = std::getenv("HALVEX_DEBUG");
    if (!value) return 0;
    const int n = std::atoi(value);
    return n > 0 ? n : 1;  // set to anything: traced
  }();
  return level;
}

bool TraceEnabled() {
  return TraceLevel() > 0;
}

void Trace(std::string_view text) {
  if (!TraceEnabled()) return;
  std::lock_guard lock(g_traceMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void TraceF(const char* format, ...) {
  if (!TraceEnabled()) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Trace(buffer);
}

}  // namespace os
