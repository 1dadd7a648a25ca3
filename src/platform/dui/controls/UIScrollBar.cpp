#include "platform/dui/controls/UIScrollBar.h"

#include <algorithm>

#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

constexpr int kDefaultScrollBarSize = 8;
constexpr int kMinThumb = 16;

}  // namespace

CScrollBarUI::CScrollBarUI() {
  m_bKeyboardEnabled = false;
}

std::string_view CScrollBarUI::GetClass() const {
  return "ScrollBarUI";
}

void* CScrollBarUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ScrollBar") return this;
  return CControlUI::GetInterface(pstrName);
}

void CScrollBarUI::SetVisibleQuiet(bool bVisible) {
  m_bVisible = bVisible;
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
}

void CScrollBarUI::SetScrollRange(int nRange) {
  m_nRange = std::max(0, nRange);
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
}

void CScrollBarUI::SetScrollPos(int nPos) {
  const int pos = std::clamp(nPos, 0, m_nRange);
  if (pos == m_nScrollPos) return;
  m_nScrollPos = pos;
  Invalidate();
}

int CScrollBarUI::GetLineSize() const {
  return Scale(m_nLineSize);
}

int CScrollBarUI::GetThickness() const {
  const int fixed = m_bHorizontal ? GetFixedHeight() : GetFixedWidth();
  return fixed > 0 ? fixed : Scale(kDefaultScrollBarSize);
}

RECT CScrollBarUI::GetThumbRect() const {
  RECT thumb = m_rcItem;
  const int length = m_bHorizontal ? RectWidth(m_rcItem) : RectHeight(m_rcItem);
  if (length <= 0) return thumb;
  const int size = std::min(
      length, std::max(Scale(kMinThumb), length * length / (length + std::max(1, m_nRange))));
  const int offset = m_nRange > 0 ? (length - size) * m_nScrollPos / m_nRange : 0;
  if (m_bHorizontal) {
    thumb.left = m_rcItem.left + offset;
    thumb.right = thumb.left + size;
  } else {
    thumb.top = m_rcItem.top + offset;
    thumb.bottom = thumb.top + size;
  }
  return thumb;
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  const auto ownerScrollTo = [&](int pos) {
    if (m_pOwner == nullptr) {
      SetScrollPos(pos);
      return;
    }
    SIZE sz = m_pOwner->GetScrollPos();
    (m_bHorizontal ? sz.cx : sz.cy) = pos;
    m_pOwner->SetScrollPos(sz);
  };
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      const RECT thumb = GetThumbRect();
      if (PtInRect(thumb, event.ptMouse)) {
        m_uThumbState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_ptLastMouse = event.ptMouse;
        m_nLastScrollPos = m_nScrollPos;
      } else if (m_pOwner != nullptr) {
        const bool before =
            m_bHorizontal ? event.ptMouse.x < thumb.left : event.ptMouse.y < thumb.top;
        if (m_bHorizontal) {
          SIZE sz = m_pOwner->GetScrollPos();
          sz.cx += before ? -RectWidth(m_rcItem) : RectWidth(m_rcItem);
          m_pOwner->SetScrollPos(sz);
        } else if (before) {
          m_pOwner->PageUp();
        } else {
          m_pOwner->PageDown();
        }
      }
      Invalidate();
      return;
    }
    case UIEVENT_BUTTONUP:
      m_uThumbState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE: {
      if ((m_uThumbState & UISTATE_CAPTURED) == 0) return;
      const RECT thumb = GetThumbRect();
      const int length = m_bHorizontal ? RectWidth(m_rcItem) : RectHeight(m_rcItem);
      const int free = length - (m_bHorizontal ? RectWidth(thumb) : RectHeight(thumb));
      if (free <= 0) return;
      const int delta =
          m_bHorizontal ? event.ptMouse.x - m_ptLastMouse.x : event.ptMouse.y - m_ptLastMouse.y;
      ownerScrollTo(m_nLastScrollPos + delta * m_nRange / free);
      return;
    }
    case UIEVENT_MOUSEENTER:
      m_uThumbState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    default:
      break;
  }
  if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
}

void CScrollBarUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("hor")) {
    SetHorizontal(ParseBool(value));
  } else if (is("linesize")) {
    SetLineSize(ParseInt(value));
  } else if (is("range")) {
    SetScrollRange(ParseInt(value));
  } else if (is("value")) {
    SetScrollPos(ParseInt(value));
  } else if (is("thumbcolor")) {
    if (const auto c = ParseColor(value)) m_dwThumbColor = *c;
  } else if (is("thumbhotcolor")) {
    if (const auto c = ParseColor(value)) m_dwThumbHotColor = *c;
  } else if (is("thumbnormalimage")) {
    m_sThumbImage = value;
  } else if (is("thumbhotimage")) {
    m_sThumbHotImage = value;
  } else if (is("thumbpushedimage")) {
    m_sThumbPushedImage = value;
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CScrollBarUI::PaintBkColor(HDC hDC) {
  CControlUI::PaintBkColor(hDC);
}

void CScrollBarUI::PaintStatusImage(HDC hDC) {
  const RECT thumb = GetThumbRect();
  const bool hot = (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) != 0;
  const std::string& image = (m_uThumbState & UISTATE_PUSHED) && !m_sThumbPushedImage.empty()
                                 ? m_sThumbPushedImage
                             : hot && !m_sThumbHotImage.empty() ? m_sThumbHotImage
                                                                : m_sThumbImage;
  if (!image.empty()) {
    TDrawInfo info = TDrawInfo::Parse(image);
    info.rcDest = RECT{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top,
                       thumb.right - m_rcItem.left, thumb.bottom - m_rcItem.top};
    info.bDest = true;
    info.bDestPixels = true;
    if (CRenderEngine::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, info)) return;
  }
  const int radius = std::min(RectWidth(thumb), RectHeight(thumb)) / 2;
  CRenderEngine::FillRoundRect(hDC, thumb, radius * 2, radius * 2,
                               hot ? m_dwThumbHotColor : m_dwThumbColor);
}

}  // namespace DuiLib
