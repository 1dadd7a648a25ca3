#include "windows/MsgWnd.h"

#include <array>

#include "platform/os/Trace.h"

using namespace DuiLib;

namespace {
bool Is(const CControlUI* sender, const CControlUI* control, std::string_view name) {
  if (sender == control && control) return true;
  return sender && EqualsAsciiNoCase(sender->GetName(), name);
}

// Title-bar buttons shared by both windows; true when the click was one of them.
bool TitleBarClick(CWindowWnd& window, const CControlUI* sender, CControlUI* close, CControlUI* min,
                   CControlUI* max, CControlUI* restore) {
  if (Is(sender, close, "closebtn")) {
    window.Close(0);
    return true;
  }
  if (Is(sender, min, "minbtn")) return window.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0), true;
  if (Is(sender, max, "maxbtn")) return window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0), true;
  if (Is(sender, restore, "restorebtn"))
    return window.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0), true;
  return false;
}
}  // namespace

int CheckedDpi(int dpi, const char* trace) {
  constexpr std::array<int, 7> kAccepted = {48, 72, 96, 120, 144, 168, 192};
  if (std::find(kAccepted.begin(), kAccepted.end(), dpi) != kAccepted.end()) return dpi;
  os::Trace(trace);
  return 96;
}

int CMsgWnd::Run(const os::MessageBoxRequest& request) {
  auto* window = new CMsgWnd;  // deletes itself when its window ends
  if (!window->Create(request.owner, "msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
    delete window;
    return 0;
  }
  window->Setup(request);
  window->CenterWindow();
  return static_cast<int>(window->ShowModal());
}

void CMsgWnd::InitWindow() {
  m_closeBtn = m_pm.FindControl("closebtn");
  m_minBtn = m_pm.FindControl("minbtn");
  m_maxBtn = m_pm.FindControl("maxbtn");
  m_restoreBtn = m_pm.FindControl("restorebtn");
}

void CMsgWnd::Setup(const os::MessageBoxRequest& request) {
  if (!request.caption.empty())
    if (CControlUI* title = m_pm.FindControl("MessageTitle")) {
      title->SetResourceText(request.textIsKey);
      title->SetText(request.caption);
    }
  if (!request.text.empty())
    if (CControlUI* text = m_pm.FindControl("MessageText")) {
      text->SetResourceText(request.textIsKey);
      text->SetText(request.text);
    }
  if (request.dpi != m_dpi) {
    m_dpi = CheckedDpi(request.dpi, "MSG_WND DPI SET ERROR");
    CPaintManagerUI::SetAllDPI(m_dpi);
  }
  CControlUI* confirm = m_pm.FindControl("confirm_btn");
  CControlUI* cancel = m_pm.FindControl("cancel_btn");
  const bool question = request.buttons != os::MessageBoxButtons::Ok;
  if (confirm) confirm->SetVisible(true);
  if (cancel) cancel->SetVisible(question);
}

void CMsgWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (TitleBarClick(*this, msg.pSender, m_closeBtn, m_minBtn, m_maxBtn, m_restoreBtn)) return;
    if (Is(msg.pSender, nullptr, "confirm_btn")) return Close(1);
    if (Is(msg.pSender, nullptr, "cancel_btn")) return Close(0);
    return;
  }
  WindowImplBase::Notify(msg);
}

LRESULT CMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == DuiLib::WM_DPICHANGED) {
    m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
    m_pm.ResetDPIAssets();
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    bHandled = TRUE;
    return 0;
  }
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CMsgWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

os::MessageBoxAnswer MsgWndProvider::Show(const os::MessageBoxRequest& request) {
  // A one-button box closed with its title bar's button was not confirmed either.
  const bool confirmed = CMsgWnd::Run(request) == 1;
  switch (request.buttons) {
    case os::MessageBoxButtons::Ok:
    case os::MessageBoxButtons::OkCancel:
      return confirmed ? os::MessageBoxAnswer::Ok : os::MessageBoxAnswer::Cancel;
    default:
      return confirmed ? os::MessageBoxAnswer::Yes : os::MessageBoxAnswer::No;
  }
}

int ShowMessage(HWND owner, std::string_view title, std::string_view text, int dpi, int textFlag,
                int buttons) {
  os::MessageBoxRequest request;
  request.owner = owner;
  request.caption = std::string(title);
  request.text = std::string(text);
  request.dpi = dpi;
  request.textIsKey = textFlag != 0;
  // 0 hides "cancel_btn"; any other value shows the layout's two buttons.
  request.buttons = buttons == 0 ? os::MessageBoxButtons::Ok : os::MessageBoxButtons::OkCancel;
  const os::MessageBoxAnswer answer = os::MessageBoxes().Show(request);
  return answer == os::MessageBoxAnswer::Ok || answer == os::MessageBoxAnswer::Yes ? 1 : 0;
}

void CAboutWnd::InitWindow() {
  CControlUI* probe = m_pm.FindControl("text_test");
  std::string version;
  if (probe) {
    probe->SetResourceText(true);
    probe->SetText("software_rev_text");
    version = probe->GetText();
  }
  if (CControlUI* label = m_pm.FindControl("software_ver_label"))
    label->SetText(version + kVersion);
}

void CAboutWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    TitleBarClick(*this, msg.pSender, m_pm.FindControl("closebtn"), m_pm.FindControl("minbtn"),
                  m_pm.FindControl("maxbtn"), m_pm.FindControl("restorebtn"));
    return;  // "menubtn" and "homepage_btn" have no action
  }
  WindowImplBase::Notify(msg);
}

void CAboutWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
