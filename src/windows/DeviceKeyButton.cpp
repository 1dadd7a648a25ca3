#include "windows/DeviceKeyButton.h"

using namespace DuiLib;

namespace {
constexpr DWORD kAccent = 0xFF22C7E8;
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

void CDeviceKeyButtonUI::SetKeySetImageHidden(bool hidden) {
  keySetImageHidden_ = hidden;
  Invalidate();
}

namespace {
// A light many times a second: solid rectangles stepped in at the corners look round at this size
// and cost a fraction of a smoothed outline.
void FillLight(HDC hDC, const RECT& rc, DWORD colour) {
  constexpr int r = kLightRound / 2;
  if (RectWidth(rc) <= 2 * r || RectHeight(rc) <= 2 * r) {
    CRenderEngine::DrawColor(hDC, rc, colour);
    return;
  }
  CRenderEngine::DrawColor(hDC, {rc.left + r, rc.top, rc.right - r, rc.bottom}, colour);
  CRenderEngine::DrawColor(hDC, {rc.left, rc.top + r, rc.left + r, rc.bottom - r}, colour);
  CRenderEngine::DrawColor(hDC, {rc.right - r, rc.top + r, rc.right, rc.bottom - r}, colour);
  for (int i = 1; i < r; ++i) {
    // The corner steps: one pixel further in for each row closer to the edge.
    const int in = r - i;
    CRenderEngine::DrawColor(hDC, {rc.left + in, rc.top + i, rc.left + r, rc.top + i + 1}, colour);
    CRenderEngine::DrawColor(hDC, {rc.right - r, rc.top + i, rc.right - in, rc.top + i + 1},
                             colour);
    CRenderEngine::DrawColor(hDC, {rc.left + in, rc.bottom - i - 1, rc.left + r, rc.bottom - i},
                             colour);
    CRenderEngine::DrawColor(hDC, {rc.right - r, rc.bottom - i - 1, rc.right - in, rc.bottom - i},
                             colour);
  }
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
