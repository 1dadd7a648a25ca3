// The main window's notification routing: every control notification of the window and of its
// pages comes here, and a table per notification type sends it by the sender's name (a fixed name
// or an indexed prefix) to the current page or to the panel that owns the control.
#include <algorithm>
#include <charconv>
#include <climits>

#include "app/AppIds.h"
#include "app/ControlNames.h"
#include "app/MainWnd.h"
#include "devices/DeviceKinds.h"
#include "platform/os/Shell.h"
#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"
#include "windows/DeviceOption.h"
#include "windows/DeviceProfile.h"
#include "windows/MsgWnd.h"

using namespace DuiLib;

namespace app {

std::optional<SplitName> SplitControlName(std::string_view name) {
  const auto last = name.rfind('_');
  if (last == std::string_view::npos) return std::nullopt;
  SplitName split;
  split.prefix = std::string(name.substr(0, last + 1));
  std::string_view rest = name.substr(last + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  long long value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') break;
    value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) value = -value;
  split.index = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
  return split;
}

}  // namespace app

namespace {

constexpr std::uint32_t kProfileComboDelayMs = 400;

CTarnwellKeyboardDevice* AsKeyboard(CTarnwellUSBDevice* page) {
  return page ? static_cast<CTarnwellKeyboardDevice*>(page->GetInterface("TarnwellKeyboardDevice"))
              : nullptr;
}

bool IsSelectedOption(CControlUI* c) {
  auto* option = c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  return option && option->IsSelected();
}

const os::FileFilter kProfileFilter{"Profile Files(*.json)", {"*.json"}};

}  // namespace

// ---- tables ----

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::ClickRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"closebtn", false, &CMainWnd::OnCloseButton, 0, false},
      {"nodevice_ok_btn", false, &CMainWnd::OnNoDeviceOk},
      {"device_access_close", false, &CMainWnd::OnDeviceAccessClose},
      {"control_light_status", false, &CMainWnd::OnLightStatusButton},
      {"setbtn", false, &CMainWnd::OnSettingsButton},
      {"key_", true, &CMainWnd::OnKeyButton},
      {"color_option_", true, &CMainWnd::OnLightPreset},
      {"audiocolor_option_", true, &CMainWnd::OnAudioPreset},
      {"default_btn", false, &CMainWnd::OnDefaultButton},
      {"reset_repeat_btn", false, &CMainWnd::OnResetRepeat},
      {"device_add_btn", false, &CMainWnd::OnProfileCreate},
      {"device_sub_btn", false, &CMainWnd::OnProfileDelete},
      {"device_export_btn", false, &CMainWnd::OnProfileExport},
      {"device_import_btn", false, &CMainWnd::OnProfileImport},
      {"device_copy_btn", false, &CMainWnd::OnProfileCopy},
      {"device_reset_btn", false, &CMainWnd::OnProfileReset},
      {"device_profile_edit_save_btn", false, &CMainWnd::OnProfileRename},
      {"profile_fun_spread_btn", false, &CMainWnd::OnProfileMenuToggle},
      {"custom_bright_color_btn", false, &CMainWnd::OnCustomColourFill, 1},
      {"custom_off_color_btn", false, &CMainWnd::OnCustomColourFill, 0},
      {"deng_same_mode", false, &CMainWnd::OnSameMode},
      {"device_select_prev", false, &CMainWnd::OnNeighbourTab, -1},
      {"device_select_next", false, &CMainWnd::OnNeighbourTab, 1},
      {"Close_bkColor_btn", false, &CMainWnd::OnAudioBackgroundOff},
      {"macro_btn_name_add", false, &CMainWnd::OnMacroAdd},
      {"macro_btn_name_edit", false, &CMainWnd::OnMacroRename},
      {"macro_btn_name_sub", false, &CMainWnd::OnMacroDelete},
      {"macro_btn_import", false, &CMainWnd::OnMacroImport},
      {"macro_btn_export", false, &CMainWnd::OnMacroExport},
      {"macro_btn_starredio", false, &CMainWnd::OnMacroRecordStart},
      {"macro_btn_stopredio", false, &CMainWnd::OnMacroRecordStop},
      {"macro_inset_moveleftkey_btn", false, &CMainWnd::OnMacroMoveInsert},
      {"macro_inset_moverightkey_btn", false, &CMainWnd::OnMacroMoveInsert},
      {"macro_inset_moveupkey_btn", false, &CMainWnd::OnMacroMoveInsert},
      {"macro_inset_movedownkey_btn", false, &CMainWnd::OnMacroMoveInsert},
      {"macro_btn_up", false, &CMainWnd::OnMacroRowMove},
      {"macro_btn_down", false, &CMainWnd::OnMacroRowMove},
      {"macro_btn_uptop", false, &CMainWnd::OnMacroRowMove},
      {"macro_btn_downbottom", false, &CMainWnd::OnMacroRowMove},
      {"macro_btn_delete", false, &CMainWnd::OnMacroRowDelete},
      {"macro_btn_deleteall", false, &CMainWnd::OnMacroRowDeleteAll},
      {"macro_btn_save", false, &CMainWnd::OnMacroSave},
      {"macro_btn_cancel", false, &CMainWnd::OnMacroCancel},
      {"key_butt_keysave", false, &CMainWnd::OnKeyCommit},
      {"key_butt_keydefalut", false, &CMainWnd::OnKeyDefault},
      {"key_butt_keycancel", false, &CMainWnd::OnKeyCancel},
      {"key_butt_prosave", false, &CMainWnd::OnKeyProSave},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::SelectRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"polling_rate_option_", true, &CMainWnd::OnPollingRateOption},
      {"repeat_delay_check_", true, &CMainWnd::OnRepeatDelayOption},
      {"winlockflag_option", false, &CMainWnd::OnLockOption},
      {"wflag_option", false, &CMainWnd::OnLockOption},
      {"6flag_option", false, &CMainWnd::OnLockOption},
      {"synchro_device_select", false, &CMainWnd::OnSynchroSelect, 0, false},
      {"device_select", false, &CMainWnd::OnDeviceSelect},
      {"deng_Op_tab", false, &CMainWnd::OnFunctionTab, 1},
      {"key_Op_tab", false, &CMainWnd::OnFunctionTab, 2},
      {"macro_Op_tab", false, &CMainWnd::OnFunctionTab, 3},
      {"system_Op_tab", false, &CMainWnd::OnFunctionTab, 4},
      {"cursor_Op_tab", false, &CMainWnd::OnFunctionTab, 5},
      {"6533_voice_Op_tab", false, &CMainWnd::OnFunctionTab, 6},
      {"magic_Op_tab", false, &CMainWnd::OnFunctionTab, 7},
      {"Virtual7.1_Op_tab", false, &CMainWnd::OnFunctionTab, 8},
      {"key_ComBox_check_", true, &CMainWnd::OnKeyModifier},
      {"deng_FXL_check", false, &CMainWnd::OnLightDirection, 1},
      {"deng_FXR_check", false, &CMainWnd::OnLightDirection, 0},
      {"deng_7color_check", false, &CMainWnd::OnLightMultiColour},
      {"deng_7audiocolor_check", false, &CMainWnd::OnAudioMode},
      {"audio_BkColor_check", false, &CMainWnd::OnAudioSide},
      {"audio_FgColor_check", false, &CMainWnd::OnAudioSide},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::SliderRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"repeat_rate_slider", false, &CMainWnd::OnRepeatRateSlider},
      {"deng_light_slider", false, &CMainWnd::OnLightSlider, 0},
      {"deng_speed_slider", false, &CMainWnd::OnLightSlider, 1},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::MovingSliderRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"repeat_rate_slider", false, &CMainWnd::OnRepeatRateMoving},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::ComboRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"device_profile_combo", false, &CMainWnd::OnProfileCombo},
      {"light_combo_modeSelect", false, &CMainWnd::OnLightMode},
      {"light_combo_custommodeSelect", false, &CMainWnd::OnLightCustomGroup},
      {"macro_name_list", false, &CMainWnd::OnMacroSelect},
      {"keyset_function_combo", false, &CMainWnd::OnKeyCategory},
      {"keyset_macro_over_combo", false, &CMainWnd::OnKeyMacroOver},
      {"keyset_mousekey_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_mouseswing_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousewheel_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousedpi_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_media_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_system_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_macro_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_gunkey_combo", false, &CMainWnd::OnKeyCommit},
      {"keyset_combokey_combo", false, &CMainWnd::OnKeyCommit},
      {"light_combo_ZZCCmodeSelect", false, &CMainWnd::OnLightZzcc},
      {"light_combo_audiomodeSelect", false, &CMainWnd::OnAudioMode},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::KillFocusRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"macro_delay", false, &CMainWnd::OnMacroSave},
      {"keyset_mouseswing_num_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mouseswing_delay_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mouseswing_speed_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousewheel_num_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousewheel_delay_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousewheel_speed_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousefire_interval_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_mousefire_num_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_macro_cycle_edit", false, &CMainWnd::OnKeyCommit},
      {"keyset_keyboard_text_edit", false, &CMainWnd::OnKeyTextBlur},
      {"deng_edit_R", false, &CMainWnd::OnLightEdit, 0},
      {"deng_edit_G", false, &CMainWnd::OnLightEdit, 1},
      {"deng_edit_B", false, &CMainWnd::OnLightEdit, 2},
      {"deng_audioedit_R", false, &CMainWnd::OnAudioEdit, 0},
      {"deng_audioedit_G", false, &CMainWnd::OnAudioEdit, 1},
      {"deng_audioedit_B", false, &CMainWnd::OnAudioEdit, 2},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::SetFocusRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"keyset_keyboard_text_edit", false, &CMainWnd::OnKeyTextFocus},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::ItemActivateRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"macro_action", false, &CMainWnd::OnMacroRowMenu},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::ColourRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"deng_Color_Pallet", false, &CMainWnd::OnLightPalette},
      {"deng_audioColor_Pallet", false, &CMainWnd::OnAudioPalette},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>& CMainWnd::KeyLightRoutes() {
  static const std::vector<NotifyRoute> routes = {
      {"device_key_light", false, &CMainWnd::OnKeyLightSelect},
  };
  return routes;
}

const std::vector<CMainWnd::NotifyRoute>* CMainWnd::RoutesOf(std::string_view type) {
  static const std::pair<std::string_view, const std::vector<NotifyRoute>* (*)()> kTables[] = {
      {DUI_MSGTYPE_CLICK, [] { return &ClickRoutes(); }},
      {DUI_MSGTYPE_SELECTCHANGED, [] { return &SelectRoutes(); }},
      {DUI_MSGTYPE_VALUECHANGED, [] { return &SliderRoutes(); }},
      {DUI_MSGTYPE_VALUECHANGED_MOVE, [] { return &MovingSliderRoutes(); }},
      {DUI_MSGTYPE_ITEMSELECT, [] { return &ComboRoutes(); }},
      {DUI_MSGTYPE_KILLFOCUS, [] { return &KillFocusRoutes(); }},
      {DUI_MSGTYPE_SETFOCUS, [] { return &SetFocusRoutes(); }},
      {DUI_MSGTYPE_ITEMACTIVATE, [] { return &ItemActivateRoutes(); }},
      {"colorchanged", [] { return &ColourRoutes(); }},
      {"click_select_end", [] { return &KeyLightRoutes(); }},
  };
  for (const auto& [name, table] : kTables)
    if (type == name) return table();
  return nullptr;
}

const CMainWnd::NotifyRoute* CMainWnd::FindRoute(const std::vector<NotifyRoute>& routes,
                                                 std::string_view name, int& index) {
  const auto split = app::SplitControlName(name);
  for (const NotifyRoute& route : routes) {
    if (route.prefix) {
      if (!split || !EqualsAsciiNoCase(split->prefix, route.name)) continue;
      index = split->index;
      return &route;
    }
    if (EqualsAsciiNoCase(name, route.name)) {
      index = route.value;
      return &route;
    }
  }
  return nullptr;
}

void CMainWnd::Notify(TNotifyUI& msg) {
  const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
  if (msg.sType != DUI_MSGTYPE_TIMER) os::TraceF("%s %s", msg.sType.c_str(), name.c_str());
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
    OnWindowInit();
    return;
  }
  if (msg.sType == DUI_MSGTYPE_WINDOWSIZE) {
    if (name == "root" && m_displayChanged) {
      m_displayChanged = false;
      AdjustDpi();
    }
  } else if (msg.sType == "click_wpremove" || msg.sType == "click_wpedit") {
    return;  // never reaches the message maps
  } else if (const auto* routes = RoutesOf(msg.sType); routes && msg.pSender) {
    int index = 0;
    if (const NotifyRoute* route = FindRoute(*routes, name, index)) {
      (this->*route->handle)(msg, index);
      if (!route->passOn) return;
    }
  }
  WindowImplBase::Notify(msg);
}

// ---- the window's own controls ----

void CMainWnd::OnCloseButton(TNotifyUI&, int) {
  // Without a tray nothing could bring the hidden window back: close quits instead, the same way
  // as the tray's exit.
  if (m_tray.Enabled() && CTrayIcon::SystemTrayAvailable()) {
    HideToTray();
  } else {
    CloseChildWindows();
    Close(0);
  }
}

void CMainWnd::OnNoDeviceOk(TNotifyUI&, int) {
  HideToTray();
}

void CMainWnd::OnDeviceAccessClose(TNotifyUI&, int) {
  if (CControlUI* notice = m_pm.FindControl("device_access_notice")) notice->SetVisible(false);
}

void CMainWnd::OnLightStatusButton(TNotifyUI&, int) {
  ToggleLightingControl();
}

void CMainWnd::OnSettingsButton(TNotifyUI&, int) {
  OpenSettings();
}

void CMainWnd::OnSameMode(TNotifyUI&, int) {
  ApplySameMode();
}

void CMainWnd::OnNeighbourTab(TNotifyUI&, int step) {
  std::vector<CDeviceOptionUI*> visible;
  int current = -1;
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i) {
    if (!tab->IsTabVisible()) continue;
    if (tab->SelectButton() && tab->SelectButton()->IsSelected())
      current = static_cast<int>(visible.size());
    visible.push_back(tab);
  }
  const int next = current + step;
  if (current < 0 || next < 0 || next >= static_cast<int>(visible.size())) return;
  if (COptionUI* select = visible[static_cast<std::size_t>(next)]->SelectButton())
    select->Selected(true);
}

void CMainWnd::OnSynchroSelect(TNotifyUI& msg, int) {
  // The tab's synchro box decides whether its device takes part in synchronised lighting.
  for (CControlUI* c = msg.pSender->GetParent(); c; c = c->GetParent())
    if (auto* tab = static_cast<CDeviceOptionUI*>(c->GetInterface("DeviceOption"))) {
      tab->UpdateTabImages();
      if (CTarnwellUSBDevice* page = tab->GetPage())
        page->SetLightSync(tab->SynchroBox() && tab->SynchroBox()->IsSelected());
      break;
    }
}

void CMainWnd::OnDeviceSelect(TNotifyUI&, int) {
  // The user chose a tab: a device that comes back no longer takes the view.
  m_reselectPage = nullptr;
  StopMacroRecording();
}

void CMainWnd::OnFunctionTab(TNotifyUI& msg, int tab) {
  if (!IsSelectedOption(msg.pSender)) return;
  CTarnwellUSBDevice* page = CurrentPage();
  if (!page) return;
  StopMacroRecording();
  page->SelectFunctionPanel(tab);
  if (CDeviceProfileUI* store = page->ProfileStore()) store->SelectTabOption(tab);
}

// ---- the current page ----

void CMainWnd::OnKeyButton(TNotifyUI&, int index) {
  if (CTarnwellUSBDevice* page = CurrentPage()) page->SetSelectedKey(index);
}

void CMainWnd::OnPollingRateOption(TNotifyUI& msg, int option) {
  if (!IsSelectedOption(msg.pSender)) return;
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage()))
    keyboard->SetPollingRateOption(option);
}

void CMainWnd::OnRepeatDelayOption(TNotifyUI& msg, int option) {
  if (!IsSelectedOption(msg.pSender)) return;
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage()))
    keyboard->SetRepeatDelayOption(option);
}

void CMainWnd::OnLockOption(TNotifyUI& msg, int) {
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage()))
    keyboard->SetLockOption(msg.pSender->GetName(), IsSelectedOption(msg.pSender));
}

void CMainWnd::OnRepeatRateSlider(TNotifyUI& msg, int) {
  auto* slider = static_cast<CSliderUI*>(msg.pSender->GetInterface("Slider"));
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage()); keyboard && slider)
    keyboard->SetRepeatRate(slider->GetValue());
}

void CMainWnd::OnRepeatRateMoving(TNotifyUI& msg, int) {
  auto* slider = static_cast<CSliderUI*>(msg.pSender->GetInterface("Slider"));
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage()); keyboard && slider)
    keyboard->ShowRepeatRate(slider->GetValue());
}

void CMainWnd::OnResetRepeat(TNotifyUI&, int) {
  if (CTarnwellKeyboardDevice* keyboard = AsKeyboard(CurrentPage())) keyboard->ResetRepeat();
}

bool CMainWnd::Confirm(std::string_view textKey) {
  return ShowMessage(GetHWND(), CResourceManager::GetInstance()->GetText("message_title"), textKey,
                     m_dpi, 1, 1) == 1;
}

void CMainWnd::Tell(std::string_view textKey) {
  ShowMessage(GetHWND(), CResourceManager::GetInstance()->GetText("message_title"), textKey, m_dpi,
              1, 0);
}

void CMainWnd::OnDefaultButton(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  if (!page || !Confirm("message_text_22")) return;
  page->LoadDefaultProfile();
  SendProfileToDevice(*page);
}

void CMainWnd::SendProfileToDevice(CTarnwellUSBDevice& page) {
  // What the device needs comes from the page here, on this thread; the page's thread sends it.
  const std::vector<int> macros = page.ListUsedMacros();
  const std::vector<KeyListEntry> keys = page.PageKeyList();
  // The keyboard keeps per-key colours of its own: the profile's group replaces those of the last.
  CTarnwellKeyboardDevice* keyboard = AsKeyboard(&page);
  std::vector<LightColor> colours;
  if (keyboard) {
    CKeyboardProfiledata& profile = keyboard->Profile();
    const int group = std::clamp(profile.GetCustomGroupIndex(), 0, profiles::kMaxCustomGroups - 1);
    colours = profile.GetCustomColours(group, static_cast<int>(CTarnwellUSBDevice::kKeyPositions));
  }
  page.Worker().Post([p = &page, keyboard, colours, macros, keys, w = m_screenWidth,
                      h = m_screenHeight](os::Event&) {
    // The key map points into the macro image: it goes only with an image the device took.
    const int macro = p->WriteMacrosToDevice(macros);
    if (macro == 0)
      p->WriteKeyMapToDevice(keys);
    else
      os::TraceF("macros not written (%d): the device keeps its key map", macro);
    p->WriteSettingsToDevice(0, 0, 1, w, h);
    if (keyboard && !keyboard->WriteCustomColours(colours)) os::Trace("custom colours not written");
  });
}

// ---- the profile list of the current page ----

CDeviceProfileUI* CMainWnd::CurrentStore() {
  CTarnwellUSBDevice* page = CurrentPage();
  return page ? page->ProfileStore() : nullptr;
}

void CMainWnd::OnProfileCreate(TNotifyUI&, int) {
  if (CDeviceProfileUI* store = CurrentStore()) store->CreateProfile();
}

void CMainWnd::OnProfileDelete(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CDeviceProfileUI* store = page ? page->ProfileStore() : nullptr;
  if (!store) return;
  const std::string before = store->CurrentProfileUuid();
  store->DeleteProfile();
  if (store->CurrentProfileUuid() == before) return;
  // The page would otherwise save into the deleted file until the delayed load, bringing it back.
  std::erase(m_profileChoicePages, page);
  LoadCurrentProfile(*page);
}

void CMainWnd::OnProfileCopy(TNotifyUI&, int) {
  if (CDeviceProfileUI* store = CurrentStore()) store->CopyProfile();
}

void CMainWnd::OnProfileExport(TNotifyUI&, int) {
  CDeviceProfileUI* store = CurrentStore();
  if (!store || store->CurrentProfileIndex() == -1) return;
  os::FileDialogRequest request;
  request.owner = GetHWND();
  request.filters = {kProfileFilter};
  const auto path = os::FileDialogs().SaveFile(request);
  if (path && !path->empty()) store->ExportProfile(*path);
}

void CMainWnd::OnProfileImport(TNotifyUI&, int) {
  CDeviceProfileUI* store = CurrentStore();
  if (!store || store->CurrentProfileIndex() == -1) return;
  os::FileDialogRequest request;
  request.owner = GetHWND();
  request.filters = {kProfileFilter};
  const auto path = os::FileDialogs().OpenFile(request);
  if (!path) return;
  // The store checks the document again; a file that is plainly not a profile goes no further.
  const Json::Value document = LoadJsonFile(*path);
  if (document.isObject() && document.isMember("profilename") &&
      !document["profilename"].isNull() && document.isMember("profileUUID") &&
      !document["profileUUID"].isNull())
    store->ImportProfile(*path);
}

void CMainWnd::OnProfileReset(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CDeviceProfileUI* store = page ? page->ProfileStore() : nullptr;
  if (!store || !Confirm("message_text_22")) return;
  store->ResetProfile();
  LoadCurrentProfile(*page);
}

void CMainWnd::OnProfileRename(TNotifyUI&, int) {
  CDeviceProfileUI* store = CurrentStore();
  if (!store) return;
  const std::string name = store->ProfileNameText();
  if (name.empty()) return;
  const int result = store->RenameProfile(name);
  if (result == 0)
    Tell("message_text_5");
  else if (result == 2)
    Tell("message_text_25");
}

void CMainWnd::OnProfileMenuToggle(TNotifyUI&, int) {
  if (CDeviceProfileUI* store = CurrentStore())
    store->SetProfileMenuVisible(!store->IsProfileMenuVisible());
}

void CMainWnd::OnProfileCombo(TNotifyUI& msg, int) {
  // The choice belongs to the combo's own page, which may no longer be current when the delay
  // ends.
  CTarnwellUSBDevice* page = nullptr;
  for (CControlUI* c = msg.pSender; c && !page; c = c->GetParent())
    page = static_cast<CTarnwellUSBDevice*>(c->GetInterface("TarnwellUSBDevice"));
  if (!page) page = CurrentPage();
  if (!page) return;
  if (std::find(m_profileChoicePages.begin(), m_profileChoicePages.end(), page) ==
      m_profileChoicePages.end())
    m_profileChoicePages.push_back(page);
  // Scrolling through the list loads only where it stops.
  os::KillTimer(GetHWND(), app::timer::kProfileCombo);
  os::SetTimer(GetHWND(), app::timer::kProfileCombo, kProfileComboDelayMs);
}

void CMainWnd::OnProfileComboTimer() {
  const std::vector<CTarnwellUSBDevice*> pages = std::exchange(m_profileChoicePages, {});
  for (CTarnwellUSBDevice* page : pages) {
    CDeviceProfileUI* store = page->ProfileStore();
    if (!store) continue;
    store->SelectProfile(store->CurrentProfileIndex(), false);
    LoadCurrentProfile(*page);
  }
}

void CMainWnd::LoadCurrentProfile(CTarnwellUSBDevice& page) {
  CDeviceProfileUI* store = page.ProfileStore();
  if (!store) return;
  page.SetProfileId(store->CurrentProfileUuid());
  page.LoadProfile();
  page.RefreshPage();
  if (page.Channel().IsOpen()) SendProfileToDevice(page);
}
