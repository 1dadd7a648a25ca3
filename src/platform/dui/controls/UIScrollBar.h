#pragma once
// CScrollBarUI: the bar a container shows when its content overflows; dragging the thumb or
// pressing beside it scrolls the owner.
#include <string>

#include "platform/dui/core/UIContainer.h"

namespace DuiLib {

class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override { return UIFLAG_SETCURSOR; }

  CContainerUI* GetOwner() const { return m_pOwner; }
  void SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int nRange);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int nPos);
  int GetLineSize() const;
  void SetLineSize(int nSize) { m_nLineSize = nSize; }
  RECT GetThumbRect() const;
  // The thickness the owner reserves for the bar.
  int GetThickness() const;
  // Shows or hides the bar while its owner lays out, without asking for another layout.
  void SetVisibleQuiet(bool bVisible);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  bool HidesWhatIsUnder(const RECT&) const override { return false; }
  void PaintStatusImage(HDC hDC) override;

 private:
  CContainerUI* m_pOwner = nullptr;
  bool m_bHorizontal = false;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  POINT m_ptLastMouse;
  int m_nLastScrollPos = 0;
  UINT m_uThumbState = 0;
  DWORD m_dwThumbColor = 0xFF3A3F4B;
  DWORD m_dwThumbHotColor = 0xFF4A5060;
  std::string m_sThumbImage;
  std::string m_sThumbHotImage;
  std::string m_sThumbPushedImage;
};

}  // namespace DuiLib
