#pragma once
#include <chrono>
#include <cstdint>

namespace os {

// Milliseconds of a steady clock; wraps like a 32-bit tick count.
std::uint32_t TickCount();
std::uint64_t TickCount64();

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
  int dayOfWeek;  // 0 = Sunday
};
LocalTime Now();

void Sleep(std::chrono::milliseconds duration);

}  // namespace os
