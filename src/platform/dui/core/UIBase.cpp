#include "platform/dui/core/UIBase.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>
#include <map>
#include <unordered_map>

#include "platform/dui/core/UIControl.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManager.h"
#include "platform/dui/utils/UIImageFile.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

std::unordered_map<HWND, CWindowWnd*>& Windows() {
  static std::unordered_map<HWND, CWindowWnd*> windows;
  return windows;
}

std::map<UINT, std::string>& Icons() {
  static std::map<UINT, std::string> icons;
  return icons;
}

// Windowless platforms (offscreen) have no stacking order to change.
bool CanRaise() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

QRect AvailableScreenArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

struct CWindowWnd::ModalState {
  QEventLoop* loop = nullptr;
  bool done = false;
  UINT code = 0;
};

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
  // The window goes with the object, quietly: no messages to a half-destroyed object.
  if (m_hWnd != 0) {
    const HWND hwnd = m_hWnd;
    m_hWnd = 0;
    Windows().erase(hwnd);
    os::DestroyWindowHandle(hwnd);
  }
  if (m_pHost != nullptr) {
    HostWidget* host = m_pHost;
    m_pHost = nullptr;
    host->Detach();
    if (host->Dispatching()) {
      host->hide();
      host->deleteLater();
    } else {
      delete host;
    }
  }
  if (m_modal) {
    m_modal->done = true;
    if (m_modal->loop != nullptr) m_modal->loop->quit();
  }
}

HWND CWindowWnd::Create(HWND hwndParent, std::string_view pstrName, DWORD dwStyle, DWORD dwExStyle,
                        const RECT rc, HMENU hMenu) {
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, RectWidth(rc),
                RectHeight(rc), hMenu);
}

HWND CWindowWnd::CreateDuiWindow(HWND hwndParent, std::string_view pstrWindowName, DWORD dwStyle,
                                 DWORD dwExStyle) {
  return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0, nullptr);
}

HWND CWindowWnd::Create(HWND hwndParent, std::string_view pstrName, DWORD dwStyle, DWORD dwExStyle,
                        int x, int y, int cx, int cy, HMENU) {
  if (m_hWnd != 0) return m_hWnd;
  m_dwStyle = dwStyle;
  m_hWndOwner = hwndParent;
  m_hWnd = os::CreateWindowHandle([this](std::uint32_t msg, os::WParam wParam, os::LParam lParam) {
    return FromQueue(msg, wParam, lParam);
  });
  Windows()[m_hWnd] = this;

  QWidget* parentWidget = nullptr;
  Qt::WindowFlags flags = Qt::Window;
  if ((dwStyle & WS_CHILD) != 0 && FindHost(hwndParent) != nullptr) {
    parentWidget = FindHost(hwndParent);
    flags = Qt::Widget;
  } else {
    if ((dwExStyle & WS_EX_DUI_POPUP) != 0)
      flags = Qt::Popup;
    else if ((dwExStyle & WS_EX_TOOLWINDOW) != 0)
      flags = Qt::Tool;
    if ((dwStyle & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
    if ((dwExStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
  }
  m_pHost = new HostWidget(this, m_hWnd, parentWidget, flags);
  m_pHost->setWindowTitle(
      QString::fromUtf8(pstrName.data(), static_cast<qsizetype>(pstrName.size())));
  if (parentWidget == nullptr && hwndParent != 0) {
    if (HostWidget* owner = FindHost(hwndParent)) {
      m_pHost->winId();
      if (QWindow* window = m_pHost->windowHandle())
        window->setTransientParent(owner->windowHandle());
    }
  }
  if (cx != CW_USEDEFAULT && cy != CW_USEDEFAULT && cx > 0 && cy > 0) m_pHost->resize(cx, cy);
  if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) m_pHost->move(x, y);

  const HWND hwnd = m_hWnd;
  if (HandleMessage(WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!IsWindow(hwnd)) return 0;
  if ((dwStyle & WS_DISABLED) != 0) EnableWindow(hwnd, false);
  if ((dwStyle & WS_VISIBLE) != 0) ShowWindow(true, true);
  return hwnd;
}

LRESULT CWindowWnd::FromQueue(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A close that came through the queue carries the code ShowModal returns.
  if (uMsg == WM_CLOSE && m_modal) m_modal->code = static_cast<UINT>(wParam);
  return HandleMessage(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_CLOSE:
      DestroyWindow(m_hWnd);
      return 0;
    case WM_SYSCOMMAND:
      if (m_pHost == nullptr) return 0;
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          m_pHost->showMinimized();
          break;
        case SC_MAXIMIZE:
          m_pHost->showMaximized();
          break;
        case SC_RESTORE:
          m_pHost->showNormal();
          break;
        case SC_CLOSE:
          SendMessage(WM_CLOSE);
          break;
        default:
          break;
      }
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCLBUTTONDBLCLK:
      if (m_pHost != nullptr && static_cast<LRESULT>(wParam) == HTCAPTION)
        SendMessage(WM_SYSCOMMAND, m_pHost->isMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
      return 0;
    default:
      return 0;
  }
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::Destroy() {
  if (m_bDestroying || m_hWnd == 0) return;
  m_bDestroying = true;
  const HWND hwnd = m_hWnd;
  os::CloseWindowHandle(hwnd);  // a worker sending to us now gets 0 instead of waiting
  HandleMessage(WM_DESTROY, 0, 0);
  if (m_pHost != nullptr) {
    HostWidget* host = m_pHost;
    m_pHost = nullptr;
    host->Detach();
    host->hide();
    if (host->Dispatching())
      host->deleteLater();
    else
      delete host;
  }
  Windows().erase(hwnd);
  os::DestroyWindowHandle(hwnd);
  m_hWnd = 0;
  m_bDestroying = false;
  if (auto modal = std::move(m_modal)) {
    modal->done = true;
    if (modal->loop != nullptr) modal->loop->quit();
  }
  OnFinalMessage(hwnd);  // may delete this
}

void CWindowWnd::HostGone() {
  m_pHost = nullptr;
  Destroy();
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (m_pHost == nullptr) return;
  if (!bShow) {
    m_pHost->hide();
    return;
  }
  if (bTakeFocus && (m_pHost->isMinimized() || m_pHost->isMaximized()))
    m_pHost->showNormal();
  else
    m_pHost->show();
  if (bTakeFocus && m_pHost->isWindow()) {
    if (CanRaise()) m_pHost->raise();
    m_pHost->activateWindow();
  }
}

UINT CWindowWnd::ShowModal() {
  if (m_hWnd == 0) return 0;
  auto state = std::make_shared<ModalState>();
  m_modal = state;
  const HWND owner = m_hWndOwner;
  ShowWindow(true, true);
  EnableWindow(owner, false);
  if (!state->done) {
    QEventLoop loop;
    state->loop = &loop;
    loop.exec();
    state->loop = nullptr;
  }
  // The window object may be gone by now: only the state and locals are used.
  EnableWindow(owner, true);
  if (IsWindow(owner)) SetForegroundWindow(owner);
  return state->code;
}

void CWindowWnd::Close(UINT nRet) {
  if (m_hWnd != 0) os::PostMessage(m_hWnd, WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
  if (m_pHost == nullptr || !m_pHost->isWindow()) return;
  QRect area = AvailableScreenArea();
  if (HostWidget* owner = FindHost(m_hWndOwner);
      owner != nullptr && owner->isVisible() && !owner->isMinimized())
    area = owner->frameGeometry();
  const QSize size = m_pHost->frameGeometry().size();
  QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
  const QRect screen = AvailableScreenArea();
  topLeft.setX(std::max(screen.left(), std::min(topLeft.x(), screen.right() + 1 - size.width())));
  topLeft.setY(std::max(screen.top(), std::min(topLeft.y(), screen.bottom() + 1 - size.height())));
  m_pHost->move(topLeft);
}

void CWindowWnd::SetIcon(UINT nRes) {
  if (m_pHost == nullptr) return;
  const std::string file = GetIconResource(nRes);
  if (file.empty()) {
    os::TraceF("dui: no icon registered for resource %u", nRes);
    return;
  }
  m_pHost->setWindowIcon(IconFromFile(file));
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return os::SendMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return os::PostMessage(m_hWnd, uMsg, wParam, lParam) ? 1 : 0;
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (m_pHost == nullptr) return;
  m_pHost->resize(cx < 0 ? m_pHost->width() : cx, cy < 0 ? m_pHost->height() : cy);
}

// ---- CNotifyPump ----

const DUI_MSGMAP_ENTRY CNotifyPump::_messageEntries[] = {{nullptr, nullptr, DuiSig_end, nullptr}};
const DUI_MSGMAP CNotifyPump::messageMap = {&CNotifyPump::_GetBaseMessageMap,
                                            &CNotifyPump::_messageEntries[0]};
const DUI_MSGMAP* CNotifyPump::_GetBaseMessageMap() {
  return nullptr;
}
const DUI_MSGMAP* CNotifyPump::GetMessageMap() const {
  return &CNotifyPump::messageMap;
}

bool CNotifyPump::AddVirtualWnd(std::string_view strName, CNotifyPump* pObject) {
  if (pObject == nullptr) return false;
  for (const auto& [name, pump] : m_VirtualWndMap)
    if (name == strName) return false;
  m_VirtualWndMap.emplace_back(std::string(strName), pObject);
  return true;
}

bool CNotifyPump::RemoveVirtualWnd(std::string_view strName) {
  for (auto it = m_VirtualWndMap.begin(); it != m_VirtualWndMap.end(); ++it) {
    if (it->first == strName) {
      m_VirtualWndMap.erase(it);
      return true;
    }
  }
  return false;
}

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.empty()) {
    for (const auto& [name, pump] : m_VirtualWndMap)
      if (EqualsNoCase(name, msg.sVirtualWnd) && pump->LoopDispatch(msg)) return true;
  }
  return LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  const std::string& name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  for (const DUI_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->pfnGetBaseMap()) {
    const DUI_MSGMAP_ENTRY* typeOnly = nullptr;
    for (const DUI_MSGMAP_ENTRY* entry = map->lpEntries; entry->nSig != DuiSig_end; ++entry) {
      if (msg.sType != entry->sMsgType) continue;
      if (entry->sCtrlName[0] != '\0') {
        if (name == entry->sCtrlName) {
          entry->pfn(this, msg);
          return true;
        }
      } else if (typeOnly == nullptr) {
        typeOnly = entry;
      }
    }
    if (typeOnly != nullptr) {
      typeOnly->pfn(this, msg);
      return true;
    }
  }
  return false;
}

// ---- Window functions ----

bool DestroyWindow(HWND hWnd) {
  const auto it = Windows().find(hWnd);
  if (it == Windows().end()) return false;
  it->second->Destroy();
  return true;
}

std::vector<CWindowWnd*> AllWindows() {
  std::vector<CWindowWnd*> windows;
  for (const auto& [hwnd, window] : Windows()) windows.push_back(window);
  return windows;
}

bool IsWindow(HWND hWnd) {
  return hWnd != 0 && Windows().count(hWnd) != 0;
}

bool IsWindowVisible(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  return host != nullptr && host->isVisible();
}

bool IsIconic(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  return host != nullptr && host->isMinimized();
}

bool IsZoomed(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  return host != nullptr && host->isMaximized();
}

bool ShowWindow(HWND hWnd, int nCmdShow) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  const bool wasVisible = host->isVisible();
  switch (nCmdShow) {
    case SW_HIDE:
      host->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      host->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      host->showMaximized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      host->showNormal();
      break;
    default:
      host->show();
      break;
  }
  return wasVisible;
}

bool EnableWindow(HWND hWnd, bool bEnable) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  const bool wasDisabled = !host->isEnabled();
  host->setEnabled(bEnable);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  return host != nullptr && host->isEnabled();
}

bool GetWindowRect(HWND hWnd, RECT* rc) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr || rc == nullptr) return false;
  const QRect r = host->isWindow() ? host->frameGeometry()
                                   : QRect(host->mapToGlobal(QPoint(0, 0)), host->size());
  *rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return true;
}

bool GetClientRect(HWND hWnd, RECT* rc) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr || rc == nullptr) return false;
  *rc = RECT{0, 0, host->width(), host->height()};
  return true;
}

bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, bool) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  host->setGeometry(x, y, std::max(0, cx), std::max(0, cy));
  return true;
}

bool SetForegroundWindow(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  if (CanRaise()) host->raise();
  host->activateWindow();
  return true;
}

bool ClientToScreen(HWND hWnd, POINT* pt) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr || pt == nullptr) return false;
  const QPoint global = host->mapToGlobal(QPoint(pt->x, pt->y));
  *pt = POINT{global.x(), global.y()};
  return true;
}

bool ScreenToClient(HWND hWnd, POINT* pt) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr || pt == nullptr) return false;
  const QPoint local = host->mapFromGlobal(QPoint(pt->x, pt->y));
  *pt = POINT{local.x(), local.y()};
  return true;
}

bool InvalidateRect(HWND hWnd, const RECT* rc, bool) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  if (rc == nullptr)
    host->update();
  else
    host->update(QRect(rc->left, rc->top, RectWidth(*rc), RectHeight(*rc)));
  return true;
}

bool SetWindowText(HWND hWnd, std::string_view text) {
  HostWidget* host = FindHost(hWnd);
  if (host == nullptr) return false;
  host->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

std::string GetWindowText(HWND hWnd) {
  HostWidget* host = FindHost(hWnd);
  return host != nullptr ? host->windowTitle().toStdString() : std::string();
}

HWND GetWindowOwner(HWND hWnd) {
  const auto it = Windows().find(hWnd);
  return it == Windows().end() ? 0 : it->second->m_hWndOwner;
}

bool GetCursorPos(POINT* pt) {
  if (pt == nullptr) return false;
  const QPoint pos = QCursor::pos();
  *pt = POINT{pos.x(), pos.y()};
  return true;
}

int GetSystemMetrics(int nIndex) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  if (nIndex == SM_CXSCREEN) return screen->geometry().width();
  if (nIndex == SM_CYSCREEN) return screen->geometry().height();
  return 0;
}

bool GetMonitorRects(HWND hWnd, RECT* monitor, RECT* workArea) {
  const QScreen* screen = nullptr;
  if (HostWidget* host = FindHost(hWnd)) {
    screen = QGuiApplication::screenAt(host->geometry().center());
    if (screen == nullptr) screen = host->screen();
  }
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const auto toRect = [](const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  };
  if (monitor) *monitor = toRect(screen->geometry());
  if (workArea) *workArea = toRect(screen->availableGeometry());
  return true;
}

void SetIconResource(UINT nRes, std::string_view file) {
  Icons()[nRes] = std::string(file);
}

std::string GetIconResource(UINT nRes) {
  const auto it = Icons().find(nRes);
  if (it == Icons().end()) return {};
  std::string path = it->second;
  if (!path.empty() && path.front() != '/') path = CPaintManagerUI::GetResourcePath() + path;
  return path;
}

}  // namespace DuiLib
