#include "platform/dui/controls/UISlider.h"

#include <algorithm>

#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {

CSliderUI::CSliderUI() {
  m_uTextStyle = DT_SINGLELINE | DT_CENTER;
}

std::string_view CSliderUI::GetClass() const {
  return "SliderUI";
}

void* CSliderUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Slider") return this;
  return CProgressUI::GetInterface(pstrName);
}

UINT CSliderUI::GetControlFlags() const {
  return IsEnabled() ? UIFLAG_SETCURSOR : 0;
}

void CSliderUI::SetEnabled(bool bEnable) {
  CProgressUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

void CSliderUI::SetValue(int nValue) {
  if ((m_uButtonState & UISTATE_CAPTURED) != 0) return;  // the user's drag wins
  CProgressUI::SetValue(nValue);
}

SIZE CSliderUI::GetThumbSize() const {
  return Dpi().Scale(m_szThumb);
}
void CSliderUI::SetThumbSize(SIZE szXY) {
  m_szThumb = szXY;
}
void CSliderUI::SetThumbImage(std::string_view pStrImage) {
  m_sThumbImage = pStrImage;
  Invalidate();
}

RECT CSliderUI::GetThumbRect() const {
  const SIZE thumb = GetThumbSize();
  const int range = m_nMax - m_nMin;
  const int value = std::clamp(m_nValue, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
  if (m_bHorizontal) {
    const int travel = RectWidth(m_rcItem) - thumb.cx;
    const int left = m_rcItem.left + (range > 0 ? travel * (value - m_nMin) / range : 0);
    const int top = (m_rcItem.bottom + m_rcItem.top - thumb.cy) / 2;
    return RECT{left, top, left + thumb.cx, top + thumb.cy};
  }
  const int travel = RectHeight(m_rcItem) - thumb.cy;
  const int top = m_rcItem.bottom - thumb.cy - (range > 0 ? travel * (value - m_nMin) / range : 0);
  const int left = (m_rcItem.right + m_rcItem.left - thumb.cx) / 2;
  return RECT{left, top, left + thumb.cx, top + thumb.cy};
}

int CSliderUI::ValueAt(POINT pt) const {
  const SIZE thumb = GetThumbSize();
  if (m_bHorizontal) {
    const int travel = RectWidth(m_rcItem) - thumb.cx;
    if (pt.x >= m_rcItem.right - thumb.cx / 2 || travel <= 0)
      return pt.x >= m_rcItem.left + thumb.cx / 2 ? m_nMax : m_nMin;
    if (pt.x <= m_rcItem.left + thumb.cx / 2) return m_nMin;
    return m_nMin + static_cast<int>(1.0 * (m_nMax - m_nMin) *
                                     (pt.x - m_rcItem.left - thumb.cx / 2) / travel);
  }
  const int travel = RectHeight(m_rcItem) - thumb.cy;
  if (pt.y >= m_rcItem.bottom - thumb.cy / 2 || travel <= 0) return m_nMin;
  if (pt.y <= m_rcItem.top + thumb.cy / 2) return m_nMax;
  return m_nMin + static_cast<int>(1.0 * (m_nMax - m_nMin) *
                                   (m_rcItem.bottom - pt.y - thumb.cy / 2) / travel);
}

void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        // The press moves the thumb; only the release tells.
        m_uButtonState |= UISTATE_CAPTURED;
        const int value = ValueAt(event.ptMouse);
        if (value != m_nValue && value >= m_nMin && value <= m_nMax) {
          m_nValue = value;
          Invalidate();
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (IsEnabled() && (m_uButtonState & UISTATE_CAPTURED) != 0) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        const int value = ValueAt(event.ptMouse);
        if (value >= m_nMin && value <= m_nMax) m_nValue = value;
        Invalidate();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (IsEnabled()) {
        const bool up = LOWORD(event.wParam) == SB_LINEUP;
        SetValue(GetValue() + (up ? m_nStep : -m_nStep));
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
        return;
      }
      break;
    case UIEVENT_MOUSEMOVE:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        const int value =
            std::clamp(ValueAt(event.ptMouse), std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
        if (value != m_nValue) {
          m_nValue = value;
          Invalidate();
        }
        if (m_bSendMove && m_pManager != nullptr)
          m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED_MOVE);
      }
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      TrackHotState(event, m_uButtonState, LeaveRepaint::Always);
      return;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

void CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("thumbimage"))
    SetThumbImage(value);
  else if (is("thumbhotimage"))
    m_sThumbHotImage = value;
  else if (is("thumbpushedimage"))
    m_sThumbPushedImage = value;
  else if (is("thumbsize"))
    SetThumbSize(ParseSize(value));
  else if (is("step"))
    SetChangeStep(ParseInt(value));
  else if (is("sendmove"))
    SetCanSendMove(ParseBool(value));
  else if (is("thumbcolor")) {
    if (const auto c = ParseColor(value)) m_dwThumbColor = *c;
  } else
    CProgressUI::SetAttribute(name, value);
}

void CSliderUI::PaintStatusImage(HDC hDC) {
  CProgressUI::PaintStatusImage(hDC);
  const RECT thumb = GetThumbRect();
  const std::string& image =
      (m_uButtonState & UISTATE_CAPTURED) && !m_sThumbPushedImage.empty() ? m_sThumbPushedImage
      : (m_uButtonState & UISTATE_HOT) && !m_sThumbHotImage.empty()       ? m_sThumbHotImage
                                                                          : m_sThumbImage;
  if (!image.empty()) {
    TDrawInfo info = TDrawInfo::Parse(image);
    info.rcDest = RECT{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top,
                       thumb.right - m_rcItem.left, thumb.bottom - m_rcItem.top};
    info.bDest = true;
    info.bDestPixels = true;
    if (CRenderEngine::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, info)) return;
  }
  if (m_dwThumbColor != 0) CRenderEngine::FillEllipse(hDC, thumb, m_dwThumbColor);
}

}  // namespace DuiLib
