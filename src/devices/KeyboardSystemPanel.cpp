// The keyboard page's own controls: the system settings panel (polling rate, key repeat, the three
// lock options) and the language texts it shows.
#include "devices/KeyboardDevice.h"

using namespace DuiLib;

namespace {

constexpr int kRepeatDelayOptions = 4;
constexpr int kPollingRateOptions = 4;

int ClampOption(int value, int count) {
  return value < 0 || value >= count ? 0 : value;
}

COptionUI* AsOption(CControlUI* c) {
  return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
}

// Selects without a notification: showing a value is not a change by the user.
void ShowSelected(CControlUI* c, bool selected) {
  if (COptionUI* option = AsOption(c)) option->Selected(selected, false);
}

}  // namespace

// ---- page and system controls ----

void CTarnwellKeyboardDevice::SetUpPage() {
  BuildProfilePaths();
  // The first settings read converts the device's mode code through the mode list.
  LoadNameTables();
  CPaintManagerUI* pm = GetManager();
  if (!pm) return;
  for (int i = 0; i < kPollingRateOptions; ++i)
    m_controls.polling[i] =
        pm->FindSubControlByName(this, "polling_rate_option_" + std::to_string(i));
  for (int i = 0; i < kRepeatDelayOptions; ++i)
    m_controls.repeatDelay[i] =
        pm->FindSubControlByName(this, "repeat_delay_check_" + std::to_string(i));
  m_controls.repeatRate = pm->FindSubControlByName(this, "repeat_rate_slider");
  m_controls.repeatRateValue = pm->FindSubControlByName(this, "repeat_rate_value_label");
  m_controls.delayLabel = pm->FindSubControlByName(this, "repeat_delay_time_label1");
  m_controls.key6 = pm->FindSubControlByName(this, "6flag_option");
  m_controls.wFlag = pm->FindSubControlByName(this, "wflag_option");
  m_controls.winLock = pm->FindSubControlByName(this, "winlockflag_option");
  m_controls.tryEdit = pm->FindSubControlByName(this, "repeat_input_richedit");
}

std::string CTarnwellKeyboardDevice::LanguageText(const std::string& key) {
  CPaintManagerUI* pm = GetManager();
  CControlUI* probe = pm ? pm->FindControl("text_test") : nullptr;
  if (!probe) return key;
  probe->SetResourceText(true);
  probe->SetText(key);
  return probe->GetText();
}

void CTarnwellKeyboardDevice::RefreshSystemControls() {
  const KeyboardSystemSettings s = SystemSettings();
  const int polling = ClampOption(s.pollingRate, kPollingRateOptions);
  for (int i = 0; i < kPollingRateOptions; ++i) ShowSelected(m_controls.polling[i], i == polling);
  const int delay = ClampOption(s.repeatDelay, kRepeatDelayOptions);
  for (int i = 0; i < kRepeatDelayOptions; ++i) ShowSelected(m_controls.repeatDelay[i], i == delay);
  if (auto* slider = m_controls.repeatRate
                         ? static_cast<CSliderUI*>(m_controls.repeatRate->GetInterface("Slider"))
                         : nullptr)
    slider->SetValue(s.repeat);
  ShowRepeatRate(s.repeat);
  if (m_controls.delayLabel)
    m_controls.delayLabel->SetText(LanguageText("Repeat_Delay_Time") +
                                   std::to_string(delay * 250 + 250) + "ms");
  ShowSelected(m_controls.key6, s.key6Flag != 0);
  ShowSelected(m_controls.wFlag, s.wFlag != 0);
  ShowSelected(m_controls.winLock, s.winFlag != 0);
  if (m_controls.tryEdit) m_controls.tryEdit->SetText("");
}

KeyboardSystemSettings CTarnwellKeyboardDevice::SystemSettings() const {
  std::lock_guard lock(m_pageLock);
  return m_system;
}

void CTarnwellKeyboardDevice::ChangeSystemSettings(
    const std::function<void(KeyboardSystemSettings&)>& change) {
  KeyboardSystemSettings s;
  {
    std::lock_guard lock(m_pageLock);
    change(m_system);
    s = m_system;
  }
  m_profile.SetSystemStages(s);
  SaveProfile();
  RefreshSystemControls();
  m_worker.Post([this](os::Event&) { WriteSettingsToDevice(0, 0, 1, 0, 0); });
}

void CTarnwellKeyboardDevice::SetPollingRateOption(int option) {
  if (option < 0 || option >= kPollingRateOptions) return;
  ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.pollingRate = option; });
}

void CTarnwellKeyboardDevice::SetRepeatDelayOption(int option) {
  if (option < 0 || option >= kRepeatDelayOptions) return;
  ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.repeatDelay = option; });
}

void CTarnwellKeyboardDevice::SetRepeatRate(int rate) {
  if (rate < 0 || rate > 0xFFFF) return;
  ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.repeat = rate; });
}

void CTarnwellKeyboardDevice::SetLockOption(std::string_view name, bool selected) {
  const std::uint16_t flag = selected ? 1 : 0;
  if (EqualsAsciiNoCase(name, "6flag_option"))
    ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.key6Flag = flag; });
  else if (EqualsAsciiNoCase(name, "wflag_option"))
    ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.wFlag = flag; });
  else if (EqualsAsciiNoCase(name, "winlockflag_option"))
    ChangeSystemSettings([&](KeyboardSystemSettings& s) { s.winFlag = flag; });
}

void CTarnwellKeyboardDevice::ResetRepeat() {
  // The factory values of the default profile.
  CKeyboardProfiledata defaults;
  defaults.SetDefaultProfilePath(m_profile.GetDefaultProfilePath());
  defaults.SetProfilePath(m_profile.GetDefaultProfilePath());
  defaults.OpenProfile(m_profile.GetDefaultProfilePath());
  const KeyboardSystemSettings factory = defaults.GetSystemStages();
  ChangeSystemSettings([&](KeyboardSystemSettings& s) {
    s.repeat = factory.repeat;
    s.repeatDelay = factory.repeatDelay;
  });
}

void CTarnwellKeyboardDevice::ShowRepeatRate(int rate) {
  if (m_controls.repeatRateValue) m_controls.repeatRateValue->SetText(std::to_string(rate));
}
