#include "platform/hook/InputHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <cstdlib>
#include <string_view>

#include "platform/hook/EvdevHook.h"
#include "platform/hook/X11Hook.h"
#include "platform/os/Trace.h"

namespace hook {
namespace {

// No backend: Start always fails and Reason() says why.
class NoHook final : public InputHook {
 public:
  explicit NoHook(Unavailable reason) : reason_(reason) {}
  bool Start(os::WindowHandle, Handlers) override { return false; }
  void Stop() override {}
  bool Running() const override { return false; }
  Backend Kind() const override { return Backend::None; }
  Unavailable Reason() const override { return reason_; }

 private:
  Unavailable reason_;
};

std::unique_ptr<InputHook> Chosen(std::string_view forced) {
  if (forced == "x11") return std::make_unique<X11Hook>();
  if (forced == "evdev") return std::make_unique<EvdevHook>();
  if (forced == "none") return std::make_unique<NoHook>(Unavailable::Disabled);

  // A Wayland server shows an X client only the input its own X windows get.
  if (WaylandSession()) {
    const Unavailable evdev = EvdevHook::Probe();
    if (evdev == Unavailable::None) return std::make_unique<EvdevHook>();
    return std::make_unique<NoHook>(evdev);
  }
  const Unavailable x11 = X11Hook::Probe();
  if (x11 == Unavailable::None) return std::make_unique<X11Hook>();
  const Unavailable evdev = EvdevHook::Probe();
  if (evdev == Unavailable::None) return std::make_unique<EvdevHook>();
  // An X server without XInput 2 is the more useful thing to tell than unreadable devices.
  return std::make_unique<NoHook>(x11 == Unavailable::NoXInput2 ? x11 : evdev);
}

class KeySwallower final : public QObject {
 public:
  using QObject::QObject;
  bool on = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (on && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
               event->type() == QEvent::ShortcutOverride)) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_CapsLock && key != Qt::Key_NumLock && key != Qt::Key_ScrollLock)
        return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

std::unique_ptr<InputHook> CreateInputHook() {
  const char* forced = std::getenv("HALVEX_HOOK");
  auto hook = Chosen(forced ? forced : "");
  os::TraceF("input hook: backend %d, reason %d", static_cast<int>(hook->Kind()),
             static_cast<int>(hook->Reason()));
  return hook;
}

void SetSwallowKeysInProgram(bool on) {
  // One filter for the application's life, installed on its first use (user-interface thread).
  static QPointer<KeySwallower> swallower;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (!swallower) {
    if (!on) return;
    swallower = new KeySwallower(app);
    app->installEventFilter(swallower);
  }
  swallower->on = on;
}

}  // namespace hook
