#pragma once
// Lists and their items. GetCurSel is -1 when nothing is selected.
//
// SelectItem(i, takeFocus, trigger): the selected index again gives true and nothing else.
// Otherwise the selection is cleared first; a negative index, or a hidden, disabled or non-item
// target gives false with nothing selected and no notification. On success the item is marked
// and "itemselect" (new, old) is sent when trigger is set.
// Removing the selected item selects the item now at its index (else the nearest before it, else
// after it) and sends "itemselect" (new, -1); other index shifts are silent.
#include <string>
#include <vector>

#include "platform/dui/controls/UILabel.h"
#include "platform/dui/layouts/UIHorizontalLayout.h"
#include "platform/dui/layouts/UIVerticalLayout.h"

namespace DuiLib {

struct TListInfoUI {
  int nColumns = 0;
  std::vector<RECT> rcColumn;
  int nFont = -1;
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT rcTextPadding;  // 96-DPI units
  DWORD dwTextColor = 0;
  DWORD dwBkColor = 0;
  std::string sBkImage;
  bool bAlternateBk = false;
  DWORD dwSelectedTextColor = 0;
  DWORD dwSelectedBkColor = 0;
  std::string sSelectedImage;
  DWORD dwHotTextColor = 0;
  DWORD dwHotBkColor = 0;
  std::string sHotImage;
  DWORD dwDisabledTextColor = 0;
  DWORD dwDisabledBkColor = 0;
  std::string sDisabledImage;
  DWORD dwLineColor = 0;
  bool bShowHtml = false;

  // The list attributes "item..." (itemfont, itemtextcolor, itemselectedbkcolor, ...).
  bool SetAttribute(std::string_view name, std::string_view value);
};

class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true, bool bTriggerEvent = true) = 0;
  virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;
};

// What every list item shares: its index and owner, selection and activation. TBase is the
// control the item is made of.
template <class TBase>
class CListItemBaseUI : public TBase, public IListItemUI {
 public:
  UINT GetControlFlags() const override { return UIFLAG_WANTRETURN; }

  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override;
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  // Sends "itemactivate".
  bool Activate() override;
  void DrawItemBk(HDC hDC, const RECT& rcItem);

 protected:
  // A double-click, or Enter, activates the item; true when the event was one of them.
  bool ActivateOn(const TEventUI& event);
  // A press selects the item and the release over it sends "itemclick"; true when the event was
  // a press, a release or a move.
  bool SelectOn(const TEventUI& event);
  // Events the item keeps go to its control; everything else goes to the list it belongs to,
  // not to its layout parent.
  void ForwardEvent(TEventUI& event);

  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  IListOwnerUI* m_pOwner = nullptr;
};

extern template class CListItemBaseUI<CControlUI>;
extern template class CListItemBaseUI<CHorizontalLayoutUI>;

class CListElementUI : public CListItemBaseUI<CControlUI> {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void DoEvent(TEventUI& event) override;
};

class CListLabelElementUI : public CListElementUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  // A press selects the item; the release over it sends "itemclick".
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr) override;
  bool PaintsOverChildren() const override { return true; }
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

// One text per column of the list's header.
class CListTextElementUI : public CListLabelElementUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  using CControlUI::GetText;
  using CControlUI::SetText;
  std::string GetText(int iIndex) const;
  void SetText(int iIndex, std::string_view pstrText);
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;

 private:
  std::vector<std::string> m_aTexts;
};

// An item made of any controls laid out in a row; presses on passive children select it.
class CListContainerElementUI : public CListItemBaseUI<CHorizontalLayoutUI> {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void DoEvent(TEventUI& event) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr) override;
  bool PaintsOverChildren() const override { return true; }
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

class CListHeaderItemUI : public CLabelUI {
 public:
  CListHeaderItemUI();
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void DoEvent(TEventUI& event) override;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

class CListUI;

class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* pOwner);
  std::string_view GetClass() const override;
  void DoEvent(TEventUI& event) override;

 private:
  CListUI* m_pOwner;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override { return UIFLAG_TABSTOP; }

  // The items (the header and its items go to the header).
  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  TListInfoUI* GetListInfo() override { return &m_ListInfo; }
  CListHeaderUI* GetHeader() const { return m_pHeader; }
  CContainerUI* GetList() const { return m_pList; }
  void EnsureVisible(int iIndex);
  void Scroll(int dx, int dy);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false) override;
  CScrollBarUI* GetVerticalScrollBar() const override;

 protected:
  int m_iCurSel = -1;
  TListInfoUI m_ListInfo;
  CListBodyUI* m_pList;
  CListHeaderUI* m_pHeader;
};

}  // namespace DuiLib
