#pragma once
// The key picture controls, registered the way start-up registers them.
#include "windows/DeviceKeyButton.h"
#include "windows/SelectPanel.h"

inline void RegisterKeyPictureControls() {
  // The first registration of a name wins, so calling this again is harmless.
  REGIST_DUICONTROL(CDeviceKeyButtonUI);
  REGIST_DUICONTROL(CSelectPanelUI);
}
