#pragma once
// File dialogs of the desktop (through Qt) as the program's file dialog provider.
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/Shell.h"

namespace DuiLib {

std::unique_ptr<os::FileDialogProvider> MakeQtFileDialogProvider();
// Installs the Qt file dialogs as the provider in use (start-up does this through
// CPaintManagerUI::SetInstance).
void InstallQtFileDialogs();
// A pattern that matches without regard to case in a dialog's filter: "*.json" ->
// "*.[jJ][sS][oO][nN]".
std::string CaseInsensitivePattern(std::string_view pattern);

}  // namespace DuiLib
