#pragma once
// CComboUI: a drop-down list. Its items are its children; the combo shows the selected item's
// text, and a popup window lists the items when it opens ("predropdown", then "dropdown").
// Selection rules are those of CListUI, except that SelectItem clamps an index past the end to the
// last item. In the popup: arrows and the wheel change the selection (with "itemselect"), Enter or
// a click closes it, Esc restores the original selection and closes it.
#include <string>

#include "platform/dui/controls/UIList.h"

namespace DuiLib {

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override { return UIFLAG_TABSTOP; }

  // The selected item's text.
  std::string GetText() const override;
  void SetEnabled(bool bEnable = true) override;
  // Opens the popup.
  bool Activate() override;
  bool IsDropped() const { return m_pWindow != nullptr; }
  void CloseDropDown();

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  TListInfoUI* GetListInfo() override { return &m_ListInfo; }

  const std::string& GetDropBoxAttributeList() const { return m_sDropBoxAttributes; }
  void SetDropBoxAttributeList(std::string_view pstrList) { m_sDropBoxAttributes = pstrList; }
  SIZE GetDropBoxSize() const;  // scaled
  void SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }
  RECT GetTextPadding() const;  // scaled
  void SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
  }
  void SetNormalImage(std::string_view pStrImage) {
    m_sNormalImage = pStrImage;
    Invalidate();
  }
  void SetHotImage(std::string_view pStrImage) {
    m_sHotImage = pStrImage;
    Invalidate();
  }
  void SetPushedImage(std::string_view pStrImage) {
    m_sPushedImage = pStrImage;
    Invalidate();
  }
  void SetFocusedImage(std::string_view pStrImage) {
    m_sFocusedImage = pStrImage;
    Invalidate();
  }
  void SetDisabledImage(std::string_view pStrImage) {
    m_sDisabledImage = pStrImage;
    Invalidate();
  }

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  // Without a fixed height a combo is the default font's height + 12 tall.
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr) override;
  bool PaintsOverChildren() const override { return true; }
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  friend class CComboWnd;
  void RenumberFrom(int iIndex);

  CComboWnd* m_pWindow = nullptr;
  int m_iCurSel = -1;
  TListInfoUI m_ListInfo;
  std::string m_sDropBoxAttributes;
  SIZE m_szDropBox{0, 150};
  RECT m_rcTextPadding;
  UINT m_uButtonState = 0;
  bool m_bScrollSelect = true;
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -2;  // -2: the items' font
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_LEFT;
  std::string m_sNormalImage;
  std::string m_sHotImage;
  std::string m_sPushedImage;
  std::string m_sFocusedImage;
  std::string m_sDisabledImage;
};

}  // namespace DuiLib
