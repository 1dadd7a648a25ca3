#include "platform/dui/controls/UIList.h"

#include <algorithm>

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

bool IsMouseEvent(int type) {
  return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND;
}

// Events an item keeps for itself; the rest go to its list.
bool IsOwnEvent(const TEventUI& event, bool menuUsed) {
  return event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS ||
         event.Type == UIEVENT_TIMER || (event.Type == UIEVENT_CONTEXTMENU && menuUsed);
}

IListOwnerUI* OwnerOf(CControlUI* owner) {
  return owner != nullptr ? static_cast<IListOwnerUI*>(owner->GetInterface("IListOwner")) : nullptr;
}

// The background of an item for its state, from the owner's list settings.
void PaintItemBk(HDC hDC, CControlUI* item, IListOwnerUI* owner, const RECT& rc, int index,
                 bool selected, UINT state) {
  if (owner == nullptr) return;
  const TListInfoUI* info = owner->GetListInfo();
  CPaintManagerUI* pm = item->GetManager();
  const RECT paint = rc;
  DWORD color = info->dwBkColor;
  const std::string* image = &info->sBkImage;
  if (!item->IsEnabled()) {
    if (info->dwDisabledBkColor != 0) color = info->dwDisabledBkColor;
    if (!info->sDisabledImage.empty()) image = &info->sDisabledImage;
  } else if (selected) {
    if (info->dwSelectedBkColor != 0) color = info->dwSelectedBkColor;
    if (!info->sSelectedImage.empty()) image = &info->sSelectedImage;
  } else if ((state & UISTATE_HOT) != 0) {
    if (info->dwHotBkColor != 0) color = info->dwHotBkColor;
    if (!info->sHotImage.empty()) image = &info->sHotImage;
  } else if (info->bAlternateBk && index % 2 == 1 && info->dwBkColor != 0) {
    color = (info->dwBkColor & 0x00FFFFFF) | ((info->dwBkColor >> 25) << 24);  // half as opaque
  }
  if (color != 0) CRenderEngine::DrawColor(hDC, paint, color);
  if (!image->empty()) CRenderEngine::DrawImageString(hDC, pm, rc, paint, *image);
  if (info->dwLineColor != 0) {
    const RECT line{rc.left, rc.bottom - 1, rc.right, rc.bottom - 1};
    CRenderEngine::DrawLine(hDC, line, 1, info->dwLineColor);
  }
}

DWORD ItemTextColor(CControlUI* item, const TListInfoUI* info, bool selected, UINT state) {
  CPaintManagerUI* pm = item->GetManager();
  if (!item->IsEnabled()) {
    if (info->dwDisabledTextColor != 0) return info->dwDisabledTextColor;
    return pm != nullptr ? pm->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  if (selected && info->dwSelectedTextColor != 0) return info->dwSelectedTextColor;
  if ((state & UISTATE_HOT) != 0 && info->dwHotTextColor != 0) return info->dwHotTextColor;
  if (info->dwTextColor != 0) return info->dwTextColor;
  return pm != nullptr ? pm->GetDefaultFontColor() : 0xFF000000;
}

RECT TextBox(const RECT& rc, const TListInfoUI* info, const CDPI* dpi) {
  const RECT pad = dpi != nullptr ? dpi->Scale(info->rcTextPadding) : info->rcTextPadding;
  return RECT{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
}

void DrawItemTextWith(HDC hDC, CControlUI* item, IListOwnerUI* owner, const RECT& rc,
                      std::string_view text, bool selected, UINT state) {
  if (owner == nullptr || text.empty()) return;
  const TListInfoUI* info = owner->GetListInfo();
  CPaintManagerUI* pm = item->GetManager();
  RECT box = TextBox(rc, info, pm != nullptr ? pm->GetDPIObj() : nullptr);
  CRenderEngine::DrawText(hDC, pm, box, text, ItemTextColor(item, info, selected, state),
                          info->nFont, info->uTextStyle);
}

}  // namespace

bool TListInfoUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto has = [&](std::string_view word) {
    return value.find(word) != std::string_view::npos;
  };
  const auto color = [&](DWORD& target) {
    if (const auto c = ParseColor(value)) target = *c;
  };
  if (is("itemfont"))
    nFont = ParseInt(value);
  else if (is("itemalign")) {
    if (has("left")) uTextStyle = (uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (has("center")) uTextStyle = (uTextStyle & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (has("right")) uTextStyle = (uTextStyle & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
  } else if (is("itemendellipsis")) {
    if (ParseBool(value))
      uTextStyle |= DT_END_ELLIPSIS;
    else
      uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (is("itemtextpadding"))
    rcTextPadding = ParseRect(value);
  else if (is("itemtextcolor"))
    color(dwTextColor);
  else if (is("itembkcolor"))
    color(dwBkColor);
  else if (is("itembkimage"))
    sBkImage = value;
  else if (is("itemaltbk"))
    bAlternateBk = ParseBool(value);
  else if (is("itemselectedtextcolor"))
    color(dwSelectedTextColor);
  else if (is("itemselectedbkcolor"))
    color(dwSelectedBkColor);
  else if (is("itemselectedimage"))
    sSelectedImage = value;
  else if (is("itemhottextcolor"))
    color(dwHotTextColor);
  else if (is("itemhotbkcolor"))
    color(dwHotBkColor);
  else if (is("itemhotimage"))
    sHotImage = value;
  else if (is("itemdisabledtextcolor"))
    color(dwDisabledTextColor);
  else if (is("itemdisabledbkcolor"))
    color(dwDisabledBkColor);
  else if (is("itemdisabledimage"))
    sDisabledImage = value;
  else if (is("itemlinecolor"))
    color(dwLineColor);
  else if (is("itemshowhtml"))
    bShowHtml = ParseBool(value);
  else
    return false;
  return true;
}

// ---- CListItemBaseUI ----

template <class TBase>
void CListItemBaseUI<TBase>::SetOwner(CControlUI* pOwner) {
  m_pOwner = OwnerOf(pOwner);
}

template <class TBase>
bool CListItemBaseUI<TBase>::Select(bool bSelect, bool bTriggerEvent) {
  if (!this->IsEnabled()) return false;
  if (bSelect == m_bSelected) return true;
  m_bSelected = bSelect;
  if (bSelect && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex, false, bTriggerEvent);
  this->Invalidate();
  return true;
}

template <class TBase>
void CListItemBaseUI<TBase>::SetVisible(bool bVisible) {
  TBase::SetVisible(bVisible);
  if (!this->IsVisible() && m_bSelected) {
    m_bSelected = false;
    if (m_pOwner != nullptr) m_pOwner->SelectItem(-1);
  }
}

template <class TBase>
void CListItemBaseUI<TBase>::SetEnabled(bool bEnable) {
  TBase::SetEnabled(bEnable);
  if (!this->IsEnabled()) m_uButtonState = 0;
}

template <class TBase>
bool CListItemBaseUI<TBase>::Activate() {
  if (!CControlUI::Activate()) return false;
  if (this->m_pManager != nullptr) this->m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

template <class TBase>
void CListItemBaseUI<TBase>::DrawItemBk(HDC hDC, const RECT& rcItem) {
  PaintItemBk(hDC, this, m_pOwner, rcItem, m_iIndex, m_bSelected, m_uButtonState);
}

template <class TBase>
bool CListItemBaseUI<TBase>::ActivateOn(const TEventUI& event) {
  const bool activates =
      event.Type == UIEVENT_DBLCLICK || (event.Type == UIEVENT_KEYDOWN && event.chKey == VK_RETURN);
  if (!activates) return false;
  const bool enabled = this->IsEnabled();
  if (enabled) {
    Activate();
    this->Invalidate();
  }
  // A disabled item lets Enter go on to its list.
  return enabled || event.Type == UIEVENT_DBLCLICK;
}

template <class TBase>
bool CListItemBaseUI<TBase>::SelectOn(const TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (this->IsEnabled()) {
        Select();
        this->Invalidate();
      }
      return true;
    case UIEVENT_BUTTONUP:
      if (this->IsEnabled() && PtInRect(this->m_rcItem, event.ptMouse) &&
          this->m_pManager != nullptr)
        this->m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
      return true;
    case UIEVENT_MOUSEMOVE:
      return true;
    default:
      return false;
  }
}

template <class TBase>
void CListItemBaseUI<TBase>::ForwardEvent(TEventUI& event) {
  if (IsOwnEvent(event, this->IsContextMenuUsed()) || m_pOwner == nullptr)
    TBase::DoEvent(event);
  else
    m_pOwner->DoEvent(event);
}

template class CListItemBaseUI<CControlUI>;
template class CListItemBaseUI<CHorizontalLayoutUI>;

// ---- CListElementUI ----

std::string_view CListElementUI::GetClass() const {
  return "ListElementUI";
}

void* CListElementUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListItem") return static_cast<IListItemUI*>(this);
  if (pstrName == "ListElement") return this;
  return CControlUI::GetInterface(pstrName);
}

void CListElementUI::DoEvent(TEventUI& event) {
  if (ActivateOn(event)) return;
  ForwardEvent(event);
}

// ---- CListLabelElementUI ----

std::string_view CListLabelElementUI::GetClass() const {
  return "ListLabelElementUI";
}

void* CListLabelElementUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListLabelElement") return this;
  return CListElementUI::GetInterface(pstrName);
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pOwner != nullptr)
      m_pOwner->DoEvent(event);
    else
      CListElementUI::DoEvent(event);
    return;
  }
  if (SelectOn(event) || TrackHotState(event, m_uButtonState)) return;
  CListElementUI::DoEvent(event);
}

SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  if (m_pOwner == nullptr) return CControlUI::EstimateSize(szAvailable);
  SIZE size{GetFixedWidth(), GetFixedHeight()};
  if (size.cy == 0 && m_pManager != nullptr) {
    const TListInfoUI* info = m_pOwner->GetListInfo();
    const RECT pad = Scale(info->rcTextPadding);
    size.cy = m_pManager->GetFontInfo(info->nFont)->Height() + 8 + pad.top + pad.bottom;
  }
  return size;
}

bool CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (pStopControl == this) return false;
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  DrawItemBk(hDC, m_rcItem);
  DrawItemText(hDC, m_rcItem);
  PaintBorder(hDC);
  return true;
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  DrawItemTextWith(hDC, this, m_pOwner, rcItem, GetText(), m_bSelected, m_uButtonState);
}

// ---- CListTextElementUI ----

std::string_view CListTextElementUI::GetClass() const {
  return "ListTextElementUI";
}

void* CListTextElementUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListTextElement") return this;
  return CListLabelElementUI::GetInterface(pstrName);
}

// Column 0 is the control's own text; the others are kept beside it.
std::string CListTextElementUI::GetText(int iIndex) const {
  if (iIndex == 0) return CControlUI::GetText();
  if (iIndex > 0 && iIndex < static_cast<int>(m_aTexts.size()))
    return m_aTexts[static_cast<std::size_t>(iIndex)];
  return {};
}

void CListTextElementUI::SetText(int iIndex, std::string_view pstrText) {
  if (iIndex == 0) {
    CControlUI::SetText(pstrText);
    return;
  }
  if (iIndex < 0 || iIndex > 255) return;
  if (static_cast<int>(m_aTexts.size()) <= iIndex)
    m_aTexts.resize(static_cast<std::size_t>(iIndex) + 1);
  m_aTexts[static_cast<std::size_t>(iIndex)] = pstrText;
  Invalidate();
}

void CListTextElementUI::SetAttribute(std::string_view name, std::string_view value) {
  // "text1", "text2", ... set the columns after the first.
  if (name.size() > 4 && EqualsAsciiNoCase(name.substr(0, 4), "text") &&
      std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    SetText(ParseInt(name.substr(4)), value);
    return;
  }
  CListLabelElementUI::SetAttribute(name, value);
}

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  if (m_pOwner == nullptr) return;
  const TListInfoUI* info = m_pOwner->GetListInfo();
  if (info->nColumns <= 0) {
    DrawItemTextWith(hDC, this, m_pOwner, rcItem, GetText(0), m_bSelected, m_uButtonState);
    return;
  }
  for (int i = 0; i < info->nColumns; ++i) {
    const RECT& column = info->rcColumn[static_cast<std::size_t>(i)];
    const RECT cell{column.left, rcItem.top, column.right, rcItem.bottom};
    DrawItemTextWith(hDC, this, m_pOwner, cell, GetText(i), m_bSelected, m_uButtonState);
  }
}

// ---- CListContainerElementUI ----

std::string_view CListContainerElementUI::GetClass() const {
  return "ListContainerElementUI";
}

void* CListContainerElementUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListItem") return static_cast<IListItemUI*>(this);
  if (pstrName == "ListContainerElement") return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pOwner != nullptr)
      m_pOwner->DoEvent(event);
    else
      CHorizontalLayoutUI::DoEvent(event);
    return;
  }
  if (ActivateOn(event) || SelectOn(event)) return;
  switch (event.Type) {
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      // Moving between its own children keeps the item hot.
      if ((m_uButtonState & UISTATE_HOT) != 0 && !PtInRect(m_rcItem, event.ptMouse)) {
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    default:
      break;
  }
  ForwardEvent(event);
}

bool CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT visible;
  if (!IntersectRect(&visible, rcPaint, m_rcItem)) return true;
  DrawItemBk(hDC, m_rcItem);
  return CHorizontalLayoutUI::DoPaint(hDC, rcPaint, pStopControl);
}

void CListContainerElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
  DrawItemTextWith(hDC, this, m_pOwner, rcItem, GetText(), m_bSelected, m_uButtonState);
}

// ---- Header ----

CListHeaderItemUI::CListHeaderItemUI() {
  m_uTextStyle = DT_VCENTER | DT_CENTER | DT_SINGLELINE;
}

std::string_view CListHeaderItemUI::GetClass() const {
  return "ListHeaderItemUI";
}

void* CListHeaderItemUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListHeaderItem") return this;
  return CLabelUI::GetInterface(pstrName);
}

void CListHeaderItemUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONUP && IsEnabled() && PtInRect(m_rcItem, event.ptMouse) &&
      m_pManager != nullptr) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_HEADERCLICK);
    return;
  }
  CLabelUI::DoEvent(event);
}

std::string_view CListHeaderUI::GetClass() const {
  return "ListHeaderUI";
}

void* CListHeaderUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "ListHeader") return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
  SIZE size{0, GetFixedHeight()};
  if (size.cy == 0 && GetCount() > 0) {
    for (int i = 0; i < GetCount(); ++i)
      size.cy = std::max(size.cy, GetItemAt(i)->EstimateSize(szAvailable).cy);
  }
  return size;
}

CListBodyUI::CListBodyUI(CListUI* pOwner) : m_pOwner(pOwner) {}

std::string_view CListBodyUI::GetClass() const {
  return "ListBodyUI";
}

void CListBodyUI::DoEvent(TEventUI& event) {
  // Keys and the wheel belong to the list.
  if ((event.Type == UIEVENT_KEYDOWN || event.Type == UIEVENT_SCROLLWHEEL) && m_pOwner != nullptr) {
    m_pOwner->DoEvent(event);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

// ---- CListUI ----

CListUI::CListUI() : m_pList(new CListBodyUI(this)), m_pHeader(new CListHeaderUI) {
  CVerticalLayoutUI::AddAt(m_pHeader, 0);
  CVerticalLayoutUI::AddAt(m_pList, 1);
  m_pHeader->SetVisible(false);
}

std::string_view CListUI::GetClass() const {
  return "ListUI";
}

void* CListUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "List") return this;
  if (pstrName == "IListOwner") return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

CControlUI* CListUI::GetItemAt(int iIndex) const {
  return m_pList->GetItemAt(iIndex);
}
int CListUI::GetItemIndex(CControlUI* pControl) const {
  return m_pList->GetItemIndex(pControl);
}
int CListUI::GetCount() const {
  return m_pList->GetCount();
}

bool CListUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  const int old = m_pList->GetItemIndex(pControl);
  if (!m_pList->SetItemIndex(pControl, iIndex)) return false;
  const int from = std::min(old, iIndex), to = std::max(old, iIndex);
  for (int i = from; i <= to; ++i)
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface("ListItem")))
      item->SetIndex(i);
  if (m_iCurSel == old)
    m_iCurSel = iIndex;
  else if (m_iCurSel >= from && m_iCurSel <= to)
    m_iCurSel += old < iIndex ? -1 : 1;
  NeedUpdate();
  return true;
}

bool CListUI::Add(CControlUI* pControl) {
  if (pControl == nullptr) return false;
  if (pControl->GetInterface("ListHeader") != nullptr) {
    // A header in the layout replaces the empty one.
    auto* header = static_cast<CListHeaderUI*>(pControl->GetInterface("ListHeader"));
    CVerticalLayoutUI::Remove(m_pHeader);
    m_pHeader = header;
    return CVerticalLayoutUI::AddAt(m_pHeader, 0);
  }
  if (pControl->GetInterface("ListHeaderItem") != nullptr) {
    m_pHeader->SetVisible(true);
    return m_pHeader->Add(pControl);
  }
  return AddAt(pControl, GetCount());
}

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == nullptr) return false;
  if (!m_pList->AddAt(pControl, iIndex)) return false;
  if (auto* item = static_cast<IListItemUI*>(pControl->GetInterface("ListItem")))
    item->SetOwner(this);
  for (int i = iIndex; i < GetCount(); ++i)
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface("ListItem")))
      item->SetIndex(i);
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  // The manager's layout pass reaches the rows, not the body that holds them: the list itself
  // must ask for the pass.
  NeedUpdate();
  return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  if (index < 0) {
    if (m_pHeader->GetItemIndex(pControl) >= 0) return m_pHeader->Remove(pControl, bDoNotDestroy);
    return false;
  }
  return RemoveAt(index, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!m_pList->RemoveAt(iIndex, bDoNotDestroy)) return false;
  for (int i = iIndex; i < GetCount(); ++i)
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface("ListItem")))
      item->SetIndex(i);
  if (iIndex == m_iCurSel) {
    m_iCurSel = -1;
    SelectItem(FindSelectable(iIndex, false));
  } else if (iIndex < m_iCurSel) {
    --m_iCurSel;
  }
  NeedUpdate();
  return true;
}

void CListUI::RemoveAll() {
  m_iCurSel = -1;
  m_pList->RemoveAll();
  NeedUpdate();
}

bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (iIndex == m_iCurSel) return true;
  const int oldSel = m_iCurSel;
  if (m_iCurSel >= 0) {
    if (CControlUI* old = GetItemAt(m_iCurSel)) {
      if (auto* item = static_cast<IListItemUI*>(old->GetInterface("ListItem")))
        item->Select(false);
    }
    m_iCurSel = -1;
  }
  if (iIndex < 0) return false;
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(control->GetInterface("ListItem"));
  if (item == nullptr) return false;
  m_iCurSel = iIndex;
  if (!item->Select(true, bTriggerEvent)) {
    m_iCurSel = -1;
    return false;
  }
  EnsureVisible(m_iCurSel);
  if (bTakeFocus) control->SetFocus();
  if (m_pManager != nullptr && bTriggerEvent)
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), oldSel);
  return true;
}

void CListUI::EnsureVisible(int iIndex) {
  CControlUI* control = GetItemAt(iIndex);
  if (control == nullptr || IsUpdateNeeded() || m_pList->IsUpdateNeeded()) return;
  const RECT& item = control->GetPos();
  const RECT& list = m_pList->GetPos();
  const RECT inset = m_pList->GetInset();
  const int top = list.top + inset.top, bottom = list.bottom - inset.bottom;
  if (item.top >= top && item.bottom <= bottom) return;
  const int dy = item.top < top ? item.top - top : item.bottom - bottom;
  Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  SIZE pos = m_pList->GetScrollPos();
  m_pList->SetScrollPos(SIZE{pos.cx + dx, pos.cy + dy});
}

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  // Columns follow the header items.
  m_ListInfo.nColumns = 0;
  m_ListInfo.rcColumn.clear();
  if (!m_pHeader->IsVisible()) return;
  for (int i = 0; i < m_pHeader->GetCount(); ++i) {
    CControlUI* column = m_pHeader->GetItemAt(i);
    if (!column->IsVisible()) continue;
    m_ListInfo.rcColumn.push_back(column->GetPos());
    ++m_ListInfo.nColumns;
  }
}

void CListUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CVerticalLayoutUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      switch (event.chKey) {
        case VK_UP:
          SelectItem(FindSelectable(m_iCurSel - 1, false), true);
          return;
        case VK_DOWN:
          SelectItem(FindSelectable(m_iCurSel + 1, true), true);
          return;
        case VK_PRIOR:
          m_pList->PageUp();
          return;
        case VK_NEXT:
          m_pList->PageDown();
          return;
        case VK_HOME:
          SelectItem(FindSelectable(0, false), true);
          return;
        case VK_END:
          SelectItem(FindSelectable(GetCount() - 1, true), true);
          return;
        case VK_RETURN:
          if (m_iCurSel >= 0) GetItemAt(m_iCurSel)->Activate();
          return;
        default:
          break;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      if (LOWORD(event.wParam) == SB_LINEUP)
        m_pList->LineUp();
      else
        m_pList->LineDown();
      return;
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(std::string_view name, std::string_view value) {
  if (m_ListInfo.SetAttribute(name, value)) {
    Invalidate();
    return;
  }
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("header"))
    m_pHeader->SetVisible(value != "hidden" && m_pHeader->GetCount() > 0);
  else if (is("headerbkimage"))
    m_pHeader->SetBkImage(value);
  else if (is("vscrollbar") || is("hscrollbar") || is("vscrollbarstyle") || is("hscrollbarstyle") ||
           is("scrollstepsize"))
    m_pList->SetAttribute(name, value);
  else
    CVerticalLayoutUI::SetAttribute(name, value);
}

void CListUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  m_pList->EnableScrollBar(bEnableVertical, bEnableHorizontal);
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const {
  return m_pList->GetVerticalScrollBar();
}

}  // namespace DuiLib
