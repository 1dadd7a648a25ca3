#pragma once
// CSliderUI: a progress bar whose value the user drags, clicks or wheels; SetValue is ignored
// while the user drags.
#include <string>

#include "platform/dui/controls/UIProgress.h"

namespace DuiLib {

// "valuechanged" on release after a press on the slider (also when the value did not change) and
// on every wheel step; "movevaluechanged" on every move while dragging when sendmove is set.
class CSliderUI : public CProgressUI {
 public:
  CSliderUI();

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  UINT GetControlFlags() const override;

  void SetEnabled(bool bEnable = true) override;
  void SetValue(int nValue) override;
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step; }
  SIZE GetThumbSize() const;  // scaled
  void SetThumbSize(SIZE szXY);
  RECT GetThumbRect() const;
  bool IsSendMove() const { return m_bSendMove; }
  void SetCanSendMove(bool bCanSend) { m_bSendMove = bCanSend; }
  const std::string& GetThumbImage() const { return m_sThumbImage; }
  void SetThumbImage(std::string_view pStrImage);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  int ValueAt(POINT pt) const;

  SIZE m_szThumb{10, 10};
  UINT m_uButtonState = 0;
  int m_nStep = 1;
  bool m_bSendMove = false;
  DWORD m_dwThumbColor = 0;
  std::string m_sThumbImage;
  std::string m_sThumbHotImage;
  std::string m_sThumbPushedImage;
};

}  // namespace DuiLib
