#include "platform/dui/controls/UILabel.h"

#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

std::string_view CLabelUI::GetClass() const {
  return "LabelUI";
}

void* CLabelUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Label") return this;
  return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
void CLabelUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
RECT CLabelUI::GetTextPadding() const {
  return Scale(m_rcTextPadding);
}
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
void CLabelUI::SetAutoCalcWidth(bool bAutoCalcWidth) {
  m_bAutoCalcWidth = bAutoCalcWidth;
  NeedParentUpdate();
}

void CLabelUI::SetText(std::string_view pstrText) {
  if (m_sText == pstrText) return;
  CControlUI::SetText(pstrText);
  if (m_bAutoCalcWidth) NeedParentUpdate();
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  SIZE size = CControlUI::EstimateSize(szAvailable);
  if (m_bAutoCalcWidth && m_pManager != nullptr) {
    const RECT pad = GetTextPadding();
    size.cx = CRenderEngine::GetTextSize(nullptr, m_pManager, GetText(), m_iFont, m_uTextStyle).cx +
              pad.left + pad.right;
  }
  if (m_cxyFixed.cy == 0) {
    const TFontInfo* font = m_pManager != nullptr ? m_pManager->GetFontInfo(m_iFont) : nullptr;
    const int line = font != nullptr ? font->Height() : Scale(16);
    size.cy = line + 4;
  }
  return size;
}

DWORD CLabelUI::EffectiveTextColor(DWORD stateColor) const {
  if (!IsEnabled()) {
    if (m_dwDisabledTextColor != 0) return m_dwDisabledTextColor;
    return m_pManager != nullptr ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  if (stateColor != 0) return stateColor;
  if (m_dwTextColor != 0) return m_dwTextColor;
  return m_pManager != nullptr ? m_pManager->GetDefaultFontColor() : 0xFF000000;
}

void CLabelUI::PaintText(HDC hDC) {
  const std::string text = GetText();
  if (text.empty()) return;
  RECT rc = m_rcItem;
  const RECT pad = GetTextPadding();
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, EffectiveTextColor(0), m_iFont, m_uTextStyle);
}

void CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto has = [&](std::string_view word) {
    return value.find(word) != std::string_view::npos;
  };
  if (is("align")) {
    if (has("left")) m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (has("center")) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    if (has("right")) m_uTextStyle = (m_uTextStyle & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    Invalidate();
  } else if (is("valign")) {
    if (has("top")) m_uTextStyle = (m_uTextStyle & ~(DT_BOTTOM | DT_VCENTER)) | DT_TOP;
    if (has("vcenter")) m_uTextStyle = (m_uTextStyle & ~(DT_TOP | DT_BOTTOM)) | DT_VCENTER;
    if (has("bottom")) m_uTextStyle = (m_uTextStyle & ~(DT_TOP | DT_VCENTER)) | DT_BOTTOM;
    Invalidate();
  } else if (is("endellipsis")) {
    if (ParseBool(value))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (is("wordbreak")) {
    if (ParseBool(value))
      m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else
      m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
  } else if (is("font")) {
    SetFont(ParseInt(value));
  } else if (is("textcolor")) {
    if (const auto c = ParseColor(value))
      SetTextColor(*c);
    else
      os::Trace("dui: textcolor is not a colour");
  } else if (is("disabledtextcolor")) {
    if (const auto c = ParseColor(value))
      SetDisabledTextColor(*c);
    else
      os::Trace("dui: disabledtextcolor is not a colour");
  } else if (is("textpadding")) {
    SetTextPadding(ParseRect(value));
  } else if (is("showhtml")) {
    SetShowHtml(ParseBool(value));
  } else if (is("autocalcwidth")) {
    SetAutoCalcWidth(ParseBool(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
