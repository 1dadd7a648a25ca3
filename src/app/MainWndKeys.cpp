// The main window's part in key assignment: the key panel of the current page, its commits, the
// key capture through the desktop-wide hook, and writing the keys to the device.
#include "app/AppIds.h"
#include "app/MainWnd.h"
#include "panels/KeySetControl.h"
#include "panels/MacroControl.h"
#include "platform/os/Trace.h"
#include "windows/MsgWnd.h"

using namespace DuiLib;

namespace {

// A translated text with the number put in place of its one "%d"; a text without exactly one
// "%d" gets the number at its end instead, so a translation can never act as a format.
std::string WithNumber(const std::string& text, int n) {
  const auto at = text.find("%d");
  if (at == std::string::npos || text.find('%', at + 2) != std::string::npos ||
      text.find('%') != at)
    return text + " " + std::to_string(n);
  return text.substr(0, at) + std::to_string(n) + text.substr(at + 2);
}

}  // namespace

CKeySetControlUI* CMainWnd::CurrentKeyPanel() {
  CTarnwellUSBDevice* page = CurrentPage();
  return page ? page->KeySetPanel() : nullptr;
}

void CMainWnd::CommitKey() {
  CTarnwellUSBDevice* page = CurrentPage();
  CKeySetControlUI* panel = page ? page->KeySetPanel() : nullptr;
  if (!panel || !panel->EditorShown()) return;
  const KeyAssignment a = panel->BuildAssignment();
  if (page->SetKeyAssignment(page->SelectedKey(), a)) panel->SetCommitButtonsEnabled(true);
}

void CMainWnd::OnKeyCategory(TNotifyUI&, int) {
  CKeySetControlUI* panel = CurrentKeyPanel();
  if (!panel) return;
  panel->OnCategoryChosen();
  CommitKey();
}

void CMainWnd::OnKeyMacroOver(TNotifyUI&, int) {
  CKeySetControlUI* panel = CurrentKeyPanel();
  if (!panel) return;
  panel->OnMacroOverChosen();
  CommitKey();
}

void CMainWnd::OnKeyCommit(TNotifyUI&, int) {
  CommitKey();
}

void CMainWnd::OnKeyModifier(TNotifyUI& msg, int k) {
  // Choosing one option of the group also unselects another, which notifies too.
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  CKeySetControlUI* panel = CurrentKeyPanel();
  if (!panel || !option || !option->IsSelected()) return;
  panel->SelectModifier(k);
  CommitKey();
}

void CMainWnd::OnKeyDefault(TNotifyUI&, int) {
  if (CKeySetControlUI* panel = CurrentKeyPanel()) {
    panel->ShowDefault();
    panel->SetCommitButtonsEnabled(true);
  }
}

void CMainWnd::OnKeyCancel(TNotifyUI&, int) {
  if (CKeySetControlUI* panel = CurrentKeyPanel()) {
    panel->ShowCurrent();
    panel->SetCommitButtonsEnabled(false);
  }
}

void CMainWnd::OnKeyTextFocus(TNotifyUI&, int) {
  os::SendMessage(GetHWND(), app::msg::kHook, 1, 0);
}

void CMainWnd::OnKeyTextBlur(TNotifyUI&, int) {
  // Directly, not through the hook message, which is not handled while the machine sleeps: a
  // keyboard lost then takes the field away with its page.
  if (m_recording || !m_hook.Installed()) return;
  m_hook.RemoveHooks();
  hook::SetSwallowKeysInProgram(false);
}

void CMainWnd::OnHookCapture(const hook::KeyEvent& event) {
  CKeySetControlUI* panel = CurrentKeyPanel();
  if (panel && panel->CaptureKey(event)) CommitKey();
}

void CMainWnd::OnKeyProSave(TNotifyUI&, int) {
  CTarnwellUSBDevice* page = CurrentPage();
  CKeySetControlUI* panel = page ? page->KeySetPanel() : nullptr;
  if (!page || !panel) return;
  // The profile keeps the keys whatever the device says; the key map goes only with a macro
  // image the device took, since it points into that image.
  page->SaveProfile();
  panel->SetCommitButtonsEnabled(false);
  if (!page->Channel().IsOpen()) {
    Tell("key_text_write_failed");
    return;
  }
  const std::vector<int> macros = page->ListUsedMacros();
  const std::vector<KeyListEntry> keys = page->PageKeyList();
  const HWND window = GetHWND();
  page->Worker().Post([this, p = page, macros, keys, window](os::Event&) {
    const int result = p->WriteMacrosToDevice(macros);
    if (result != 0) {
      os::PostCall(window, [this, result] { TellMacroWrite(result); });
    } else if (p->WriteKeyMapToDevice(keys) != 1) {
      os::PostCall(window, [this] { Tell("key_text_write_failed"); });
    }
  });
}

void CMainWnd::TellMacroWrite(int result) {
  if (result > 0) {
    const std::string text =
        WithNumber(CResourceManager::GetInstance()->GetText("message_text_16"), result);
    ShowMessage(GetHWND(), CResourceManager::GetInstance()->GetText("message_title"), text, m_dpi,
                0, 0);
  } else if (result == -2) {
    Tell("macro_text_list_broken");
  } else {
    Tell("message_text_7");
  }
}
