#include "windows/DeviceOption.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace DuiLib;

IMPLEMENT_DUICONTROL(CDeviceOptionUI)
IMPLEMENT_DUICONTROL(CMpDevicePowerUI)

void* CDeviceOptionUI::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "DeviceOption")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CDeviceOptionUI::DoInit() {
  CHorizontalLayoutUI::DoInit();
  FindChildren();
  if (m_images[0].empty()) SetDeviceImages(0, 0);
}

void CDeviceOptionUI::StartTimer(UINT id, UINT ms) {
  if (!m_pManager) return;
  m_pManager->KillTimer(this, id);
  m_pManager->SetTimer(this, id, ms);
}

void CDeviceOptionUI::StopTimer(UINT id) {
  if (m_pManager) m_pManager->KillTimer(this, id);
}

void CDeviceOptionUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_TIMER || !m_onTimer) return CHorizontalLayoutUI::DoEvent(event);
  m_onTimer(*this, static_cast<UINT>(event.wParam));
}

void CDeviceOptionUI::FindChildren() {
  if (m_select || !m_pManager) return;
  m_select = static_cast<COptionUI*>(m_pManager->FindSubControlByName(this, "device_select"));
  m_synchro =
      static_cast<COptionUI*>(m_pManager->FindSubControlByName(this, "synchro_device_select"));
  m_name = m_pManager->FindSubControlByName(this, "device_select_name");
  if (m_select && !m_select->GetInterface("Option")) m_select = nullptr;
  if (m_synchro && !m_synchro->GetInterface("Option")) m_synchro = nullptr;
}

std::string CDeviceOptionUI::ImageStem(int kind, int variant) {
  switch (kind) {
    case 1:
      return "kb";
    case 2:
      return "ms";
    case 3:
      return variant == 0 ? "hard_mp" : variant == 1 ? "soft_mp" : std::string();
    case 4:
    case 7:
      return "hd";
    case 5:
      return "hub";
    default:
      return "unknow";
  }
}

void CDeviceOptionUI::SetDeviceImages(int kind, int variant) {
  const std::string stem = ImageStem(kind, variant);
  if (stem.empty()) return;  // a pad of another variant keeps its images
  m_kind = kind;
  const std::string base = "common/device_ico/" + stem;
  m_images[0] = base + "_device_normal.png";
  m_images[1] = base + "_device_selected.png";
  m_images[2] = base + "_device_synchro_normal.png";
  m_images[3] = base + "_device_synchro_selected.png";
  UpdateTabImages();
}

void CDeviceOptionUI::UpdateTabImages() {
  FindChildren();
  if (!m_select) return;
  const bool synchro = m_synchro && m_synchro->IsSelected();
  m_select->SetNormalImage(m_images[synchro ? 2 : 0]);
  m_select->SetSelectedImage(m_images[synchro ? 3 : 1]);
}

void* CMpDevicePowerUI::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "MpDevicePower")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CMpDevicePowerUI::SetPowerStatus(const std::array<std::uint8_t, 6>& status) {
  m_status = status;
  CPaintManagerUI* pm = GetManager();
  if (!pm) return;
  const auto find = [&](std::string_view name) { return pm->FindSubControlByName(this, name); };
  CControlUI* value = find("device_power_value");
  CControlUI* logo = find("device_wuxian_logo");
  auto* progress = static_cast<CProgressUI*>(
      find("device_Power_progress") ? find("device_Power_progress")->GetInterface("Progress")
                                    : nullptr);
  CControlUI* state = find("device_power_status");
  CControlUI* phone = find("device_phone_type");
  if (!value || !logo || !progress || !state || !phone) return;
  const int charge = std::min<int>(status[0], 100);
  value->SetText(std::to_string(charge) + "%");
  // The bar fills the spent part: the rest shows the charge.
  progress->SetValue(100 - charge);
  logo->SetVisible(status[3] != 0);
  state->SetBkImage(status[1] == 1 ? "file='power/powering.png'" : "file='power/power.png'");
  if (m_type != 3) return;
  static constexpr std::pair<const char*, const char*> kPhones[] = {
      {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"},
      {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
      {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
      {"Phone_type_other", "file='power/Phone_type_other.png'"},
  };
  const auto& p = kPhones[status[5] >= 1 && status[5] <= 3 ? status[5] : 0];
  phone->SetResourceText(true);
  phone->SetText(p.first);
  phone->SetBkImage(p.second);
}
