// The main window's own behaviour around the pages: its messages and timers, the tray, the DPI
// choice, closing to the tray, lighting control, synchronised lighting and game events.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/AppIds.h"
#include "app/AppMessages.h"
#include "app/Automation.h"
#include "app/Language.h"
#include "app/MainWnd.h"
#include "app/PageTables.h"
#include "device/DataFolder.h"
#include "emulator/Emulator.h"
#include "panels/MacroControl.h"
#include "platform/os/Bus.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"
#include "platform/os/Window.h"
#include "windows/DeviceOption.h"

using namespace DuiLib;

namespace {
using device::PageType;
namespace msg = app::msg;
namespace timer = app::timer;

constexpr const char* kLightControlOn = "控制灯光";
constexpr const char* kLightControlOff = "不控制灯光";

// Highest lighting mode each kind of page knows, by page type.
constexpr std::array<int, device::kPageTypes> kModeCount = {31, 12, 9, 9};
}  // namespace

void CMainWnd::ForEachPage(std::initializer_list<PageType> types,
                           const std::function<void(CTarnwellUSBDevice&)>& visit) const {
  for (const PageType type : types) {
    std::vector<CTarnwellUSBDevice*> pages;
    {
      std::lock_guard lock(m_syncMutex);
      pages = m_pages[device::Index(type)];
    }
    for (CTarnwellUSBDevice* page : pages) visit(*page);
  }
}

// ---- messages ----

const std::vector<CMainWnd::MessageRoute>& CMainWnd::MessageRoutes() {
  // The registered ids are the same for every window of the process.
  static const std::vector<MessageRoute> routes = [] {
    const auto& messages = app::Messages();
    // Handled whether the machine sleeps or not: the slots have changed already, a menu's record
    // is freed, the window is going, the machine wakes.
    std::vector<MessageRoute> r = {
        {WM_ACTIVATE, true, &CMainWnd::MsgActivate},
        {WM_MOUSELEAVE, true, &CMainWnd::MsgMouseTrack},
        {WM_MOUSEHOVER, true, &CMainWnd::MsgMouseTrack},
        {messages.product, true, &CMainWnd::MsgProduct},
        {messages.updateProgress, true, &CMainWnd::MsgUpdateProgress},
        {messages.lightControlRequest, true, &CMainWnd::MsgLightControlRequest},
        {messages.deviceTableRequest, true, &CMainWnd::MsgDeviceTableRequest},
        {WM_DESTROY, true, &CMainWnd::MsgDestroy},
        {WM_POWERBROADCAST, true, &CMainWnd::MsgPowerBroadcast},
        {device::kMsgSlotConnected, true, &CMainWnd::MsgSlot},
        {device::kMsgSlotLost, true, &CMainWnd::MsgSlot},
        {WM_COPYDATA, true, &CMainWnd::MsgCopyData},
        {WM_MENUCLICK, true, &CMainWnd::MsgMenuClick},
        {WM_TIMER, true, &CMainWnd::MsgTimer},  // asleep, only the automation's timer
        // Only while awake.
        {msg::kDebugTrace, false, &CMainWnd::MsgDebugTrace},
        {msg::kShowProgress, false, &CMainWnd::MsgShowProgress},
        {msg::kLanguage, false, &CMainWnd::MsgLanguage},
        {msg::kOpenSettings, false, &CMainWnd::MsgOpenSettings},
        {msg::kClearUpdateBadge, false, &CMainWnd::MsgClearUpdateBadge},
        {msg::kTabOnline, false, &CMainWnd::MsgTabOnline},
        {devices::kMsgDeviceStatus, false, &CMainWnd::MsgDeviceStatus},
        {msg::kHook, false, &CMainWnd::MsgHook},
        {WM_DPICHANGED, false, &CMainWnd::MsgDpiChanged},
        {UIMSG_TRAYICON, false, &CMainWnd::MsgTrayIcon},
        {WM_DISPLAYCHANGE, false, &CMainWnd::MsgDisplayChange},
    };
    for (const std::uint32_t game : messages.game) r.push_back({game, false, &CMainWnd::MsgGame});
    return r;
  }();
  return routes;
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const auto& routes = MessageRoutes();
  const auto route = std::find_if(routes.begin(), routes.end(),
                                  [uMsg](const MessageRoute& r) { return r.message == uMsg; });
  if (route != routes.end() && (route->whileAsleep || m_awake))
    return (this->*route->handle)(uMsg, wParam, lParam, bHandled);
  bHandled = FALSE;
  // Asleep, the controls get nothing either.
  if (!m_awake) return 0;
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CMainWnd::MsgActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  m_active = m_attention = wParam != 0;
  // The user went to another program: the desktop's input is theirs again.
  if (!m_active) {
    StopMacroRecording();
    // Directly: the hook message is not handled while the machine sleeps.
    if (m_hook.Installed()) {
      m_hook.RemoveHooks();
      hook::SetSwallowKeysInProgram(false);
    }
  } else if (CControlUI* focus = m_pm.GetFocus();
             focus && EqualsNoCase(focus->GetName(), "keyset_keyboard_text_edit")) {
    // Back in the window with the key field still focused: it captures again.
    os::SendMessage(GetHWND(), msg::kHook, 1, 0);
  }
  ForEachPage({PageType::Mouse, PageType::MousePad, PageType::Keyboard},
              [&](CTarnwellUSBDevice& p) { p.SetAttention(m_attention); });
  bHandled = FALSE;
  return 0;
}

LRESULT CMainWnd::MsgMouseTrack(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (!m_active) {
    m_attention = uMsg == WM_MOUSEHOVER;
    ForEachPage({PageType::Mouse, PageType::MousePad, PageType::Keyboard},
                [&](CTarnwellUSBDevice& p) { p.SetAttention(m_attention); });
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CMainWnd::MsgProduct(UINT, WPARAM, LPARAM lParam, BOOL&) {
  // A second start (lParam 1) and the first device scan (lParam 0) both show the window.
  os::TraceF("product message (lParam %ld): showing the window", static_cast<long>(lParam));
  ShowMainWindow();
  if (m_firstShow) {
    // Picture and timed start-up end after the first detection pass, with its pages shown.
    m_firstShow = false;
    const char* shot = std::getenv("HALVEX_SCREENSHOT");
    const char* quit = std::getenv("HALVEX_QUIT_AFTER_SHOW");
    if ((shot && *shot) || (quit && *quit == '1')) {
      m_paintsAtShow = m_pm.PaintCount();
      m_shownAt = os::TickCount64();
      os::SetTimer(GetHWND(), timer::kAfterFirstPaint, 1);
    }
    if (const char* animate = std::getenv("HALVEX_SIMULATE_ANIMATE");
        m_emulator && animate && *animate == '1')
      AnimateSimulatedDevices();
  }
  return 0;
}

LRESULT CMainWnd::MsgUpdateProgress(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (m_settingsWnd) os::PostMessage(m_settingsWnd, uMsg, wParam, lParam);
  return 0;
}

LRESULT CMainWnd::MsgLightControlRequest(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // Another program asks to take the lighting over or give it back; nothing else is accepted.
  if (wParam != 1 || (lParam != 0 && lParam != 1)) return 0;
  m_lightingControl = static_cast<int>(lParam);
  if (CControlUI* status = m_pm.FindControl("control_light_status"))
    status->SetText(m_lightingControl ? kLightControlOn : kLightControlOff);
  SetLightingControlOnPages();
  return 0;
}

LRESULT CMainWnd::MsgDeviceTableRequest(UINT, WPARAM, LPARAM, BOOL&) {
  SendToWorkTool();
  return 0;
}

LRESULT CMainWnd::MsgDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  os::Trace("退出测试");
  os::bus::UnregisterTopLevel(GetHWND());
  StopWorkers();
  PostQuitMessage(0);
  return 0;
}

LRESULT CMainWnd::MsgPowerBroadcast(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (wParam == msg::kPowerResume) {
    m_awake = true;
    SetLightingControlOnPages();
  } else if (wParam == msg::kPowerSuspend) {
    m_awake = false;
    ForEachPage({PageType::Mouse, PageType::MousePad, PageType::Keyboard},
                [](CTarnwellUSBDevice& p) {
                  p.Worker().Post([page = &p](os::Event&) { page->SetLightingControl(false); });
                });
  }
  return 0;
}

LRESULT CMainWnd::MsgSlot(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  os::TraceF("slot %lu %s", static_cast<unsigned long>(wParam),
             uMsg == device::kMsgSlotConnected ? "claimed" : "lost");
  if (uMsg == device::kMsgSlotConnected)
    OnSlotConnected(wParam);
  else
    OnSlotLost(wParam);
  return 0;
}

LRESULT CMainWnd::MsgCopyData(UINT, WPARAM, LPARAM lParam, BOOL&) {
  const auto* data = reinterpret_cast<const os::CopyData*>(lParam);
  if (m_automation && data && data->id == app::kAutomationRequest) {
    m_automation->Receive(data->sender, data->bytes);
    return 1;
  }
  return 0;  // the audio companion's frames come with their own issue
}

LRESULT CMainWnd::MsgMenuClick(UINT, WPARAM wParam, LPARAM, BOOL&) {
  OnMenuCommand(wParam);  // its record is freed even while asleep
  return 0;
}

LRESULT CMainWnd::MsgTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  const bool own = wParam == timer::kAfterFirstPaint ||
                   (m_awake && (wParam == timer::kAdjustDpi || wParam == timer::kTrayMenu ||
                                wParam == timer::kProfileCombo || wParam == timer::kGameRestore));
  if (own) {
    OnTimer(wParam);
    return 0;
  }
  bHandled = FALSE;
  if (!m_awake) return 0;
  return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);  // the controls'
}

LRESULT CMainWnd::MsgGame(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  OnGameEvent(wParam, lParam);
  return 0;
}

LRESULT CMainWnd::MsgDebugTrace(UINT, WPARAM, LPARAM, BOOL&) {
  os::Trace("0x04C8");
  return 0;
}

LRESULT CMainWnd::MsgShowProgress(UINT, WPARAM, LPARAM, BOOL&) {
  if (CControlUI* progress = m_pm.FindControl("setting_progress")) progress->SetVisible(true);
  return 0;
}

LRESULT CMainWnd::MsgLanguage(UINT, WPARAM wParam, LPARAM, BOOL&) {
  const auto entries = app::ReadLanguageConfig(device::DefaultDataFolder() / "Language.config");
  if (wParam >= entries.size()) return 0;
  ApplyLanguage(static_cast<int>(wParam));
  ForEachPage({PageType::Mouse, PageType::Keyboard},
              [](CTarnwellUSBDevice& p) { p.RefreshPage(); });
  return 0;
}

LRESULT CMainWnd::MsgOpenSettings(UINT, WPARAM, LPARAM, BOOL&) {
  OpenSettings();
  return 0;
}

LRESULT CMainWnd::MsgClearUpdateBadge(UINT, WPARAM, LPARAM, BOOL&) {
  if (auto* set = static_cast<CButtonUI*>(m_pm.FindControl("setbtn"));
      set && set->GetInterface("Button"))
    set->SetForeImage("");
  return 0;
}

LRESULT CMainWnd::MsgDeviceStatus(UINT, WPARAM, LPARAM, BOOL&) {
  // A device's status event byte: nothing in the window depends on it; taken so it goes no further.
  return 0;
}

LRESULT CMainWnd::MsgTabOnline(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  // wParam is the sender's model row; tabs come in arrival order, so the page leads to its
  // tab. A row no page has is ignored.
  if (lParam != 0 && lParam != 1) return 0;
  int index = -1;
  ForEachPage({PageType::Mouse, PageType::Keyboard, PageType::MousePad, PageType::Headset},
              [&](CTarnwellUSBDevice& p) {
                if (index < 0 && p.ModelRow() >= 0 && static_cast<WPARAM>(p.ModelRow()) == wParam)
                  index = TabIndex(static_cast<CDeviceOptionUI*>(p.SelectorTab()));
              });
  if (index >= 0) SetTabOnline(index, lParam == 1);
  return 0;
}

LRESULT CMainWnd::MsgHook(UINT, WPARAM wParam, LPARAM, BOOL&) {
  os::TraceF("keyboard hook %s", wParam ? "install" : "uninstall");
  if (wParam == 0) {
    if (m_recording) {
      StopMacroRecording();
    } else if (m_hook.Installed()) {
      m_hook.RemoveHooks();
      hook::SetSwallowKeysInProgram(false);
    }
  } else if (!m_recording) {
    // Only while the window has the user: keys of other programs stay theirs.
    m_hook.InstallHooks(CMacroControlUI::kModeSingleKey, GetHWND(), true, false);
    hook::SetSwallowKeysInProgram(true);
  }
  return 0;
}

LRESULT CMainWnd::MsgDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  const int dpi = static_cast<int>(wParam & 0xFFFF);
  if (dpi < 48 || dpi > 480) return 0;
  m_pm.SetDPI(dpi);
  m_pm.ResetDPIAssets();
  if (const auto* rc = reinterpret_cast<const RECT*>(lParam))
    MoveWindow(GetHWND(), rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, true);
  CenterWindow();
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  os::Trace("界面 DPI 发生变化");
  return 0;
}

LRESULT CMainWnd::MsgTrayIcon(UINT, WPARAM, LPARAM lParam, BOOL&) {
  OnTrayIcon(lParam);
  return 0;
}

LRESULT CMainWnd::MsgDisplayChange(UINT, WPARAM, LPARAM, BOOL&) {
  os::Trace("显示器分辨率发生变化");
  m_displayChanged = true;
  AdjustDpi();
  return 0;
}

void CMainWnd::OnTimer(UINT_PTR id) {
  os::KillTimer(GetHWND(), id);
  switch (id) {
    case timer::kAfterFirstPaint:
      // The shown window's first paint ends a timed start; a platform that paints nothing ends it
      // after a while all the same.
      if (m_pm.PaintCount() == m_paintsAtShow && os::TickCount64() - m_shownAt < 2000) {
        os::SetTimer(GetHWND(), id, 1);
        return;
      }
      if (const char* quit = std::getenv("HALVEX_QUIT_AFTER_SHOW"); quit && *quit == '1') {
        // What a timed start waits for, on the program's output.
        std::printf("first paint\n");
        std::fflush(stdout);
      }
      if (const char* shot = std::getenv("HALVEX_SCREENSHOT"); shot && *shot) {
        if (!m_startSizeSet) {
          // The picture shows the window at its start-up size and DPI.
          os::SetTimer(GetHWND(), id, 10);
          return;
        }
        const bool saved = m_pm.SaveScreenshot(shot);
        std::printf("%s\n", saved ? shot : "screenshot failed");
        std::fflush(stdout);
      }
      Close(0);
      return;
    case timer::kAdjustDpi:
      AdjustDpi();
      m_startSizeSet = true;
      InvalidateRect(GetHWND(), nullptr, true);
      return;
    case timer::kTrayMenu:
      ShowTrayMenu();
      return;
    case timer::kGameRestore:
      RestoreAfterGameEvent();
      return;
    case timer::kProfileCombo:
      OnProfileComboTimer();
      return;
    default:
      return;
  }
}

// ---- showing, hiding, DPI ----

void CMainWnd::ShowMainWindow() {
  int first = -1, count = 0;
  if (CControlUI* hint = m_pm.FindControl("No_device_Link"))
    hint->SetVisible(!FirstVisibleTab(first, count));
  ForEachPage({PageType::Mouse, PageType::Keyboard},
              [](CTarnwellUSBDevice& p) { p.SetWindowHidden(false); });
  ShowWindow(true);
  SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(GetHWND());
  RefreshChangedLights();
}

LRESULT CMainWnd::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  const LRESULT result = WindowImplBase::OnSize(uMsg, wParam, lParam, bHandled);
  // Minimised, the lights were left alone.
  if (wParam != SIZE_MINIMIZED) RefreshChangedLights();
  return result;
}

void CMainWnd::RefreshChangedLights() {
  // The lights were left alone while the window was hidden, and a page that reported a change
  // reports no further one until its lights are refreshed.
  ForEachPage({PageType::Mouse, PageType::MousePad, PageType::Headset, PageType::Keyboard},
              [](CTarnwellUSBDevice& p) {
                if (p.Channel().IsOpen() && p.LightsChanged()) p.RefreshLightButtons();
              });
}

int CMainWnd::ChooseDpi() const {
  RECT monitor{};
  if (!GetMonitorRects(GetHWND(), &monitor, nullptr)) return 96;
  return monitor.right - monitor.left > 1500 && monitor.bottom - monitor.top > 960 ? 144 : 96;
}

void CMainWnd::AdjustDpi() {
  const bool visible = IsWindowVisible(GetHWND()) && !IsIconic(GetHWND());
  if (!visible) SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  const int dpi = ChooseDpi();
  CPaintManagerUI::SetAllDPI(96);
  RECT rc{};
  GetWindowRect(GetHWND(), &rc);
  MoveWindow(GetHWND(), rc.left, rc.top, 1000, 640, true);
  CPaintManagerUI::SetAllDPI(dpi);
  m_dpi = dpi;
  CenterWindow();
  DuiLib::ShowWindow(GetHWND(), visible ? SW_SHOW : SW_HIDE);
  os::TraceF("DPI %d", dpi);
}

void CMainWnd::CloseChildWindows() {
  for (HWND child : {m_settingsWnd, m_aboutWnd, m_paletteWnd, m_musicWnd})
    if (child) os::SendMessage(child, WM_CLOSE, 0, 0);
}

void CMainWnd::SetPagesWindowHidden(bool byMode) {
  // A page that streams its own effect keeps going while hidden; the others rest.
  ForEachPage({PageType::Mouse}, [&](CTarnwellUSBDevice& p) {
    p.SetWindowHidden(byMode && p.GetLightingState().mode != 11);
  });
  ForEachPage({PageType::Keyboard}, [&](CTarnwellUSBDevice& p) {
    p.SetWindowHidden(byMode && p.GetLightingState().mode != 29);
  });
}

void CMainWnd::HideToTray() {
  StopMacroRecording();
  CloseChildWindows();
  ShowWindow(false);
  SetPagesWindowHidden(true);
}

// ---- tray ----

void CMainWnd::OnTrayIcon(LPARAM lParam) {
  if (lParam == WM_LBUTTONUP) {
    int first = -1, count = 0;
    if (CControlUI* hint = m_pm.FindControl("No_device_Link"))
      hint->SetVisible(!FirstVisibleTab(first, count));
    const bool visible = IsWindowVisible(GetHWND()) && !IsIconic(GetHWND());
    CloseChildWindows();
    if (visible) {
      StopMacroRecording();
      DuiLib::ShowWindow(GetHWND(), SW_HIDE);
      SetPagesWindowHidden(true);
      return;
    }
    DuiLib::ShowWindow(GetHWND(), SW_SHOW);
    AdjustDpi();
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow(GetHWND());
    InvalidateRect(GetHWND(), nullptr, true);
    SetPagesWindowHidden(false);
    RefreshChangedLights();
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    m_pm.NeedUpdate();
  } else if (lParam == WM_RBUTTONUP) {
    os::SetTimer(GetHWND(), timer::kTrayMenu, 10);
  }
}

CMainWnd::MenuPlacement CMainWnd::TrayMenuPlacement(POINT cursor, const RECT& bar) {
  MenuPlacement place{cursor, eMenuAlignment_Left | eMenuAlignment_Top};
  const int width = bar.right - bar.left, height = bar.bottom - bar.top;
  if (bar.left == 0 && bar.top == 0 && height < width) {
    place.point.y = height + 1;
    place.alignment = eMenuAlignment_Top | eMenuAlignment_Right;
  } else if (bar.left == 0 && bar.top == 0 && width < height) {
    place.point.x = width + 1;
    place.alignment = eMenuAlignment_Left | eMenuAlignment_Bottom;
  } else if (bar.left == 0 && bar.top > 0) {
    place.point.y = bar.top - 20;
    place.alignment = eMenuAlignment_Right | eMenuAlignment_Bottom;
  } else if (bar.left >= 1 && bar.top == 0) {
    place.point.x = bar.left - 1;
    place.alignment = eMenuAlignment_Right | eMenuAlignment_Bottom;
  }
  return place;
}

namespace {
// The panel of the desktop: the band of the monitor its work area leaves out (empty when none).
RECT TaskbarRect(HWND window) {
  RECT monitor{}, work{};
  if (!GetMonitorRects(window, &monitor, &work)) return {};
  if (work.top > monitor.top) return {monitor.left, monitor.top, monitor.right, work.top};
  if (work.left > monitor.left) return {monitor.left, monitor.top, work.left, monitor.bottom};
  if (work.bottom < monitor.bottom)
    return {monitor.left, work.bottom, monitor.right, monitor.bottom};
  if (work.right < monitor.right) return {work.right, monitor.top, monitor.right, monitor.bottom};
  return {};
}
}  // namespace

std::string CMainWnd::TrayMenuXml() const {
  if (!m_emulator) return "menu.xml";
  // Simulated devices get a submenu to plug, unplug and switch them while the program runs.
  std::ifstream file(std::filesystem::path(CPaintManagerUI::GetResourcePath()) / "menu.xml");
  std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t menu = xml.find("<Menu");
  const std::size_t open = menu == std::string::npos ? menu : xml.find('>', menu);
  if (open == std::string::npos) return "menu.xml";
  std::string items = "<MenuElement name=\"simulation\" text=\"Simulated devices\" height=\"30\">";
  for (const emu::Kind kind : emu::kAllKinds) {
    const std::string name(emu::KindName(kind));
    const bool cable = m_emulator->CablePlugged(kind);
    items += "<MenuElement name=\"sim_cable_" + name + "\" height=\"30\" text=\"" +
             (cable ? "Unplug " : "Plug ") + name + "\"/>";
    if (kind == emu::Kind::Keyboard || kind == emu::Kind::Mouse) {
      const bool receiver = m_emulator->ReceiverPlugged(kind);
      items += "<MenuElement name=\"sim_receiver_" + name + "\" height=\"30\" text=\"" +
               (receiver ? "Unplug " : "Plug ") + name + " receiver\"/>";
    }
  }
  items += "</MenuElement><MenuElement line=\"true\"/>";
  xml.insert(open + 1, items);
  return xml;
}

void CMainWnd::ShowTrayMenu() {
  CMenuWnd::DestroyMenu();
  POINT cursor{};
  GetCursorPos(&cursor);
  const MenuPlacement place = TrayMenuPlacement(cursor, TaskbarRect(GetHWND()));
  // The menu closes and deletes itself; DestroyMenu above ends one still open.
  CMenuWnd::CreateMenu(nullptr, TrayMenuXml(), place.point, &m_pm, nullptr,
                       static_cast<DWORD>(place.alignment));
}

void CMainWnd::OnMenuCommand(WPARAM wParam) {
  const std::unique_ptr<MenuCmd> command = TakeMenuCmd(wParam);
  if (!command || !m_awake) return;
  // The tray menu's and the macro action menu's items share this table; a name ending in "_" is a
  // prefix.
  struct MenuRoute {
    std::string_view name;
    void (CMainWnd::*handle)(const std::string& name);
  };
  static const MenuRoute kCommands[] = {
      {"exit", &CMainWnd::MenuExit},
      {"about_menu", &CMainWnd::MenuAbout},
      {"setwnd_menu", &CMainWnd::MenuSettings},
      {"sim_", &CMainWnd::OnSimulationCommand},
      {"redio_", &CMainWnd::MenuMacroRecord},
      {"macro_action_edit", &CMainWnd::MenuMacroRecord},
      {"left_", &CMainWnd::MenuMacroMouse},
      {"middle_", &CMainWnd::MenuMacroMouse},
      {"right_", &CMainWnd::MenuMacroMouse},
      {"forward_", &CMainWnd::MenuMacroMouse},
      {"back_", &CMainWnd::MenuMacroMouse},
  };
  const std::string& name = command->szName;
  for (const MenuRoute& route : kCommands) {
    const bool prefix = route.name.back() == '_';
    if (prefix ? name.rfind(route.name, 0) == 0 : name == route.name) {
      (this->*route.handle)(name);
      return;
    }
  }
}

void CMainWnd::MenuExit(const std::string&) {
  CloseChildWindows();
  Close(0);
}

void CMainWnd::MenuAbout(const std::string&) {
  ShowAbout();
}

void CMainWnd::MenuSettings(const std::string&) {
  OpenSettings();
}

void CMainWnd::OpenSettings() {
  // The settings window comes with the update check; until then the request is only noted.
  os::Trace("settings window requested");
}

void CMainWnd::OnSimulationCommand(const std::string& name) {
  if (!m_emulator) return;
  const bool receiver = name.rfind("sim_receiver_", 0) == 0;
  const auto kind = emu::KindFromName(name.substr(receiver ? 13 : 10));
  if (!kind) return;
  if (receiver)
    m_emulator->ReceiverPlugged(*kind) ? m_emulator->UnplugReceiver(*kind)
                                       : m_emulator->PlugReceiver(*kind);
  else
    m_emulator->CablePlugged(*kind) ? m_emulator->UnplugCable(*kind) : m_emulator->PlugCable(*kind);
}

// ---- lighting ----

void CMainWnd::AnimateSimulatedDevices() {
  // Every attached device takes part in a multi-colour breathing effect the host streams.
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i)
    if (tab->IsTabVisible() && tab->SynchroBox()) tab->SynchroBox()->Selected(true);
  CTarnwellUSBDevice* current = CurrentPage();
  if (!current) return;
  devices::LightingState breathing = current->GetLightingState();
  breathing.mode = *devices::ModeOfSyncEffect(current->GetLightTableIndex(), 0);
  breathing.multiColour = 1;
  breathing.speed = 4;
  current->SetLightingState(breathing);
  ApplySameMode();
  ForEachPage({PageType::Keyboard, PageType::Mouse, PageType::MousePad, PageType::Headset},
              [](CTarnwellUSBDevice& p) {
                devices::LightingState streamed = p.GetLightingState();
                streamed.mode = devices::kStreamingMode;
                p.SetLightingState(streamed);
              });
}

void CMainWnd::SetLightingControlOnPages() {
  // Handing the lighting over talks to the device: the pages' threads do it.
  const bool on = m_lightingControl != 0;
  ForEachPage({PageType::Mouse, PageType::MousePad, PageType::Keyboard},
              [on](CTarnwellUSBDevice& p) {
                p.Worker().Post([page = &p, on](os::Event&) { page->SetLightingControl(on); });
              });
}

void CMainWnd::ToggleLightingControl() {
  m_lightingControl = m_lightingControl ? 0 : 1;
  os::bus::Broadcast(os::RegisteredMessageName(app::Messages().lightControlState), 1,
                     m_lightingControl);
  if (CControlUI* status = m_pm.FindControl("control_light_status"))
    status->SetText(m_lightingControl ? kLightControlOn : kLightControlOff);
  SetLightingControlOnPages();
}

devices::SyncRecord CMainWnd::SyncRecord() const {
  std::lock_guard lock(m_syncMutex);
  return m_syncRecord;
}

void CMainWnd::ApplySameMode() {
  CTarnwellUSBDevice* current = CurrentPage();
  if (!current) return;
  const devices::LightingState state = current->GetLightingState();
  const auto effect = devices::SyncEffectOfMode(current->GetLightTableIndex(), state.mode);
  if (!effect) return;
  {
    std::lock_guard lock(m_syncMutex);
    m_syncRecord = {*effect,           state.brightness, state.speed, state.direction,
                    state.multiColour, state.red,        state.green, state.blue};
  }
  ForEachPage({PageType::Keyboard, PageType::Mouse, PageType::MousePad, PageType::Headset},
              [&](CTarnwellUSBDevice& p) {
                if (!p.Channel().IsOpen()) return;
                const auto mode = devices::ModeOfSyncEffect(p.GetLightTableIndex(), *effect);
                if (!mode) return;
                devices::LightingState next = state;
                next.mode = *mode;
                p.SetLightingState(next);
                p.Worker().Post([page = &p, w = m_screenWidth, h = m_screenHeight](os::Event&) {
                  page->WriteLightingToDevice(w, h);
                });
              });
}

void CMainWnd::LightSyncThread(os::Event& stop) {
  using namespace std::chrono;
  const auto tick = microseconds(devices::kAnimationTickUs);
  auto next = steady_clock::now();
  // Which pages take part, from a snapshot: the lists grow on the window's thread.
  std::vector<CTarnwellUSBDevice*> syncing;
  devices::SyncRecord record;
  const auto snapshot = [&] {
    syncing.clear();
    std::lock_guard lock(m_syncMutex);
    for (const PageType type :
         {PageType::Mouse, PageType::Keyboard, PageType::MousePad, PageType::Headset})
      for (CTarnwellUSBDevice* page : m_pages[device::Index(type)])
        if (page->Channel().IsOpen() && page->LightSync()) syncing.push_back(page);
    record = m_syncRecord;
  };
  for (;;) {
    snapshot();
    if (syncing.empty()) {
      // Nothing to animate: no wake-up until a page joins or a synced page is attached again.
      m_lightSyncWake.Wait();
      if (stop.IsSet()) break;
      next = steady_clock::now();
      continue;
    }
    // A step comes every so many ticks of the animation clock: sleep through the ticks between
    // (a period of 0 steps at every tick).
    next += tick * std::max(1, devices::SyncStepTicks(record.speed));
    const auto now = steady_clock::now();
    if (next < now) next = now;
    if (stop.Wait(duration_cast<milliseconds>(next - now) +
                  milliseconds(next - now > microseconds(0) ? 1 : 0)))
      break;
    snapshot();  // what changed while it slept
    if (syncing.empty()) continue;
    const auto colour = m_syncAnimator.Step(record, os::TickCount64());
    if (!colour) continue;
    const std::uint32_t rgba = static_cast<std::uint32_t>(colour->red) |
                               static_cast<std::uint32_t>(colour->green) << 8 |
                               static_cast<std::uint32_t>(colour->blue) << 16 |
                               static_cast<std::uint32_t>(colour->brightness) << 24;
    // Mice, pads, headsets, then keyboards, as the devices expect to be lit.
    for (const PageType type :
         {PageType::Mouse, PageType::MousePad, PageType::Headset, PageType::Keyboard})
      for (CTarnwellUSBDevice* page : syncing)
        if (page->GetLightTableIndex() == type && page->Channel().IsOpen() && page->LightSync())
          page->SetAllLedColours(rgba);  // one repaint of a whole step, never half of one
  }
  os::Trace("同步灯光线程设定退出");
}

// ---- game events ----

void CMainWnd::OnGameEvent(WPARAM wParam, LPARAM lParam) {
  CTarnwellUSBDevice* page = CurrentPage();
  const std::size_t type = page ? device::Index(page->GetLightTableIndex()) : kModeCount.size();
  const bool known =
      wParam <= 2 && type < kModeCount.size() && lParam >= 0 && lParam < kModeCount[type];
  if (page && known) {
    // A page's first event remembers the user's lighting; the effect reaches the device, not the
    // profile. Each page keeps its own, so an event on another page loses nothing.
    const bool remembered = std::any_of(m_gameRestores.begin(), m_gameRestores.end(),
                                        [page](const GameRestore& r) { return r.page == page; });
    if (!remembered) m_gameRestores.push_back({page, page->GetLightingState()});
    devices::LightingState state = page->GetLightingState();
    state.mode = static_cast<std::uint8_t>(lParam);
    ShowLighting(*page, state);
  }
  os::KillTimer(GetHWND(), timer::kGameRestore);
  os::SetTimer(GetHWND(), timer::kGameRestore, 5000);
}

void CMainWnd::RestoreAfterGameEvent() {
  const std::vector<GameRestore> restores = std::move(m_gameRestores);
  m_gameRestores.clear();
  for (const GameRestore& restore : restores) ShowLighting(*restore.page, restore.lighting);
}

void CMainWnd::ShowLighting(CTarnwellUSBDevice& page, const devices::LightingState& state) {
  page.SetLightSync(0);
  if (auto* combo =
          static_cast<CComboUI*>(m_pm.FindSubControlByName(&page, "light_combo_modeSelect"));
      combo && combo->GetInterface("Combo"))
    combo->SelectItem(state.mode, false);
  page.SetLightingState(state);
  page.ShowProfile();
  page.Worker().Post([p = &page, w = m_screenWidth, h = m_screenHeight](os::Event&) {
    p->WriteLightingToDevice(w, h);
  });
}

// ---- the model table for the work tool ----

void CMainWnd::SendToWorkTool() {
  const HWND tool = os::bus::FindWindow("", "WorkTool");
  if (!tool) return;
  std::vector<std::uint8_t> block(1024, 0);
  std::size_t at = 0;
  const auto put = [&](std::uint32_t value) {
    std::memcpy(block.data() + at, &value, sizeof value);
    at += sizeof value;
  };
  for (std::uint32_t value : {2u, 3u, 0u, 2u}) put(value);
  put(static_cast<std::uint32_t>(app::kPageTemplates.size()));
  for (const app::PageTemplate& t : app::kPageTemplates) {
    put(t.vendorId);
    put(t.productId);
    put(t.kind);
  }
  os::SendCopyData(tool, GetHWND(), 5, block, std::chrono::milliseconds(1000));
}
