#include "devices/DeviceKinds.h"

using DuiLib::EqualsAsciiNoCase;

#define HALVEX_DEVICE_KIND(Class, Name)              \
  IMPLEMENT_DUICONTROL(Class)                        \
  Class::~Class() {                                  \
    StopThreads(std::chrono::milliseconds(1000));    \
  }                                                  \
  void* Class::GetInterface(std::string_view name) { \
    if (EqualsAsciiNoCase(name, Name)) return this;  \
    return CTarnwellUSBDevice::GetInterface(name);   \
  }

HALVEX_DEVICE_KIND(CTarnwellMouseDevice, "TarnwellMouseDevice")
HALVEX_DEVICE_KIND(CTarnwellMousePadDevice, "TarnwellMousePadDevice")
HALVEX_DEVICE_KIND(CTarnwellHS6533Device, "TarnwellHS6533Device")

int CTarnwellMouseDevice::CheckWirelessLink() {
  if (m_channel.IsOpen() && !m_channel.ThroughReceiver()) {
    m_noLink = false;
    return 1;
  }
  const bool up = m_channel.IsOpen() && m_channel.QueryWirelessLink();
  m_noLink = !up;
  return up ? 1 : 0;
}
