#pragma once
// A window on the test's thread and the events the hook hands to it, in order.
#include <ostream>
#include <variant>
#include <vector>

#include "platform/hook/InputHook.h"

namespace hooktest {

using Event = std::variant<hook::KeyEvent, hook::ButtonEvent>;

struct Recorder {
  os::WindowHandle window =
      os::CreateWindowHandle([](std::uint32_t, os::WParam, os::LParam) { return os::LResult{0}; });
  std::vector<Event> events;
  bool offThread = false;  // a handler ran on another thread than the window's

  ~Recorder() { os::DestroyWindowHandle(window); }

  hook::Handlers Handlers() {
    return {[this](const hook::KeyEvent& e) { Record(e); },
            [this](const hook::ButtonEvent& e) { Record(e); }};
  }
  void Record(Event e) {
    offThread |= !os::IsOwnThread(window);
    events.push_back(e);
  }
};

}  // namespace hooktest

namespace hook {
// gtest prints these on a mismatch.
inline void PrintTo(const KeyEvent& e, std::ostream* out) {
  *out << "key 0x" << std::hex << e.scanCode << std::dec << (e.extended ? " ext" : "")
       << (e.down ? " down" : " up");
}
inline void PrintTo(const ButtonEvent& e, std::ostream* out) {
  *out << "button " << static_cast<int>(e.button) << (e.down ? " down" : " up") << " at " << e.x
       << "," << e.y;
}
}  // namespace hook
