#include "platform/dui/layouts/UIHorizontalLayout.h"

namespace DuiLib {

std::string_view CHorizontalLayoutUI::GetClass() const {
  return "HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "HorizontalLayout") return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayoutLinear(false);
}

}  // namespace DuiLib
