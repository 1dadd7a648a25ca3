#pragma once
// The desktop's keys and mouse buttons from an X server, as XInput 2 raw events: what every
// device attached to the server sends, whichever window has the focus, without grabbing anything.
#include <string>

#include "platform/hook/ReaderHook.h"

namespace hook {

class X11Hook final : public detail::ReaderHook {
 public:
  // `display` as XOpenDisplay takes it; empty for $DISPLAY.
  explicit X11Hook(std::string display = {});
  ~X11Hook() override;
  Backend Kind() const override { return Backend::X11; }

  // None when the display opens and has XInput 2; NoDisplay or NoXInput2 otherwise.
  static Unavailable Probe(const std::string& display = {});

 protected:
  void Read(int stopFd, detail::Delivery& delivery, const Ready& ready) override;

 private:
  std::string display_;
};

}  // namespace hook
