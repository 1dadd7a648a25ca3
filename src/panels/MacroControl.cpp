#include "panels/MacroControl.h"

IMPLEMENT_DUICONTROL(CMacroControlUI)

void* CMacroControlUI::GetInterface(std::string_view name) {
  if (name == "MacroControl") return this;
  return CHorizontalLayoutUI::GetInterface(name);
}
