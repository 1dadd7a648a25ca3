#include "panels/DeviceHook.h"

#include "platform/os/Trace.h"

CDeviceHook::CDeviceHook(KeySink keys, ButtonSink buttons)
    : m_keys(std::move(keys)), m_buttons(std::move(buttons)), m_factory(&hook::CreateInputHook) {}

CDeviceHook::~CDeviceHook() {
  RemoveHooks();
}

void CDeviceHook::SetBackendFactory(std::function<std::unique_ptr<hook::InputHook>()> factory) {
  RemoveHooks();
  m_backend.reset();
  m_factory = std::move(factory);
}

int CDeviceHook::InstallHooks(int mode, os::WindowHandle window, bool useKeyboard,
                              bool useLibrary) {
  RemoveHooks();
  if (!m_backend) m_backend = m_factory();
  hook::Handlers handlers;
  if (useKeyboard)
    handlers.key = [this, mode](const hook::KeyEvent& e) {
      if (m_keys) m_keys(mode, e);
    };
  if (useLibrary)
    handlers.button = [this, mode](const hook::ButtonEvent& e) {
      if (m_buttons) m_buttons(mode, e);
    };
  const bool started = m_backend && m_backend->Start(window, std::move(handlers));
  m_reason = started ? hook::Unavailable::None
                     : (m_backend ? m_backend->Reason() : hook::Unavailable::NoDisplay);
  if (!started) {
    os::Trace("hook: the desktop's input cannot be read");
    if (useKeyboard) return 0;
  }
  m_mode = mode;
  m_window = window;
  return 1;
}

int CDeviceHook::RemoveHooks() {
  const bool installed = m_mode != 0;
  if (m_backend) m_backend->Stop();
  m_mode = 0;
  return installed ? 1 : 0;
}
