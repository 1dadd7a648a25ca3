#pragma once
// CProgressUI: a bar showing a value from min (0) to max (100); SetValue outside the range is
// ignored and never notifies.
#include <string>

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
  bool HidesWhatIsUnder(const RECT&) const override { return false; }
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

}  // namespace DuiLib
