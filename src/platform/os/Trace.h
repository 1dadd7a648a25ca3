#pragma once
// Debug trace: short fixed texts for developers. Written to stderr only when HALVEX_DEBUG is set.
#include <string_view>

namespace os {

bool TraceEnabled();
// HALVEX_DEBUG=2 or more: also the bytes of device requests and replies.
int TraceLevel();
void Trace(std::string_view text);
// printf-style; the format is always a literal of our own.
void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace os
