#include "windows/DeviceKeyButton.h"

#include <algorithm>

using namespace DuiLib;

namespace {
constexpr DWORD kAccent = 0xFF22C7E8;
// The second line of a cap: the caption face of the font table (12 px).
constexpr int kSubTextFont = 8;
// Corner of the drawn light: a little rounder than the 4 px cap above it.
constexpr int kLightRound = 6;
}  // namespace

IMPLEMENT_DUICONTROL(CDeviceKeyButtonUI)

std::string_view CDeviceKeyButtonUI::GetClass() const {
  return "DeviceKeyButtonUI";
}

void* CDeviceKeyButtonUI::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "DeviceKeyButton")) return this;
  return CButtonUI::GetInterface(name);
}

void CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  if (EqualsAsciiNoCase(name, "lightimage")) {
    lightImage_ = value;
    Invalidate();
  } else if (EqualsAsciiNoCase(name, "keysetimage")) {
    keySetImage_ = value;
    Invalidate();
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

bool CDeviceKeyButtonUI::SetLightColour(DWORD colour, BYTE level, bool shown, bool invalidate) {
  // Frames repaint every light many times a second: only a change costs a paint.
  if (colour == lightColour_ && level == lightLevel_ && shown == lightShown_) return false;
  lightColour_ = colour;
  lightLevel_ = level;
  lightShown_ = shown;
  if (invalidate) Invalidate();
  return true;
}

void CDeviceKeyButtonUI::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  Invalidate();
}

void CDeviceKeyButtonUI::SetSubText(std::string_view textKey) {
  if (subText_ == textKey) return;
  subText_ = textKey;
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeySetImageHidden(bool hidden) {
  keySetImageHidden_ = hidden;
  Invalidate();
}

namespace {
// A light many times a second: solid rows stepped in at the corners look round at this size and
// cost a fraction of a smoothed outline. One rectangle for the middle and one for each row of the
// corners, so a page of lights takes few fills.
void FillLight(HDC hDC, const RECT& rc, DWORD colour) {
  constexpr int r = kLightRound / 2;
  if (RectWidth(rc) <= 2 * r || RectHeight(rc) <= 2 * r) {
    CRenderEngine::DrawColor(hDC, rc, colour);
    return;
  }
  RECT rows[1 + 2 * r];
  rows[0] = {rc.left, rc.top + r, rc.right, rc.bottom - r};
  for (int i = 0; i < r; ++i) {
    // Row i from the edge starts r - i pixels in (the edge row itself: r in).
    const int in = i == 0 ? r : r - i;
    rows[1 + 2 * i] = {rc.left + in, rc.top + i, rc.right - in, rc.top + i + 1};
    rows[2 + 2 * i] = {rc.left + in, rc.bottom - i - 1, rc.right - in, rc.bottom - i};
  }
  CRenderEngine::DrawColors(hDC, rows, 1 + 2 * r, colour);
}
}  // namespace

DWORD CDeviceKeyButtonUI::LightTint() const {
  const auto scaled = [&](int shift) {
    return ((lightColour_ >> shift) & 0xFFu) * lightLevel_ / 255u;
  };
  return 0xFF000000u | scaled(0) << 16 | scaled(8) << 8 | scaled(16);
}

void CDeviceKeyButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (lightShown_) {
    ++lightPaints_;
    // Without an image the light is a plain shape, so a page shows the device's colours as is.
    if (lightImage_.empty() || !CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint,
                                                               lightImage_, {}, LightTint()))
      FillLight(hDC, m_rcItem, LightTint());
  }
  if (!keySetImageHidden_ && !keySetImage_.empty()) DrawImage(hDC, keySetImage_);
  // A lit button keeps showing its colour; the cap over it carries the selection mark.
  if (selected_ && !lightShown_) {
    const SIZE round = GetBorderRound();
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, round.cx, round.cy, 2, kAccent);
  }
}

void CDeviceKeyButtonUI::PaintText(HDC hDC) {
  const std::string sub =
      subText_.empty() ? std::string() : CResourceManager::GetInstance()->GetText(subText_);
  if (sub.empty()) return CButtonUI::PaintText(hDC);
  // The legend moves up to make room for the second line in the lower part of the cap. Both are
  // clipped to the cap: a long function name ends in an ellipsis instead of running over the
  // neighbouring keys.
  const RECT cap = m_rcItem;
  const TFontInfo* font = m_pManager != nullptr ? m_pManager->GetFontInfo(kSubTextFont) : nullptr;
  const int line = font != nullptr ? font->Height() : Scale(15);
  const int subHeight = std::min(line, RectHeight(cap) / 2);
  RECT subRect{cap.left + Scale(2), cap.bottom - subHeight - Scale(1), cap.right - Scale(2),
               cap.bottom - Scale(1)};
  m_rcItem.bottom = subRect.top + Scale(1);
  CButtonUI::PaintText(hDC);
  m_rcItem = cap;
  if (IsRectEmpty(subRect)) return;
  CRenderEngine::DrawText(hDC, m_pManager, subRect, sub,
                          IsEnabled() ? kAccent : EffectiveTextColor(0), kSubTextFont,
                          DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

bool CDeviceKeyButtonUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (lightShown_ || m_pManager == nullptr) return CButtonUI::DoPaint(hDC, rcPaint, pStopControl);
  if (pStopControl == this) return false;
  RECT visible;
  if (!IntersectRect(&visible, rcPaint, m_rcItem)) return true;
  cache_.Paint(hDC, m_rcItem,
               [this](HDC cacheDC) { CButtonUI::DoPaint(cacheDC, m_rcItem, nullptr); });
  m_rcPaint = visible;
  return true;
}

void CDeviceKeyButtonUI::Invalidate() {
  cache_.Invalidate();
  CButtonUI::Invalidate();
}

void CDeviceKeyButtonUI::SetPos(RECT rc, bool bNeedInvalidate) {
  cache_.Invalidate();
  CButtonUI::SetPos(rc, bNeedInvalidate);
}

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_DBLCLICK && IsEnabled() && IsMouseEnabled() &&
      PtInRect(m_rcItem, event.ptMouse)) {
    if (m_pManager != nullptr) m_pManager->SendNotify(this, "dbclick");
    Invalidate();
    return;
  }
  CButtonUI::DoEvent(event);
}
