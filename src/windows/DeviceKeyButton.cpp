#include "windows/DeviceKeyButton.h"

using namespace DuiLib;

namespace {
constexpr DWORD kAccent = 0xFF22C7E8;
// Corner of the drawn light: a little rounder than the 4 px cap above it.
constexpr int kLightRound = 6;
}  // namespace

IMPLEMENT_DUICONTROL(CDeviceKeyButtonUI)

std::string_view CDeviceKeyButtonUI::GetClass() const { return "DeviceKeyButtonUI"; }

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

void CDeviceKeyButtonUI::SetLightColour(DWORD colour, BYTE level, bool shown) {
  // Frames repaint every light many times a second: only a change costs a paint.
  if (colour == lightColour_ && level == lightLevel_ && shown == lightShown_) return;
  lightColour_ = colour;
  lightLevel_ = level;
  lightShown_ = shown;
  Invalidate();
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

DWORD CDeviceKeyButtonUI::LightTint() const {
  const auto scaled = [&](int shift) { return ((lightColour_ >> shift) & 0xFFu) * lightLevel_ / 255u; };
  return 0xFF000000u | scaled(0) << 16 | scaled(8) << 8 | scaled(16);
}

void CDeviceKeyButtonUI::PaintStatusImage(HDC hDC) {
  CButtonUI::PaintStatusImage(hDC);
  if (lightShown_) {
    // Without an image the light is a plain shape, so a page shows the device's colours as is.
    if (lightImage_.empty() ||
        !CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, lightImage_, {}, LightTint()))
      CRenderEngine::FillRoundRect(hDC, m_rcItem, kLightRound, kLightRound, LightTint());
  }
  if (!keySetImageHidden_ && !keySetImage_.empty()) DrawImage(hDC, keySetImage_);
  // A lit button keeps showing its colour; the cap over it carries the selection mark.
  if (selected_ && !lightShown_) {
    const SIZE round = GetBorderRound();
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, round.cx, round.cy, 2, kAccent);
  }
}

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_DBLCLICK && IsEnabled() && IsMouseEnabled() && PtInRect(m_rcItem, event.ptMouse)) {
    if (m_pManager != nullptr) m_pManager->SendNotify(this, "dbclick");
    Invalidate();
    return;
  }
  CButtonUI::DoEvent(event);
}
