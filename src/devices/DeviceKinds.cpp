#include "devices/DeviceKinds.h"

using DuiLib::EqualsAsciiNoCase;

#define HALVEX_DEVICE_KIND(Class, Name)                       \
  IMPLEMENT_DUICONTROL(Class)                                 \
  void* Class::GetInterface(std::string_view name) {          \
    if (EqualsAsciiNoCase(name, Name)) return this;           \
    return CTarnwellUSBDevice::GetInterface(name);            \
  }

HALVEX_DEVICE_KIND(CTarnwellKeyboardDevice, "TarnwellKeyboardDevice")
HALVEX_DEVICE_KIND(CTarnwellMouseDevice, "TarnwellMouseDevice")
HALVEX_DEVICE_KIND(CTarnwellMousePadDevice, "TarnwellMousePadDevice")
HALVEX_DEVICE_KIND(CTarnwellHS6533Device, "TarnwellHS6533Device")
