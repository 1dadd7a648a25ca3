#pragma once
// CPaintManagerUI: one per window. Owns the control tree attached to the window, lays it out and
// paints it, turns the window's mouse and keyboard messages into control events, and delivers
// control notifications to the window's notifiers. Also holds the resources controls draw with:
// fonts, images, default attribute lists and the DPI scale.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

struct FontHandle;
struct ImageHandle;

struct TFontInfo {
  std::string sFontName;
  int iSize = 0;  // pixel height in 96-DPI units
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
  std::shared_ptr<FontHandle> hFont;
  // Line height in pixels at the manager's DPI (0 without a font).
  int Height() const;
};

struct TImageInfo {
  int nX = 0;
  int nY = 0;
  bool bAlpha = false;
  DWORD dwMask = 0;
  std::string sResType;
  std::shared_ptr<ImageHandle> hBitmap;
};

// A DPI setting: scale = dpi * 100 / 96. Layout numbers are kept in 96-DPI units and scaled on use.
class CDPI {
 public:
  int GetDPI() const { return dpi_; }
  int GetScale() const { return dpi_ * 100 / 96; }
  void SetScale(int dpi) { dpi_ = dpi > 0 ? dpi : 96; }
  int Scale(int value) const;
  int ScaleBack(int value) const;
  RECT Scale(RECT rc) const;
  SIZE Scale(SIZE sz) const;
  POINT Scale(POINT pt) const;

 private:
  int dpi_ = 96;
};

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, void*);

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Ties the manager to a window created by CWindowWnd (its handle delivers the messages).
  void Init(HWND hWnd, std::string_view pstrName = {});
  HWND GetPaintWindow() const;
  const std::string& GetName() const;

  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void Invalidate();
  void Invalidate(const RECT& rcItem);
  // Lays out what waits for layout now instead of at the next paint; true when anything moved.
  bool UpdateLayout();
  // Writes the window's current look to a PNG file.
  bool SaveScreenshot(const std::string& file);

  POINT GetMousePos() const;
  SIZE GetClientSize() const;
  SIZE GetInitSize() const;  // scaled
  void SetInitSize(int cx, int cy);
  RECT GetSizeBox() const;  // scaled
  void SetSizeBox(const RECT& rcSizeBox);
  RECT GetCaptionRect() const;  // scaled
  void SetCaptionRect(const RECT& rcCaption);
  SIZE GetRoundCorner() const;
  void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const;  // scaled
  void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const;  // scaled
  void SetMaxInfo(int cx, int cy);
  void SetTransparent(int nOpacity);
  bool IsShowUpdateRect() const { return false; }

  // Process-wide resources.
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE hInst);
  static std::string GetInstancePath();  // the program folder, ending in '/'
  static std::string GetCurrentPath();
  static std::string GetResourcePath();  // ends in '/' unless empty
  static void SetResourcePath(std::string_view pStrPath);
  static void SetResourceType(int nType);
  static int GetResourceType();
  // Runs the application's event loop until PostQuitMessage.
  static void MessageLoop();
  // Frees the shared fonts, images and default attributes.
  static void Term();
  static std::vector<CPaintManagerUI*> GetPaintManagers();

  // DPI.
  const CDPI* GetDPIObj() const;
  void SetDPI(int iDPI);
  static void SetAllDPI(int iDPI);
  void ResetDPIAssets();

  // Colours used where a control sets none.
  DWORD GetDefaultDisabledColor() const;
  void SetDefaultDisabledColor(DWORD dwColor, bool bShared = false);
  DWORD GetDefaultFontColor() const;
  void SetDefaultFontColor(DWORD dwColor, bool bShared = false);
  DWORD GetDefaultLinkFontColor() const;
  void SetDefaultLinkFontColor(DWORD dwColor, bool bShared = false);
  DWORD GetDefaultSelectedBkColor() const;
  void SetDefaultSelectedBkColor(DWORD dwColor, bool bShared = false);

  // Fonts: sizes are pixel heights in 96-DPI units. Lookup by id: this window's fonts, the parent
  // resource's, the shared ones, then the default font; id -1 is the default font.
  TFontInfo* GetDefaultFontInfo();
  void SetDefaultFont(std::string_view pStrFontName, int nSize, bool bBold, bool bUnderline,
                      bool bItalic, bool bShared = false);
  int GetCustomFontCount(bool bShared = false) const;
  TFontInfo* AddFont(int id, std::string_view pStrFontName, int nSize, bool bBold, bool bUnderline,
                     bool bItalic, bool bShared = false);
  TFontInfo* GetFontInfo(int id);
  bool RemoveFont(int id, bool bShared = false);
  // The family that draws what a font's face lacks before the system's own choices, for every font
  // made from now on (empty: none). The face's stand-in (the family the system draws the named face
  // with when it is not installed) and the families the system draws symbols with still come first.
  static void SetFallbackFontFamily(std::string_view family);
  void RemoveAllFonts(bool bShared = false);

  // Images, loaded on first use and cached; names resolve through the resource index, then as a
  // path under the resource path. Null for a missing or unreadable image.
  const TImageInfo* GetImage(std::string_view bitmap);
  const TImageInfo* GetImageEx(std::string_view bitmap, std::string_view type = {}, DWORD mask = 0);
  const TImageInfo* AddImage(std::string_view bitmap, std::string_view type = {}, DWORD mask = 0,
                             bool bShared = false);
  bool RemoveImage(std::string_view bitmap);
  void RemoveAllImages();
  void ReloadImages();

  // Attribute lists applied to every control of a tag before its own attributes.
  void AddDefaultAttributeList(std::string_view pStrControlName,
                               std::string_view pStrControlAttrList, bool bShared = false);
  std::string GetDefaultAttributeList(std::string_view pStrControlName) const;
  bool RemoveDefaultAttributeList(std::string_view pStrControlName, bool bShared = false);
  void RemoveAllDefaultAttributeList(bool bShared = false);

  // A popup (combo box, menu) uses its owner's fonts, images, defaults and DPI.
  void UseParentResource(CPaintManagerUI* pm);
  CPaintManagerUI* GetParentResource() const;

  // The control tree.
  bool AttachDialog(CControlUI* pControl);
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  // Forgets a control that goes away: focus, hover, capture, timers, name, groups, queued senders.
  void ReapObjects(CControlUI* pControl);
  // Deletes a removed control at the next turn of the event loop.
  void AddDelayedCleanup(CControlUI* pControl);
  CControlUI* GetRoot() const;

  bool AddOptionGroup(std::string_view pStrGroupName, CControlUI* pControl);
  const std::vector<CControlUI*>* GetOptionGroup(std::string_view pStrGroupName) const;
  void RemoveOptionGroup(std::string_view pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  CControlUI* GetFocus() const;
  void SetFocus(CControlUI* pControl, bool bFocusWnd = true);
  void SetFocusNeeded(CControlUI* pControl);
  bool SetNextTabControl(bool bForward = true);

  // Control timers. Setting an id that runs for the control is refused.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  // Whether the control's timer is set and not killed.
  bool HasTimer(CControlUI* pControl, UINT nTimerID) const;
  void RemoveAllTimers();

  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const;

  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  void SendNotify(TNotifyUI& Msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, std::string_view pstrMessage, WPARAM wParam = 0,
                  LPARAM lParam = 0, bool bAsync = false);
  void UsedVirtualWnd(bool bUsed);

  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);

  // Paints of the window so far: a timed start ends at its first.
  std::uint64_t PaintCount() const;
  int GetPostPaintCount() const;
  bool AddPostPaint(CControlUI* pControl);
  bool RemovePostPaint(CControlUI* pControl);

  // Finding controls. By point: the topmost visible control that takes the mouse. By name: the
  // exact, case-sensitive registry of the attached tree (the last registered of a name wins).
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindControl(std::string_view pstrName) const;
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  // Depth first, children before the parent, hidden and disabled controls included, the name
  // compared without regard to case; the parent itself may be the answer. Null parent = root.
  CControlUI* FindSubControlByName(CControlUI* pParent, std::string_view pstrName) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, std::string_view pstrClass,
                                    int iIndex = 0);
  std::vector<CControlUI*> FindSubControlsByClass(CControlUI* pParent, std::string_view pstrClass);

  // The window's messages; true when the manager handled the message (lRes is its result).
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  struct Impl;
  Impl* GetImpl() const { return d.get(); }

 private:
  // One handler per window message, found through a table by message id; each returns what
  // MessageHandler returns for its message.
  using MessageFn = bool (CPaintManagerUI::*)(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                              LRESULT& lRes);
  static MessageFn HandlerFor(UINT uMsg);
  bool OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnEraseBkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnMouseLeave(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnContextMenu(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnKeyDownOrChar(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnKeyUp(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Offers the message to the filters in order; true when one handled it or the manager went.
  bool RunFilters(const std::vector<IMessageFilterUI*>& filters, UINT uMsg, WPARAM wParam,
                  LPARAM lParam, LRESULT& lRes);

  std::unique_ptr<Impl> d;
};

// Ends the application's event loops (nested ones included) once the current message is done.
void PostQuitMessage(int nExitCode);

}  // namespace DuiLib
