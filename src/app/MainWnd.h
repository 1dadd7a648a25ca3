#pragma once
// The main window: start-up initialisation, language, worker threads and tear-down.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "device/DeviceDetection.h"
#include "devices/SyncLighting.h"
#include "devices/TarnwellUSBDevice.h"
#include "panels/DeviceHook.h"
#include "platform/dui/UIlib.h"
#include "platform/dui/controls/UITrayIcon.h"
#include "platform/os/WorkerThread.h"

class CDeviceOptionUI;
class CDeviceProfileUI;
class CMacroControlUI;
class CKeySetControlUI;
class CLightControlUI;
class CTarnwellKeyboardDevice;
namespace app {
class Automation;
}
namespace emu {
class Emulator;
}

class CMainWnd : public DuiLib::WindowImplBase {
 public:
  static constexpr std::size_t kWorkerSlots = 20;
  static constexpr std::size_t kDetectionSlot = 0;
  static constexpr std::size_t kLightSyncSlot = 8;

  CMainWnd();
  ~CMainWnd() override;

  // The process-wide main window handle that workers post and send to.
  static DuiLib::HWND MainWindowHandle();
  DuiLib::CPaintManagerUI& PaintManager() { return m_pm; }
  // The desktop-wide hook of recording and key capture.
  CDeviceHook& DeviceHook() { return m_hook; }
  // The desktop's keys for the keyboards' reactive lighting, read while a page wants them.
  CDeviceHook& ReactiveHook() { return m_reactiveHook; }
  void UpdateReactiveHook();
  // The key assignment panel of the current page.
  CKeySetControlUI* CurrentKeyPanel();

  // Language: index into Language.config's list; -1 before the first is applied.
  void ApplyLanguage(int index);
  int CurrentLanguageIndex() const { return m_languageIndex; }

  // Shows the window and brings it to the front (answer to the product message).
  void ShowMainWindow();
  // Opens the about window unless it is open.
  void ShowAbout();
  // Size and DPI by the monitor: 144 DPI on monitors over 1500 x 960, else 96.
  void AdjustDpi();
  int ChooseDpi() const;
  void CloseChildWindows();
  // Hides the window to the tray; the program keeps running.
  void HideToTray();
  void ToggleLightingControl();
  int LightingControl() const { return m_lightingControl; }
  // The current page's lighting as one effect on every attached device.
  void ApplySameMode();
  devices::SyncRecord SyncRecord() const;
  // Sends the model table to the "WorkTool" window, when one runs.
  void SendToWorkTool();
  bool Awake() const { return m_awake; }
  // The tray menu's place by the taskbar: the point and the alignment flags.
  struct MenuPlacement {
    DuiLib::POINT point;
    int alignment;
  };
  static MenuPlacement TrayMenuPlacement(DuiLib::POINT cursor, const DuiLib::RECT& taskbar);
  // The tray menu's layout (with the simulation items when devices are simulated).
  std::string TrayMenuXml() const;
  // Simulated devices the tray menu can plug and unplug.
  void SetEmulator(emu::Emulator* emulator) { m_emulator = emulator; }
  // A simulation item of the tray menu: "sim_cable_<kind>" or "sim_receiver_<kind>" plugs or
  // unplugs that side.
  void OnSimulationCommand(const std::string& name);
  // Simulated devices all animate: synchronised breathing streamed by the host (demonstration
  // and the CPU benchmark; HALVEX_SIMULATE_ANIMATE=1).
  void AnimateSimulatedDevices();

  // Signals every worker and waits for each within a bound; a worker that does not end is
  // detached, never killed. Traces one line per slot.
  void StopWorkers();
  bool WorkerRunning(std::size_t slot) const;

  // Builds the page of the model of slot row (with its selector tab and power panel); null when
  // no model fits or a layout cannot be built.
  CTarnwellUSBDevice* BuildPage(std::size_t row, std::uint16_t role);
  // Selector tabs: show or hide tab i (selecting it and its page), hide it choosing another.
  void ShowDeviceTab(int index, bool visible, bool select);
  void HideDeviceTab(int index);
  int VisibleTabs() const;
  void SetTabOnline(int index, bool online);
  // The first visible tab and how many are visible; false when none.
  bool FirstVisibleTab(int& index, int& count) const;
  // The page of the first visible and selected tab.
  CTarnwellUSBDevice* CurrentPage() const;
  void SetMultiDevice(bool on);

  // Interface slots reported by the detection thread.
  void OnSlotConnected(std::size_t slot);
  void OnSlotLost(std::size_t slot);
  bool PageExists(std::size_t slot);
  bool PartnerConnected(std::size_t slot);
  void AttachCommandInterface(std::size_t slot);
  void DetachCommandInterface(std::size_t slot);
  // Moves a wireless device's page between its cable and its receiver.
  void SwitchConnection(std::size_t slot);
  // What a page's connection reports: the tab and its timers follow.
  void OnConnectionEvent(CTarnwellUSBDevice& page, device::ConnectionEvent event);

  // The pages of each page type, in build order.
  const std::vector<CTarnwellUSBDevice*>& Pages(device::PageType pageType) const {
    return m_pages[device::Index(pageType)];
  }

  const Json::Value& AudioLightSettings() const { return m_audioSettings; }
  DuiLib::HWND AboutWindow() const { return m_aboutWnd; }
  int Dpi() const { return m_dpi; }
  int ScreenWidth() const { return m_screenWidth; }
  int ScreenHeight() const { return m_screenHeight; }
  device::SharedSlots& Slots() { return m_slots; }
  DuiLib::CTrayIcon& TrayIcon() { return m_tray; }
  // Whether the tray icon was already gone when the workers were stopped (tear-down order).
  bool TrayGoneBeforeWorkersStopped() const { return m_trayGoneAtStop; }

  // Passes of the detection thread finished so far (0 before it starts).
  std::uint64_t DetectionPasses() const { return m_detection ? m_detection->Passes() : 0; }
  // Wakes the detection thread for another pass (it otherwise sleeps until a device comes or goes).
  void RequestDetectionPass() { m_slots.released.Set(); }

 protected:
  std::string_view GetWindowClassName() const override { return "MainWnd"; }
  DuiLib::UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  std::string GetSkinFile() override { return "XML_MAIN"; }
  void InitWindow() override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 public:
  // One row of a notification table: a fixed name (with the value its handler gets), or a prefix
  // ending in "_" whose index the handler gets. Names compare without regard to case; the first
  // row that matches handles the notification.
  struct NotifyRoute {
    std::string_view name;
    bool prefix = false;
    void (CMainWnd::*handle)(DuiLib::TNotifyUI& msg, int index) = nullptr;
    int value = 0;
    bool passOn = true;  // the window's message maps hear it afterwards
  };
  static const std::vector<NotifyRoute>& ClickRoutes();
  static const std::vector<NotifyRoute>& SelectRoutes();
  static const std::vector<NotifyRoute>& SliderRoutes();
  static const std::vector<NotifyRoute>& MovingSliderRoutes();
  static const std::vector<NotifyRoute>& ComboRoutes();
  static const std::vector<NotifyRoute>& KillFocusRoutes();
  static const std::vector<NotifyRoute>& SetFocusRoutes();
  static const std::vector<NotifyRoute>& ItemActivateRoutes();
  static const std::vector<NotifyRoute>& ColourRoutes();
  static const std::vector<NotifyRoute>& KeyLightRoutes();
  // The table of a notification type; null for types the window does not route.
  static const std::vector<NotifyRoute>* RoutesOf(std::string_view type);
  static const NotifyRoute* FindRoute(const std::vector<NotifyRoute>& routes, std::string_view name,
                                      int& index);
  // Loads the profile the page's list makes current, shows it and sends it to the device.
  void LoadCurrentProfile(CTarnwellUSBDevice& page);
  // The page's macros, key map and settings to its device, on the page's thread.
  void SendProfileToDevice(CTarnwellUSBDevice& page);

 protected:
  DuiLib::CControlUI* CreateControl(std::string_view pstrClass) override;
  std::optional<std::string> QueryControlText(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  DuiLib::LRESULT OnSize(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                         DuiLib::BOOL& bHandled) override;
  DuiLib::LRESULT OnDestroy(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                            DuiLib::BOOL& bHandled) override;
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                      DuiLib::LPARAM lParam, DuiLib::BOOL& bHandled) override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  void OnWindowInit();
  void RebuildFontTable();
  void LoadAudioLightSettings();
  void StartWorkers();
  void OnTimer(DuiLib::UINT_PTR id);
  void OnTabTimer(class CDeviceOptionUI& tab, DuiLib::UINT id);
  CDeviceOptionUI* Tab(int index) const;
  int TabIndex(const CDeviceOptionUI* tab) const;
  CTarnwellUSBDevice* PageOf(const device::InterfaceEntry& identity);
  // The page a slot belongs to: a receiver row and a consumer-control row lead to the cable's page.
  CTarnwellUSBDevice* PageOfSlot(std::size_t slot);
  void AttachListener(std::size_t slot);
  void DetachListener(std::size_t slot);
  void OnAttachFailed(std::size_t slot, CTarnwellUSBDevice& page);
  // Opens an offline page again on a side that is still plugged; false when none is.
  bool ReattachOffline(CTarnwellUSBDevice& page);
  // A device that cannot be opened for writing: the window says so once, with the fix.
  void ShowAccessNotice(CTarnwellUSBDevice& page);
  void CheckLink(CDeviceOptionUI& tab, bool attaching);
  void OnLinkChecked(CTarnwellUSBDevice& page, bool up, bool attaching);
  void FinishAttach(CDeviceOptionUI& tab);
  // A page's lights changed: their repaint is scheduled (timer 1000), unless the window is hidden
  // (then showing it repaints them).
  void ScheduleLightRefresh(CTarnwellUSBDevice& page);
  // The window is shown, not minimised, and the page is the one in view.
  bool LightsInSight(const CTarnwellUSBDevice& page) const;
  void StopTabTimers(CDeviceOptionUI& tab);
  static void PostWirelessStatus(CTarnwellUSBDevice& page);

  // The window's own messages: one handler each, found through one table (message id ->
  // handler). A handler not marked whileAsleep is skipped while the machine sleeps.
  using MessageHandler = DuiLib::LRESULT (CMainWnd::*)(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                                                       DuiLib::BOOL&);
  struct MessageRoute {
    DuiLib::UINT message;
    bool whileAsleep;
    MessageHandler handle;
  };
  static const std::vector<MessageRoute>& MessageRoutes();
  DuiLib::LRESULT MsgActivate(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgMouseTrack(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgProduct(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgUpdateProgress(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgLightControlRequest(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                                         DuiLib::BOOL&);
  DuiLib::LRESULT MsgDeviceTableRequest(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                                        DuiLib::BOOL&);
  DuiLib::LRESULT MsgDestroy(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgPowerBroadcast(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgSlot(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgCopyData(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgMenuClick(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgTimer(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgGame(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgDebugTrace(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgShowProgress(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgLanguage(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgOpenSettings(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgClearUpdateBadge(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgTabOnline(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  // Notification handlers (the routing tables name them).
  void OnCloseButton(DuiLib::TNotifyUI&, int);
  void OnNoDeviceOk(DuiLib::TNotifyUI&, int);
  void OnDeviceAccessClose(DuiLib::TNotifyUI&, int);
  void OnLightStatusButton(DuiLib::TNotifyUI&, int);
  void OnSameMode(DuiLib::TNotifyUI&, int);
  void OnSettingsButton(DuiLib::TNotifyUI&, int);
  void OnNeighbourTab(DuiLib::TNotifyUI&, int step);
  void OnSynchroSelect(DuiLib::TNotifyUI&, int);
  void OnDeviceSelect(DuiLib::TNotifyUI&, int);
  void OnFunctionTab(DuiLib::TNotifyUI&, int tab);
  void OnKeyButton(DuiLib::TNotifyUI&, int index);
  void OnPollingRateOption(DuiLib::TNotifyUI&, int option);
  void OnRepeatDelayOption(DuiLib::TNotifyUI&, int option);
  void OnLockOption(DuiLib::TNotifyUI&, int);
  void OnRepeatRateSlider(DuiLib::TNotifyUI&, int);
  void OnRepeatRateMoving(DuiLib::TNotifyUI&, int);
  void OnResetRepeat(DuiLib::TNotifyUI&, int);
  void OnDefaultButton(DuiLib::TNotifyUI&, int);
  void OnProfileCreate(DuiLib::TNotifyUI&, int);
  void OnProfileDelete(DuiLib::TNotifyUI&, int);
  void OnProfileCopy(DuiLib::TNotifyUI&, int);
  void OnProfileExport(DuiLib::TNotifyUI&, int);
  void OnProfileImport(DuiLib::TNotifyUI&, int);
  void OnProfileReset(DuiLib::TNotifyUI&, int);
  void OnProfileRename(DuiLib::TNotifyUI&, int);
  void OnProfileMenuToggle(DuiLib::TNotifyUI&, int);
  void OnProfileCombo(DuiLib::TNotifyUI&, int);
  void OnProfileComboTimer();
  // Macros of the current page (list, editor, recording).
  CMacroControlUI* CurrentMacroPanel();
  void OnMacroAdd(DuiLib::TNotifyUI&, int);
  void OnMacroRename(DuiLib::TNotifyUI&, int);
  void OnMacroDelete(DuiLib::TNotifyUI&, int);
  void OnMacroImport(DuiLib::TNotifyUI&, int);
  void OnMacroExport(DuiLib::TNotifyUI&, int);
  void OnMacroSelect(DuiLib::TNotifyUI&, int);
  void OnMacroRecordStart(DuiLib::TNotifyUI&, int);
  void OnMacroRecordStop(DuiLib::TNotifyUI&, int);
  void OnMacroMoveInsert(DuiLib::TNotifyUI&, int);
  void OnMacroRowMove(DuiLib::TNotifyUI&, int);
  void OnMacroRowDelete(DuiLib::TNotifyUI&, int);
  void OnMacroRowDeleteAll(DuiLib::TNotifyUI&, int);
  void OnMacroSave(DuiLib::TNotifyUI&, int);
  void OnMacroCancel(DuiLib::TNotifyUI&, int);
  void OnMacroRowMenu(DuiLib::TNotifyUI&, int);
  void MenuMacroRecord(const std::string& name);
  void MenuMacroMouse(const std::string& name);
  void StartMacroRecording(int hookMode, int delayMode);
  // Ends a recording (the stop button, or the window losing the user: deactivated, hidden, the
  // page changing or going away) and saves what was recorded.
  void StopMacroRecording();
  void OnHookKey(int mode, const hook::KeyEvent& event);
  void OnHookButton(int mode, const hook::ButtonEvent& event);
  void TellMacroRefusal(const CMacroControlUI& panel);
  // Key assignment: a commit hands the panel's assignment to the page's selected key.
  void CommitKey();
  void OnKeyCategory(DuiLib::TNotifyUI&, int);
  void OnKeyMacroOver(DuiLib::TNotifyUI&, int);
  void OnKeyCommit(DuiLib::TNotifyUI&, int);
  void OnKeyModifier(DuiLib::TNotifyUI&, int k);
  void OnKeyDefault(DuiLib::TNotifyUI&, int);
  void OnKeyCancel(DuiLib::TNotifyUI&, int);
  void OnKeyProSave(DuiLib::TNotifyUI&, int);
  void OnKeyTextFocus(DuiLib::TNotifyUI&, int);
  void OnKeyTextBlur(DuiLib::TNotifyUI&, int);
  void OnHookCapture(const hook::KeyEvent& event);
  // Lighting of the current page: its panel (null without one) and the handlers of its controls.
  CTarnwellUSBDevice* CurrentLightPage(CLightControlUI*& panel);
  // The page's LightSetting into the page and its profile, saved and shown; then to the device.
  void StoreLight(CTarnwellUSBDevice& page, const LightSetting& s);
  void WriteLight(CTarnwellUSBDevice& page);
  void StoreAudioLight(CTarnwellUSBDevice& page, const AudioLightSetting& s);
  void OnLightMode(DuiLib::TNotifyUI&, int);
  void OnLightZzcc(DuiLib::TNotifyUI&, int);
  void OnLightSlider(DuiLib::TNotifyUI&, int speed);
  void OnLightPalette(DuiLib::TNotifyUI&, int);
  void OnLightPreset(DuiLib::TNotifyUI&, int n);
  void OnLightEdit(DuiLib::TNotifyUI&, int component);
  void OnLightMultiColour(DuiLib::TNotifyUI&, int);
  void OnLightDirection(DuiLib::TNotifyUI&, int direction);
  void OnLightCustomGroup(DuiLib::TNotifyUI&, int);
  void OnCustomColourFill(DuiLib::TNotifyUI&, int lit);
  void OnKeyLightSelect(DuiLib::TNotifyUI&, int);
  // In the keyboard's per-key mode, the keys selected on its picture take the panel's colour.
  void PaintSelectedKeys(CTarnwellUSBDevice& page);
  void SaveCustomColours(CTarnwellKeyboardDevice& keyboard, const std::vector<LightColor>& colours,
                         int group);
  void OnAudioMode(DuiLib::TNotifyUI&, int);
  void OnAudioPalette(DuiLib::TNotifyUI&, int);
  void OnAudioEdit(DuiLib::TNotifyUI&, int component);
  void OnAudioPreset(DuiLib::TNotifyUI&, int n);
  void OnAudioSide(DuiLib::TNotifyUI&, int);
  void OnAudioBackgroundOff(DuiLib::TNotifyUI&, int);
  void TellMacroWrite(int result);
  void MenuExit(const std::string&);
  void MenuAbout(const std::string&);
  void MenuSettings(const std::string&);
  void OpenSettings();
  CDeviceProfileUI* CurrentStore();
  // Message boxes by language key: a confirmation (true when confirmed) and a notice.
  bool Confirm(std::string_view textKey);
  void Tell(std::string_view textKey);
  DuiLib::LRESULT MsgDeviceStatus(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgHook(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgDpiChanged(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgTrayIcon(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);
  DuiLib::LRESULT MsgDisplayChange(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, DuiLib::BOOL&);

  void OnGameEvent(DuiLib::WPARAM wParam, DuiLib::LPARAM lParam);
  void RestoreAfterGameEvent();
  // A lighting state on a page without synchronisation: its mode combo, its page, its device.
  void ShowLighting(CTarnwellUSBDevice& page, const devices::LightingState& state);
  void OnTrayIcon(DuiLib::LPARAM lParam);
  void ShowTrayMenu();
  void OnMenuCommand(DuiLib::WPARAM wParam);
  void LightSyncThread(os::Event& stop);
  // Repaints the lights of every attached page whose colours changed since their last paint.
  void RefreshChangedLights();
  void ForEachPage(std::initializer_list<device::PageType> types,
                   const std::function<void(CTarnwellUSBDevice&)>& visit) const;
  void SetPagesWindowHidden(bool byMode);
  void SetLightingControlOnPages();

  int m_languageIndex = -1;
  int m_lightingControl = 1;
  bool m_awake = true;
  bool m_startSizeSet = false;  // the start-up size and DPI have been applied
  bool m_active = false;
  bool m_attention = false;
  bool m_displayChanged = false;
  bool m_recording = false;
  bool m_accessNoticeShown = false;
  // The page whose tab was selected when it went away, until the user chooses another tab.
  CTarnwellUSBDevice* m_reselectPage = nullptr;
  // Pages whose profile list was chosen from and waits for timer 1055.
  std::vector<CTarnwellUSBDevice*> m_profileChoicePages;
  DuiLib::HWND m_settingsWnd = 0, m_paletteWnd = 0, m_musicWnd = 0;
  // A game event's effect is undone on its page with the lighting it had before; one entry per
  // page that had an event since the last restore.
  struct GameRestore {
    CTarnwellUSBDevice* page = nullptr;
    devices::LightingState lighting;
  };
  std::vector<GameRestore> m_gameRestores;
  mutable std::mutex m_syncMutex;  // the page lists' growth and the sync record
  // Wakes the light-sync thread from its sleep while no page takes part: a page joined, a synced
  // page was attached, or the window stops.
  os::Event m_lightSyncWake{os::Event::Mode::AutoReset};
  devices::SyncRecord m_syncRecord;
  devices::SyncAnimator m_syncAnimator;  // the light-sync thread's own
  emu::Emulator* m_emulator = nullptr;
  std::unique_ptr<app::Automation> m_automation;  // only while automation is on
  int m_dpi = 96;
  bool m_initialised = false;
  int m_screenWidth = 0;
  int m_screenHeight = 0;
  bool m_firstShow = true;
  std::uint64_t m_paintsAtShow = 0;  // a timed start ends at the first paint after the show
  std::uint64_t m_shownAt = 0;
  DuiLib::HWND m_aboutWnd = 0;
  std::array<std::unique_ptr<os::WorkerThread>, kWorkerSlots> m_workers;
  device::SharedSlots m_slots;
  std::unique_ptr<device::DeviceDetection> m_detection;
  Json::Value m_audioSettings;
  std::array<DuiLib::CControlUI*, 9> m_titleBar{};
  std::array<std::vector<CTarnwellUSBDevice*>, device::kPageTypes> m_pages;
  std::vector<DuiLib::CControlUI*> m_powerPanels;
  DuiLib::CTrayIcon m_tray;
  bool m_trayGoneAtStop = false;
  CMacroControlUI* m_recordingPanel = nullptr;  // the panel a recording belongs to
  CDeviceHook m_hook;
  CDeviceHook m_reactiveHook;
};
