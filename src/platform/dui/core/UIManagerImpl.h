#pragma once
// Inside of CPaintManagerUI, shared by its source files and the window host. Not for the program.
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/dui/core/UIManager.h"

class QPainter;

namespace DuiLib {

struct FontHandle {
  QFont font;
  // Measured when first asked: measuring loads the face, and many fonts of a table are not drawn
  // at once (or at all).
  int height = -1;
};

struct ImageHandle {
  QImage image;  // premultiplied ARGB, mask applied
};

struct UIPaintDC {
  QPainter* painter = nullptr;
};

struct TimerInfo {
  CControlUI* control = nullptr;
  UINT localId = 0;
  UINT_PTR winId = 0;
  bool killed = false;
};

struct CPaintManagerUI::Impl {
  explicit Impl(CPaintManagerUI* owner) : self(owner) {}

  CPaintManagerUI* self;
  HWND hwnd = 0;
  std::uint64_t paints = 0;
  std::string name;
  QPointer<QWidget> host;

  CControlUI* root = nullptr;
  CControlUI* focus = nullptr;
  CControlUI* eventHover = nullptr;
  CControlUI* eventClick = nullptr;
  CControlUI* eventKey = nullptr;
  POINT lastMousePos{-1, -1};
  bool updateNeeded = false;
  bool firstLayout = true;
  bool focusNeeded = false;
  bool captured = false;
  bool usedVirtualWnd = false;
  bool destroying = false;
  bool painting = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // weak copies detect destruction
  CControlUI* pendingFocus = nullptr;  // cleared when reaped while focus moves
  CControlUI* watchOld = nullptr;
  HWND timerWindow = 0;  // carries control timers when the manager has no window

  std::vector<CControlUI*> delayedCleanup;
  std::deque<TNotifyUI> asyncNotify;
  std::unique_ptr<QObject> waker;  // queued calls for asynchronous work
  bool wakePosted = false;

  std::unordered_map<std::string, CControlUI*> names;
  std::map<std::string, std::vector<CControlUI*>, std::less<>> optionGroups;
  std::vector<TimerInfo> timers;
  std::vector<INotifyUI*> notifiers;
  std::vector<IMessageFilterUI*> preFilters;
  std::vector<IMessageFilterUI*> filters;
  std::vector<CControlUI*> postPaint;

  std::map<int, TFontInfo> fonts;
  std::optional<TFontInfo> defaultFont;
  std::map<std::string, std::string, std::less<>> defaults;  // keys lower-case
  std::optional<DWORD> disabledColor, fontColor, linkColor, selectedBkColor;
  CDPI dpi;
  SIZE initSize;
  SIZE minInfo;
  SIZE maxInfo;
  SIZE roundCorner;
  RECT sizeBox;
  RECT caption;
  CPaintManagerUI* parentResource = nullptr;

  // Tree bookkeeping.
  void RegisterNames(CControlUI* subtree);
  void RenameControl(CControlUI* control, const std::string& oldName, const std::string& newName);
  void ReapSubtree(CControlUI* subtree);
  void PostWake();
  void ProcessAsync();

  // Layout and painting of the attached tree into a client rectangle.
  bool Layout(const RECT& rcClient);
  static CControlUI* PaintStart(CControlUI* root, const RECT& rcPaint);
  void Paint(QPainter& painter, const RECT& rcPaint, const RECT& rcClient);
  RECT ClientRect() const;
};

// Process-wide resources shared by every manager.
struct SharedResources {
  HINSTANCE instance = nullptr;
  std::string resourcePath;
  int resourceType = UILIB_FILE;
  std::map<int, TFontInfo> fonts;
  std::optional<TFontInfo> defaultFont;
  std::map<std::string, std::string, std::less<>> defaults;
  DWORD disabledColor = 0xFFA7A6AA;
  DWORD fontColor = 0xFF000000;
  DWORD linkColor = 0xFF0000FF;
  DWORD selectedBkColor = 0xFFBAE4FF;
  std::unordered_map<std::string, std::unique_ptr<TImageInfo>> images;  // null = not loadable
  std::vector<CPaintManagerUI*> managers;
};
SharedResources& Shared();

// Fonts and images for drawing. Images are cached process-wide by resolved path and mask.
const TImageInfo* LookupImage(std::string_view bitmap, DWORD mask);
const QFont& FontOf(CPaintManagerUI* pm, int id);
QColor ToQColor(DWORD argb);
// Lays out and paints a manager's tree into an image of the given size.
QImage RenderToImage(CPaintManagerUI* pm, SIZE size);

}  // namespace DuiLib
