#pragma once
// CControlUI: the base of every control. A control is a rectangle in its window with a background,
// images, text and a border painted in fixed steps, attributes set from layout files, and input
// events that arrive through Event/DoEvent. Unhandled events pass up to the parent.
#include <map>
#include <string>
#include <string_view>

#include "platform/dui/core/UIDefs.h"
#include "platform/dui/core/UIManager.h"

namespace DuiLib {

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // Identity.
  virtual const std::string& GetName() const;
  virtual void SetName(std::string_view pstrName);
  virtual std::string_view GetClass() const;
  virtual void* GetInterface(std::string_view pstrName);
  virtual UINT GetControlFlags() const;
  virtual bool Activate();
  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text. With resource text on, the stored text is a language id resolved on every read.
  virtual std::string GetText() const;
  virtual void SetText(std::string_view pstrText);
  bool IsResourceText() const;
  void SetResourceText(bool bResource);

  // Background, images and border.
  DWORD GetBkColor() const;
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBkColor2() const;
  void SetBkColor2(DWORD dwBackColor);
  const std::string& GetBkImage() const;
  void SetBkImage(std::string_view pStrImage);
  DWORD GetBorderColor() const;
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const;
  void SetFocusBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const;  // scaled
  void SetBorderSize(int nSize);
  SIZE GetBorderRound() const;  // scaled
  void SetBorderRound(SIZE cxyRound);
  bool DrawImage(HDC hDC, std::string_view pStrImage, std::string_view pStrModify = {});

  // Position. Numbers given to setters are 96-DPI units; getters of sizes return pixels.
  virtual const RECT& GetPos() const;
  virtual RECT GetRelativePos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual void Move(SIZE szOffset, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The size a layout should give the control along each axis; 0 = take what is left.
  virtual SIZE EstimateSize(SIZE szAvailable);

  virtual std::string GetToolTip() const;
  virtual void SetToolTip(std::string_view pstrText);
  virtual bool IsContextMenuUsed() const;
  virtual void SetContextMenuUsed(bool bMenuUsed);
  virtual const std::string& GetUserData() const;
  virtual void SetUserData(std::string_view pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);

  // State. Effective visibility is the control's flag and all its ancestors'.
  virtual bool IsVisible() const;
  virtual void SetVisible(bool bVisible = true);
  virtual void SetInternVisible(bool bVisible = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);

  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags);

  virtual void Invalidate();
  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void NeedParentUpdate();
  DWORD GetAdjustColor(DWORD dwColor) const { return dwColor; }

  virtual void Init();
  virtual void DoInit();

  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  // Attribute names are compared without regard to case; unknown names are kept as custom
  // attributes (GetCustomAttribute).
  virtual void SetAttribute(std::string_view pstrName, std::string_view pstrValue);
  CControlUI* ApplyAttributeList(std::string_view pstrList);
  void AddCustomAttribute(std::string_view pstrName, std::string_view pstrAttr);
  std::string GetCustomAttribute(std::string_view pstrName) const;
  bool RemoveCustomAttribute(std::string_view pstrName);
  void RemoveAllCustomAttribute();

  // Painting: DoPaint clips to the control and runs the steps in this order.
  virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  virtual void DoPostPaint(HDC hDC, const RECT& rcPaint);
  // Whether the control's first painting step covers all of the part in opaque colour (nothing
  // under it shows there), and whether it paints anything after its children.
  virtual bool HidesWhatIsUnder(const RECT& part) const;
  virtual bool PaintsOverChildren() const { return false; }

  void SetVirtualWnd(std::string_view pstrValue);
  std::string GetVirtualWnd() const;

  // Mouse cursor over the control ("arrow", "hand", "ibeam", ...).
  const std::string& GetCursorName() const { return m_sCursor; }

  CEventSource OnInit;
  CEventSource OnDestroy;
  CEventSource OnSize;
  CEventSource OnEvent;
  CEventSource OnNotify;

 protected:
  // Whether leaving repaints only a control that was hot, or every time.
  enum class LeaveRepaint { WhenHot, Always };
  // Hover state of controls that light up under the pointer: entering an enabled control sets
  // UISTATE_HOT in `state`, leaving clears it; both repaint. True when the event was one of them.
  bool TrackHotState(TEventUI& event, UINT& state, LeaveRepaint leave = LeaveRepaint::WhenHot);

  const CDPI& Dpi() const;
  int Scale(int value) const { return Dpi().Scale(value); }
  RECT Scale(RECT rc) const { return Dpi().Scale(rc); }

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  std::string m_sName;
  std::string m_sText;
  std::string m_sToolTip;
  std::string m_sUserData;
  std::string m_sVirtualWnd;
  std::string m_sBkImage;
  std::string m_sCursor;
  UINT_PTR m_pTag = 0;
  RECT m_rcItem;
  RECT m_rcPaint;
  RECT m_rcPadding;  // 96-DPI units
  SIZE m_cXY;        // float position, 96-DPI units
  SIZE m_cxyFixed;   // 96-DPI units
  SIZE m_cxyMin;
  SIZE m_cxyMax{9999, 9999};
  SIZE m_cxyBorderRound;
  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  bool m_bUpdateNeeded = true;
  bool m_bMenuUsed = false;
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bSetPos = false;  // guards against re-entrant SetPos
  bool m_bResourceText = false;
  std::map<std::string, std::string, std::less<>> m_mCustomAttrs;
};

}  // namespace DuiLib
