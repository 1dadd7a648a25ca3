// CPaintManagerUI: the window's messages turned into control events.
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>

#include "platform/dui/core/UIControl.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Time.h"

namespace DuiLib {
namespace {

POINT ClientPoint(LPARAM lParam) {
  return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

Qt::CursorShape CursorFor(CControlUI* control) {
  const std::string& name = control->GetCursorName();
  if (name == "hand") return Qt::PointingHandCursor;
  if (name == "ibeam") return Qt::IBeamCursor;
  if (name == "arrow") return Qt::ArrowCursor;
  if (name == "cross") return Qt::CrossCursor;
  if (name == "wait") return Qt::WaitCursor;
  if (name == "sizewe") return Qt::SizeHorCursor;
  if (name == "sizens") return Qt::SizeVerCursor;
  if (control->GetInterface("Edit") != nullptr && control->IsEnabled()) return Qt::IBeamCursor;
  return Qt::ArrowCursor;
}

}  // namespace

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  const std::weak_ptr<bool> guard = d->alive;
  for (std::size_t i = 0; i < d->preFilters.size(); ++i) {
    bool handled = false;
    const LRESULT result = d->preFilters[i]->MessageHandler(uMsg, wParam, lParam, handled);
    if (guard.expired()) return true;
    if (handled) {
      lRes = result;
      return true;
    }
  }
  if (uMsg == WM_KEYDOWN && wParam == VK_TAB) {
    CControlUI* focus = d->focus;
    if (focus != nullptr && focus->IsVisible() && focus->IsEnabled() &&
        focus->GetInterface("RichEdit") != nullptr) {
      // A rich edit that takes tabs keeps them.
      return false;
    }
    SetNextTabControl((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) == 0);
    return true;
  }
  return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (uMsg == WM_TIMER) {
    for (const TimerInfo& timer : d->timers) {
      if (timer.winId != wParam || timer.killed) continue;
      CControlUI* control = timer.control;
      TEventUI event;
      event.Type = UIEVENT_TIMER;
      event.pSender = control;
      event.wParam = timer.localId;
      event.dwTimestamp = os::TickCount();
      event.ptMouse = d->lastMousePos;
      control->Event(event);
      return true;
    }
    return false;
  }
  if (d->hwnd == 0) return false;
  const std::weak_ptr<bool> guard = d->alive;
  for (std::size_t i = 0; i < d->filters.size(); ++i) {
    bool handled = false;
    const LRESULT result = d->filters[i]->MessageHandler(uMsg, wParam, lParam, handled);
    if (guard.expired()) return true;
    if (handled) {
      lRes = result;
      return true;
    }
  }

  TEventUI event;
  event.dwTimestamp = os::TickCount();
  switch (uMsg) {
    case WM_CLOSE: {
      // Ends what the pointer and keyboard started before the window goes.
      event.ptMouse = d->lastMousePos;
      if (CControlUI* hover = d->eventHover) {
        d->eventHover = nullptr;
        event.Type = UIEVENT_MOUSELEAVE;
        event.pSender = hover;
        hover->Event(event);
        if (guard.expired()) return true;
      }
      if (CControlUI* click = d->eventClick) {
        d->eventClick = nullptr;
        event.Type = UIEVENT_BUTTONUP;
        event.pSender = click;
        click->Event(event);
        if (guard.expired()) return true;
      }
      SetFocus(nullptr);
      return false;
    }
    case WM_ERASEBKGND:
      lRes = 1;
      return true;
    case WM_PAINT: {
      HostWidget* host = FindHost(d->hwnd);
      QPainter* painter = host != nullptr ? host->ActivePainter() : nullptr;
      if (painter != nullptr) d->Paint(*painter, host->ActivePaintRect(), d->ClientRect());
      return true;
    }
    case WM_SIZE:
      if (d->focus != nullptr) {
        event.Type = UIEVENT_WINDOWSIZE;
        event.pSender = d->focus;
        d->focus->Event(event);
        if (guard.expired()) return true;
      }
      if (d->root != nullptr) d->root->NeedUpdate();
      NeedUpdate();
      return true;
    case WM_MOUSELEAVE:
      if (CControlUI* hover = d->eventHover) {
        d->eventHover = nullptr;
        event.Type = UIEVENT_MOUSELEAVE;
        event.pSender = hover;
        event.ptMouse = d->lastMousePos;
        hover->Event(event);
      }
      break;
    case WM_MOUSEMOVE: {
      const POINT pt = ClientPoint(lParam);
      d->lastMousePos = pt;
      CControlUI* newHover = FindControl(pt);
      if (newHover != nullptr && newHover->GetManager() != this) break;
      event.ptMouse = pt;
      event.wKeyState = static_cast<WORD>(wParam);
      if (newHover != d->eventHover && d->eventHover != nullptr) {
        CControlUI* old = d->eventHover;
        d->eventHover = nullptr;
        event.Type = UIEVENT_MOUSELEAVE;
        event.pSender = old;
        old->Event(event);
        if (guard.expired()) return true;
      }
      if (newHover != d->eventHover && newHover != nullptr) {
        d->eventHover = newHover;
        event.Type = UIEVENT_MOUSEENTER;
        event.pSender = newHover;
        newHover->Event(event);
        if (guard.expired()) return true;
      }
      if (QWidget* host = d->host.data(); host != nullptr && d->eventHover != nullptr)
        host->setCursor(CursorFor(d->eventHover));
      if (d->eventClick != nullptr) {
        event.Type = UIEVENT_MOUSEMOVE;
        event.pSender = d->eventClick;
        d->eventClick->Event(event);
      } else if (d->eventHover != nullptr) {
        event.Type = UIEVENT_MOUSEMOVE;
        event.pSender = d->eventHover;
        d->eventHover->Event(event);
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (QWidget* host = d->host.data(); host != nullptr && uMsg != WM_RBUTTONDOWN) {
        QWidget* focused = QApplication::focusWidget();
        if (focused != host && (focused == nullptr || !host->isAncestorOf(focused)))
          host->setFocus();
      }
      const POINT pt = ClientPoint(lParam);
      d->lastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (control == nullptr || control->GetManager() != this) break;
      d->eventClick = control;
      if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN) {
        // Any control pressed takes the focus, whatever it is.
        control->SetFocus();
        if (guard.expired()) return true;
        if (d->eventClick != control) break;  // it went while the focus moved
      }
      SetCapture();
      event.Type = uMsg == WM_LBUTTONDOWN   ? UIEVENT_BUTTONDOWN
                   : uMsg == WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN
                                            : UIEVENT_DBLCLICK;
      event.pSender = control;
      event.ptMouse = pt;
      event.wParam = wParam;
      event.lParam = lParam;
      event.wKeyState = static_cast<WORD>(wParam);
      control->Event(event);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const POINT pt = ClientPoint(lParam);
      d->lastMousePos = pt;
      CControlUI* control = d->eventClick;
      if (control == nullptr) break;
      if (uMsg == WM_LBUTTONUP) d->eventClick = nullptr;
      ReleaseCapture();
      event.Type = uMsg == WM_LBUTTONUP ? UIEVENT_BUTTONUP : UIEVENT_RBUTTONUP;
      event.pSender = control;
      event.ptMouse = pt;
      event.wParam = wParam;
      event.lParam = lParam;
      event.wKeyState = static_cast<WORD>(wParam);
      control->Event(event);
      break;
    }
    case WM_CONTEXTMENU: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (QWidget* host = d->host.data()) {
        const QPoint local = host->mapFromGlobal(QPoint(pt.x, pt.y));
        pt = POINT{local.x(), local.y()};
      }
      d->lastMousePos = pt;
      CControlUI* control = d->eventClick;
      if (control == nullptr) break;
      d->eventClick = nullptr;
      ReleaseCapture();
      event.Type = UIEVENT_CONTEXTMENU;
      event.pSender = control;
      event.ptMouse = pt;
      event.lParam = reinterpret_cast<LPARAM>(control);
      control->Event(event);
      break;
    }
    case WM_MOUSEWHEEL: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (QWidget* host = d->host.data()) {
        const QPoint local = host->mapFromGlobal(QPoint(pt.x, pt.y));
        pt = POINT{local.x(), local.y()};
      }
      d->lastMousePos = pt;
      CControlUI* control = FindControl(pt);
      if (control == nullptr || control->GetManager() != this) break;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      event.Type = UIEVENT_SCROLLWHEEL;
      event.pSender = control;
      event.wParam = static_cast<WPARAM>(MAKELPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0));
      event.lParam = lParam;
      event.ptMouse = pt;
      event.wKeyState = LOWORD(wParam);
      control->Event(event);
      break;
    }
    case WM_CHAR:
    case WM_KEYDOWN: {
      CControlUI* focus = d->focus;
      if (focus == nullptr) break;
      event.Type = uMsg == WM_CHAR ? UIEVENT_CHAR : UIEVENT_KEYDOWN;
      event.pSender = focus;
      event.chKey = static_cast<UINT>(wParam);
      event.ptMouse = d->lastMousePos;
      if (uMsg == WM_KEYDOWN) d->eventKey = focus;
      focus->Event(event);
      break;
    }
    case WM_KEYUP: {
      CControlUI* key = d->eventKey;
      if (key == nullptr) break;
      d->eventKey = nullptr;
      event.Type = UIEVENT_KEYUP;
      event.pSender = key;
      event.chKey = static_cast<UINT>(wParam);
      event.ptMouse = d->lastMousePos;
      key->Event(event);
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace DuiLib
