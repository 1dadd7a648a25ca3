#include "app/ControlClasses.h"

#include "devices/DeviceKinds.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIlib.h"
#include "windows/CustomControls.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceOption.h"
#include "windows/DeviceProfile.h"
#include "windows/SelectPanel.h"

namespace app {

void RegisterControlClasses() {
  REGIST_DUICONTROL(CCircleProgressUI);
  REGIST_DUICONTROL(CChartViewUI);
  REGIST_DUICONTROL(CWndUI);
  REGIST_DUICONTROL(CCloudShareListItemUI);
  REGIST_DUICONTROL(CUpdateInfoListItemUI);
  REGIST_DUICONTROL(CHandImgButtonUI);
  REGIST_DUICONTROL(CHandImgSelectButtonUI);
  REGIST_DUICONTROL(CRedioMacroButtonUI);
  REGIST_DUICONTROL(CAudioRecordUI);
  REGIST_DUICONTROL(CSelectPanelUI);
  REGIST_DUICONTROL(CDeviceKeyButtonUI);
  REGIST_DUICONTROL(CDeviceOptionUI);
  REGIST_DUICONTROL(CDeviceProfileUI);
  REGIST_DUICONTROL(CMacroControlUI);
  REGIST_DUICONTROL(CKeySetControlUI);
  REGIST_DUICONTROL(CLightControlUI);
  REGIST_DUICONTROL(CMpDevicePowerUI);
  REGIST_DUICONTROL(CTarnwellUSBDevice);
  REGIST_DUICONTROL(CTarnwellMousePadDevice);
  REGIST_DUICONTROL(CTarnwellHS6533Device);
}

}  // namespace app
