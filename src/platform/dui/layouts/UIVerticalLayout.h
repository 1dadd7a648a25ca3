#pragma once
// CVerticalLayoutUI: children one under another.
#include "platform/dui/core/UIContainer.h"

namespace DuiLib {

class CVerticalLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
