#pragma once
// CButtonUI. A click needs a left press and release inside the same control, or Space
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

}  // namespace DuiLib
