#include "platform/dui/layouts/UIVerticalLayout.h"

namespace DuiLib {

std::string_view CVerticalLayoutUI::GetClass() const {
  return "VerticalLayoutUI";
}

void* CVerticalLayoutUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "VerticalLayout") return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayoutLinear(true);
}

}  // namespace DuiLib
