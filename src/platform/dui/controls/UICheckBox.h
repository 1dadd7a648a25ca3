#pragma once
// CCheckBoxUI: an option read and set as checked or not.
#include "platform/dui/controls/UIOption.h"

namespace DuiLib {

class CCheckBoxUI : public COptionUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
  bool GetCheck() const { return IsSelected(); }
};

}  // namespace DuiLib
