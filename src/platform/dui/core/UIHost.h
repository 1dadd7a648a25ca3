#pragma once
// The Qt widget behind each window: turns Qt's events into the window's messages, and lends the
// paint manager a painter while a paint message is handled. Not for the program.
#include <QPointer>
#include <QWidget>

#include "platform/dui/core/UIDefs.h"

class QPainter;

namespace DuiLib {

class CWindowWnd;
class CPaintManagerUI;

class HostWidget final : public QWidget {
 public:
  HostWidget(CWindowWnd* window, HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
  ~HostWidget() override;

  HWND Handle() const { return hwnd_; }
  void SetManager(CPaintManagerUI* pm) { pm_ = pm; }
  CPaintManagerUI* Manager() const { return pm_; }
  // The window object is going away: no more messages to it.
  void Detach() { window_ = nullptr; }
  bool Dispatching() const { return depth_ > 0; }

  QPainter* ActivePainter() const { return painter_; }
  RECT ActivePaintRect() const { return paintRect_; }

  // Sends a message to the window's handler as the window procedure would receive it.
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool HandleNonClientPress(QMouseEvent* event);

  CWindowWnd* window_;
  HWND hwnd_;
  CPaintManagerUI* pm_ = nullptr;
  QPainter* painter_ = nullptr;
  RECT paintRect_;
  int depth_ = 0;
  bool dragging_ = false;
  QPoint dragOffset_;
};

HostWidget* FindHost(HWND hwnd);
QWidget* HostOf(const CPaintManagerUI* pm);
// Maps a Qt key to a virtual-key code (0 when it has none).
UINT VirtualKeyOf(int qtKey);

}  // namespace DuiLib
