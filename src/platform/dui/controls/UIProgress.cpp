#include "platform/dui/controls/UIProgress.h"

#include <algorithm>

#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {

std::string_view CProgressUI::GetClass() const {
  return "ProgressUI";
}

void* CProgressUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Progress") return this;
  return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  Invalidate();
}
void CProgressUI::SetMinValue(int nMin) {
  m_nMin = nMin;
  Invalidate();
}
void CProgressUI::SetMaxValue(int nMax) {
  m_nMax = nMax;
  Invalidate();
}
void CProgressUI::SetValue(int nValue) {
  if (nValue == m_nValue || nValue < m_nMin || nValue > m_nMax) return;
  m_nValue = nValue;
  Invalidate();
}
void CProgressUI::SetForeImage(std::string_view pStrImage) {
  m_sForeImage = pStrImage;
  Invalidate();
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("hor"))
    SetHorizontal(ParseBool(value));
  else if (is("min"))
    SetMinValue(ParseInt(value));
  else if (is("max"))
    SetMaxValue(ParseInt(value));
  else if (is("value"))
    SetValue(ParseInt(value));
  else if (is("foreimage"))
    SetForeImage(value);
  else if (is("isstretchfore"))
    m_bStretchForeImage = ParseBool(value);
  else if (is("trackheight"))
    m_nTrackHeight = std::max(0, ParseInt(value));
  else if (is("forecolor")) {
    if (const auto c = ParseColor(value)) m_dwForeColor = *c;
  } else
    CLabelUI::SetAttribute(name, value);
}

RECT CProgressUI::TrackRect() const {
  RECT rc = m_rcItem;
  const int thickness = Scale(m_nTrackHeight);
  if (thickness <= 0) return rc;
  if (m_bHorizontal) {
    rc.top = m_rcItem.top + (RectHeight(m_rcItem) - thickness) / 2;
    rc.bottom = rc.top + thickness;
  } else {
    rc.left = m_rcItem.left + (RectWidth(m_rcItem) - thickness) / 2;
    rc.right = rc.left + thickness;
  }
  return rc;
}

RECT CProgressUI::ValueRect() const {
  RECT rc = TrackRect();
  const int range = m_nMax - m_nMin;
  const int value = std::clamp(m_nValue, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
  if (range <= 0) return rc;
  if (m_bHorizontal)
    rc.right = rc.left + RectWidth(rc) * (value - m_nMin) / range;
  else
    rc.top = rc.bottom - RectHeight(rc) * (value - m_nMin) / range;
  return rc;
}

void CProgressUI::PaintBkColor(HDC hDC) {
  if (m_nTrackHeight <= 0 || m_dwBackColor == 0) return CLabelUI::PaintBkColor(hDC);
  const RECT track = TrackRect();
  const int thickness = std::min(RectWidth(track), RectHeight(track));
  CRenderEngine::FillRoundRect(hDC, track, thickness, thickness, m_dwBackColor);
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  const RECT value = ValueRect();
  if (IsRectEmpty(value)) return;
  if (!m_sForeImage.empty()) {
    TDrawInfo info = TDrawInfo::Parse(m_sForeImage);
    info.rcDest = RECT{value.left - m_rcItem.left, value.top - m_rcItem.top,
                       value.right - m_rcItem.left, value.bottom - m_rcItem.top};
    info.bDest = true;
    info.bDestPixels = true;
    if (!m_bStretchForeImage && m_pManager != nullptr) {
      // Show the matching part of the image instead of squeezing all of it.
      if (const TImageInfo* image = m_pManager->GetImage(info.sImageName)) {
        const RECT track = TrackRect();
        info.bSource = true;
        info.rcSource = RECT{0, 0, image->nX, image->nY};
        if (m_bHorizontal && RectWidth(track) > 0)
          info.rcSource.right = image->nX * RectWidth(value) / RectWidth(track);
        else if (!m_bHorizontal && RectHeight(track) > 0)
          info.rcSource.top = image->nY - image->nY * RectHeight(value) / RectHeight(track);
      }
    }
    if (CRenderEngine::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, info)) return;
  }
  if (m_dwForeColor != 0) {
    const int thickness = std::min(RectWidth(value), RectHeight(value));
    if (m_nTrackHeight > 0)
      CRenderEngine::FillRoundRect(hDC, value, thickness, thickness, m_dwForeColor);
    else
      CRenderEngine::DrawColor(hDC, value, m_dwForeColor);
  }
}

}  // namespace DuiLib
