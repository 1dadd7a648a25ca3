#pragma once
// The device kinds besides the keyboard. Each keeps the base behaviour until its own operations
// are built.
#include "devices/KeyboardDevice.h"
#include "devices/TarnwellUSBDevice.h"

class CTarnwellMouseDevice : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellMouseDevice)
  // The page's thread stops here, while the tick's virtual calls still reach this kind.
  ~CTarnwellMouseDevice() override;
  std::string_view GetClass() const override { return "TarnwellMouseDevice"; }
  void* GetInterface(std::string_view name) override;
  // Through the receiver: whether the mouse answers; on the cable the link is there.
  int CheckWirelessLink() override;
  bool NoLink() const { return m_noLink; }

 private:
  std::atomic<bool> m_noLink{false};
};

class CTarnwellMousePadDevice : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellMousePadDevice)
  // The page's thread stops here, while the tick's virtual calls still reach this kind.
  ~CTarnwellMousePadDevice() override;
  std::string_view GetClass() const override { return "TarnwellMousePadDevice"; }
  void* GetInterface(std::string_view name) override;
};

class CTarnwellHS6533Device : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellHS6533Device)
  // The page's thread stops here, while the tick's virtual calls still reach this kind.
  ~CTarnwellHS6533Device() override;
  std::string_view GetClass() const override { return "TarnwellHS6533Device"; }
  void* GetInterface(std::string_view name) override;
};
