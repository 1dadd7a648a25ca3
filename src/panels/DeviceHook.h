#pragma once
// The desktop-wide hook of a main window: which recorder mode is installed, and the backend that
// reads the desktop's keys and mouse buttons while it is.
#include <functional>
#include <memory>

#include "platform/hook/InputHook.h"
#include "platform/os/Window.h"

class CDeviceHook {
 public:
  using KeySink = std::function<void(int mode, const hook::KeyEvent&)>;
  using ButtonSink = std::function<void(int mode, const hook::ButtonEvent&)>;

  CDeviceHook(KeySink keys, ButtonSink buttons);
  ~CDeviceHook();
  CDeviceHook(const CDeviceHook&) = delete;
  CDeviceHook& operator=(const CDeviceHook&) = delete;

  // Removes what is installed, then starts reading keys (useKeyboard) and buttons (useLibrary)
  // for `mode`, delivered on `window`'s thread. 0 when keys were asked for and cannot be read
  // (nothing is stored then); otherwise 1, also when only the buttons cannot be read.
  int InstallHooks(int mode, os::WindowHandle window, bool useKeyboard, bool useLibrary);
  // 1 when something was installed.
  int RemoveHooks();
  bool Installed() const { return m_mode != 0; }
  int Mode() const { return m_mode; }
  os::WindowHandle Window() const { return m_window; }
  // Why the last installation could not read the desktop (None when it could).
  hook::Unavailable Reason() const { return m_reason; }
  // Tests put a backend of their own here.
  void SetBackendFactory(std::function<std::unique_ptr<hook::InputHook>()> factory);

 private:
  KeySink m_keys;
  ButtonSink m_buttons;
  std::function<std::unique_ptr<hook::InputHook>()> m_factory;
  std::unique_ptr<hook::InputHook> m_backend;
  int m_mode = 0;
  os::WindowHandle m_window = 0;
  hook::Unavailable m_reason = hook::Unavailable::None;
};
