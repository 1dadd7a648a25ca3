#pragma once
// The program's own modal message box, and the about window.
#include <string>
#include <string_view>

#include "platform/dui/UIlib.h"
#include "platform/os/Shell.h"

class CMsgWnd : public DuiLib::WindowImplBase {
 public:
  // Shows the box and returns its close code: 1 for "confirm_btn", 0 for "cancel_btn" and the
  // title bar's close button.
  static int Run(const os::MessageBoxRequest& request);

 protected:
  std::string_view GetWindowClassName() const override { return "MsgWnd"; }
  std::string GetSkinFile() override { return "XML_MSG"; }
  void InitWindow() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                      DuiLib::LPARAM lParam, DuiLib::BOOL& bHandled) override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  void Setup(const os::MessageBoxRequest& request);

  int m_dpi = 96;
  DuiLib::CControlUI* m_closeBtn = nullptr;
  DuiLib::CControlUI* m_minBtn = nullptr;
  DuiLib::CControlUI* m_maxBtn = nullptr;
  DuiLib::CControlUI* m_restoreBtn = nullptr;
};

// The message-box provider of the running program: every notice and question goes to CMsgWnd.
class MsgWndProvider final : public os::MessageBoxProvider {
 public:
  os::MessageBoxAnswer Show(const os::MessageBoxRequest& request) override;
};

// The program's message box (owner, title, text key, DPI, text flag, buttons: 0 confirm only,
// 1 confirm and cancel, other values the layout's buttons, which are both). Goes through the
// message-box provider, so tests can answer it. 1 when confirmed, 0 for cancel and close.
int ShowMessage(DuiLib::HWND owner, std::string_view title, std::string_view text, int dpi,
                int textFlag, int buttons);

// The DPI values a window accepts; anything else is traced and taken as 96.
int CheckedDpi(int dpi, const char* trace);

class CAboutWnd : public DuiLib::WindowImplBase {
 public:
  static constexpr const char* kVersion = "V1.0.0.0";

 protected:
  std::string_view GetWindowClassName() const override { return "AboutWnd"; }
  std::string GetSkinFile() override { return "AboutWnd.xml"; }
  void InitWindow() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;
};
