#include "platform/dui/controls/UIColorPalette.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

QRect ToQRect(const RECT& rc) {
  return QRect(rc.left, rc.top, RectWidth(rc), RectHeight(rc));
}

}  // namespace

std::string_view CColorPaletteUI::GetClass() const {
  return "ColorPaletteUI";
}

void* CColorPaletteUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ColorPalette") return this;
  return CControlUI::GetInterface(pstrName);
}

DWORD CColorPaletteUI::GetSelectColor() const {
  return static_cast<DWORD>(QColor::fromHsv(m_nCurH, m_nCurS, m_nCurB).rgb()) | 0xFF000000;
}

void CColorPaletteUI::SetSelectColor(DWORD dwColor) {
  int h = 0, s = 0, v = 0;
  QColor(static_cast<QRgb>(dwColor | 0xFF000000)).getHsv(&h, &s, &v);
  if (h >= 0) m_nCurH = h;  // grey keeps the hue it had
  m_nCurS = s;
  m_nCurB = v;
  Invalidate();
}

void CColorPaletteUI::SetPalletHeight(int nHeight) {
  m_nPalletHeight = std::max(0, nHeight);
  Invalidate();
}

void CColorPaletteUI::SetBarHeight(int nHeight) {
  m_nBarHeight = std::max(0, nHeight);
  Invalidate();
}

void CColorPaletteUI::SetThumbImage(std::string_view pszImage) {
  m_sThumbImage = pszImage;
  Invalidate();
}

RECT CColorPaletteUI::PalletRect() const {
  RECT rc = m_rcItem;
  rc.bottom = std::min(rc.bottom, rc.top + Scale(m_nPalletHeight));
  return rc;
}

RECT CColorPaletteUI::BarRect() const {
  RECT rc = m_rcItem;
  rc.top = std::max(PalletRect().bottom, rc.bottom - Scale(m_nBarHeight));
  return rc;
}

void CColorPaletteUI::Track(POINT pt) {
  if (m_nCapture == 1) {
    const RECT rc = PalletRect();
    const int w = std::max(1, RectWidth(rc) - 1), h = std::max(1, RectHeight(rc) - 1);
    m_nCurS = std::clamp((pt.x - rc.left) * 255 / w, 0, 255);
    m_nCurB = std::clamp(255 - (pt.y - rc.top) * 255 / h, 0, 255);
  } else if (m_nCapture == 2) {
    const RECT rc = BarRect();
    const int w = std::max(1, RectWidth(rc) - 1);
    m_nCurH = std::clamp((pt.x - rc.left) * 359 / w, 0, 359);
  }
  Invalidate();
}

void CColorPaletteUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        if (PtInRect(PalletRect(), event.ptMouse))
          m_nCapture = 1;
        else if (PtInRect(BarRect(), event.ptMouse))
          m_nCapture = 2;
        Track(event.ptMouse);
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_nCapture != 0) Track(event.ptMouse);
      return;
    case UIEVENT_BUTTONUP:
      if (m_nCapture != 0) {
        Track(event.ptMouse);
        m_nCapture = 0;
        if (m_pManager != nullptr)
          m_pManager->SendNotify(this, DUI_MSGTYPE_COLORCHANGED, GetSelectColor(), 0);
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("palletheight"))
    SetPalletHeight(ParseInt(value));
  else if (is("barheight"))
    SetBarHeight(ParseInt(value));
  else if (is("thumbimage"))
    SetThumbImage(value);
  else
    CControlUI::SetAttribute(name, value);
}

void CColorPaletteUI::PaintBkColor(HDC hDC) {
  CControlUI::PaintBkColor(hDC);
  QPainter* painter = hDC != nullptr ? hDC->painter : nullptr;
  if (painter == nullptr) return;
  const QRect pallet = ToQRect(PalletRect());
  if (!pallet.isEmpty()) {
    // Saturation grows to the right, brightness upwards.
    QLinearGradient saturation(pallet.topLeft(), pallet.topRight());
    saturation.setColorAt(0, Qt::white);
    saturation.setColorAt(1, QColor::fromHsv(m_nCurH, 255, 255));
    painter->fillRect(pallet, saturation);
    QLinearGradient brightness(pallet.topLeft(), pallet.bottomLeft());
    brightness.setColorAt(0, QColor(0, 0, 0, 0));
    brightness.setColorAt(1, Qt::black);
    painter->fillRect(pallet, brightness);
  }
  const QRect bar = ToQRect(BarRect());
  if (!bar.isEmpty()) {
    QLinearGradient hue(bar.topLeft(), bar.topRight());
    for (int i = 0; i <= 6; ++i) hue.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    painter->fillRect(bar, hue);
  }
}

void CColorPaletteUI::PaintStatusImage(HDC hDC) {
  const RECT pallet = PalletRect();
  const RECT bar = BarRect();
  const int px = pallet.left + m_nCurS * std::max(0, RectWidth(pallet) - 1) / 255;
  const int py = pallet.top + (255 - m_nCurB) * std::max(0, RectHeight(pallet) - 1) / 255;
  const int bx = bar.left + m_nCurH * std::max(0, RectWidth(bar) - 1) / 359;
  const int r = Scale(5);
  const RECT thumb{px - r, py - r, px + r, py + r};
  if (!m_sThumbImage.empty()) {
    TDrawInfo info = TDrawInfo::Parse(m_sThumbImage);
    info.bDest = true;
    info.bDestPixels = true;
    info.rcDest = RECT{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top,
                       thumb.right - m_rcItem.left, thumb.bottom - m_rcItem.top};
    CRenderEngine::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, info);
  } else if (!IsRectEmpty(pallet)) {
    CRenderEngine::DrawEllipse(hDC, thumb, 2, 0xFFFFFFFF);
  }
  if (!IsRectEmpty(bar))
    CRenderEngine::DrawRect(hDC, RECT{bx - 2, bar.top, bx + 2, bar.bottom}, 1, 0xFFFFFFFF);
}

}  // namespace DuiLib
