#pragma once
// CHorizontalLayoutUI: children one beside another.
#include "platform/dui/core/UIContainer.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
