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

// A point the message gives in screen coordinates, made relative to the host window.
POINT HostPoint(QWidget* host, LPARAM lParam) {
  const POINT pt = ClientPoint(lParam);
  if (host == nullptr) return pt;
  const QPoint local = host->mapFromGlobal(QPoint(pt.x, pt.y));
  return POINT{local.x(), local.y()};
}

TEventUI NewEvent(int type, CControlUI* sender, POINT ptMouse) {
  TEventUI event;
  event.Type = type;
  event.pSender = sender;
  event.ptMouse = ptMouse;
  event.dwTimestamp = os::TickCount();
  return event;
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

bool CPaintManagerUI::RunFilters(const std::vector<IMessageFilterUI*>& filters, UINT uMsg,
                                 WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  const std::weak_ptr<bool> guard = d->alive;
  // By index: a filter may add or remove filters while it runs.
  for (std::size_t i = 0; i < filters.size(); ++i) {
    bool handled = false;
    const LRESULT result = filters[i]->MessageHandler(uMsg, wParam, lParam, handled);
    if (guard.expired()) return true;
    if (handled) {
      lRes = result;
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (RunFilters(d->preFilters, uMsg, wParam, lParam, lRes)) return true;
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
  // Control timers run for a manager without a window too, and no filter sees them.
  if (uMsg == WM_TIMER) return OnTimer(uMsg, wParam, lParam, lRes);
  if (d->hwnd == 0) return false;
  if (RunFilters(d->filters, uMsg, wParam, lParam, lRes)) return true;
  const MessageFn handler = HandlerFor(uMsg);
  return handler != nullptr && (this->*handler)(uMsg, wParam, lParam, lRes);
}

CPaintManagerUI::MessageFn CPaintManagerUI::HandlerFor(UINT uMsg) {
  struct Entry {
    UINT message;
    MessageFn handler;
  };
  static constexpr Entry kHandlers[] = {
      {WM_CLOSE, &CPaintManagerUI::OnClose},
      {WM_ERASEBKGND, &CPaintManagerUI::OnEraseBkgnd},
      {WM_PAINT, &CPaintManagerUI::OnPaint},
      {WM_SIZE, &CPaintManagerUI::OnSize},
      {WM_MOUSELEAVE, &CPaintManagerUI::OnMouseLeave},
      {WM_MOUSEMOVE, &CPaintManagerUI::OnMouseMove},
      {WM_LBUTTONDOWN, &CPaintManagerUI::OnButtonDown},
      {WM_LBUTTONDBLCLK, &CPaintManagerUI::OnButtonDown},
      {WM_RBUTTONDOWN, &CPaintManagerUI::OnButtonDown},
      {WM_LBUTTONUP, &CPaintManagerUI::OnButtonUp},
      {WM_RBUTTONUP, &CPaintManagerUI::OnButtonUp},
      {WM_CONTEXTMENU, &CPaintManagerUI::OnContextMenu},
      {WM_MOUSEWHEEL, &CPaintManagerUI::OnMouseWheel},
      {WM_CHAR, &CPaintManagerUI::OnKeyDownOrChar},
      {WM_KEYDOWN, &CPaintManagerUI::OnKeyDownOrChar},
      {WM_KEYUP, &CPaintManagerUI::OnKeyUp},
  };
  for (const Entry& entry : kHandlers) {
    if (entry.message == uMsg) return entry.handler;
  }
  return nullptr;
}

bool CPaintManagerUI::OnTimer(UINT, WPARAM wParam, LPARAM, LRESULT&) {
  for (const TimerInfo& timer : d->timers) {
    if (timer.winId != wParam || timer.killed) continue;
    CControlUI* control = timer.control;
    TEventUI event = NewEvent(UIEVENT_TIMER, control, d->lastMousePos);
    event.wParam = timer.localId;
    control->Event(event);
    return true;
  }
  return false;
}

bool CPaintManagerUI::OnClose(UINT, WPARAM, LPARAM, LRESULT&) {
  // Ends what the pointer and keyboard started before the window goes.
  const std::weak_ptr<bool> guard = d->alive;
  TEventUI event = NewEvent(UIEVENT_MOUSELEAVE, nullptr, d->lastMousePos);
  if (CControlUI* hover = d->eventHover) {
    d->eventHover = nullptr;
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

bool CPaintManagerUI::OnEraseBkgnd(UINT, WPARAM, LPARAM, LRESULT& lRes) {
  lRes = 1;
  return true;
}

bool CPaintManagerUI::OnPaint(UINT, WPARAM, LPARAM, LRESULT&) {
  HostWidget* host = FindHost(d->hwnd);
  QPainter* painter = host != nullptr ? host->ActivePainter() : nullptr;
  if (painter == nullptr) return true;
  d->Paint(*painter, host->ActivePaintRect(), d->ClientRect());
  ++d->paints;
  return true;
}

std::uint64_t CPaintManagerUI::PaintCount() const {
  return d->paints;
}

bool CPaintManagerUI::OnSize(UINT, WPARAM, LPARAM, LRESULT&) {
  if (CControlUI* focus = d->focus) {
    const std::weak_ptr<bool> guard = d->alive;
    TEventUI event = NewEvent(UIEVENT_WINDOWSIZE, focus, POINT{});
    focus->Event(event);
    if (guard.expired()) return true;
  }
  if (d->root != nullptr) d->root->NeedUpdate();
  NeedUpdate();
  return true;
}

bool CPaintManagerUI::OnMouseLeave(UINT, WPARAM, LPARAM, LRESULT&) {
  if (CControlUI* hover = d->eventHover) {
    d->eventHover = nullptr;
    TEventUI event = NewEvent(UIEVENT_MOUSELEAVE, hover, d->lastMousePos);
    hover->Event(event);
  }
  return false;
}

bool CPaintManagerUI::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, LRESULT&) {
  const std::weak_ptr<bool> guard = d->alive;
  const POINT pt = ClientPoint(lParam);
  d->lastMousePos = pt;
  CControlUI* newHover = FindControl(pt);
  if (newHover != nullptr && newHover->GetManager() != this) return false;
  TEventUI event = NewEvent(UIEVENT_MOUSEMOVE, nullptr, pt);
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
  // A pressed control follows the pointer wherever it goes; otherwise the hovered one does.
  if (CControlUI* target = d->eventClick != nullptr ? d->eventClick : d->eventHover) {
    event.Type = UIEVENT_MOUSEMOVE;
    event.pSender = target;
    target->Event(event);
  }
  return false;
}

bool CPaintManagerUI::OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT&) {
  if (QWidget* host = d->host.data(); host != nullptr && uMsg != WM_RBUTTONDOWN) {
    QWidget* focused = QApplication::focusWidget();
    if (focused != host && (focused == nullptr || !host->isAncestorOf(focused))) host->setFocus();
  }
  const POINT pt = ClientPoint(lParam);
  d->lastMousePos = pt;
  CControlUI* control = FindControl(pt);
  if (control == nullptr || control->GetManager() != this) return false;
  d->eventClick = control;
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN) {
    // Any control pressed takes the focus, whatever it is.
    const std::weak_ptr<bool> guard = d->alive;
    control->SetFocus();
    if (guard.expired()) return true;
    if (d->eventClick != control) return false;  // it went while the focus moved
  }
  SetCapture();
  TEventUI event = NewEvent(uMsg == WM_LBUTTONDOWN   ? UIEVENT_BUTTONDOWN
                            : uMsg == WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN
                                                     : UIEVENT_DBLCLICK,
                            control, pt);
  event.wParam = wParam;
  event.lParam = lParam;
  event.wKeyState = static_cast<WORD>(wParam);
  control->Event(event);
  return false;
}

bool CPaintManagerUI::OnButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT&) {
  const POINT pt = ClientPoint(lParam);
  d->lastMousePos = pt;
  CControlUI* control = d->eventClick;
  if (control == nullptr) return false;
  if (uMsg == WM_LBUTTONUP) d->eventClick = nullptr;
  ReleaseCapture();
  TEventUI event =
      NewEvent(uMsg == WM_LBUTTONUP ? UIEVENT_BUTTONUP : UIEVENT_RBUTTONUP, control, pt);
  event.wParam = wParam;
  event.lParam = lParam;
  event.wKeyState = static_cast<WORD>(wParam);
  control->Event(event);
  return false;
}

bool CPaintManagerUI::OnContextMenu(UINT, WPARAM, LPARAM lParam, LRESULT&) {
  const POINT pt = HostPoint(d->host.data(), lParam);
  d->lastMousePos = pt;
  CControlUI* control = d->eventClick;
  if (control == nullptr) return false;
  d->eventClick = nullptr;
  ReleaseCapture();
  TEventUI event = NewEvent(UIEVENT_CONTEXTMENU, control, pt);
  event.lParam = reinterpret_cast<LPARAM>(control);
  control->Event(event);
  return false;
}

bool CPaintManagerUI::OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, LRESULT&) {
  const POINT pt = HostPoint(d->host.data(), lParam);
  d->lastMousePos = pt;
  CControlUI* control = FindControl(pt);
  if (control == nullptr || control->GetManager() != this) return false;
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  TEventUI event = NewEvent(UIEVENT_SCROLLWHEEL, control, pt);
  event.wParam = static_cast<WPARAM>(MAKELPARAM(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0));
  event.lParam = lParam;
  event.wKeyState = LOWORD(wParam);
  control->Event(event);
  return false;
}

bool CPaintManagerUI::OnKeyDownOrChar(UINT uMsg, WPARAM wParam, LPARAM, LRESULT&) {
  CControlUI* focus = d->focus;
  if (focus == nullptr) return false;
  TEventUI event =
      NewEvent(uMsg == WM_CHAR ? UIEVENT_CHAR : UIEVENT_KEYDOWN, focus, d->lastMousePos);
  event.chKey = static_cast<UINT>(wParam);
  if (uMsg == WM_KEYDOWN) d->eventKey = focus;
  focus->Event(event);
  return false;
}

bool CPaintManagerUI::OnKeyUp(UINT, WPARAM wParam, LPARAM, LRESULT&) {
  CControlUI* key = d->eventKey;
  if (key == nullptr) return false;
  d->eventKey = nullptr;
  TEventUI event = NewEvent(UIEVENT_KEYUP, key, d->lastMousePos);
  event.chKey = static_cast<UINT>(wParam);
  key->Event(event);
  return false;
}

}  // namespace DuiLib
