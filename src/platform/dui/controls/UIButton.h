#pragma once
// Buttons and options. A click needs a left press and release inside the same control, or Space
// or Enter while focused; a double-click gives two clicks.
#include "platform/dui/controls/UILabel.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override;

  // Sends "click", then switches the bound tab layout.
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;

  const std::string& GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(std::string_view pStrImage);
  const std::string& GetHotImage() const { return m_sHotImage; }
  void SetHotImage(std::string_view pStrImage);
  const std::string& GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(std::string_view pStrImage);
  const std::string& GetFocusedImage() const { return m_sFocusedImage; }
  void SetFocusedImage(std::string_view pStrImage);
  const std::string& GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(std::string_view pStrImage);
  const std::string& GetForeImage() const { return m_sForeImage; }
  void SetForeImage(std::string_view pStrImage);
  void SetHotBkColor(DWORD dwColor);
  DWORD GetHotBkColor() const { return m_dwHotBkColor; }
  void SetPushedBkColor(DWORD dwColor);
  void SetHotTextColor(DWORD dwColor);
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetPushedTextColor(DWORD dwColor);
  void SetFocusedTextColor(DWORD dwColor);

  // The tab layout (by exact name) and page a click switches to; a negative index switches nothing.
  void BindTabIndex(int index) { m_iBindTabIndex = index; }
  void BindTabLayoutName(std::string_view name) { m_sBindTabLayoutName = name; }
  int GetBindTabLayoutIndex() const { return m_iBindTabIndex; }
  const std::string& GetBindTabLayoutName() const { return m_sBindTabLayoutName; }
  void BindTriggerTabSel(int iSetSelectIndex = -1);

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  // Fills the control with a state colour, with the control's rounded corners.
  void PaintStateColor(HDC hDC, DWORD color);
  void PaintForeImage(HDC hDC);

  UINT m_uButtonState = 0;
  DWORD m_dwHotBkColor = 0;
  DWORD m_dwPushedBkColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  std::string m_sNormalImage;
  std::string m_sHotImage;
  std::string m_sPushedImage;
  std::string m_sFocusedImage;
  std::string m_sDisabledImage;
  std::string m_sForeImage;
  std::string m_sHotForeImage;
  int m_iBindTabIndex = -1;
  std::string m_sBindTabLayoutName;
};

// An option: selected or not. Options of one group (per window) exclude each other.
class COptionUI : public CButtonUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;

  const std::string& GetGroup() const { return m_sGroupName; }
  void SetGroup(std::string_view pStrGroupName);
  bool IsSelected() const { return m_bSelected; }
  // Nothing when unchanged. Selecting deselects the group's other options (with the same trigger
  // flag); "selectchanged" goes out when bTriggerEvent. Sends no click, switches no tab.
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  const std::string& GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedImage(std::string_view pStrImage);
  void SetSelectedHotImage(std::string_view pStrImage);
  void SetSelectedTextColor(DWORD dwTextColor);
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedBkColor(DWORD dwBkColor);
  DWORD GetSelectBkColor() const { return m_dwSelectedBkColor; }

  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  bool m_bSelected = false;
  std::string m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  std::string m_sSelectedImage;
  std::string m_sSelectedHotImage;
  std::string m_sSelectedForeImage;
};

class CCheckBoxUI : public COptionUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
  bool GetCheck() const { return IsSelected(); }
};

}  // namespace DuiLib
