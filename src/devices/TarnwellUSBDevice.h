#pragma once
// The device page base: at the same time the page that shows one attached device and the object
// that talks to it. The kinds (keyboard, mouse, mouse pad, headset) derive from it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/CommandChannel.h"
#include "device/Connection.h"
#include "device/InterfaceTable.h"
#include "devices/LightAnimator.h"
#include "devices/LiveFrame.h"
#include "devices/PageWorker.h"
#include "platform/dui/UIlib.h"
#include "profiles/LightSetting.h"
#include "profiles/ProfileData.h"

class CDeviceKeyButtonUI;
class CDeviceProfileUI;
class CMacroControlUI;
class CKeySetControlUI;
class CLightControlUI;

namespace devices {
// A page's status report to its window: wParam = the status event byte (keyboard and pad).
inline constexpr std::uint32_t kMsgDeviceStatus = 0x0D01;
}  // namespace devices

class CTarnwellUSBDevice : public DuiLib::CHorizontalLayoutUI,
                           public DuiLib::CNotifyPump,
                           public DuiLib::INotifyUI {
 public:
  static constexpr std::size_t kKeyPositions = 170;
  static constexpr std::uint8_t kNone = 255;
  static constexpr std::size_t kGlowBytes = 364;
  static constexpr std::size_t kRippleAt = 341;
  static constexpr std::size_t kRippleBytes = 23;
  // Brightness and speed levels run 0..4 on every page.
  static constexpr int kMaxLightLevel = 4;

  DECLARE_DUICONTROL(CTarnwellUSBDevice)
  CTarnwellUSBDevice();
  ~CTarnwellUSBDevice() override;

  std::string_view GetClass() const override { return "TarnwellUSBDevice"; }
  void* GetInterface(std::string_view name) override;

  // ---- virtual operations, in their order ----
  virtual void InitPage();
  // Shows the page's LightSetting on its lighting panel; the kinds add their own controls.
  virtual int ShowProfile();
  virtual void AnimateBreathCycle();
  virtual void AnimateBreathPalette();
  virtual void AnimateStatic();
  virtual void AnimateSpectrum();
  virtual void AnimateFlashCycle();
  virtual void AnimateFlashPalette();
  virtual void AnimateOff();
  virtual int SendLiveFrame();
  virtual void SetLedColour(int index, std::uint32_t rgba);
  // Every LED at once: the window hears of the change once, after the last LED took it.
  void SetAllLedColours(std::uint32_t rgba);
  virtual std::uint32_t GetLedColour(int index) const;
  virtual void OnAttached() {}
  virtual void RefreshFromDevice() {}
  virtual void Reserved15() {}
  virtual void Reserved16() {}
  virtual void ReadWirelessStatus() {}
  virtual int CheckWirelessLink() { return 1; }
  virtual int LoadProfile() { return 0; }
  virtual void RefreshPage() {}
  virtual void RepairMacroKeys() {}
  virtual void LoadDefaultProfile() {}
  virtual std::vector<int> ListUsedMacros() { return {}; }
  // The page's key list as it stands (a copy for the page's thread).
  virtual std::vector<KeyListEntry> PageKeyList() const { return {}; }
  virtual int WriteKeyMapToDevice(const std::vector<KeyListEntry>& /*keyList*/) { return 0; }
  virtual int WriteProfileKeyMap(CBasicProfiledata* /*profile*/) { return 0; }
  virtual int WriteMacrosToDevice(const std::vector<int>& /*macroIndexes*/) { return 0; }
  // Block (or slot) number, the block's byte 0, then what the mouse adds: its byte 59 and the
  // screen size. The main window passes 0, 0, 1 and the screen size.
  virtual int WriteSettingsToDevice(int /*block*/, int /*value*/, int /*flag*/, int /*screenWidth*/,
                                    int /*screenHeight*/) {
    return 0;
  }
  virtual void LoadNameTables() {}
  virtual void SetKeyIndexMap(const std::array<std::uint8_t, kKeyPositions>& map) {
    m_keyToSlot = map;
  }
  virtual void DecayKeyGlow(int slot, int mode);
  virtual void SaturateKeyGlow();
  virtual void RotateRipple(bool forward);
  virtual void ClearKeyGlow();
  virtual void SelectFunctionPanel(int type);
  virtual int GetFunctionPanel() const { return m_functionPanel; }
  virtual void BuildProfilePaths() {}
  virtual std::string GetProfileTag() { return {}; }
  virtual void SaveProfile() {}
  virtual void SetLightTableIndex(device::PageType type) { m_lightTableIndex = type; }
  virtual device::PageType GetLightTableIndex() const { return m_lightTableIndex; }
  // The page's LightSetting whole; its custom group picks the per-key colour table.
  virtual void SetLightParameters(const LightSetting& setting);
  // The page's AudioLightSetting, kept in the page and shown on its lighting panel.
  virtual void SetAudioLightParameters(const AudioLightSetting& setting);
  // The stored AudioLightSetting; with a lighting panel it is read from the panel first, with or
  // without its colour (a panel without its audio controls leaves the stored one as it was).
  virtual AudioLightSetting GetAudioLightParameters(bool takeColour);
  virtual void SetSelectedKey(int index) { m_selectedKey = index; }
  int SelectedKey() const { return m_selectedKey; }
  // A committed assignment for the key at a page position: kept in the page's key list (the
  // device and the file get it on "save to device"); false when the position has no key.
  virtual bool SetKeyAssignment(int /*position*/, const KeyAssignment& /*a*/) { return false; }
  // A new audio style starts from silence: what the sound built up so far is dropped.
  virtual void ResetAudioWorkingState() {}
  virtual void OnAudioSpectrum(const std::int32_t*, int) {}
  virtual void OnAudioStyle(const std::int32_t*, int) {}
  // Each kind's page set-up, which InitPage ends with; and the LightSetting stored above.
  virtual void SetUpPage() {}
  virtual LightSetting GetLightParameters() const;

  // The settings write the main window asks for (on the page's thread); 0 when nothing was written.
  int WriteLightingToDevice(int screenWidth, int screenHeight) {
    return WriteSettingsToDevice(0, 0, 1, screenWidth, screenHeight);
  }

  // The consumer-control interface of the device, handed over by the main window (cable or
  // receiver side); the kinds read it on their listener threads.
  virtual void AttachListener(const std::string& path, bool receiver);
  virtual void DetachListener(bool receiver);
  std::string ListenerPath(bool receiver) const;

  // Stops the page's threads (told first, then waited for within the bound); the window does this
  // for every page before it is torn down. Telling ends the device I/O in flight at once, so a
  // device that does not answer cannot hold a thread past the bound.
  virtual void RequestStopThreads();
  virtual bool StopThreads(std::chrono::milliseconds bound);

  // ---- setters the creator calls once, in this order ----
  void SetPageLayoutPath(std::string path) { m_layoutPath = std::move(path); }
  void SetMainWindow(DuiLib::HWND window) { m_mainWindow = window; }
  void SetKeyButtonCount(std::size_t count) { m_keyButtonCount = count; }
  void SetLedCount(std::size_t count);
  void SetModelRow(int row) { m_modelRow = row; }
  void SetHasWireless(bool has) { m_hasWireless = has; }
  void SetProfileId(std::string id) { m_profileId = std::move(id); }
  void SetKindName(std::string name) { m_kindName = std::move(name); }
  void SetPowerPanel(DuiLib::CControlUI* panel) { m_powerPanel = panel; }
  DuiLib::CControlUI* PowerPanel() const { return m_powerPanel; }
  void SetSelectorTab(DuiLib::CControlUI* tab) { m_selectorTab = tab; }
  DuiLib::CControlUI* SelectorTab() const { return m_selectorTab; }
  // The page's profile store panel ("DeviceProfileItem"); null when the layout has none.
  CDeviceProfileUI* ProfileStore() const { return m_profileStore; }
  // The page's macro panel ("MacroControlItem"); null when the layout has none.
  CMacroControlUI* MacroPanel() const { return m_macroPanel; }
  // The page's key assignment panel ("KeySetControlItem"); null when the layout has none.
  CKeySetControlUI* KeySetPanel() const { return m_keySetPanel; }
  // The page's lighting panel ("LightControlItem"); null when the layout has none.
  CLightControlUI* LightPanel() const { return m_lightPanel; }
  // Finds the lighting panel and gives it the device kind and the page type's mode names (InitPage
  // does this; a panel added to the page later needs it again).
  void SetUpLightPanel();
  // True when a key of the open profile plays macro m.
  virtual bool UsesMacro(int /*m*/) const { return false; }
  // Macro m left the device's list: keys on it get their defaults and keys on later macros follow
  // the list down, in the other profile files given and in the open profile. True when the open
  // profile's keys changed.
  virtual bool RemoveMacroReferences(int /*m*/,
                                     const std::vector<std::filesystem::path>& /*others*/) {
    return false;
  }
  const std::string& KindName() const { return m_kindName; }
  int ModelRow() const { return m_modelRow; }
  std::size_t LedCount() const { return m_ledCount; }
  void SetInterfaceEntry(const device::InterfaceEntry& entry);
  void SetLightConfigStem(std::string stem) { m_lightConfigStem = std::move(stem); }
  // Stores the flag; switching it on for a wired keyboard hands the lighting to the host.
  void SetLightingControl(bool on);

  // ---- path functions ----
  std::filesystem::path DataFolder() const;  // data folder + kind name, created when missing
  std::filesystem::path DefaultProfilePath() const;

  // ---- state the main window and the panels use ----
  device::CommandChannel& Channel() { return m_link.Channel(); }
  device::CommandChannel& ListenerChannel() { return m_link.ListenerChannel(); }
  // Opens, closes and switches the channel; tells the window what happened.
  device::Connection& Link() { return m_link; }
  const device::InterfaceEntry& InterfaceEntry() const { return m_entry; }
  // A mode changed through here does not start or stop the live-frame tick: SetLightingState does.
  devices::LightingState& Lighting() { return m_lighting; }
  const std::vector<CDeviceKeyButtonUI*>& KeyButtons() const { return m_keyButtons; }
  const std::vector<CDeviceKeyButtonUI*>& LightButtons() const { return m_lightButtons; }
  std::uint8_t GlowLevel(std::size_t slot) const {
    return slot < kKeyPositions ? m_keyGlow[slot + 1] : 0;
  }
  std::array<std::uint8_t, kKeyPositions>& KeyToDeviceKey() { return m_keyToDeviceKey; }
  std::array<std::uint8_t, kKeyPositions>& KeyToSlot() { return m_keyToSlot; }
  std::array<std::uint8_t, kGlowBytes>& KeyGlow() { return m_keyGlow; }
  devices::LiveFrameSender& Stream() { return m_stream; }
  device::DeviceInfo& Info() { return m_info; }
  bool LightingControl() const { return m_lightingControl; }
  std::recursive_mutex& PageLock() { return m_pageLock; }
  int LightSync() const { return m_lightSync; }
  void SetLightSync(int on);
  // Called on the thread that turned the page's synchronised lighting on: the window's thread
  // that drives it sleeps while no page takes part.
  void SetLightSyncJoinedHandler(std::function<void()> handler);
  bool HasWireless() const { return m_hasWireless; }
  bool OnReceiver() const { return m_link.OnReceiver(); }
  // While the window is hidden a wireless page stops asking for its status.
  void SetWindowHidden(bool hidden) { m_wirelessPaused = hidden; }
  bool WindowHidden() const { return m_wirelessPaused; }
  // Synchronised lighting is offered while more than one device is attached.
  // The lighting panel offers its same-mode button only then.
  void SetSyncAvailable(bool available);
  bool SyncAvailable() const { return m_syncAvailable; }
  // The lighting state as one copy (other threads read it).
  devices::LightingState GetLightingState() const;
  virtual void SetLightingState(const devices::LightingState& state);
  // Whether the page streams live frames in a mode (the tick runs only then).
  virtual bool StreamingMode(std::uint8_t mode) const { return mode == devices::kStreamingMode; }
  void SetAttention(bool attention) { m_attention = attention; }
  bool Attention() const { return m_attention; }
  // Device I/O off the user-interface thread; its tick sends the live frames while attached.
  devices::PageWorker& Worker() { return m_worker; }
  // The light buttons take the LED colours (user-interface thread); only lights whose colour
  // changed since the last refresh repaint. Called from a refresh timer that goes on running
  // (timerRunning), further changes call no handler until EndRefreshIfIdle ends it.
  void RefreshLightButtons(bool timerRunning = false);
  // For the refresh timer: true (and changes call the handler again) when nothing changed since
  // the last refresh, so the timer can stop.
  bool EndRefreshIfIdle();
  // The next refresh takes every colour even if none changed (a page just attached).
  void RequestLightRefresh();
  // When the buttons last took the colours (milliseconds of the system's tick count).
  std::uint64_t LastLightRefresh() const { return m_lastLightRefresh; }
  // A page coming into sight takes the colours it was left to hold while out of sight.
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  // Called on the thread that changed an LED colour, once after each refresh: the window schedules
  // the next refresh then, so that nothing runs while the colours stay as they are.
  void SetLightsChangedHandler(std::function<void()> handler);
  // Colours changed since the last refresh.
  bool LightsChanged() const;

  // Notifications reach the page's message map only for controls inside the page.
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  // Under m_pageLock, after the colours changed: the handler to call once the lock is let go, if
  // this is the first change since the last refresh.
  std::function<void()> MarkLightsChanged();
  // Runs an animation step on the colours and reports a change.
  template <typename Step>
  void AnimateLights(const Step& step);

  // The LED slot of an LED index: the page's map when the LED is a key position, else the index.
  virtual std::span<const std::uint8_t> LedSlots() const { return {}; }
  // The window took the page's lights into its synchronised effect, or gave them back.
  virtual void LightSyncChanged() {}

  device::Connection m_link;
  device::CommandChannel& m_channel = m_link.Channel();  // the kinds' shorthand
  device::DeviceInfo m_info;
  DuiLib::CControlUI* m_powerPanel = nullptr;
  DuiLib::CControlUI* m_selectorTab = nullptr;
  CDeviceProfileUI* m_profileStore = nullptr;
  CMacroControlUI* m_macroPanel = nullptr;
  CKeySetControlUI* m_keySetPanel = nullptr;
  CLightControlUI* m_lightPanel = nullptr;
  std::string m_layoutPath, m_profileId, m_lightConfigStem, m_kindName;
  DuiLib::HWND m_mainWindow = 0;
  std::size_t m_keyButtonCount = 0, m_ledCount = 0;
  bool m_hasWireless = false;
  int m_modelRow = -1;
  device::InterfaceEntry m_entry;
  std::vector<CDeviceKeyButtonUI*> m_keyButtons, m_lightButtons;
  std::array<std::uint8_t, kKeyPositions> m_keyToDeviceKey{}, m_keyToSlot{};
  std::vector<devices::LedColour> m_ledColours;
  bool m_lightsChanged = false;               // guarded by m_pageLock
  bool m_refreshPending = false;              // handler called, refresh not ended; m_pageLock
  std::uint64_t m_lastLightRefresh = 0;       // user-interface thread
  std::function<void()> m_onLightsChanged;    // guarded by m_pageLock
  std::function<void()> m_onLightSyncJoined;  // guarded by m_pageLock
  devices::LightingState m_lighting;
  devices::LightAnimator m_animator;
  std::array<std::uint8_t, kGlowBytes> m_keyGlow{};
  std::atomic<bool> m_lightingControl{false};
  int m_functionPanel = 1;
  device::PageType m_lightTableIndex = device::PageType::Keyboard;
  int m_selectedKey = -1;
  devices::LiveFrameSender m_stream;
  mutable std::recursive_mutex m_pageLock;  // guards the LED colours and the listener paths
  std::string m_listenerPaths[2];
  std::atomic<bool> m_wirelessPaused{false};
  std::atomic<bool> m_attention{false};
  std::atomic<int> m_lightSync{0};  // takes part in the window's synchronised lighting
  bool m_syncAvailable = false;
  LightSetting m_lightSetting;            // guarded by m_pageLock: the kinds' threads read it
  AudioLightSetting m_audioLightSetting;  // guarded by m_pageLock

 private:
  // The paint manager the page is a notifier of, until the page goes.
  DuiLib::CPaintManagerUI* m_notifierOf = nullptr;
  void RegisterNotifier();
  void UnregisterNotifier();
  // The "key_" and "light_" buttons of the page's selection panel, by index.
  void CollectButtons();
  // Finds the profile store and loads the device's profile list; the current profile becomes the
  // page's profile id.
  void SetUpProfileStore();
  void SetUpMacroPanel();
  void SetUpKeySetPanel();

 protected:
  devices::PageWorker m_worker{"page"};  // last: it goes first, before what its jobs use
};
