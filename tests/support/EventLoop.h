#pragma once
#include <chrono>
#include <functional>

namespace testsupport {

// Runs the calling thread's Qt event loop until the condition holds or the bound passes.
// Returns the condition's last value.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
// Runs the event loop for a while.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace testsupport
