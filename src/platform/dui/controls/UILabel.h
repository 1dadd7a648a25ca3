#pragma once
// CLabelUI: a single line of text.
#include "platform/dui/core/UIControl.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  CLabelUI();

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const;  // scaled
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true) { m_bShowHtml = bShowHtml; }
  bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool bAutoCalcWidth);
  void SetText(std::string_view pstrText) override;

  // Without a fixed height a label is one line tall (the font's line height + 4).
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // The colour text is drawn in for the control's state (defaults of the manager when unset).
  DWORD EffectiveTextColor(DWORD stateColor) const;

  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding;  // 96-DPI units
  bool m_bShowHtml = false;
  bool m_bAutoCalcWidth = false;
};

}  // namespace DuiLib
