#pragma once
// CColorPaletteUI: a saturation/brightness field for the current hue above a hue bar. The chosen
// colour is sent as "colorchanged" (wParam = ARGB) on release after a press in it; not while
// dragging, not for SetSelectColor.
#include "platform/dui/core/UIControl.h"

namespace DuiLib {

class CColorPaletteUI : public CControlUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

  DWORD GetSelectColor() const;
  void SetSelectColor(DWORD dwColor);
  int GetPalletHeight() const { return m_nPalletHeight; }
  void SetPalletHeight(int nHeight);
  int GetBarHeight() const { return m_nBarHeight; }
  void SetBarHeight(int nHeight);
  void SetThumbImage(std::string_view pszImage);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  bool HidesWhatIsUnder(const RECT&) const override { return false; }
  void PaintStatusImage(HDC hDC) override;

 private:
  RECT PalletRect() const;
  RECT BarRect() const;
  void Track(POINT pt);

  int m_nCurH = 0;    // 0-359
  int m_nCurS = 255;  // 0-255
  int m_nCurB = 255;  // 0-255
  int m_nPalletHeight = 200;
  int m_nBarHeight = 10;
  int m_nCapture = 0;  // 1 pallet, 2 bar
  std::string m_sThumbImage;
};

}  // namespace DuiLib
