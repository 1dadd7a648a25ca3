#pragma once
// Desktop-wide key and mouse-button events for macro recording and key capture. A backend reads
// the desktop's input on a thread of its own and hands every event to the user-interface thread of
// the target window, in order, as a direct call: events never travel as messages another process
// could send, and no pointer outlives the call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Window.h"

namespace hook {

// One key press or release, as a Windows low-level keyboard hook reports it: the PC scan code
// (set 1) and the extended flag (right Ctrl and Alt, Windows keys, App, the navigation block,
// arrows, Print Scr, Num Lock, Num / and Num Enter).
struct KeyEvent {
  bool down = false;
  std::uint16_t scanCode = 0;
  bool extended = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };

// One mouse button press or release with the pointer's position on the screen at that moment
// (global coordinates, as the user-interface layer reports control rectangles).
struct ButtonEvent {
  MouseButton button = MouseButton::Left;
  bool down = false;
  int x = 0;
  int y = 0;
  friend bool operator==(const ButtonEvent&, const ButtonEvent&) = default;
};

struct Handlers {
  std::function<void(const KeyEvent&)> key;        // may be empty: key events are not read
  std::function<void(const ButtonEvent&)> button;  // may be empty: button events are not read
};

enum class Backend : std::uint8_t { None, X11, Evdev };

// Why no backend works, for a message that tells the user what to do.
enum class Unavailable : std::uint8_t {
  None,             // a backend works
  NoDisplay,        // no X11 display and no readable input devices
  WaylandNoAccess,  // a Wayland session: the input devices are not readable (not in group "input")
  NoInputAccess,    // input devices exist but none can be read
  NoXInput2,        // the X server lacks XInput 2
  Disabled,         // turned off with HALVEX_HOOK=none
};

class InputHook {
 public:
  virtual ~InputHook() = default;
  // Starts delivering events to the handlers, on the thread of `target` (os::PostCall). Starting
  // again replaces the handlers. False when no event can be read; Reason() then says why.
  virtual bool Start(os::WindowHandle target, Handlers handlers) = 0;
  // Stops delivery; no handler runs after this returns, also not one already queued.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  virtual Backend Kind() const = 0;
  virtual Unavailable Reason() const = 0;
};

// The backend for this session: X11 (XInput2 raw events) in an X11 session, evdev in a Wayland
// session or when X11 is not there. HALVEX_HOOK=x11|evdev|none forces one (tests, diagnosis).
std::unique_ptr<InputHook> CreateInputHook();

// While on, key presses and releases that reach this program's own windows are held back from its
// controls, except Caps Lock, Num Lock and Scroll Lock, so a recording does not also type into the
// window. Keys meant for other programs are never held back.
void SetSwallowKeysInProgram(bool on);

}  // namespace hook
