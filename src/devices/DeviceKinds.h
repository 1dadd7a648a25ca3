#pragma once
// The four device kinds. Each keeps the base behaviour until its own operations are built.
#include "devices/TarnwellUSBDevice.h"

class CTarnwellKeyboardDevice : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellKeyboardDevice)
  std::string_view GetClass() const override { return "TarnwellKeyboardDevice"; }
  void* GetInterface(std::string_view name) override;
};

class CTarnwellMouseDevice : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellMouseDevice)
  std::string_view GetClass() const override { return "TarnwellMouseDevice"; }
  void* GetInterface(std::string_view name) override;
};

class CTarnwellMousePadDevice : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellMousePadDevice)
  std::string_view GetClass() const override { return "TarnwellMousePadDevice"; }
  void* GetInterface(std::string_view name) override;
};

class CTarnwellHS6533Device : public CTarnwellUSBDevice {
 public:
  DECLARE_DUICONTROL(CTarnwellHS6533Device)
  std::string_view GetClass() const override { return "TarnwellHS6533Device"; }
  void* GetInterface(std::string_view name) override;
};
