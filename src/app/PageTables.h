#pragma once
// The device models the window builds pages for, and the layouts of their pages.
#include <array>
#include <cstdint>

#include "device/InterfaceTable.h"

namespace app {

struct PageTemplate {
  const char* selectorLayout;
  const char* tabGroup;
  const char* powerSwitch;
  const char* kindName;
  device::PageType pageType;
  std::uint16_t vendorId, productId, kind, role;

  constexpr device::InterfaceKey Key() const { return {vendorId, productId, kind, role}; }
};

struct PageLayout {
  int ledCount;
  int keyButtonCount;
  bool wireless;
  const char* layout;
  const char* configStem;
};

inline constexpr std::array<PageTemplate, 4> kPageTemplates = {{
    {"XML/CustomControlXML/DeviceOption.xml", "tab_header_device", "device_power_switch", "mouse",
     device::PageType::Mouse, 0x320F, 0x221C, 2, 0},
    {"XML/CustomControlXML/DeviceOption.xml", "tab_header_device", "device_power_switch",
     "keyboard", device::PageType::Keyboard, 0x320F, 0x5055, 1, 0},
    {"XML/CustomControlXML/DeviceOption.xml", "tab_header_device", "device_power_switch",
     "MousePad", device::PageType::MousePad, 0x320F, 0x1004, 3, 0},
    {"XML/CustomControlXML/DeviceOption.xml", "tab_header_device", "device_power_switch", "HD",
     device::PageType::Headset, 0xFFFF, 0xFFFF, 7, 0},
}};

inline constexpr std::array<PageLayout, 4> kPageLayouts = {{
    {15, 11, true, "XML/DeviceXml/mousedevice.xml", "qupra_light"},
    {170, 170, true, "XML/DeviceXml/keyboarddevice.xml", "qupra_light"},
    {15, 0, false, "XML/DeviceXml/mousepaddevice.xml", "qupra_light"},
    {13, 0, false, "XML/DeviceXml/hs6533device.xml", "qupra_light"},
}};

inline constexpr const char* kPowerPanelLayout = "XML/CustomControlXML/MpDevicePower.xml";

}  // namespace app
