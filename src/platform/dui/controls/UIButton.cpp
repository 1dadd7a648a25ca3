#include "platform/dui/controls/UIButton.h"

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/layouts/UITabLayout.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

bool IsMouseEvent(int type) {
  return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND;
}

std::weak_ptr<bool> AliveToken(CPaintManagerUI* pm) {
  return pm->GetImpl()->alive;
}

}  // namespace

CButtonUI::CButtonUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

std::string_view CButtonUI::GetClass() const {
  return "ButtonUI";
}

void* CButtonUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Button") return this;
  return CLabelUI::GetInterface(pstrName);
}

UINT CButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) {
    const auto guard = AliveToken(m_pManager);
    m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    if (guard.expired()) return true;
    BindTriggerTabSel();
  }
  return true;
}

void CButtonUI::BindTriggerTabSel(int iSetSelectIndex) {
  const int index = iSetSelectIndex >= 0 ? iSetSelectIndex : m_iBindTabIndex;
  if (m_pManager == nullptr || m_sBindTabLayoutName.empty() || index < 0) return;
  auto* tab = dynamic_cast<CTabLayoutUI*>(m_pManager->FindControl(m_sBindTabLayoutName));
  if (tab != nullptr) tab->SelectItem(index);
}

void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CLabelUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      Invalidate();
      break;  // the base records the focus
    case UIEVENT_KEYDOWN:
      if (IsKeyboardEnabled() && IsEnabled() &&
          (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        if (PtInRect(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      // Buttons keep the context menu to themselves.
      if (IsContextMenuUsed() && m_pManager != nullptr)
        m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      TrackHotState(event, m_uButtonState);
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CButtonUI::SetNormalImage(std::string_view s) {
  m_sNormalImage = s;
  Invalidate();
}
void CButtonUI::SetHotImage(std::string_view s) {
  m_sHotImage = s;
  Invalidate();
}
void CButtonUI::SetPushedImage(std::string_view s) {
  m_sPushedImage = s;
  Invalidate();
}
void CButtonUI::SetFocusedImage(std::string_view s) {
  m_sFocusedImage = s;
  Invalidate();
}
void CButtonUI::SetDisabledImage(std::string_view s) {
  m_sDisabledImage = s;
  Invalidate();
}
void CButtonUI::SetForeImage(std::string_view s) {
  m_sForeImage = s;
  Invalidate();
}
void CButtonUI::SetHotBkColor(DWORD c) {
  m_dwHotBkColor = c;
  Invalidate();
}
void CButtonUI::SetPushedBkColor(DWORD c) {
  m_dwPushedBkColor = c;
  Invalidate();
}
void CButtonUI::SetHotTextColor(DWORD c) {
  m_dwHotTextColor = c;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(DWORD c) {
  m_dwPushedTextColor = c;
  Invalidate();
}
void CButtonUI::SetFocusedTextColor(DWORD c) {
  m_dwFocusedTextColor = c;
  Invalidate();
}

SIZE CButtonUI::EstimateSize(SIZE szAvailable) {
  return CLabelUI::EstimateSize(szAvailable);
}

void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto color = [&](void (CButtonUI::*setter)(DWORD)) {
    if (const auto c = ParseColor(value))
      (this->*setter)(*c);
    else
      os::TraceF("dui: %.*s is not a colour", static_cast<int>(name.size()), name.data());
  };
  if (is("normalimage"))
    SetNormalImage(value);
  else if (is("hotimage"))
    SetHotImage(value);
  else if (is("pushedimage"))
    SetPushedImage(value);
  else if (is("focusedimage"))
    SetFocusedImage(value);
  else if (is("disabledimage"))
    SetDisabledImage(value);
  else if (is("foreimage"))
    SetForeImage(value);
  else if (is("hotforeimage"))
    m_sHotForeImage = value;
  else if (is("hotbkcolor"))
    color(&CButtonUI::SetHotBkColor);
  else if (is("pushedbkcolor"))
    color(&CButtonUI::SetPushedBkColor);
  else if (is("hottextcolor"))
    color(&CButtonUI::SetHotTextColor);
  else if (is("pushedtextcolor"))
    color(&CButtonUI::SetPushedTextColor);
  else if (is("focusedtextcolor"))
    color(&CButtonUI::SetFocusedTextColor);
  else if (is("bindtabindex"))
    BindTabIndex(ParseInt(value));
  else if (is("bindtablayoutname"))
    BindTabLayoutName(value);
  else
    CLabelUI::SetAttribute(name, value);
}

void CButtonUI::PaintText(HDC hDC) {
  const std::string text = GetText();
  if (text.empty()) return;
  DWORD state = 0;
  if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0)
    state = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0)
    state = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor != 0)
    state = m_dwFocusedTextColor;
  RECT rc = m_rcItem;
  const RECT pad = GetTextPadding();
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, EffectiveTextColor(state), m_iFont,
                          m_uTextStyle);
}

void CButtonUI::PaintStateColor(HDC hDC, DWORD color) {
  const SIZE round = GetBorderRound();
  if (round.cx > 0 || round.cy > 0)
    CRenderEngine::FillRoundRect(hDC, m_rcItem, round.cx, round.cy, color);
  else
    CRenderEngine::DrawColor(hDC, m_rcPaint, color);
}

void CButtonUI::PaintForeImage(HDC hDC) {
  if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sHotForeImage.empty() &&
      DrawImage(hDC, m_sHotForeImage))
    return;
  if (!m_sForeImage.empty()) DrawImage(hDC, m_sForeImage);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  if (!IsEnabled()) {
    if (!m_sDisabledImage.empty() && DrawImage(hDC, m_sDisabledImage)) return PaintForeImage(hDC);
  } else if ((m_uButtonState & UISTATE_PUSHED) != 0) {
    if (!m_sPushedImage.empty() && DrawImage(hDC, m_sPushedImage)) return PaintForeImage(hDC);
    if (m_dwPushedBkColor != 0) {
      PaintStateColor(hDC, m_dwPushedBkColor);
      return PaintForeImage(hDC);
    }
  } else if ((m_uButtonState & UISTATE_HOT) != 0) {
    if (!m_sHotImage.empty() && DrawImage(hDC, m_sHotImage)) return PaintForeImage(hDC);
    if (m_dwHotBkColor != 0) {
      PaintStateColor(hDC, m_dwHotBkColor);
      return PaintForeImage(hDC);
    }
  } else if (IsFocused()) {
    if (!m_sFocusedImage.empty() && DrawImage(hDC, m_sFocusedImage)) return PaintForeImage(hDC);
  }
  if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage);
  PaintForeImage(hDC);
}

}  // namespace DuiLib
