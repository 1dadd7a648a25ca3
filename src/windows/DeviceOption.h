#pragma once
// The selector tab of a device page, and the power panel of a wireless device.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dui/UIlib.h"

class CTarnwellUSBDevice;

class CDeviceOptionUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CDeviceOptionUI)
  std::string_view GetClass() const override { return "DeviceOptionUI"; }
  void* GetInterface(std::string_view name) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The tab's timers drive its page; the window that built the tab owns their ids.
  // Re-arms a timer: a running id would be refused.
  void StartTimer(DuiLib::UINT id, DuiLib::UINT ms);
  void StopTimer(DuiLib::UINT id);
  // What the tab's timers do to its page; the window that built the tab decides.
  void SetTimerHandler(std::function<void(CDeviceOptionUI&, DuiLib::UINT)> handler) {
    m_onTimer = std::move(handler);
  }

  // The four images for a device kind (and the mouse pad's variant); unknown kinds get the
  // "unknow" set, a mouse pad of another variant keeps its images.
  void SetDeviceImages(int kind, int variant);
  // The tab button shows the synchronised images while its synchro box is selected.
  void UpdateTabImages();
  static std::string ImageStem(int kind, int variant);

  void SetPage(CTarnwellUSBDevice* page, int index) { m_page = page, m_pageIndex = index; }
  CTarnwellUSBDevice* GetPage() const { return m_page; }
  int GetPageIndex() const { return m_pageIndex; }
  void SetPowerSwitch(std::string name, int index) {
    m_powerSwitch = std::move(name), m_powerIndex = index;
  }
  const std::string& GetPowerSwitch() const { return m_powerSwitch; }
  int GetPowerIndex() const { return m_powerIndex; }
  void SetTabVisible(bool visible) { m_visible = visible; }
  bool IsTabVisible() const { return m_visible; }
  int& LinkFailures() { return m_linkFailures; }
  // A link check handed to the page's thread and not answered yet.
  bool LinkCheckPending() const { return m_linkCheckPending; }
  void SetLinkCheckPending(bool pending) { m_linkCheckPending = pending; }

  DuiLib::COptionUI* SelectButton() const { return m_select; }
  DuiLib::COptionUI* SynchroBox() const { return m_synchro; }
  DuiLib::CControlUI* NameLabel() const { return m_name; }
  const std::string& NormalImage() const { return m_images[0]; }
  const std::string& SelectedImage() const { return m_images[1]; }

 private:
  void FindChildren();

  CTarnwellUSBDevice* m_page = nullptr;
  int m_pageIndex = -1;
  std::string m_powerSwitch;
  int m_powerIndex = -1;
  std::string m_images[4];  // normal, selected, synchro normal, synchro selected
  int m_kind = 0;
  bool m_visible = true;
  int m_linkFailures = 0;
  bool m_linkCheckPending = false;
  DuiLib::COptionUI* m_select = nullptr;
  DuiLib::COptionUI* m_synchro = nullptr;
  DuiLib::CControlUI* m_name = nullptr;
  std::function<void(CDeviceOptionUI&, DuiLib::UINT)> m_onTimer;
};

// The power panel: charge, charging state and phone type of a wireless device or the pad.
class CMpDevicePowerUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CMpDevicePowerUI)
  std::string_view GetClass() const override { return "MpDevicePowerUI"; }
  void* GetInterface(std::string_view name) override;

  void SetPanelType(int type, int value) { m_type = type, m_value = value; }
  int GetPanelType() const { return m_type; }
  int GetPanelValue() const { return m_value; }
  // The device's power status: charge in percent, charging state, -, wireless mark, event, phone.
  // Shows it: the charge as text and bar, the wireless mark, the charging state, and on the pad the
  // phone on its surface. Nothing is shown while a part of the panel is missing.
  void SetPowerStatus(const std::array<std::uint8_t, 6>& status);
  const std::array<std::uint8_t, 6>& PowerStatus() const { return m_status; }

 private:
  int m_type = 0;
  int m_value = 0;
  std::array<std::uint8_t, 6> m_status{};
};
