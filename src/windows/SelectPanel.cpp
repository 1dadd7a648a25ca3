#include "windows/SelectPanel.h"

#include <algorithm>

#include "windows/DeviceKeyButton.h"

using namespace DuiLib;

namespace {
constexpr DWORD kAccent = 0xFF22C7E8;
constexpr DWORD kAccentVeil = 0x3322C7E8;

// The pixel under the pointer belongs to the selection, so the selection's right and bottom
// edges are inclusive: a button touched only by the rectangle's edge counts.
bool Touches(const RECT& selection, const RECT& button) {
  if (IsRectEmpty(button)) return false;
  return button.left <= selection.right && selection.left < button.right &&
         button.top <= selection.bottom && selection.top < button.bottom;
}
}  // namespace

IMPLEMENT_DUICONTROL(CSelectPanelUI)

std::string_view CSelectPanelUI::GetClass() const {
  return "SelectPanelUI";
}

void* CSelectPanelUI::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "SelectPanel")) return this;
  return CVerticalLayoutUI::GetInterface(name);
}

void CSelectPanelUI::DoEvent(TEventUI& event) {
  CVerticalLayoutUI::DoEvent(event);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        armed_ = true;
        start_ = event.ptMouse;
      }
      break;
    case UIEVENT_MOUSEMOVE:
      if (armed_) dragging_ = true;
      if (dragging_) {
        current_ = event.ptMouse;
        selection_ = RECT{std::min(start_.x, current_.x), std::min(start_.y, current_.y),
                          std::max(start_.x, current_.x), std::max(start_.y, current_.y)};
        NeedUpdate();
      }
      break;
    case UIEVENT_BUTTONUP:
      armed_ = false;
      if (dragging_) {
        dragging_ = false;
        SelectTouchedButtons();
        NeedUpdate();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, "click_select_end");
      }
      break;
    default:
      break;
  }
}

void CSelectPanelUI::SelectTouchedButtons() {
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    auto* button = child != nullptr
                       ? static_cast<CDeviceKeyButtonUI*>(child->GetInterface("DeviceKeyButton"))
                       : nullptr;
    if (button != nullptr) button->SetSelected(Touches(selection_, button->GetPos()));
  }
}

bool CSelectPanelUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!CVerticalLayoutUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
  RECT clip;
  if (!dragging_ || !IntersectRect(&clip, rcPaint, m_rcItem)) return true;
  // Over the keys, so the user sees which ones the rectangle reaches.
  CRenderClip own(hDC, clip);
  const RECT outline{selection_.left, selection_.top, selection_.right + 1, selection_.bottom + 1};
  CRenderEngine::DrawColor(hDC, outline, kAccentVeil);
  CRenderEngine::DrawRect(hDC, outline, 1, kAccent);
  return true;
}
