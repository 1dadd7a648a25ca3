#pragma once
// The desktop's keys and mouse buttons from the kernel's input devices (/dev/input/event*), for
// sessions where the display server shows no other program's input (Wayland). Reads only what
// the user may already read; never grabs a device, so every other program keeps its input.
#include <vector>

#include "platform/hook/ReaderHook.h"

namespace hook {

class EvdevHook final : public detail::ReaderHook {
 public:
  // Reads the keyboards and mice of /dev/input that can be opened, and those plugged in later.
  EvdevHook();
  // Reads these descriptors instead (struct input_event records; a pipe in tests). Takes them
  // over: they are closed with the hook.
  explicit EvdevHook(std::vector<int> fds);
  ~EvdevHook() override;
  Backend Kind() const override { return Backend::Evdev; }

  // None when at least one keyboard or mouse can be read; otherwise why not.
  static Unavailable Probe();

 protected:
  void Read(int stopFd, detail::Delivery& delivery, const Ready& ready) override;

 private:
  bool scan_ = true;
  std::vector<int> given_;
};

// True in a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland).
bool WaylandSession();

}  // namespace hook
