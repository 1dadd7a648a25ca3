#pragma once
// The macro panel of a keyboard or mouse page: the device's macro list, the events of the selected
// macro, and their recording from the desktop.
#include "platform/dui/UIlib.h"

class CMacroControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CMacroControlUI)
  std::string_view GetClass() const override { return "MacroControl"; }
  void* GetInterface(std::string_view name) override;
};
