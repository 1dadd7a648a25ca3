#pragma once
// Windows: CWindowWnd (a window whose messages and timers reach HandleMessage through a window
// handle of the operating-system services layer), the message maps of CNotifyPump, and the
// window functions the program calls on handles of such windows.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

class HostWidget;

// A private extended style: a popup that closes when the user clicks elsewhere (menus, drop lists).
inline constexpr DWORD WS_EX_DUI_POPUP = 0x80000000;

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  // The class name the window registered under (for finding windows from outside).
  std::string_view ClassName() const { return GetWindowClassName(); }
  operator HWND() const { return m_hWnd; }

  bool RegisterWindowClass() { return true; }
  bool RegisterSuperclass() { return true; }

  // Creates the window: WM_CREATE is handled before this returns; WS_VISIBLE shows it.
  // hwndParent owns the window (modal windows disable it); with WS_CHILD the window is embedded.
  HWND Create(HWND hwndParent, std::string_view pstrName, DWORD dwStyle, DWORD dwExStyle,
              const RECT rc, HMENU hMenu = nullptr);
  HWND Create(HWND hwndParent, std::string_view pstrName, DWORD dwStyle, DWORD dwExStyle,
              int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
              int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
  HWND CreateDuiWindow(HWND hwndParent, std::string_view pstrWindowName, DWORD dwStyle = 0,
                       DWORD dwExStyle = 0);

  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window, disables its owner and runs a nested loop until the window is destroyed.
  // Returns the code of a posted close (Close(code)); a window closed otherwise gives 0.
  UINT ShowModal();
  // Posts a close carrying the code.
  void Close(UINT nRet = IDOK);
  void CenterWindow();
  // Icons are image files registered under resource ids (SetIconResource).
  void SetIcon(UINT nRes);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx = -1, int cy = -1);

 protected:
  virtual std::string_view GetWindowClassName() const = 0;
  virtual std::string_view GetSuperClassName() const { return {}; }
  virtual UINT GetClassStyle() const { return 0; }
  // The window procedure; the default is the system's: WM_CLOSE destroys the window,
  // WM_SYSCOMMAND minimises, maximises and restores.
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // After the window is gone (m_hWnd is 0 by then); an object may delete itself here.
  virtual void OnFinalMessage(HWND hWnd);

  HWND m_hWnd = 0;

 private:
  friend class HostWidget;
  friend bool DestroyWindow(HWND hWnd);
  friend HWND GetWindowOwner(HWND hWnd);
  struct ModalState;

  LRESULT FromQueue(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void Destroy();
  void HostGone();

  HostWidget* m_pHost = nullptr;
  HWND m_hWndOwner = 0;
  DWORD m_dwStyle = 0;
  bool m_bDestroying = false;
  std::shared_ptr<ModalState> m_modal;
};

// A base some windows of the program carry; it has no behaviour here.
class CWebBrowserEventHandler {
 public:
  virtual ~CWebBrowserEventHandler() = default;
};

// ---- Message maps ----

class CNotifyPump;
// A map entry calls its handler through a small function that knows the handler's class.
using DUI_PMSG = void (*)(CNotifyPump* pump, TNotifyUI& msg);

template <auto Handler>
struct DuiHandlerThunk;
template <typename T, void (T::*Handler)(TNotifyUI&)>
struct DuiHandlerThunk<Handler> {
  static void Call(CNotifyPump* pump, TNotifyUI& msg) { (static_cast<T&>(*pump).*Handler)(msg); }
};

enum DuiSig { DuiSig_end = 0, DuiSig_vn = 1 };

struct DUI_MSGMAP_ENTRY {
  const char* sMsgType;
  const char* sCtrlName;
  UINT nSig;
  DUI_PMSG pfn;
};

struct DUI_MSGMAP {
  const DUI_MSGMAP* (*pfnGetBaseMap)();
  const DUI_MSGMAP_ENTRY* lpEntries;
};

// Dispatches notifications through message maps: the map of the most derived class first; in one
// map an entry for the type and the control's name wins over one for the type alone; one handler
// runs. A notification naming a virtual window goes first to the pump registered under that name.
class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  bool AddVirtualWnd(std::string_view strName, CNotifyPump* pObject);
  bool RemoveVirtualWnd(std::string_view strName);
  bool NotifyPump(TNotifyUI& msg);
  bool LoopDispatch(TNotifyUI& msg);

 protected:
  static const DUI_MSGMAP_ENTRY _messageEntries[];
  static const DUI_MSGMAP messageMap;
  static const DUI_MSGMAP* _GetBaseMessageMap();
  virtual const DUI_MSGMAP* GetMessageMap() const;

 private:
  std::vector<std::pair<std::string, CNotifyPump*>> m_VirtualWndMap;
};

// Handlers are named with their class: DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, CMyWnd::OnClick).
#define DUI_DECLARE_MESSAGE_MAP()                            \
 private:                                                    \
  static const ::DuiLib::DUI_MSGMAP_ENTRY _messageEntries[]; \
                                                             \
 protected:                                                  \
  static const ::DuiLib::DUI_MSGMAP messageMap;              \
  static const ::DuiLib::DUI_MSGMAP* _GetBaseMessageMap();   \
  const ::DuiLib::DUI_MSGMAP* GetMessageMap() const override;

#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const ::DuiLib::DUI_MSGMAP* theClass::_GetBaseMessageMap() {                       \
    return &baseClass::messageMap;                                                   \
  }                                                                                  \
  const ::DuiLib::DUI_MSGMAP* theClass::GetMessageMap() const {                      \
    return &theClass::messageMap;                                                    \
  }                                                                                  \
  const ::DuiLib::DUI_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap,  \
                                                     &theClass::_messageEntries[0]}; \
  const ::DuiLib::DUI_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define DUI_END_MESSAGE_MAP()                         \
  { nullptr, nullptr, ::DuiLib::DuiSig_end, nullptr } \
  }                                                   \
  ;

#define DUI_ON_MSGTYPE(msgtype, memberFxn) \
  {msgtype, "", ::DuiLib::DuiSig_vn, &::DuiLib::DuiHandlerThunk<&memberFxn>::Call},
#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn) \
  {msgtype, ctrname, ::DuiLib::DuiSig_vn, &::DuiLib::DuiHandlerThunk<&memberFxn>::Call},
#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(::DuiLib::DUI_MSGTYPE_CLICK, ctrname, memberFxn)
#define DUI_ON_SELECTCHANGED_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(::DuiLib::DUI_MSGTYPE_SELECTCHANGED, ctrname, memberFxn)
#define DUI_ON_KILLFOCUS_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(::DuiLib::DUI_MSGTYPE_KILLFOCUS, ctrname, memberFxn)
#define DUI_ON_ITEMSELECT_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(::DuiLib::DUI_MSGTYPE_ITEMSELECT, ctrname, memberFxn)

// ---- Window functions on handles of CWindowWnd windows ----

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// Every window this program has open, in no particular order.
std::vector<CWindowWnd*> AllWindows();
bool DestroyWindow(HWND hWnd);
bool IsWindow(HWND hWnd);
bool IsWindowVisible(HWND hWnd);
bool IsIconic(HWND hWnd);
bool IsZoomed(HWND hWnd);
bool ShowWindow(HWND hWnd, int nCmdShow);
bool EnableWindow(HWND hWnd, bool bEnable);
bool IsWindowEnabled(HWND hWnd);
bool GetWindowRect(HWND hWnd, RECT* rc);  // screen coordinates
bool GetClientRect(HWND hWnd, RECT* rc);
bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, bool bRepaint = true);
bool SetForegroundWindow(HWND hWnd);
bool ClientToScreen(HWND hWnd, POINT* pt);
bool ScreenToClient(HWND hWnd, POINT* pt);
bool InvalidateRect(HWND hWnd, const RECT* rc, bool bErase);
bool SetWindowText(HWND hWnd, std::string_view text);
std::string GetWindowText(HWND hWnd);
HWND GetWindowOwner(HWND hWnd);
bool GetCursorPos(POINT* pt);
int GetSystemMetrics(int nIndex);
// The monitor a window is on (the primary one when it has none): its whole area and the part
// panels and docks leave free.
bool GetMonitorRects(HWND hWnd, RECT* monitor, RECT* workArea);
// Resource ids of icons map to image files (paths as images resolve).
void SetIconResource(UINT nRes, std::string_view file);
std::string GetIconResource(UINT nRes);

}  // namespace DuiLib
