#include "platform/dui/core/UIContainer.h"

#include <algorithm>

#include "platform/dui/controls/UIScrollBar.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

constexpr int kDefaultScrollStep = 30;

int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

bool IsMouseEvent(int type) {
  return type > UIEVENT__MOUSEBEGIN && type < UIEVENT__MOUSEEND;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  m_bDelayedDestroy = false;
  RemoveAll();
  delete m_pVerticalScrollBar;
  delete m_pHorizontalScrollBar;
}

std::string_view CContainerUI::GetClass() const {
  return "ContainerUI";
}

void* CContainerUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "IContainer") return static_cast<IContainerUI*>(this);
  if (pstrName == "Container") return static_cast<CContainerUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<std::size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  const auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
  const auto it = std::find(m_items.begin(), m_items.end(), pControl);
  const int current = it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
  if (current < 0 || iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
  m_items.erase(m_items.begin() + current);
  m_items.insert(m_items.begin() + iIndex, pControl);
  NeedUpdate();
  return true;
}

int CContainerUI::GetCount() const {
  return static_cast<int>(m_items.size());
}

bool CContainerUI::Add(CControlUI* pControl) {
  return AddAt(pControl, static_cast<int>(m_items.size()));
}

// The base operations work on this container's own children, whatever a derived class means by
// its items (a list's items live in its body).
bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == nullptr || iIndex < 0 || iIndex > static_cast<int>(m_items.size())) return false;
  if (m_pManager != nullptr)
    m_pManager->InitControls(pControl, this);
  else
    pControl->SetManager(nullptr, this, false);
  pControl->SetInternVisible(IsVisible());
  m_items.insert(m_items.begin() + iIndex, pControl);
  if (IsVisible()) NeedUpdate();
  return true;
}

void CContainerUI::DetachChild(CControlUI* pControl, bool bDestroy) {
  if (!bDestroy) {
    if (m_pManager != nullptr) m_pManager->GetImpl()->ReapSubtree(pControl);
    pControl->SetManager(nullptr, nullptr, false);
  } else if (m_bDelayedDestroy && m_pManager != nullptr) {
    m_pManager->AddDelayedCleanup(pControl);
  } else {
    delete pControl;
  }
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const auto it = std::find(m_items.begin(), m_items.end(), pControl);
  if (it == m_items.end()) return false;
  return CContainerUI::RemoveAt(static_cast<int>(it - m_items.begin()), bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return false;
  CControlUI* control = m_items[static_cast<std::size_t>(iIndex)];
  m_items.erase(m_items.begin() + iIndex);
  DetachChild(control, m_bAutoDestroy && !bDoNotDestroy);
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  auto items = std::move(m_items);
  m_items.clear();
  for (CControlUI* control : items) DetachChild(control, m_bAutoDestroy);
  NeedUpdate();
}

RECT CContainerUI::GetInset() const {
  return Scale(m_rcInset);
}
void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}
int CContainerUI::GetChildPadding() const {
  return Scale(m_iChildPadding);
}
void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}

int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
  const int count = GetCount();
  if (count == 0) return -1;
  iIndex = Clamp(iIndex, 0, count - 1);
  const auto selectable = [&](int i) {
    CControlUI* item = GetItemAt(i);
    return item != nullptr && item->GetInterface("ListItem") != nullptr && item->IsVisible() &&
           item->IsEnabled();
  };
  if (bForward) {
    for (int i = iIndex; i < count; ++i)
      if (selectable(i)) return i;
    return -1;
  }
  for (int i = iIndex; i >= 0; --i)
    if (selectable(i)) return i;
  return FindSelectable(0, true);
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  for (CControlUI* item : m_items) item->SetEnabled(bEnable);
}

RECT CContainerUI::ContentRect() const {
  RECT rc = m_rcItem;
  const RECT inset = GetInset();
  rc.left += inset.left;
  rc.top += inset.top;
  rc.right -= inset.right;
  rc.bottom -= inset.bottom;
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
    rc.right -= m_pVerticalScrollBar->GetThickness();
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
    rc.bottom -= m_pHorizontalScrollBar->GetThickness();
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT area = ContentRect();
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* item = m_items[static_cast<std::size_t>(i)];
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    // A plain container stacks its children, each over the whole area minus its padding.
    const RECT pad = item->GetPadding();
    int cx = item->GetFixedWidth();
    int cy = item->GetFixedHeight();
    if (cx == 0) cx = RectWidth(area) - pad.left - pad.right;
    if (cy == 0) cy = RectHeight(area) - pad.top - pad.bottom;
    cx = Clamp(cx, item->GetMinWidth(), item->GetMaxWidth());
    cy = Clamp(cy, item->GetMinHeight(), item->GetMaxHeight());
    const RECT child{area.left + pad.left, area.top + pad.top,
                     area.left + pad.left + std::max(0, cx), area.top + pad.top + std::max(0, cy)};
    item->SetPos(child, false);
  }
}

void CContainerUI::SetFloatPos(int iIndex) {
  // Layout works on the children themselves, whatever GetItemAt means for a derived class.
  if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return;
  CControlUI* item = m_items[static_cast<std::size_t>(iIndex)];
  if (item == nullptr || !item->IsVisible() || !item->IsFloat()) return;
  // Float positions are relative to the whole control; the inset does not apply. A negative
  // coordinate counts from the right or bottom edge.
  const SIZE xy = item->GetFixedXY();
  const int cx = item->GetFixedWidth();
  const int cy = item->GetFixedHeight();
  RECT rc;
  if (xy.cx >= 0) {
    rc.left = m_rcItem.left + xy.cx;
    rc.right = rc.left + cx;
  } else {
    rc.right = m_rcItem.right + xy.cx;
    rc.left = rc.right - cx;
  }
  if (xy.cy >= 0) {
    rc.top = m_rcItem.top + xy.cy;
    rc.bottom = rc.top + cy;
  } else {
    rc.bottom = m_rcItem.bottom + xy.cy;
    rc.top = rc.bottom - cy;
  }
  item->SetPos(rc, false);
}

void CContainerUI::LayoutLinear(bool bVertical) {
  RECT rc = m_rcItem;
  const RECT inset = GetInset();
  rc.left += inset.left;
  rc.top += inset.top;
  rc.right = std::max(rc.left, rc.right - inset.right);
  rc.bottom = std::max(rc.top, rc.bottom - inset.bottom);
  CScrollBarUI* bar = bVertical ? m_pVerticalScrollBar : m_pHorizontalScrollBar;

  const auto mainOf = [&](SIZE sz) { return bVertical ? sz.cy : sz.cx; };
  const auto padMain = [&](const RECT& pad) {
    return bVertical ? pad.top + pad.bottom : pad.left + pad.right;
  };
  const auto padCross = [&](const RECT& pad) {
    return bVertical ? pad.left + pad.right : pad.top + pad.bottom;
  };
  const auto minMain = [&](CControlUI* c) {
    return bVertical ? c->GetMinHeight() : c->GetMinWidth();
  };
  const auto maxMain = [&](CControlUI* c) {
    return bVertical ? c->GetMaxHeight() : c->GetMaxWidth();
  };

  struct Entry {
    CControlUI* control;
    int size;
    bool flexible;
    RECT pad;
  };
  std::vector<Entry> flow;
  flow.reserve(m_items.size());
  const int availMain = bVertical ? RectHeight(rc) : RectWidth(rc);
  int availCross = bVertical ? RectWidth(rc) : RectHeight(rc);
  int fixedTotal = 0;
  int flexCount = 0;
  int flexMinimum = 0;
  for (CControlUI* item : m_items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const RECT pad = item->GetPadding();
    const SIZE available = bVertical ? SIZE{availCross, availMain} : SIZE{availMain, availCross};
    int size = mainOf(item->EstimateSize(available));
    const bool flexible = size == 0;
    if (flexible) {
      ++flexCount;
      flexMinimum += minMain(item);
    } else {
      size = Clamp(size, minMain(item), maxMain(item));
      fixedTotal += size;
    }
    fixedTotal += padMain(pad);
    flow.push_back(Entry{item, size, flexible, pad});
  }
  if (flow.size() > 1) fixedTotal += GetChildPadding() * static_cast<int>(flow.size() - 1);

  // Flexible children share what is left; the last one takes the remainder. Limits apply after.
  const int expand = flexCount > 0 ? std::max(0, (availMain - fixedTotal) / flexCount) : 0;
  const int remainder =
      flexCount > 0 ? std::max(0, availMain - fixedTotal - expand * (flexCount - 1)) : 0;
  int seen = 0;
  int total = fixedTotal;
  for (Entry& entry : flow) {
    if (!entry.flexible) continue;
    ++seen;
    entry.size = Clamp(seen == flexCount ? remainder : expand, minMain(entry.control),
                       maxMain(entry.control));
    total += entry.size;
  }

  int scroll = 0;
  if (bar != nullptr) {
    const bool show = total > availMain;
    bar->SetVisibleQuiet(show);
    if (show) {
      const int thickness = bar->GetThickness();
      availCross = std::max(0, availCross - thickness);
      RECT barRect = rc;
      if (bVertical) {
        rc.right = std::max(rc.left, rc.right - thickness);
        barRect.left = rc.right;
      } else {
        rc.bottom = std::max(rc.top, rc.bottom - thickness);
        barRect.top = rc.bottom;
      }
      bar->SetScrollRange(total - availMain);
      bar->SetPos(barRect, false);
      scroll = bar->GetScrollPos();
    } else {
      bar->SetScrollRange(0);
    }
  }

  int pos = (bVertical ? rc.top : rc.left) - scroll;
  // With nothing flexible the children as a block follow the child alignment.
  if (flexCount == 0 && total < availMain) {
    const UINT align = bVertical ? m_uChildVAlign : m_uChildAlign;
    if (bVertical ? (align & DT_VCENTER) : (align & DT_CENTER))
      pos += (availMain - total) / 2;
    else if (bVertical ? (align & DT_BOTTOM) : (align & DT_RIGHT))
      pos += availMain - total;
  }
  for (const Entry& entry : flow) {
    CControlUI* item = entry.control;
    const RECT& pad = entry.pad;
    int cross = bVertical ? item->GetFixedWidth() : item->GetFixedHeight();
    const bool fixedCross = cross != 0;
    if (!fixedCross) cross = availCross - padCross(pad);
    cross = bVertical ? Clamp(cross, item->GetMinWidth(), item->GetMaxWidth())
                      : Clamp(cross, item->GetMinHeight(), item->GetMaxHeight());
    cross = std::max(0, cross);
    const int crossStart = bVertical ? rc.left : rc.top;
    int crossPos = crossStart + (bVertical ? pad.left : pad.top);
    if (fixedCross) {
      const UINT align = bVertical ? m_uChildAlign : m_uChildVAlign;
      const int room = availCross - padCross(pad) - cross;
      if (bVertical ? (align & DT_CENTER) : (align & DT_VCENTER))
        crossPos += room / 2;
      else if (bVertical ? (align & DT_RIGHT) : (align & DT_BOTTOM))
        crossPos += room;
    }
    const int mainPos = pos + (bVertical ? pad.top : pad.left);
    const RECT child = bVertical ? RECT{crossPos, mainPos, crossPos + cross, mainPos + entry.size}
                                 : RECT{mainPos, crossPos, mainPos + entry.size, crossPos + cross};
    item->SetPos(child, false);
    pos += padMain(pad) + entry.size + GetChildPadding();
  }
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
    if (m_items[static_cast<std::size_t>(i)]->IsFloat()) SetFloatPos(i);
}

void CContainerUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  CControlUI::Move(szOffset, bNeedInvalidate);
  for (CControlUI* item : m_items)
    if (item->IsVisible()) item->Move(szOffset, false);
  if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->Move(szOffset, false);
  if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->Move(szOffset, false);
}

void CContainerUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (m_pParent != nullptr)
      m_pParent->DoEvent(event);
    else
      CControlUI::DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible() &&
      m_pVerticalScrollBar->IsEnabled()) {
    if (event.Type == UIEVENT_KEYDOWN) {
      switch (event.chKey) {
        case VK_DOWN:
          LineDown();
          return;
        case VK_UP:
          LineUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_PRIOR:
          PageUp();
          return;
        case VK_HOME:
          HomeUp();
          return;
        case VK_END:
          EndDown();
          return;
        default:
          break;
      }
    } else if (event.Type == UIEVENT_SCROLLWHEEL) {
      if (LOWORD(event.wParam) == SB_LINEUP) {
        LineUp();
        return;
      }
      if (LOWORD(event.wParam) == SB_LINEDOWN) {
        LineDown();
        return;
      }
    }
  }
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible() &&
      m_pHorizontalScrollBar->IsEnabled()) {
    if (event.Type == UIEVENT_SCROLLWHEEL) {
      if (LOWORD(event.wParam) == SB_LINEUP) {
        LineLeft();
        return;
      }
      if (LOWORD(event.wParam) == SB_LINEDOWN) {
        LineRight();
        return;
      }
    }
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("inset")) {
    SetInset(ParseRect(value));
  } else if (is("mousechild")) {
    SetMouseChildEnabled(ParseBool(value));
  } else if (is("vscrollbar")) {
    EnableScrollBar(ParseBool(value), m_pHorizontalScrollBar != nullptr);
  } else if (is("hscrollbar")) {
    EnableScrollBar(m_pVerticalScrollBar != nullptr, ParseBool(value));
  } else if (is("vscrollbarstyle")) {
    m_sVerticalScrollBarStyle = value;
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->ApplyAttributeList(value);
  } else if (is("hscrollbarstyle")) {
    m_sHorizontalScrollBarStyle = value;
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->ApplyAttributeList(value);
  } else if (is("childpadding")) {
    SetChildPadding(ParseInt(value));
  } else if (is("childalign")) {
    if (value.find("left") != std::string_view::npos)
      m_uChildAlign = DT_LEFT;
    else if (value.find("center") != std::string_view::npos)
      m_uChildAlign = DT_CENTER;
    else if (value.find("right") != std::string_view::npos)
      m_uChildAlign = DT_RIGHT;
  } else if (is("childvalign")) {
    if (value.find("top") != std::string_view::npos)
      m_uChildVAlign = DT_TOP;
    else if (value.find("vcenter") != std::string_view::npos)
      m_uChildVAlign = DT_VCENTER;
    else if (value.find("bottom") != std::string_view::npos)
      m_uChildVAlign = DT_BOTTOM;
  } else if (is("scrollstepsize")) {
    SetScrollStepSize(ParseInt(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* item : m_items) item->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  const bool hitTest = (uFlags & UIFIND_HITTEST) != 0;
  const POINT* pt = hitTest ? static_cast<const POINT*>(pData) : nullptr;
  if (hitTest && !PtInRect(m_rcItem, *pt)) return nullptr;
  if ((uFlags & UIFIND_UPDATETEST) != 0 && Proc(this, pData) != nullptr) return nullptr;

  CControlUI* result = nullptr;
  if ((uFlags & UIFIND_ME_FIRST) != 0 && (!hitTest || IsMouseEnabled())) result = Proc(this, pData);
  if (result == nullptr && m_pVerticalScrollBar != nullptr)
    result = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
  if (result == nullptr && m_pHorizontalScrollBar != nullptr)
    result = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
  if (result != nullptr) return result;

  if (!hitTest || IsMouseChildEnabled()) {
    const RECT content = ContentRect();
    const int count = static_cast<int>(m_items.size());
    const bool topFirst = (uFlags & UIFIND_TOP_FIRST) != 0;
    for (int k = 0; k < count; ++k) {
      CControlUI* item = m_items[static_cast<std::size_t>(topFirst ? count - 1 - k : k)];
      // Flow children show only inside the content; floats anywhere in the control.
      if (hitTest && !item->IsFloat() && !PtInRect(content, *pt)) continue;
      result = item->FindControl(Proc, pData, uFlags);
      if (result != nullptr) return result;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) == 0 && (!hitTest || IsMouseEnabled())) return Proc(this, pData);
  return nullptr;
}

bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT clip;
  if (!IntersectRect(&clip, rcPaint, m_rcItem)) return true;
  CRenderClip own(hDC, clip);
  if (!CControlUI::DoPaint(hDC, rcPaint, pStopControl)) return false;
  if (!m_items.empty()) {
    const RECT content = ContentRect();
    RECT contentClip;
    const bool contentVisible = IntersectRect(&contentClip, rcPaint, content);
    for (CControlUI* item : m_items) {
      if (item == pStopControl) return false;
      if (!item->IsVisible()) continue;
      RECT itemClip;
      if (!IntersectRect(&itemClip, rcPaint, item->GetPos())) continue;
      // The container's own clip is in force; a child clipped to the same rectangle needs no
      // second one (a page of keys would save and restore the painter hundreds of times a frame).
      if (item->IsFloat()) {
        if (!IntersectRect(&itemClip, clip, item->GetPos())) continue;
        if (!item->DoPaint(hDC, rcPaint, pStopControl)) return false;
      } else {
        if (!contentVisible || !IntersectRect(&itemClip, contentClip, item->GetPos())) continue;
        if (contentClip == clip) {
          if (!item->DoPaint(hDC, rcPaint, pStopControl)) return false;
          continue;
        }
        CRenderClip childClip(hDC, contentClip);
        if (!item->DoPaint(hDC, rcPaint, pStopControl)) return false;
      }
    }
  }
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
    if (m_pVerticalScrollBar == pStopControl) return false;
    m_pVerticalScrollBar->DoPaint(hDC, rcPaint, pStopControl);
  }
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
    if (m_pHorizontalScrollBar == pStopControl) return false;
    m_pHorizontalScrollBar->DoPaint(hDC, rcPaint, pStopControl);
  }
  return true;
}

SIZE CContainerUI::GetScrollPos() const {
  SIZE sz;
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
    sz.cy = m_pVerticalScrollBar->GetScrollPos();
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
    sz.cx = m_pHorizontalScrollBar->GetScrollPos();
  return sz;
}

SIZE CContainerUI::GetScrollRange() const {
  SIZE sz;
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
    sz.cy = m_pVerticalScrollBar->GetScrollRange();
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
    sz.cx = m_pHorizontalScrollBar->GetScrollRange();
  return sz;
}

void CContainerUI::SetScrollPos(SIZE szPos) {
  int dx = 0;
  int dy = 0;
  if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
    const int last = m_pVerticalScrollBar->GetScrollPos();
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
    dy = m_pVerticalScrollBar->GetScrollPos() - last;
  }
  if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
    const int last = m_pHorizontalScrollBar->GetScrollPos();
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
    dx = m_pHorizontalScrollBar->GetScrollPos() - last;
  }
  if (dx == 0 && dy == 0) return;
  for (CControlUI* item : m_items)
    if (item->IsVisible() && !item->IsFloat()) item->Move(SIZE{-dx, -dy}, false);
  Invalidate();
}

int CContainerUI::GetScrollStepSize() const {
  return Scale(m_nScrollStepSize > 0 ? m_nScrollStepSize : kDefaultScrollStep);
}

void CContainerUI::LineUp() {
  SIZE sz = GetScrollPos();
  sz.cy -= GetScrollStepSize();
  SetScrollPos(sz);
}
void CContainerUI::LineDown() {
  SIZE sz = GetScrollPos();
  sz.cy += GetScrollStepSize();
  SetScrollPos(sz);
}
void CContainerUI::PageUp() {
  SIZE sz = GetScrollPos();
  sz.cy -= std::max(1, RectHeight(ContentRect()));
  SetScrollPos(sz);
}
void CContainerUI::PageDown() {
  SIZE sz = GetScrollPos();
  sz.cy += std::max(1, RectHeight(ContentRect()));
  SetScrollPos(sz);
}
void CContainerUI::HomeUp() {
  SIZE sz = GetScrollPos();
  sz.cy = 0;
  SetScrollPos(sz);
}
void CContainerUI::EndDown() {
  SIZE sz = GetScrollPos();
  sz.cy = GetScrollRange().cy;
  SetScrollPos(sz);
}
void CContainerUI::LineLeft() {
  SIZE sz = GetScrollPos();
  sz.cx -= GetScrollStepSize();
  SetScrollPos(sz);
}
void CContainerUI::LineRight() {
  SIZE sz = GetScrollPos();
  sz.cx += GetScrollStepSize();
  SetScrollPos(sz);
}

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  if (bEnableVertical && m_pVerticalScrollBar == nullptr) {
    m_pVerticalScrollBar = new CScrollBarUI;
    m_pVerticalScrollBar->SetOwner(this);
    m_pVerticalScrollBar->SetVisibleQuiet(false);
    m_pVerticalScrollBar->SetManager(m_pManager, this, false);
    if (!m_sVerticalScrollBarStyle.empty())
      m_pVerticalScrollBar->ApplyAttributeList(m_sVerticalScrollBarStyle);
  } else if (!bEnableVertical && m_pVerticalScrollBar != nullptr) {
    if (m_pManager != nullptr) m_pManager->ReapObjects(m_pVerticalScrollBar);
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  if (bEnableHorizontal && m_pHorizontalScrollBar == nullptr) {
    m_pHorizontalScrollBar = new CScrollBarUI;
    m_pHorizontalScrollBar->SetHorizontal(true);
    m_pHorizontalScrollBar->SetOwner(this);
    m_pHorizontalScrollBar->SetVisibleQuiet(false);
    m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
    if (!m_sHorizontalScrollBarStyle.empty())
      m_pHorizontalScrollBar->ApplyAttributeList(m_sHorizontalScrollBarStyle);
  } else if (!bEnableHorizontal && m_pHorizontalScrollBar != nullptr) {
    if (m_pManager != nullptr) m_pManager->ReapObjects(m_pHorizontalScrollBar);
    delete m_pHorizontalScrollBar;
    m_pHorizontalScrollBar = nullptr;
  }
  NeedUpdate();
}

}  // namespace DuiLib
