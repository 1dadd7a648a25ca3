#pragma once
// Progress bar and slider. Values run from min (0) to max (100); SetValue outside the range is
// ignored, never notifies, and a slider ignores it while the user drags.
#include "platform/dui/controls/UILabel.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int nMin);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int nMax);
  int GetValue() const { return m_nValue; }
  virtual void SetValue(int nValue);
  const std::string& GetForeImage() const { return m_sForeImage; }
  void SetForeImage(std::string_view pStrImage);

  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  // The track: the whole control, or a centred bar of the track height.
  RECT TrackRect() const;
  // The part of the track that shows the value.
  RECT ValueRect() const;

  bool m_bHorizontal = true;
  bool m_bStretchForeImage = true;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  int m_nTrackHeight = 0;  // 96-DPI units; 0 = the whole control
  DWORD m_dwForeColor = 0;
  std::string m_sForeImage;
};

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
