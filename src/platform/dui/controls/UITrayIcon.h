#pragma once
// CTrayIcon: the program's icon in the system tray. Tray events reach the receiving window as its
// message (default UIMSG_TRAYICON) with wParam = the icon's id and lParam = the mouse message
// (WM_LBUTTONDOWN and WM_LBUTTONUP for a click, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN and WM_RBUTTONUP
// for the context click, WM_MBUTTONDOWN and WM_MBUTTONUP).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

class CTrayIcon {
 public:
  CTrayIcon();
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // The icon comes from the image registered under the resource id (SetIconResource).
  void CreateTrayIcon(HWND hRecvWnd, UINT uIconIDResource, std::string_view toolTipText = {},
                      UINT uMessage = UIMSG_TRAYICON);
  void DeleteTrayIcon();
  bool SetTooltipText(std::string_view toolTipText);
  std::string GetTooltipText() const;
  bool SetIcon(UINT uIconIDResource);
  bool SetIcon(std::string_view file);
  bool Enabled() const;
  bool IsVisible() const;
  void SetShowIcon();
  void SetHideIcon();
  UINT GetMessage() const;

  // Whether the desktop shows tray icons now (a tray host runs): without one, a window hidden to
  // the tray could not be brought back.
  static bool SystemTrayAvailable();
  // Tests decide instead of the desktop; nothing gives the decision back to it.
  static void OverrideSystemTrayAvailable(std::optional<bool> available);

  struct Impl;
  Impl* GetImpl() const { return d.get(); }

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace DuiLib
