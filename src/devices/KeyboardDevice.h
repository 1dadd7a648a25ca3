#pragma once
// The keyboard's page: learns the keyboard's key and LED layout when it attaches, reads and writes
// its settings block, sends key assignments, macros and per-key colours, animates and streams the
// lighting on its own thread, listens to the keyboard's consumer-control reports, and shows the
// system settings (polling rate, key repeat, the three lock options).
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "devices/KeyboardEffects.h"
#include "devices/KeyboardLayout.h"
#include "devices/TarnwellUSBDevice.h"
#include "platform/hook/InputHook.h"
#include "platform/os/WorkerThread.h"
#include "profiles/ProfileData.h"

class CTarnwellKeyboardDevice : public CTarnwellUSBDevice {
 public:
  // Results of the macro write besides "too large by n events" (n > 0).
  static constexpr int kMacrosWritten = 0;
  static constexpr int kMacroWriteFailed = -1;
  static constexpr int kMacroListUnreadable = -2;

  DECLARE_DUICONTROL(CTarnwellKeyboardDevice)
  CTarnwellKeyboardDevice();
  ~CTarnwellKeyboardDevice() override;
  std::string_view GetClass() const override { return "TarnwellKeyboardDevice"; }
  void* GetInterface(std::string_view name) override;

  // ---- the base operations ----
  void OnAttached() override;
  void RefreshFromDevice() override;
  void ReadWirelessStatus() override;
  // Through the receiver: whether the keyboard answers; the receiver stream follows the answer.
  int CheckWirelessLink() override;
  int LoadProfile() override;
  void RefreshPage() override;
  void RepairMacroKeys() override;
  void LoadDefaultProfile() override;
  std::vector<int> ListUsedMacros() override;
  std::vector<KeyListEntry> PageKeyList() const override { return m_keyList; }
  bool UsesMacro(int m) const override;
  bool SetKeyAssignment(int position, const KeyAssignment& a) override;
  // Key caps whose function differs from their default show the function under their legend.
  void RefreshKeyLabels();
  bool RemoveMacroReferences(int m, const std::vector<std::filesystem::path>& others) override;
  int WriteKeyMapToDevice(const std::vector<KeyListEntry>& keyList) override;
  int WriteProfileKeyMap(CBasicProfiledata* profile) override;
  int WriteMacrosToDevice(const std::vector<int>& macroIndexes) override;
  int WriteSettingsToDevice(int block, int value, int flag, int screenWidth,
                            int screenHeight) override;
  void LoadNameTables() override;
  void BuildProfilePaths() override;
  std::string GetProfileTag() override;
  void SaveProfile() override;
  int SendLiveFrame() override;
  void SetLightParameters(const LightSetting& setting) override;
  // The music mode shows the audio colours at once, even while no sound comes to move it.
  void SetAudioLightParameters(const AudioLightSetting& setting) override;
  void SetLightingState(const devices::LightingState& state) override;
  bool StreamingMode(std::uint8_t mode) const override;
  void SetSelectedKey(int index) override;
  void ResetAudioWorkingState() override;
  void OnAudioSpectrum(const std::int32_t* levels, int count) override;
  void OnAudioStyle(const std::int32_t* style, int count) override;
  void SetUpPage() override;
  void AttachListener(const std::string& path, bool receiver) override;
  void DetachListener(bool receiver) override;
  void RequestStopThreads() override;
  bool StopThreads(std::chrono::milliseconds bound) override;

  // ---- the system settings, as the page's controls change them ----
  void SetPollingRateOption(int option);
  void SetRepeatDelayOption(int option);
  void SetRepeatRate(int rate);
  // "6flag_option", "wflag_option" or "winlockflag_option".
  void SetLockOption(std::string_view name, bool selected);
  void ResetRepeat();
  // The value beside the repeat slider while it is dragged (the setting changes on release).
  void ShowRepeatRate(int rate);

  // A key of the page went down or up (any thread): the reactive lighting modes light it.
  void OnReactiveKey(int position, bool down);
  // Reactive modes light the keys the user presses anywhere on the desktop: the window reads the
  // desktop's keys while a page wants them, and hands each one here.
  bool WantsReactiveKeys() const;
  void OnDesktopKey(const hook::KeyEvent& event);
  // Called (on any thread) when the lighting mode changed, so the window can start or stop
  // reading the desktop's keys.
  void SetReactiveModeHandler(std::function<void()> handler) {
    m_onReactiveMode = std::move(handler);
  }

  // ---- custom per-key colours: the profile's group, scaled and sent to its slot ----
  int WriteCustomColours(const std::vector<LightColor>& colours);

  // ---- state for the panels and the window ----
  CKeyboardProfiledata& Profile() { return m_profile; }
  const profiles::NameTables& Names() const { return m_names; }
  const devices::keyboard::PositionMaps& Maps() const { return m_maps; }
  std::vector<KeyListEntry> KeyList() const { return m_keyList; }
  KeyboardSystemSettings SystemSettings() const;
  // The settings block as last read, with the active block number in byte 0.
  std::array<std::uint8_t, devices::keyboard::kBlockBytes> StoredBlock() const;
  int ActiveBlock() const { return m_activeBlock; }
  // Raised on the user-interface thread when the keyboard asks for a refresh (the window arms the
  // tab's refresh timer) and after every attach once the page shows the device's settings.
  void SetRefreshRequestHandler(std::function<void()> handler) {
    m_requestRefresh = std::move(handler);
  }
  void SetAttachedHandler(std::function<void()> handler) { m_attached = std::move(handler); }
  // The lighting thread's step period, in ticks of the 64 Hz animation clock, of a mode and speed.
  static int StepPeriod(int mode, int speed);
  // Modes whose colours change from step to step (the thread sleeps in the others). The reactive
  // and audio modes count among them but sleep too once everything has faded.
  static bool Animates(int mode);
  // Whether live frames go to the keyboard in a page mode.
  static bool Streams(int mode) { return mode == 29 || mode == 30; }

 protected:
  std::span<const std::uint8_t> LedSlots() const override { return m_maps.ledSlot; }
  void LightSyncChanged() override;

 private:
  struct Layout {
    bool read = false;
    device::DeviceInfo info;
    std::vector<std::uint8_t> codes;  // 3 x K
    std::vector<std::uint8_t> leds;   // K
  };
  struct SettingsRead {
    bool read = false;
    std::uint8_t activeBlock = 0;
    std::array<std::uint8_t, devices::keyboard::kBlockBytes> block{};
  };
  // Device I/O, on the page's thread.
  Layout ReadLayout();
  SettingsRead ReadSettingsBlock();
  // The rest, on the user-interface thread.
  void ApplyLayout(const Layout& layout);
  void ApplySettings(const SettingsRead& read);
  // Runs on the user-interface thread while the page lives.
  void OnUiThread(std::function<void()> call);
  void RefreshSystemControls();
  void StartModeEffect(int mode);
  // The custom mode shows the per-key colours of the profile's chosen group.
  void ShowCustomColours();
  // The lighting state takes the setting's values; a new mode (or `restart`) starts its effect
  // from the beginning.
  void TakeLightSetting(const LightSetting& setting, bool restart);
  void ChangeSystemSettings(const std::function<void(KeyboardSystemSettings&)>& change);
  std::string LanguageText(const std::string& key);

  void StartLightingThread();
  void LightingLoop(os::Event& stop);
  // One step of the mode; false when a further step would change nothing until a key or the
  // sound comes.
  bool LightingStep(int mode);
  void WakeLighting();
  // Runs a per-key effect's step under the page lock.
  bool EffectStep();
  // The key glow as the effects index it: by key position.
  std::span<std::uint8_t, devices::keyboard::kEffectPositions> KeyLevels();

  void StartListener(bool receiver);
  void StopListener(bool receiver);
  void ListenerLoop(bool receiver, os::Event& stop);
  void OnListenerUsage(bool receiver, std::uint16_t usage);

  // The system controls, found once.
  struct Controls {
    DuiLib::CControlUI* polling[4] = {};
    DuiLib::CControlUI* repeatDelay[4] = {};
    DuiLib::CControlUI* repeatRate = nullptr;
    DuiLib::CControlUI* repeatRateValue = nullptr;
    DuiLib::CControlUI* delayLabel = nullptr;
    DuiLib::CControlUI* key6 = nullptr;
    DuiLib::CControlUI* wFlag = nullptr;
    DuiLib::CControlUI* winLock = nullptr;
    DuiLib::CControlUI* tryEdit = nullptr;
  } m_controls;
  std::vector<int> m_modeValues;  // guarded by m_pageLock: the mode code list the writes use

  CKeyboardProfiledata m_profile;
  profiles::NameTables m_names;
  devices::keyboard::PositionMaps m_maps;  // guarded by m_pageLock (the streaming reads it)
  std::vector<std::uint8_t> m_codeTable;   // as read at attach
  std::vector<KeyListEntry> m_keyList;
  KeyboardSystemSettings m_system;
  std::array<std::uint8_t, devices::keyboard::kBlockBytes> m_block{};  // guarded by m_pageLock
  std::atomic<int> m_activeBlock{0};
  std::atomic<bool> m_pageRefreshPosted{false};
  std::optional<std::uint8_t> m_rawModeCode;  // a device mode the list lacks, kept until changed
  int m_previousMode = -1;
  std::array<std::int32_t, 6> m_audioStyle{};
  std::array<std::uint8_t, 100> m_spectrum{};
  // Levels the music mode has not shown yet; a step takes them (and leaves 0), so the bars sink
  // when the sound stops. Guarded by m_pageLock, as is m_effects.
  std::array<std::int32_t, devices::keyboard::kSpectrumBands> m_freshSpectrum{};
  devices::keyboard::KeyboardEffects m_effects;
  int m_audioTotal = 0;
  std::function<void()> m_requestRefresh, m_attached;
  // Posted calls check it: the page may go before they run.
  std::shared_ptr<CTarnwellKeyboardDevice*> m_alive =
      std::make_shared<CTarnwellKeyboardDevice*>(this);

  // The lighting thread sleeps until the mode animates, the state changes or it is told to stop.
  os::WorkerThread m_lightingThread{"kb lighting"};
  os::Event m_lightingWake{os::Event::Mode::AutoReset};
  // Set with the wake when something besides the lighting state changes what a step shows (a key
  // press, the sound, the audio style).
  std::atomic<bool> m_lightingDirty{false};
  std::atomic<std::uint64_t> m_lightingSteps{0};

  os::WorkerThread m_listeners[2] = {os::WorkerThread("kb listener"),
                                     os::WorkerThread("kb rx listener")};

 public:
  // Animation steps the lighting thread ran (benchmarks and tests).
  std::uint64_t LightingSteps() const { return m_lightingSteps; }

 private:
  std::function<void()> m_onReactiveMode;
};
