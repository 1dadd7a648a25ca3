#pragma once
// Text entry. While an edit has the focus a real text editor sits over it (selection, clipboard
// and input methods work); otherwise the control paints its text itself. GetText is live while
// editing; "textchanged" goes out on every change, "return" on Enter.
#include "platform/dui/controls/UILabel.h"

namespace DuiLib {

class CEditWnd;

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  ~CEditUI() override;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override;

  void SetEnabled(bool bEnable = true) override;
  void SetText(std::string_view pstrText) override;
  // maxchar (default 255) limits typed input only; numberonly allows the digits 0-9 only.
  void SetMaxChar(UINT uMax);
  UINT GetMaxChar() const { return m_uMaxChar; }
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetPasswordMode(bool bPasswordMode);
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetNumberOnly(bool bNumberOnly);
  bool IsNumberOnly() const { return m_bNumberOnly; }
  void SetNormalImage(std::string_view pStrImage);
  void SetHotImage(std::string_view pStrImage);
  void SetFocusedImage(std::string_view pStrImage);
  void SetDisabledImage(std::string_view pStrImage);
  void SetNativeEditBkColor(DWORD dwBkColor) { m_dwEditBkColor = dwBkColor; }
  DWORD GetNativeEditBkColor() const { return m_dwEditBkColor; }
  void SetNativeEditTextColor(DWORD dwTextColor) { m_dwEditTextColor = dwTextColor; }
  void SetTipValue(std::string_view pStrTipValue);
  const std::string& GetTipValue() const { return m_sTipValue; }
  void SetTipValueColor(DWORD dwColor) { m_dwTipValueColor = dwColor; }
  // Selection in the open editor (characters); ignored while the editor is closed.
  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll();
  void SetReplaceSel(std::string_view pstrText);
  bool IsEditing() const { return m_pWindow != nullptr; }

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  friend class CEditWnd;
  virtual CEditWnd* CreateEditor();
  void OpenEditor();
  void CloseEditor();
  // The editor's rectangle: the control minus its border and text padding.
  RECT EditorRect() const;

  CEditWnd* m_pWindow = nullptr;
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bNumberOnly = false;
  UINT m_uButtonState = 0;
  DWORD m_dwEditBkColor = 0;
  DWORD m_dwEditTextColor = 0;
  DWORD m_dwTipValueColor = 0xFFBAC0C5;
  std::string m_sTipValue;
  std::string m_sNormalImage;
  std::string m_sHotImage;
  std::string m_sFocusedImage;
  std::string m_sDisabledImage;
};

// Multi-line text entry; Enter adds a line when wantreturn is set, else it sends "return".
class CRichEditUI : public CEditUI {
 public:
  CRichEditUI();
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  bool IsWantTab() const { return m_bWantTab; }
  void SetWantTab(bool bWantTab = true) { m_bWantTab = bWantTab; }
  bool IsWantReturn() const { return m_bWantReturn; }
  void SetWantReturn(bool bWantReturn = true) { m_bWantReturn = bWantReturn; }
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;

 protected:
  CEditWnd* CreateEditor() override;
  bool m_bWantTab = false;
  bool m_bWantReturn = true;
};

}  // namespace DuiLib
