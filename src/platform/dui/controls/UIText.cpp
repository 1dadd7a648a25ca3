#include "platform/dui/controls/UIText.h"

#include "platform/dui/core/UIRender.h"

namespace DuiLib {

CTextUI::CTextUI() {
  m_uTextStyle = DT_WORDBREAK;
}

std::string_view CTextUI::GetClass() const {
  return "TextUI";
}

void* CTextUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Text") return this;
  return CLabelUI::GetInterface(pstrName);
}

SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy != 0 || (m_uTextStyle & DT_SINGLELINE) != 0)
    return CLabelUI::EstimateSize(szAvailable);
  const RECT pad = GetTextPadding();
  const int width = (GetFixedWidth() > 0 ? GetFixedWidth() : szAvailable.cx) - pad.left - pad.right;
  RECT rc{0, 0, std::max(1, width), 9999};
  CRenderEngine::DrawText(nullptr, m_pManager, rc, GetText(), 0, m_iFont,
                          m_uTextStyle | DT_CALCRECT);
  return SIZE{GetFixedWidth(), RectHeight(rc) + pad.top + pad.bottom};
}

}  // namespace DuiLib
