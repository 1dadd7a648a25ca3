#pragma once
// CContainerUI: a control that owns child controls, lays them out inside its inset, paints them
// clipped to itself and scrolls them when it has scroll bars.
#include <vector>

#include "platform/dui/core/UIControl.h"

namespace DuiLib {

class CScrollBarUI;

class IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual CControlUI* GetItemAt(int iIndex) const = 0;
  virtual int GetItemIndex(CControlUI* pControl) const = 0;
  virtual bool SetItemIndex(CControlUI* pControl, int iIndex) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* pControl) = 0;
  virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
  // Removing deletes the child (at the next turn of the event loop) unless bDoNotDestroy, which
  // hands it back to the caller.
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
  virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  virtual bool IsAutoDestroy() const { return m_bAutoDestroy; }
  virtual void SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
  virtual bool IsDelayedDestroy() const { return m_bDelayedDestroy; }
  virtual void SetDelayedDestroy(bool bDelayed) { m_bDelayedDestroy = bDelayed; }
  virtual RECT GetInset() const;  // scaled
  virtual void SetInset(RECT rcInset);
  virtual int GetChildPadding() const;  // scaled
  virtual void SetChildPadding(int iPadding);
  virtual bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
  virtual void SetMouseChildEnabled(bool bEnable = true) { m_bMouseChildEnabled = bEnable; }
  // The first visible, enabled list item at or after (or before) the index, or -1.
  virtual int FindSelectable(int iIndex, bool bForward = true) const;

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr) override;

  // Scrolling.
  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE szPos);
  virtual void SetScrollStepSize(int nSize) { m_nScrollStepSize = nSize; }
  virtual int GetScrollStepSize() const;
  virtual void LineUp();
  virtual void LineDown();
  virtual void PageUp();
  virtual void PageDown();
  virtual void HomeUp();
  virtual void EndDown();
  virtual void LineLeft();
  virtual void LineRight();
  virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
  virtual CScrollBarUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
  virtual CScrollBarUI* GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }
  // The rectangle children are laid out in: the control minus inset and visible scroll bars.
  RECT ContentRect() const;

 protected:
  virtual void SetFloatPos(int iIndex);
  // Lays the flow children out one after another along an axis (the vertical and horizontal
  // layouts), managing the scroll bar of that axis.
  void LayoutLinear(bool bVertical);
  void DetachChild(CControlUI* pControl, bool bDestroy);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding = 0;
  int m_nScrollStepSize = 0;
  bool m_bAutoDestroy = true;
  bool m_bDelayedDestroy = true;
  bool m_bMouseChildEnabled = true;
  UINT m_uChildAlign = DT_LEFT;
  UINT m_uChildVAlign = DT_TOP;
  CScrollBarUI* m_pVerticalScrollBar = nullptr;
  CScrollBarUI* m_pHorizontalScrollBar = nullptr;
  std::string m_sVerticalScrollBarStyle;
  std::string m_sHorizontalScrollBarStyle;
};

}  // namespace DuiLib
