#include "platform/dui/core/UIControl.h"

#include <algorithm>
#include <iterator>

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/core/UIResourceManager.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {
const CDPI kDefaultDpi;
}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  if (OnDestroy) OnDestroy(this);
  if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

const CDPI& CControlUI::Dpi() const {
  return m_pManager != nullptr ? *m_pManager->GetDPIObj() : kDefaultDpi;
}

const std::string& CControlUI::GetName() const {
  return m_sName;
}

void CControlUI::SetName(std::string_view pstrName) {
  if (m_sName == pstrName) return;
  const std::string old = m_sName;
  m_sName = pstrName;
  if (m_pManager != nullptr) m_pManager->GetImpl()->RenameControl(this, old, m_sName);
}

std::string_view CControlUI::GetClass() const {
  return "ControlUI";
}

void* CControlUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Control") return this;
  return nullptr;
}

UINT CControlUI::GetControlFlags() const {
  return 0;
}

bool CControlUI::Activate() {
  return IsVisible() && IsEnabled();
}

CPaintManagerUI* CControlUI::GetManager() const {
  return m_pManager;
}

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  m_pManager = pManager;
  m_pParent = pParent;
  if (bInit && m_pManager != nullptr) {
    if (!m_sVirtualWnd.empty()) m_pManager->UsedVirtualWnd(true);
    Init();
  }
}

CControlUI* CControlUI::GetParent() const {
  return m_pParent;
}

std::string CControlUI::GetText() const {
  if (!m_bResourceText) return m_sText;
  return CResourceManager::GetInstance()->GetText(m_sText);
}

void CControlUI::SetText(std::string_view pstrText) {
  if (m_sText == pstrText) return;
  m_sText = pstrText;
  Invalidate();
}

bool CControlUI::IsResourceText() const {
  return m_bResourceText;
}

void CControlUI::SetResourceText(bool bResource) {
  if (m_bResourceText == bResource) return;
  m_bResourceText = bResource;
  Invalidate();
}

DWORD CControlUI::GetBkColor() const {
  return m_dwBackColor;
}
void CControlUI::SetBkColor(DWORD dwBackColor) {
  if (m_dwBackColor == dwBackColor) return;
  m_dwBackColor = dwBackColor;
  Invalidate();
}
DWORD CControlUI::GetBkColor2() const {
  return m_dwBackColor2;
}
void CControlUI::SetBkColor2(DWORD dwBackColor) {
  m_dwBackColor2 = dwBackColor;
  Invalidate();
}
const std::string& CControlUI::GetBkImage() const {
  return m_sBkImage;
}
void CControlUI::SetBkImage(std::string_view pStrImage) {
  if (m_sBkImage == pStrImage) return;
  m_sBkImage = pStrImage;
  Invalidate();
}
DWORD CControlUI::GetBorderColor() const {
  return m_dwBorderColor;
}
void CControlUI::SetBorderColor(DWORD dwBorderColor) {
  m_dwBorderColor = dwBorderColor;
  Invalidate();
}
DWORD CControlUI::GetFocusBorderColor() const {
  return m_dwFocusBorderColor;
}
void CControlUI::SetFocusBorderColor(DWORD dwBorderColor) {
  m_dwFocusBorderColor = dwBorderColor;
  Invalidate();
}
int CControlUI::GetBorderSize() const {
  return Scale(m_nBorderSize);
}
void CControlUI::SetBorderSize(int nSize) {
  m_nBorderSize = std::max(0, nSize);
  Invalidate();
}
SIZE CControlUI::GetBorderRound() const {
  return Dpi().Scale(m_cxyBorderRound);
}
void CControlUI::SetBorderRound(SIZE cxyRound) {
  m_cxyBorderRound = cxyRound;
  Invalidate();
}

bool CControlUI::DrawImage(HDC hDC, std::string_view pStrImage, std::string_view pStrModify) {
  return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage,
                                        pStrModify);
}

const RECT& CControlUI::GetPos() const {
  return m_rcItem;
}

RECT CControlUI::GetRelativePos() const {
  RECT rc = m_rcItem;
  if (m_pParent != nullptr) {
    const RECT& parent = m_pParent->GetPos();
    OffsetRect(&rc, -parent.left, -parent.top);
  }
  return rc;
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  RECT invalidateRc = m_rcItem;
  if (IsRectEmpty(invalidateRc)) invalidateRc = rc;
  const bool moved = !(m_rcItem == rc);
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (m_pManager == nullptr) return;
  if (moved && !m_bSetPos && OnSize) {
    m_bSetPos = true;
    OnSize(this);
    m_bSetPos = false;
  }
  if (bNeedInvalidate && IsVisible()) {
    UnionRect(&invalidateRc, invalidateRc, m_rcItem);
    m_pManager->Invalidate(invalidateRc);
  }
}

void CControlUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  RECT rc = m_rcItem;
  OffsetRect(&rc, szOffset.cx, szOffset.cy);
  const RECT old = m_rcItem;
  m_rcItem = rc;
  if (bNeedInvalidate && m_pManager != nullptr && IsVisible()) {
    RECT both;
    UnionRect(&both, old, rc);
    m_pManager->Invalidate(both);
  }
}

int CControlUI::GetWidth() const {
  return m_rcItem.right - m_rcItem.left;
}
int CControlUI::GetHeight() const {
  return m_rcItem.bottom - m_rcItem.top;
}
int CControlUI::GetX() const {
  return m_rcItem.left;
}
int CControlUI::GetY() const {
  return m_rcItem.top;
}

RECT CControlUI::GetPadding() const {
  return Scale(m_rcPadding);
}
void CControlUI::SetPadding(RECT rcPadding) {
  m_rcPadding = rcPadding;
  NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const {
  return Dpi().Scale(m_cXY);
}
void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const {
  return Scale(m_cxyFixed.cx);
}
void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0 || m_cxyFixed.cx == cx) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetFixedHeight() const {
  return Scale(m_cxyFixed.cy);
}
void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0 || m_cxyFixed.cy == cy) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMinWidth() const {
  return Scale(m_cxyMin.cx);
}
void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const {
  return Scale(m_cxyMax.cx);
}
void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}
int CControlUI::GetMinHeight() const {
  return Scale(m_cxyMin.cy);
}
void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const {
  return Scale(m_cxyMax.cy);
}
void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

SIZE CControlUI::EstimateSize(SIZE) {
  return SIZE{GetFixedWidth(), GetFixedHeight()};
}

std::string CControlUI::GetToolTip() const {
  if (!m_bResourceText) return m_sToolTip;
  return CResourceManager::GetInstance()->GetText(m_sToolTip);
}
void CControlUI::SetToolTip(std::string_view pstrText) {
  m_sToolTip = pstrText;
}
bool CControlUI::IsContextMenuUsed() const {
  return m_bMenuUsed;
}
void CControlUI::SetContextMenuUsed(bool bMenuUsed) {
  m_bMenuUsed = bMenuUsed;
}
const std::string& CControlUI::GetUserData() const {
  return m_sUserData;
}
void CControlUI::SetUserData(std::string_view pstrText) {
  m_sUserData = pstrText;
}
UINT_PTR CControlUI::GetTag() const {
  return m_pTag;
}
void CControlUI::SetTag(UINT_PTR pTag) {
  m_pTag = pTag;
}

bool CControlUI::IsVisible() const {
  return m_bVisible && m_bInternVisible;
}

void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  const bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this)
    m_pManager->SetFocus(nullptr);
  if (!bVisible) m_bFocused = false;
  if (IsVisible() != wasVisible) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this)
    m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const {
  return m_bEnabled;
}
void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}
bool CControlUI::IsMouseEnabled() const {
  return m_bMouseEnabled;
}
void CControlUI::SetMouseEnabled(bool bEnable) {
  m_bMouseEnabled = bEnable;
}
bool CControlUI::IsKeyboardEnabled() const {
  return m_bKeyboardEnabled;
}
void CControlUI::SetKeyboardEnabled(bool bEnable) {
  m_bKeyboardEnabled = bEnable;
}
bool CControlUI::IsFocused() const {
  return m_bFocused;
}
void CControlUI::SetFocus() {
  if (m_pManager != nullptr) m_pManager->SetFocus(this, false);
}
bool CControlUI::IsFloat() const {
  return m_bFloat;
}
void CControlUI::SetFloat(bool bFloat) {
  if (m_bFloat == bFloat) return;
  m_bFloat = bFloat;
  NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) != 0 &&
      (!m_bMouseEnabled || !PtInRect(m_rcItem, *static_cast<const POINT*>(pData))))
    return nullptr;
  return Proc(this, pData);
}

void CControlUI::Invalidate() {
  if (m_pManager == nullptr || !IsVisible()) return;
  RECT rc = m_rcItem;
  // Only the part inside every ancestor can be seen.
  for (CControlUI* parent = m_pParent; parent != nullptr; parent = parent->GetParent()) {
    RECT clipped;
    if (!IntersectRect(&clipped, rc, parent->GetPos())) return;
    rc = clipped;
  }
  m_pManager->Invalidate(rc);
}

bool CControlUI::IsUpdateNeeded() const {
  return m_bUpdateNeeded;
}

void CControlUI::NeedUpdate() {
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  if (m_pParent != nullptr) {
    m_pParent->NeedUpdate();
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::Init() {
  DoInit();
  if (OnInit) OnInit(this);
}

void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) {
  if (OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_TIMER) {
    if (m_pManager != nullptr)
      m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
    return;
  }
  if (event.Type == UIEVENT_CONTEXTMENU && IsContextMenuUsed()) {
    if (m_pManager != nullptr)
      m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
    return;
  }
  if (m_pParent != nullptr) m_pParent->DoEvent(event);
}

void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto color = [&](DWORD& target) {
    if (const auto c = ParseColor(value)) {
      target = *c;
      Invalidate();
    } else {
      os::TraceF("dui: attribute %.*s: '%.*s' is not a colour", static_cast<int>(name.size()),
                 name.data(), static_cast<int>(value.size()), value.data());
    }
  };
  if (is("pos")) {
    const RECT rc = ParseRect(value);
    SetFixedXY(SIZE{rc.left, rc.top});
    SetFixedWidth(std::max(0, rc.right - rc.left));
    SetFixedHeight(std::max(0, rc.bottom - rc.top));
  } else if (is("padding")) {
    SetPadding(ParseRect(value));
  } else if (is("bkcolor") || is("bkcolor1")) {
    color(m_dwBackColor);
  } else if (is("bkcolor2")) {
    color(m_dwBackColor2);
  } else if (is("bordercolor")) {
    color(m_dwBorderColor);
  } else if (is("focusbordercolor")) {
    color(m_dwFocusBorderColor);
  } else if (is("bordersize")) {
    SetBorderSize(ParseInt(value));
  } else if (is("borderround")) {
    SetBorderRound(ParseSize(value));
  } else if (is("bkimage")) {
    SetBkImage(value);
  } else if (is("width")) {
    SetFixedWidth(ParseInt(value));
  } else if (is("height")) {
    SetFixedHeight(ParseInt(value));
  } else if (is("minwidth")) {
    SetMinWidth(ParseInt(value));
  } else if (is("minheight")) {
    SetMinHeight(ParseInt(value));
  } else if (is("maxwidth")) {
    SetMaxWidth(ParseInt(value));
  } else if (is("maxheight")) {
    SetMaxHeight(ParseInt(value));
  } else if (is("name")) {
    SetName(value);
  } else if (is("text")) {
    SetText(value);
  } else if (is("resourcetext")) {
    SetResourceText(ParseBool(value));
  } else if (is("tooltip")) {
    SetToolTip(value);
  } else if (is("userdata")) {
    SetUserData(value);
  } else if (is("tag")) {
    SetTag(static_cast<UINT_PTR>(std::max(0, ParseInt(value))));
  } else if (is("enabled")) {
    SetEnabled(ParseBool(value));
  } else if (is("mouse")) {
    SetMouseEnabled(ParseBool(value));
  } else if (is("keyboard")) {
    SetKeyboardEnabled(ParseBool(value));
  } else if (is("visible")) {
    SetVisible(ParseBool(value));
  } else if (is("float")) {
    SetFloat(ParseBool(value));
  } else if (is("menu")) {
    SetContextMenuUsed(ParseBool(value));
  } else if (is("virtualwnd")) {
    SetVirtualWnd(value);
  } else if (is("cursor")) {
    m_sCursor = ToLowerAscii(value);
  } else {
    os::TraceF("dui: %.*s: unknown attribute %.*s kept as custom attribute",
               static_cast<int>(GetClass().size()), GetClass().data(),
               static_cast<int>(name.size()), name.data());
    AddCustomAttribute(name, value);
  }
}

CControlUI* CControlUI::ApplyAttributeList(std::string_view list) {
  // name="value" pairs separated by blanks; either quote character delimits a value.
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < list.size() &&
           (list[pos] == ' ' || list[pos] == '\t' || list[pos] == '\r' || list[pos] == '\n'))
      ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos >= list.size()) break;
    const std::size_t nameStart = pos;
    while (pos < list.size() && list[pos] != '=' && list[pos] != ' ') ++pos;
    const std::string_view name = list.substr(nameStart, pos - nameStart);
    skipBlanks();
    if (pos >= list.size() || list[pos] != '=') break;
    ++pos;
    skipBlanks();
    if (pos >= list.size() || (list[pos] != '"' && list[pos] != '\'')) break;
    const char quote = list[pos++];
    const std::size_t valueStart = pos;
    while (pos < list.size() && list[pos] != quote) ++pos;
    if (pos >= list.size()) break;
    SetAttribute(name, list.substr(valueStart, pos - valueStart));
    ++pos;
  }
  return this;
}

void CControlUI::AddCustomAttribute(std::string_view pstrName, std::string_view pstrAttr) {
  m_mCustomAttrs[std::string(pstrName)] = std::string(pstrAttr);
}

std::string CControlUI::GetCustomAttribute(std::string_view pstrName) const {
  const auto it = m_mCustomAttrs.find(pstrName);
  return it == m_mCustomAttrs.end() ? std::string() : it->second;
}

bool CControlUI::RemoveCustomAttribute(std::string_view pstrName) {
  const auto it = m_mCustomAttrs.find(pstrName);
  if (it == m_mCustomAttrs.end()) return false;
  m_mCustomAttrs.erase(it);
  return true;
}

void CControlUI::RemoveAllCustomAttribute() {
  m_mCustomAttrs.clear();
}

namespace {
// True when the part to paint touches none of the rounded corners: a large rounded background
// behind a few changed keys is then a plain fill, with the same pixels.
bool ClearOfCorners(const RECT& part, const RECT& item, SIZE round) {
  const int rx = (round.cx + 1) / 2, ry = (round.cy + 1) / 2;
  const RECT corners[] = {{item.left, item.top, item.left + rx, item.top + ry},
                          {item.right - rx, item.top, item.right, item.top + ry},
                          {item.left, item.bottom - ry, item.left + rx, item.bottom},
                          {item.right - rx, item.bottom - ry, item.right, item.bottom}};
  RECT overlap;
  return std::none_of(std::begin(corners), std::end(corners),
                      [&](const RECT& c) { return IntersectRect(&overlap, part, c); });
}
}  // namespace

bool CControlUI::HidesWhatIsUnder(const RECT& part) const {
  RECT overlap;
  if (!IsVisible() || (m_dwBackColor >> 24) != 0xFF || !IntersectRect(&overlap, part, m_rcItem) ||
      overlap != part)
    return false;
  const SIZE round = GetBorderRound();
  if (round.cx > 0 || round.cy > 0) return ClearOfCorners(part, m_rcItem, round);
  return m_dwBackColor2 == 0 || (m_dwBackColor2 >> 24) == 0xFF;
}

bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (pStopControl == this) return false;
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  return true;
}

void CControlUI::PaintBkColor(HDC hDC) {
  if (m_dwBackColor == 0) return;
  const SIZE round = GetBorderRound();
  if (round.cx > 0 || round.cy > 0) {
    if (ClearOfCorners(m_rcPaint, m_rcItem, round))
      CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwBackColor);
    else
      CRenderEngine::FillRoundRect(hDC, m_rcItem, round.cx, round.cy, m_dwBackColor);
  } else if (m_dwBackColor2 != 0) {
    CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
  } else {
    CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwBackColor);
  }
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (!m_sBkImage.empty()) DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
  const int size = GetBorderSize();
  if (size <= 0) return;
  const DWORD color =
      (IsFocused() && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
  if (color == 0) return;
  const SIZE round = GetBorderRound();
  if (round.cx > 0 || round.cy > 0)
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, round.cx, round.cy, size, color);
  else
    CRenderEngine::DrawRect(hDC, m_rcItem, size, color);
}

void CControlUI::DoPostPaint(HDC, const RECT&) {}

void CControlUI::SetVirtualWnd(std::string_view pstrValue) {
  m_sVirtualWnd = pstrValue;
  if (m_pManager != nullptr && !m_sVirtualWnd.empty()) m_pManager->UsedVirtualWnd(true);
}

std::string CControlUI::GetVirtualWnd() const {
  if (!m_sVirtualWnd.empty()) return m_sVirtualWnd;
  return m_pParent != nullptr ? m_pParent->GetVirtualWnd() : std::string();
}

bool CControlUI::TrackHotState(TEventUI& event, UINT& state, LeaveRepaint leave) {
  if (event.Type == UIEVENT_MOUSEENTER) {
    if (IsEnabled()) {
      state |= UISTATE_HOT;
      Invalidate();
    }
    return true;
  }
  if (event.Type == UIEVENT_MOUSELEAVE) {
    if ((state & UISTATE_HOT) != 0 || leave == LeaveRepaint::Always) {
      state &= ~UISTATE_HOT;
      Invalidate();
    }
    return true;
  }
  return false;
}

}  // namespace DuiLib
