#include "platform/dui/layouts/UITabLayout.h"

#include <algorithm>

#include "platform/dui/utils/UIString.h"

namespace DuiLib {

std::string_view CTabLayoutUI::GetClass() const {
  return "TabLayoutUI";
}

void* CTabLayoutUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "TabLayout") return this;
  return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) {
  return CTabLayoutUI::AddAt(pControl, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = iIndex;
  } else {
    if (m_iCurSel != -1 && iIndex <= m_iCurSel) ++m_iCurSel;
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  if (index < 0) return false;
  return CTabLayoutUI::RemoveAt(index, bDoNotDestroy);
}

bool CTabLayoutUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  if (m_iCurSel == iIndex) {
    // The current page went: the first page shows.
    if (GetCount() > 0) {
      m_iCurSel = 0;
      GetItemAt(0)->SetVisible(true);
    } else {
      m_iCurSel = -1;
    }
    NeedParentUpdate();
  } else if (m_iCurSel > iIndex) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  NeedParentUpdate();
}

bool CTabLayoutUI::SelectItem(int iIndex, bool bTriggerEvent) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  const int oldSel = m_iCurSel;
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* page = GetItemAt(i);
    if (i == iIndex) {
      page->SetVisible(true);
      page->SetFocus();
    } else {
      page->SetVisible(false);
    }
  }
  NeedParentUpdate();
  if (m_pManager != nullptr) {
    m_pManager->SetNextTabControl();
    if (bTriggerEvent)
      m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, static_cast<WPARAM>(m_iCurSel), oldSel);
  }
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl, bool bTriggerEvent) {
  const int index = GetItemIndex(pControl);
  return index >= 0 && SelectItem(index, bTriggerEvent);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT area = ContentRect();
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* page = m_items[static_cast<std::size_t>(i)];
    if (!page->IsVisible()) continue;
    if (page->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    if (i != m_iCurSel) continue;
    const RECT pad = page->GetPadding();
    RECT box{area.left + pad.left, area.top + pad.top, area.right - pad.right,
             area.bottom - pad.bottom};
    const SIZE available{std::max(0, RectWidth(box)), std::max(0, RectHeight(box))};
    SIZE sz = page->EstimateSize(available);
    if (sz.cx == 0) sz.cx = available.cx;
    if (sz.cy == 0) sz.cy = available.cy;
    sz.cx = std::max(page->GetMinWidth(), std::min(sz.cx, page->GetMaxWidth()));
    sz.cy = std::max(page->GetMinHeight(), std::min(sz.cy, page->GetMaxHeight()));
    page->SetPos(RECT{box.left, box.top, box.left + sz.cx, box.top + sz.cy}, false);
  }
}

void CTabLayoutUI::SetAttribute(std::string_view pstrName, std::string_view pstrValue) {
  if (EqualsAsciiNoCase(pstrName, "selectedid"))
    SelectItem(ParseInt(pstrValue));
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
