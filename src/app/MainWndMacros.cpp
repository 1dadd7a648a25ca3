// The main window's part in the macros of the current page: the list buttons, the editor's
// buttons and menu, and recording through the desktop-wide hook.
#include "app/MainWnd.h"
#include "panels/KeySetControl.h"
#include "panels/MacroControl.h"
#include "platform/os/Shell.h"
#include "platform/os/Trace.h"
#include "windows/DeviceProfile.h"

using namespace DuiLib;

namespace {

const os::FileFilter kMacroFilter{"Macro Files(*.mac)", {"*.mac"}};

}  // namespace

CMacroControlUI* CMainWnd::CurrentMacroPanel() {
  CTarnwellUSBDevice* page = CurrentPage();
  return page ? page->MacroPanel() : nullptr;
}

void CMainWnd::TellMacroRefusal(const CMacroControlUI& panel) {
  switch (panel.LastRefusal()) {
    case CMacroControlUI::Refusal::None:
      return;
    case CMacroControlUI::Refusal::Full:
      Tell("macro_text_full");
      return;
    case CMacroControlUI::Refusal::ListBroken:
      Tell("macro_text_list_broken");
      return;
    case CMacroControlUI::Refusal::NotAMacro:
      Tell("macro_text_not_macro");
      return;
    case CMacroControlUI::Refusal::WriteFailed:
      Tell("macro_text_write_failed");
      return;
  }
}

void CMainWnd::OnMacroAdd(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CMacroControlUI* panel = page ? page->MacroPanel() : nullptr;
  if (!panel) return;
  const std::string name = panel->CreateMacro();
  if (name.empty()) {
    TellMacroRefusal(*panel);
    return;
  }
  if (CKeySetControlUI* keys = page->KeySetPanel()) keys->AddMacroName(name);
  page->LoadNameTables();
}

void CMainWnd::OnMacroRename(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CMacroControlUI* panel = page ? page->MacroPanel() : nullptr;
  if (!panel) return;
  const auto [name, index] = panel->RenameMacro();
  if (index == -1) return;
  if (name.empty()) {
    Tell("message_text_5");
    return;
  }
  if (CKeySetControlUI* keys = page->KeySetPanel()) keys->RenameMacroName(index, name);
  page->LoadNameTables();
  page->RefreshPage();
}

void CMainWnd::OnMacroDelete(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CMacroControlUI* panel = page ? page->MacroPanel() : nullptr;
  if (!panel || !Confirm("message_text_4")) return;
  const int m = panel->CurrentMacroIndex();
  if (m == -1) return;
  if (page->UsesMacro(m) && !Confirm("message_text_2")) return;
  // Keys name macros by position: every profile of the device follows the list as it shrinks.
  std::vector<std::filesystem::path> others;
  if (CDeviceProfileUI* store = page->ProfileStore()) {
    const int count = store->ProfileCount();
    for (int i = 0; i < count; ++i) {
      const std::filesystem::path path = store->ProfilePathAt(i);
      if (path.empty() || path.stem().string() == store->CurrentProfileUuid()) continue;
      others.push_back(path);
    }
  }
  if (panel->DeleteMacroEntry() != m) {
    Tell("macro_text_write_failed");
    return;
  }
  const bool changed = page->RemoveMacroReferences(m, others);
  if (CKeySetControlUI* keys = page->KeySetPanel()) keys->RemoveMacroName(m);
  page->LoadNameTables();
  if (changed) {
    page->RefreshPage();
    if (page->Channel().IsOpen()) SendProfileToDevice(*page);
  }
}

void CMainWnd::OnMacroImport(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CMacroControlUI* panel = page ? page->MacroPanel() : nullptr;
  if (!panel) return;
  os::FileDialogRequest request;
  request.owner = GetHWND();
  request.filters = {kMacroFilter};
  const auto path = os::FileDialogs().OpenFile(request);
  if (!path || path->empty()) return;
  const std::string name = panel->ImportMacro(*path);
  if (name.empty()) {
    TellMacroRefusal(*panel);
    return;
  }
  if (CKeySetControlUI* keys = page->KeySetPanel()) keys->AddMacroName(name);
  page->LoadNameTables();
}

void CMainWnd::OnMacroExport(TNotifyUI&, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (!panel || panel->CurrentMacroIndex() == -1) return;
  os::FileDialogRequest request;
  request.owner = GetHWND();
  request.filters = {kMacroFilter};
  const auto path = os::FileDialogs().SaveFile(request);
  if (!path || path->empty()) return;
  if (panel->ExportMacro(*path) != 0) Tell("macro_text_write_failed");
}

void CMainWnd::OnMacroSelect(TNotifyUI& msg, int) {
  // The list belongs to its own page's panel, which is the current one when the user clicks.
  for (CControlUI* c = msg.pSender; c; c = c->GetParent())
    if (auto* panel = static_cast<CMacroControlUI*>(c->GetInterface("MacroControl"))) {
      panel->LoadMacroEvents();
      return;
    }
}

void CMainWnd::OnMacroRecordStart(TNotifyUI&, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (!panel) return;
  StartMacroRecording(CMacroControlUI::kModeAppend, panel->ConstantTimeChecked()
                                                        ? CMacroControlUI::kDelayConstant
                                                        : CMacroControlUI::kDelayMeasured);
}

void CMainWnd::OnMacroRecordStop(TNotifyUI&, int) {
  StopMacroRecording();
}

void CMainWnd::StartMacroRecording(int hookMode, int delayMode) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (!panel || m_recording) return;
  // Recording into nothing would lose what the user plays.
  if (panel->CurrentMacroIndex() < 0) return;
  panel->StartRecording(hookMode, delayMode);
  m_recordingPanel = panel;
  m_recording = true;
  m_hook.InstallHooks(hookMode, GetHWND(), true, true);
  panel->ShowHookProblem(m_hook.Reason());
  // Keys typed for the recording must not also reach the window's own controls.
  hook::SetSwallowKeysInProgram(true);
  if (CControlUI* select = m_pm.FindControl("device_select_layout")) select->SetEnabled(false);
  if (CDeviceProfileUI* store = CurrentStore()) store->SetEnabled(false);
}

void CMainWnd::StopMacroRecording() {
  if (!m_recording) return;
  m_recording = false;
  m_hook.RemoveHooks();
  hook::SetSwallowKeysInProgram(false);
  if (CControlUI* select = m_pm.FindControl("device_select_layout")) select->SetEnabled(true);
  ForEachPage({device::PageType::Mouse, device::PageType::Keyboard}, [](CTarnwellUSBDevice& p) {
    if (CDeviceProfileUI* store = p.ProfileStore()) store->SetEnabled(true);
  });
  CMacroControlUI* panel = std::exchange(m_recordingPanel, nullptr);
  if (!panel) return;
  panel->StopRecording();
  if (panel->SaveMacro() != 0) TellMacroRefusal(*panel);
}

void CMainWnd::OnHookKey(int mode, const hook::KeyEvent& event) {
  if (!m_awake) return;
  if (mode == CMacroControlUI::kModeSingleKey) {
    OnHookCapture(event);
    return;
  }
  if (m_recordingPanel && m_recording) m_recordingPanel->OnHookKey(mode, event);
}

void CMainWnd::OnHookButton(int mode, const hook::ButtonEvent& event) {
  if (!m_awake) return;
  if (m_recordingPanel && m_recording) m_recordingPanel->OnHookButton(mode, event);
}

void CMainWnd::OnMacroMoveInsert(TNotifyUI& msg, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (panel && panel->InsertMouseMove(msg.pSender->GetName())) panel->SaveMacro();
}

void CMainWnd::OnMacroRowMove(TNotifyUI& msg, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (panel && panel->MoveRow(msg.pSender->GetName())) panel->SaveMacro();
}

void CMainWnd::OnMacroRowDelete(TNotifyUI&, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (panel && panel->DeleteRow()) panel->SaveMacro();
}

void CMainWnd::OnMacroRowDeleteAll(TNotifyUI&, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (!panel) return;
  panel->DeleteAllRows();
  panel->SaveMacro();
}

void CMainWnd::OnMacroSave(TNotifyUI&, int) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (panel && panel->SaveMacro() != 0) TellMacroRefusal(*panel);
}

void CMainWnd::OnMacroCancel(TNotifyUI&, int) {
  if (CMacroControlUI* panel = CurrentMacroPanel()) panel->LoadMacroEvents();
}

void CMainWnd::OnMacroRowMenu(TNotifyUI&, int) {
  if (m_recording) return;
  CMenuWnd::DestroyMenu();
  POINT cursor{};
  GetCursorPos(&cursor);
  // The menu closes and deletes itself; its choice comes back as a menu command.
  CMenuWnd::CreateMenu(nullptr, "XML/Menus/macro_action_menu.xml", cursor, &m_pm);
}

void CMainWnd::MenuMacroRecord(const std::string& name) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (!panel) return;
  struct Choice {
    std::string_view name;
    int hookMode;
    int delayMode;  // 0: by "macro_check_time"
  };
  static constexpr Choice kChoices[] = {
      {"redio_previous_record_time", CMacroControlUI::kModeBefore, 0},
      {"redio_previous_constant_time", CMacroControlUI::kModeBefore,
       CMacroControlUI::kDelayConstant},
      {"redio_previous_ignore_time", CMacroControlUI::kModeBefore, CMacroControlUI::kDelayNone},
      {"redio_later_record_time", CMacroControlUI::kModeAfter, 0},
      {"redio_later_constant_time", CMacroControlUI::kModeAfter, CMacroControlUI::kDelayConstant},
      {"redio_later_ignore_time", CMacroControlUI::kModeAfter, CMacroControlUI::kDelayNone},
      {"macro_action_edit", CMacroControlUI::kModeReplace, CMacroControlUI::kDelayNone},
  };
  for (const Choice& c : kChoices) {
    if (c.name != name) continue;
    const int delay = c.delayMode != 0               ? c.delayMode
                      : panel->ConstantTimeChecked() ? CMacroControlUI::kDelayConstant
                                                     : CMacroControlUI::kDelayMeasured;
    StartMacroRecording(c.hookMode, delay);
    return;
  }
}

void CMainWnd::MenuMacroMouse(const std::string& name) {
  CMacroControlUI* panel = CurrentMacroPanel();
  if (panel && panel->InsertMouseButton(name)) panel->SaveMacro();
}
