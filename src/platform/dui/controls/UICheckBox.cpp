#include "platform/dui/controls/UICheckBox.h"

namespace DuiLib {

std::string_view CCheckBoxUI::GetClass() const {
  return "CheckBoxUI";
}

void* CCheckBoxUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "CheckBox") return this;
  return COptionUI::GetInterface(pstrName);
}

}  // namespace DuiLib
