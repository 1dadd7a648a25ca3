#include "windows/CustomControls.h"

#include <algorithm>
#include <charconv>
#include <string>

using namespace DuiLib;

namespace {
constexpr DWORD kAccent = 0xFF22C7E8;
constexpr DWORD kTrack = 0xFF3A3F4B;
constexpr DWORD kRecord = 0xFFEF4B4B;
constexpr DWORD kText = 0xFFE8EAED;

RECT Inset(RECT rc, int by) {
  return RECT{rc.left + by, rc.top + by, rc.right - by, rc.bottom - by};
}

// A square centred in the rectangle.
RECT Square(const RECT& rc) {
  const int side = std::min(rc.right - rc.left, rc.bottom - rc.top);
  const int x = rc.left + (rc.right - rc.left - side) / 2;
  const int y = rc.top + (rc.bottom - rc.top - side) / 2;
  return RECT{x, y, x + side, y + side};
}
}  // namespace

// Class name, factory function and interface lookup of one control class.
#define HALVEX_CONTROL_CLASS(Class, BaseClass, Name) \
  IMPLEMENT_DUICONTROL(Class)                        \
  std::string_view Class::GetClass() const {         \
    return #Class;                                   \
  }                                                  \
  void* Class::GetInterface(std::string_view name) { \
    if (EqualsAsciiNoCase(name, Name)) return this;  \
    return BaseClass::GetInterface(name);            \
  }

// ---- CCircleProgressUI ----
HALVEX_CONTROL_CLASS(CCircleProgressUI, CProgressUI, "CircleProgress")

void CCircleProgressUI::PaintStatusImage(HDC hDC) {
  const RECT ring = Inset(Square(m_rcItem), 4);
  CRenderEngine::DrawEllipse(hDC, ring, 6, kTrack);
  const int range = std::max(1, GetMaxValue() - GetMinValue());
  const int span = (GetValue() - GetMinValue()) * 360 / range;
  if (span > 0) CRenderEngine::DrawArc(hDC, ring, 90, -span, 6, kAccent);
}

void CCircleProgressUI::PaintText(HDC hDC) {
  RECT rc = m_rcItem;
  const std::string text = GetText().empty() ? std::to_string(GetValue()) + "%" : GetText();
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, m_dwTextColor ? m_dwTextColor : kText, m_iFont,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- CChartViewUI ----
HALVEX_CONTROL_CLASS(CChartViewUI, CControlUI, "ChartView")

void CChartViewUI::SetValues(std::vector<int> values) {
  for (int& v : values) v = std::clamp(v, 0, 100);
  values_ = std::move(values);
  Invalidate();
}

void CChartViewUI::SetAttribute(std::string_view name, std::string_view value) {
  if (EqualsAsciiNoCase(name, "barcolor")) {
    std::string_view hex = value;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    DWORD color = 0;
    if (std::from_chars(hex.data(), hex.data() + hex.size(), color, 16).ec == std::errc())
      barColor_ = color;
    return;
  }
  CControlUI::SetAttribute(name, value);
}

void CChartViewUI::PaintStatusImage(HDC hDC) {
  if (values_.empty()) return;
  const int width = m_rcItem.right - m_rcItem.left;
  const int height = m_rcItem.bottom - m_rcItem.top;
  const int n = static_cast<int>(values_.size());
  const int slot = std::max(1, width / n);
  for (int i = 0; i < n; ++i) {
    const int top = m_rcItem.bottom - height * values_[static_cast<std::size_t>(i)] / 100;
    const RECT bar{m_rcItem.left + i * slot + 1, top, m_rcItem.left + (i + 1) * slot - 1,
                   m_rcItem.bottom};
    CRenderEngine::DrawColor(hDC, bar, barColor_);
  }
}

// ---- CWndUI ----
HALVEX_CONTROL_CLASS(CWndUI, CControlUI, "Wnd")

// ---- CHandImgButtonUI, CHandImgSelectButtonUI ----
HALVEX_CONTROL_CLASS(CHandImgButtonUI, CButtonUI, "HandImgButton")
HALVEX_CONTROL_CLASS(CHandImgSelectButtonUI, COptionUI, "HandImgSelectButton")

// ---- CRedioMacroButtonUI ----
HALVEX_CONTROL_CLASS(CRedioMacroButtonUI, COptionUI, "RedioMacroButton")

void CRedioMacroButtonUI::PaintStatusImage(HDC hDC) {
  const RECT ring = Inset(Square(m_rcItem), 2);
  CRenderEngine::DrawEllipse(hDC, ring, 2, IsSelected() ? kAccent : kTrack);
  if (IsSelected()) CRenderEngine::FillEllipse(hDC, Inset(ring, 4), kAccent);
}

// ---- CAudioRecordUI ----
HALVEX_CONTROL_CLASS(CAudioRecordUI, COptionUI, "AudioRecord")

void CAudioRecordUI::PaintStatusImage(HDC hDC) {
  const RECT ring = Inset(Square(m_rcItem), 2);
  CRenderEngine::DrawEllipse(hDC, ring, 2, kTrack);
  const RECT dot = Inset(ring, (ring.right - ring.left) / 4);
  CRenderEngine::FillEllipse(hDC, dot, IsSelected() ? kRecord : kTrack);
}

// ---- list items ----
HALVEX_CONTROL_CLASS(CCloudShareListItemUI, CListContainerElementUI, "CloudShareListItem")
HALVEX_CONTROL_CLASS(CUpdateInfoListItemUI, CListContainerElementUI, "UpdateInfoListItem")
