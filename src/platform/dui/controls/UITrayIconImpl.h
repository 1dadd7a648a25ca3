#pragma once
// Inside of CTrayIcon. Not for the program.
#include <QSystemTrayIcon>
#include <memory>

#include "platform/dui/controls/UITrayIcon.h"

namespace DuiLib {

struct CTrayIcon::Impl {
  HWND window = 0;
  UINT iconId = 0;
  UINT message = UIMSG_TRAYICON;
  std::unique_ptr<QSystemTrayIcon> icon;
  // Turns a tray activation into the window messages the system would send.
  void Activated(int reason);
};

}  // namespace DuiLib
