#include "platform/dui/controls/UICombo.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "platform/dui/core/UIBase.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {

// The popup that lists a combo's items. The items stay the combo's children; while the popup is
// open they are laid out, painted and clicked in the popup's own manager.
class CComboWnd final : public CWindowWnd, public INotifyUI {
 public:
  bool Init(CComboUI* owner);
  void Restore();
  void EnsureVisible(int iIndex);

  std::string_view GetWindowClassName() const override { return "ComboWnd"; }
  void OnFinalMessage(HWND) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

 private:
  void OnCreate();

  CComboUI* m_pOwner = nullptr;
  CVerticalLayoutUI* m_pLayout = nullptr;
  int m_iOldSel = -1;
  bool m_bRestored = false;
  bool m_bClosing = false;
  CPaintManagerUI m_pm;
};

bool CComboWnd::Init(CComboUI* owner) {
  m_pOwner = owner;
  m_iOldSel = owner->GetCurSel();
  CPaintManagerUI* ownerPm = owner->GetManager();
  const SIZE drop = owner->GetDropBoxSize();
  const RECT rcOwner = owner->GetPos();
  RECT rc = rcOwner;
  rc.top = rc.bottom;
  rc.bottom = rc.top + drop.cy;
  if (drop.cx > 0) rc.right = rc.left + drop.cx;
  const SIZE available{RectWidth(rc), RectHeight(rc)};
  int needed = 4;  // inset and border of the list
  for (int i = 0; i < owner->GetCount(); ++i) {
    CControlUI* item = owner->GetItemAt(i);
    if (item->IsVisible()) needed += item->EstimateSize(available).cy;
  }
  const int height = std::min(needed, drop.cy);
  rc.bottom = rc.top + height;
  const HWND ownerWnd = ownerPm != nullptr ? ownerPm->GetPaintWindow() : 0;
  POINT topLeft{rc.left, rc.top};
  ClientToScreen(ownerWnd, &topLeft);
  OffsetRect(&rc, topLeft.x - rc.left, topLeft.y - rc.top);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr && rc.bottom > screen->availableGeometry().bottom() + 1) {
    // No room below: open above the combo.
    POINT ownerTop{rcOwner.left, rcOwner.top};
    ClientToScreen(ownerWnd, &ownerTop);
    rc = RECT{ownerTop.x, ownerTop.y - height, ownerTop.x + RectWidth(rc), ownerTop.y};
  }
  if (Create(ownerWnd, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_DUI_POPUP, rc) == 0) return false;
  ShowWindow(true, true);
  return true;
}

void CComboWnd::OnCreate() {
  m_pm.Init(m_hWnd);
  m_pm.UseParentResource(m_pOwner->GetManager());
  m_pLayout = new CVerticalLayoutUI;
  if (CPaintManagerUI* ownerPm = m_pOwner->GetManager()) {
    const std::string defaults = ownerPm->GetDefaultAttributeList("VerticalLayout");
    if (!defaults.empty()) m_pLayout->ApplyAttributeList(defaults);
  }
  m_pLayout->SetInset(RECT{1, 1, 1, 1});
  m_pLayout->SetBkColor(0xFF1E2128);
  m_pLayout->SetBorderColor(0xFF3A3F4B);
  m_pLayout->SetBorderSize(1);
  m_pLayout->SetAutoDestroy(false);
  m_pLayout->EnableScrollBar();
  m_pLayout->ApplyAttributeList(m_pOwner->GetDropBoxAttributeList());
  for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pLayout->Add(m_pOwner->GetItemAt(i));
  m_pm.AttachDialog(m_pLayout);
  m_pm.AddNotifier(this);
}

void CComboWnd::Restore() {
  if (m_bRestored || m_pOwner == nullptr) return;
  m_bRestored = true;
  if (m_pLayout != nullptr) m_pLayout->RemoveAll();
  // The items go back to the combo and its window.
  m_pOwner->SetManager(m_pOwner->GetManager(), m_pOwner->GetParent(), false);
  for (int i = 0; i < m_pOwner->GetCount(); ++i) m_pOwner->GetItemAt(i)->SetPos(RECT{});
}

void CComboWnd::OnFinalMessage(HWND) {
  Restore();
  if (m_pOwner != nullptr) {
    m_pOwner->m_pWindow = nullptr;
    m_pOwner->m_uButtonState &= ~UISTATE_PUSHED;
    m_pOwner->Invalidate();
  }
  delete this;
}

void CComboWnd::EnsureVisible(int iIndex) {
  if (m_pLayout == nullptr || iIndex < 0 || iIndex >= m_pOwner->GetCount()) return;
  const RECT& item = m_pOwner->GetItemAt(iIndex)->GetPos();
  const RECT& box = m_pLayout->GetPos();
  const RECT inset = m_pLayout->GetInset();
  const int top = box.top + inset.top, bottom = box.bottom - inset.bottom;
  if (IsRectEmpty(item) || (item.top >= top && item.bottom <= bottom)) return;
  const int dy = item.top < top ? item.top - top : item.bottom - bottom;
  const SIZE pos = m_pLayout->GetScrollPos();
  m_pLayout->SetScrollPos(SIZE{pos.cx, pos.cy + dy});
}

void CComboWnd::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
    EnsureVisible(m_iOldSel);
  } else if (msg.sType == DUI_MSGTYPE_CLICK && m_pOwner != nullptr &&
             m_pOwner->GetManager() != nullptr) {
    // Buttons inside items report to the combo's window, with themselves as sender.
    m_pOwner->GetManager()->SendNotify(msg.pSender, DUI_MSGTYPE_CLICK, 0, 0);
  }
}

LRESULT CComboWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_CLOSE:
      // Hidden now, gone at the next turn: a press that closed the list and lands on the combo
      // then finds it still open and does not open it again.
      if (!m_bClosing) {
        m_bClosing = true;
        ShowWindow(false);
        PostMessage(WM_CLOSE);
        return 0;
      }
      Restore();
      break;
    case WM_DESTROY:
      Restore();
      break;
    case WM_LBUTTONUP: {
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CControlUI* control = m_pm.FindControl(pt);
      LRESULT result = 0;
      m_pm.MessageHandler(uMsg, wParam, lParam, result);
      if (control != nullptr && control->GetInterface("ScrollBar") == nullptr)
        PostMessage(WM_CLOSE);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_ESCAPE:
          m_pOwner->SelectItem(m_iOldSel, true);
          EnsureVisible(m_iOldSel);
          PostMessage(WM_CLOSE);
          return 0;
        case VK_RETURN:
          PostMessage(WM_CLOSE);
          return 0;
        default: {
          TEventUI event;
          event.Type = UIEVENT_KEYDOWN;
          event.chKey = static_cast<UINT>(wParam);
          m_pOwner->DoEvent(event);
          EnsureVisible(m_pOwner->GetCurSel());
          return 0;
        }
      }
    case WM_MOUSEWHEEL: {
      TEventUI event;
      event.Type = UIEVENT_SCROLLWHEEL;
      event.wParam = static_cast<WPARAM>(
          MAKELPARAM(GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? SB_LINEDOWN : SB_LINEUP, 0));
      event.pSender = m_pOwner;
      m_pOwner->DoEvent(event);
      EnsureVisible(m_pOwner->GetCurSel());
      return 0;
    }
    default:
      break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// ---- CComboUI ----

CComboUI::CComboUI() {
  m_rcTextPadding = RECT{6, 0, 6, 0};
  m_ListInfo.rcTextPadding = RECT{8, 0, 8, 0};
}

CComboUI::~CComboUI() {
  CloseDropDown();
}

std::string_view CComboUI::GetClass() const {
  return "ComboUI";
}

void* CComboUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Combo") return this;
  if (pstrName == "IListOwner") return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

std::string CComboUI::GetText() const {
  CControlUI* item = GetItemAt(m_iCurSel);
  return item != nullptr ? item->GetText() : std::string();
}

void CComboUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  if (!IsEnabled()) {
    m_uButtonState = 0;
    CloseDropDown();
  }
}

void CComboUI::CloseDropDown() {
  if (m_pWindow == nullptr) return;
  CComboWnd* window = m_pWindow;
  window->Restore();
  DestroyWindow(window->GetHWND());  // OnFinalMessage clears m_pWindow
  m_pWindow = nullptr;
}

bool CComboUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pWindow != nullptr) return true;
  if (m_pManager != nullptr) {
    const std::weak_ptr<bool> guard = m_pManager->GetImpl()->alive;
    m_pManager->SendNotify(this, DUI_MSGTYPE_PREDROPDOWN);
    if (guard.expired()) return true;
  }
  auto* window = new CComboWnd;
  m_pWindow = window;
  if (!window->Init(this)) {
    if (m_pWindow == window) {
      m_pWindow = nullptr;
      delete window;
    }
    os::Trace("dui: combo popup could not be opened");
    return false;
  }
  if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
  Invalidate();
  return true;
}

void CComboUI::RenumberFrom(int iIndex) {
  for (int i = std::max(0, iIndex); i < GetCount(); ++i)
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface("ListItem")))
      item->SetIndex(i);
}

bool CComboUI::Add(CControlUI* pControl) {
  return CComboUI::AddAt(pControl, GetCount());
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  CloseDropDown();
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (auto* item = static_cast<IListItemUI*>(pControl->GetInterface("ListItem")))
    item->SetOwner(this);
  RenumberFrom(iIndex);
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  pControl->SetPos(RECT{}, false);
  return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  return index >= 0 && CComboUI::RemoveAt(index, bDoNotDestroy);
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CloseDropDown();
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  RenumberFrom(iIndex);
  if (iIndex == m_iCurSel) {
    // The item now at that place (or the nearest before it) takes over the selection.
    m_iCurSel = -1;
    SelectItem(FindSelectable(iIndex, false));
  } else if (iIndex < m_iCurSel) {
    --m_iCurSel;
  }
  return true;
}

void CComboUI::RemoveAll() {
  CloseDropDown();
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (iIndex == m_iCurSel) return true;
  const int oldSel = m_iCurSel;
  if (m_iCurSel >= 0) {
    if (CControlUI* old = GetItemAt(m_iCurSel)) {
      if (auto* item = static_cast<IListItemUI*>(old->GetInterface("ListItem")))
        item->Select(false);
    }
    m_iCurSel = -1;
  }
  if (iIndex < 0 || GetCount() == 0) return false;
  if (iIndex >= GetCount()) iIndex = GetCount() - 1;
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(control->GetInterface("ListItem"));
  if (item == nullptr) return false;
  m_iCurSel = iIndex;
  if (m_pWindow != nullptr || bTakeFocus) control->SetFocus();
  item->Select(true, bTriggerEvent);
  if (m_pManager != nullptr && bTriggerEvent)
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), oldSel);
  Invalidate();
  return true;
}

SIZE CComboUI::GetDropBoxSize() const {
  return Dpi().Scale(m_szDropBox);
}
RECT CComboUI::GetTextPadding() const {
  return Scale(m_rcTextPadding);
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (m_pWindow == nullptr)
    for (CControlUI* item : m_items) item->SetPos(RECT{}, false);
  CControlUI::SetPos(rc, bNeedInvalidate);
}

void CComboUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  CControlUI::Move(szOffset, bNeedInvalidate);
}

SIZE CComboUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy != 0) return CControlUI::EstimateSize(szAvailable);
  const TFontInfo* font = m_pManager != nullptr ? m_pManager->GetDefaultFontInfo() : nullptr;
  return SIZE{GetFixedWidth(), (font != nullptr ? font->Height() : Scale(16)) + 12};
}

void CComboUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      Invalidate();
      break;
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) {
        Activate();
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      }
      return;
    case UIEVENT_BUTTONUP:
      if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
        m_uButtonState &= ~UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_DBLCLICK:
      return;
    case UIEVENT_KEYDOWN:
      switch (event.chKey) {
        case VK_F4:
          Activate();
          return;
        case VK_UP:
          SelectItem(FindSelectable(m_iCurSel - 1, false));
          return;
        case VK_DOWN:
          SelectItem(FindSelectable(m_iCurSel + 1, true));
          return;
        case VK_PRIOR:
          SelectItem(FindSelectable(m_iCurSel - 1, false));
          return;
        case VK_NEXT:
          SelectItem(FindSelectable(m_iCurSel + 1, true));
          return;
        case VK_HOME:
          SelectItem(FindSelectable(0, false));
          return;
        case VK_END:
          SelectItem(FindSelectable(GetCount() - 1, true));
          return;
        default:
          break;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      if (m_bScrollSelect || m_pWindow != nullptr) {
        const bool down = LOWORD(event.wParam) == SB_LINEDOWN;
        SelectItem(FindSelectable(m_iCurSel + (down ? 1 : -1), down));
        return;
      }
      break;
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      TrackHotState(event, m_uButtonState);
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value) {
  if (m_ListInfo.SetAttribute(name, value)) return;
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto has = [&](std::string_view word) {
    return value.find(word) != std::string_view::npos;
  };
  if (is("textpadding"))
    SetTextPadding(ParseRect(value));
  else if (is("normalimage"))
    SetNormalImage(value);
  else if (is("hotimage"))
    SetHotImage(value);
  else if (is("pushedimage"))
    SetPushedImage(value);
  else if (is("focusedimage"))
    SetFocusedImage(value);
  else if (is("disabledimage"))
    SetDisabledImage(value);
  else if (is("dropbox"))
    SetDropBoxAttributeList(value);
  else if (is("dropboxsize"))
    SetDropBoxSize(ParseSize(value));
  else if (is("scrollselect"))
    m_bScrollSelect = ParseBool(value);
  else if (is("font"))
    m_iFont = ParseInt(value);
  else if (is("textcolor")) {
    if (const auto c = ParseColor(value)) m_dwTextColor = *c;
  } else if (is("disabledtextcolor")) {
    if (const auto c = ParseColor(value)) m_dwDisabledTextColor = *c;
  } else if (is("align")) {
    if (has("left")) m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (has("center")) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (has("right")) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
  } else
    CContainerUI::SetAttribute(name, value);
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
  // The items are not under the combo on screen.
  if ((uFlags & UIFIND_HITTEST) != 0) return CControlUI::FindControl(Proc, pData, uFlags);
  return CContainerUI::FindControl(Proc, pData, uFlags);
}

bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  return CControlUI::DoPaint(hDC, rcPaint, pStopControl);
}

void CComboUI::PaintStatusImage(HDC hDC) {
  const auto draw = [&](const std::string& image) {
    return !image.empty() && DrawImage(hDC, image);
  };
  if (!IsEnabled()) {
    if (draw(m_sDisabledImage)) return;
  } else if ((m_uButtonState & UISTATE_PUSHED) != 0) {
    if (draw(m_sPushedImage)) return;
  } else if ((m_uButtonState & UISTATE_HOT) != 0) {
    if (draw(m_sHotImage)) return;
  } else if (IsFocused()) {
    if (draw(m_sFocusedImage)) return;
  }
  draw(m_sNormalImage);
}

void CComboUI::PaintText(HDC hDC) {
  const std::string text = GetText();
  if (text.empty()) return;
  RECT rc = m_rcItem;
  const RECT pad = GetTextPadding();
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  DWORD color;
  if (!IsEnabled()) {
    color = m_dwDisabledTextColor != 0 ? m_dwDisabledTextColor
            : m_ListInfo.dwDisabledTextColor != 0
                ? m_ListInfo.dwDisabledTextColor
                : (m_pManager != nullptr ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA);
  } else {
    color = m_dwTextColor != 0 ? m_dwTextColor
            : m_ListInfo.dwTextColor != 0
                ? m_ListInfo.dwTextColor
                : (m_pManager != nullptr ? m_pManager->GetDefaultFontColor() : 0xFF000000);
  }
  const int font = m_iFont == -2 ? m_ListInfo.nFont : m_iFont;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, font, m_uTextStyle);
}

}  // namespace DuiLib
