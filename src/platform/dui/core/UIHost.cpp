#include "platform/dui/core/UIHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <unordered_map>

#include "platform/dui/core/UIBase.h"
#include "platform/dui/core/UIControl.h"
#include "platform/dui/core/UIManagerImpl.h"

namespace DuiLib {
namespace {

std::unordered_map<HWND, HostWidget*>& Hosts() {
  static std::unordered_map<HWND, HostWidget*> hosts;
  return hosts;
}

WPARAM KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM state = 0;
  if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

LPARAM PointParam(const QPointF& pos) {
  return MAKELPARAM(static_cast<int>(pos.x()), static_cast<int>(pos.y()));
}

bool IsInputMessage(UINT msg) {
  return (msg >= WM_KEYDOWN && msg <= WM_SYSKEYDOWN) ||
         (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
}

}  // namespace

HostWidget::HostWidget(CWindowWnd* window, HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(window), hwnd_(hwnd) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  Hosts()[hwnd] = this;
}

HostWidget::~HostWidget() {
  if (const auto it = Hosts().find(hwnd_); it != Hosts().end() && it->second == this)
    Hosts().erase(it);
  if (CWindowWnd* window = window_) {
    window_ = nullptr;
    window->HostGone();
  }
}

LRESULT HostWidget::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (window_ == nullptr) return 0;
  if (pm_ != nullptr && IsInputMessage(msg)) {
    LRESULT result = 0;
    if (pm_->PreMessageHandler(msg, wParam, lParam, result)) return result;
    if (window_ == nullptr) return 0;
  }
  return window_->HandleMessage(msg, wParam, lParam);
}

bool HostWidget::event(QEvent* event) {
  if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);  // deletes this
  ++depth_;
  bool result = true;
  switch (event->type()) {
    case QEvent::ToolTip: {
      const auto* help = static_cast<QHelpEvent*>(event);
      CControlUI* control =
          pm_ != nullptr ? pm_->FindControl(POINT{help->pos().x(), help->pos().y()}) : nullptr;
      const std::string tip = control != nullptr ? control->GetToolTip() : std::string();
      if (tip.empty()) {
        QToolTip::hideText();
      } else {
        const RECT& rc = control->GetPos();
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this,
                           QRect(rc.left, rc.top, RectWidth(rc), RectHeight(rc)));
      }
      break;
    }
    case QEvent::WindowActivate:
      Dispatch(WM_ACTIVATE, 1, 0);
      result = QWidget::event(event);
      break;
    case QEvent::WindowDeactivate:
      Dispatch(WM_ACTIVATE, 0, 0);
      result = QWidget::event(event);
      break;
    default:
      result = QWidget::event(event);
      break;
  }
  --depth_;
  return result;
}

void HostWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect r = event->rect();
  paintRect_ = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  painter_ = &painter;
  const LRESULT handled = Dispatch(WM_PAINT, 0, 0);
  painter_ = nullptr;
  if (handled == 0 && (pm_ == nullptr || window_ == nullptr)) painter.fillRect(r, Qt::black);
}

void HostWidget::resizeEvent(QResizeEvent*) {
  const WPARAM kind = isMinimized()   ? SIZE_MINIMIZED
                      : isMaximized() ? SIZE_MAXIMIZED
                                      : SIZE_RESTORED;
  Dispatch(WM_SIZE, kind, MAKELPARAM(width(), height()));
}

void HostWidget::moveEvent(QMoveEvent*) {
  Dispatch(WM_MOVE, 0, MAKELPARAM(x(), y()));
}

bool HostWidget::HandleNonClientPress(QMouseEvent* event) {
  const QPointF global = event->globalPosition();
  const LRESULT hit = Dispatch(WM_NCHITTEST, 0, PointParam(global));
  if (hit == HTCAPTION) {
    QWindow* handle = window() != nullptr ? window()->windowHandle() : nullptr;
    if (handle == nullptr || !handle->startSystemMove()) {
      // No window manager to ask (offscreen, some compositors): move the window ourselves.
      dragging_ = true;
      dragOffset_ = global.toPoint() - window()->pos();
    }
    return true;
  }
  Qt::Edges edges;
  switch (hit) {
    case HTLEFT:
      edges = Qt::LeftEdge;
      break;
    case HTRIGHT:
      edges = Qt::RightEdge;
      break;
    case HTTOP:
      edges = Qt::TopEdge;
      break;
    case HTBOTTOM:
      edges = Qt::BottomEdge;
      break;
    case HTTOPLEFT:
      edges = Qt::TopEdge | Qt::LeftEdge;
      break;
    case HTTOPRIGHT:
      edges = Qt::TopEdge | Qt::RightEdge;
      break;
    case HTBOTTOMLEFT:
      edges = Qt::BottomEdge | Qt::LeftEdge;
      break;
    case HTBOTTOMRIGHT:
      edges = Qt::BottomEdge | Qt::RightEdge;
      break;
    default:
      return false;
  }
  if (QWindow* handle = window()->windowHandle()) handle->startSystemResize(edges);
  return true;
}

void HostWidget::mousePressEvent(QMouseEvent* event) {
  const WPARAM state = KeyState(event->buttons(), event->modifiers());
  const LPARAM point = PointParam(event->position());
  switch (event->button()) {
    case Qt::LeftButton:
      if (isWindow() && HandleNonClientPress(event)) return;
      Dispatch(WM_LBUTTONDOWN, state, point);
      break;
    case Qt::RightButton:
      Dispatch(WM_RBUTTONDOWN, state, point);
      break;
    case Qt::MiddleButton:
      Dispatch(WM_MBUTTONDOWN, state, point);
      break;
    default:
      break;
  }
}

void HostWidget::mouseReleaseEvent(QMouseEvent* event) {
  const WPARAM state = KeyState(event->buttons(), event->modifiers());
  const LPARAM point = PointParam(event->position());
  switch (event->button()) {
    case Qt::LeftButton:
      if (dragging_) {
        dragging_ = false;
        return;
      }
      Dispatch(WM_LBUTTONUP, state, point);
      break;
    case Qt::RightButton: {
      Dispatch(WM_RBUTTONUP, state, point);
      // As the system does after a right button release.
      if (window_ != nullptr) Dispatch(WM_CONTEXTMENU, hwnd_, PointParam(event->globalPosition()));
      break;
    }
    case Qt::MiddleButton:
      Dispatch(WM_MBUTTONUP, state, point);
      break;
    default:
      break;
  }
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const WPARAM state = KeyState(event->buttons(), event->modifiers());
  const LPARAM point = PointParam(event->position());
  const bool doubleClicks = window_ != nullptr && (window_->GetClassStyle() & CS_DBLCLKS) != 0;
  if (event->button() == Qt::LeftButton) {
    if (isWindow() && Dispatch(WM_NCHITTEST, 0, PointParam(event->globalPosition())) == HTCAPTION) {
      Dispatch(WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(HTCAPTION),
               PointParam(event->globalPosition()));
      return;
    }
    Dispatch(doubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, state, point);
  } else if (event->button() == Qt::RightButton) {
    Dispatch(doubleClicks ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, state, point);
  }
}

void HostWidget::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    window()->move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  Dispatch(WM_MOUSEMOVE, KeyState(event->buttons(), event->modifiers()),
           PointParam(event->position()));
}

void HostWidget::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  if (delta == 0) delta = event->angleDelta().x();
  if (delta == 0) return;
  const WPARAM state = KeyState(event->buttons(), event->modifiers());
  const WPARAM wParam =
      (static_cast<WPARAM>(static_cast<WORD>(static_cast<std::int16_t>(delta))) << 16) | state;
  Dispatch(WM_MOUSEWHEEL, wParam, PointParam(event->globalPosition()));
}

void HostWidget::keyPressEvent(QKeyEvent* event) {
  const UINT vk = VirtualKeyOf(event->key());
  if (vk != 0) Dispatch(WM_KEYDOWN, vk, 0);
  const QString text = event->text();
  for (const QChar c : text)
    if (c.isPrint() && window_ != nullptr) Dispatch(WM_CHAR, c.unicode(), 0);
}

void HostWidget::keyReleaseEvent(QKeyEvent* event) {
  const UINT vk = VirtualKeyOf(event->key());
  if (vk != 0) Dispatch(WM_KEYUP, vk, 0);
}

void HostWidget::focusInEvent(QFocusEvent*) {
  Dispatch(WM_SETFOCUS, 0, 0);
}
void HostWidget::focusOutEvent(QFocusEvent*) {
  Dispatch(WM_KILLFOCUS, 0, 0);
}
void HostWidget::leaveEvent(QEvent*) {
  Dispatch(WM_MOUSELEAVE, 0, 0);
}

void HostWidget::closeEvent(QCloseEvent* event) {
  // The window decides: the default handling destroys it.
  event->ignore();
  Dispatch(WM_CLOSE, 0, 0);
}

void HostWidget::showEvent(QShowEvent*) {
  Dispatch(WM_SHOWWINDOW, 1, 0);
}
void HostWidget::hideEvent(QHideEvent*) {
  Dispatch(WM_SHOWWINDOW, 0, 0);
}

void HostWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const WPARAM kind = isMinimized()   ? SIZE_MINIMIZED
                        : isMaximized() ? SIZE_MAXIMIZED
                                        : SIZE_RESTORED;
    Dispatch(WM_SIZE, kind, MAKELPARAM(width(), height()));
  }
  QWidget::changeEvent(event);
}

bool HostWidget::focusNextPrevChild(bool) {
  return false;
}

HostWidget* FindHost(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  const auto it = Hosts().find(hwnd);
  return it == Hosts().end() ? nullptr : it->second;
}

QWidget* HostOf(const CPaintManagerUI* pm) {
  if (pm == nullptr) return nullptr;
  return pm->GetImpl()->host.data();
}

UINT VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<UINT>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    case Qt::Key_NumLock:
      return 0x90;
    case Qt::Key_ScrollLock:
      return 0x91;
    default:
      return 0;
  }
}

}  // namespace DuiLib
