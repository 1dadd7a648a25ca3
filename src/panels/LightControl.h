#pragma once
// The lighting panel of a device page: shows the page's LightSetting (mode, brightness, speed,
// colour, multi-colour, direction, the keyboard's ZZCC mode and custom group) and the
// audio-reactive AudioLightSetting, and enables or hides its groups by the device kind and the
// chosen mode. The page owns the LightSetting; the panel keeps only its copy of the audio setting.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dui/UIlib.h"
#include "profiles/LightSetting.h"

class CLightControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CLightControlUI)
  std::string_view GetClass() const override { return "LightControl"; }
  void* GetInterface(std::string_view name) override;
  // A list out of sight takes no selection: the panel selects what it shows once it is in sight.
  void SetInternVisible(bool visible = true) override;

  // The page's device kind: 1 keyboard, 2 mouse, 3, 4 and 7 the pad and headset table, 5 its own.
  void SetPanelType(int type) { m_type = type; }
  int PanelType() const { return m_type; }
  // Rebuilds the mode list (item index = mode number, hidden items included) and the slider ranges.
  void SetModeNames(const std::vector<std::string>& names, const std::vector<bool>& visible,
                    int maxBrightness, int maxSpeed);
  void ShowLightSetting(const LightSetting& s);

  void SelectMode(int mode);
  int CurrentMode();
  void SelectCustomGroup(int n);
  int CurrentCustomGroup();
  void SetBrightness(int v);
  int CurrentBrightness();
  void SetSpeed(int v);
  int CurrentSpeed();
  void SetRedText(std::string_view text) { SetChildText("deng_edit_R", text); }
  std::string RedText() { return ChildText("deng_edit_R"); }
  void SetGreenText(std::string_view text) { SetChildText("deng_edit_G", text); }
  std::string GreenText() { return ChildText("deng_edit_G"); }
  void SetBlueText(std::string_view text) { SetChildText("deng_edit_B", text); }
  std::string BlueText() { return ChildText("deng_edit_B"); }
  void SelectZzccMode(int n);
  int CurrentZzccMode();
  // Colours are 0xFFRRGGBB.
  void SetPaletteColour(std::uint32_t c);
  std::uint32_t PaletteColour();
  std::uint32_t PresetColour(int n);
  void SetColourButton(std::uint32_t c);
  void SetMultiColour(bool on);
  bool MultiColour();
  void SetDirection(int d);
  void ShowSameMode(bool on);
  void SetSyncAvailable(bool on);
  bool SyncAvailable() const { return m_syncAvailable; }
  void ApplyModeLayout(int type, int mode);

  // The audio-reactive section. A layout without the controls these need gives false (or nothing)
  // and a trace line.
  bool SetAudioLightInfo(const AudioLightSetting& s);
  std::optional<AudioLightSetting> GetAudioLightInfo(bool takeColour);
  const AudioLightSetting& AudioCopy() const { return m_audio; }
  std::uint32_t AudioPresetColour(int n);
  std::uint32_t AudioPaletteColour();
  std::optional<std::string> AudioColourText(int i);

  // A typed colour component: decimal, clamped to 0..255; empty or not a number gives 0.
  static std::uint8_t ColourNumber(std::string_view text);
  // 0xFFRRGGBB from the components and back.
  static std::uint32_t Argb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           b;
  }

  // A named child of the panel; null when the layout has none.
  DuiLib::CControlUI* Find(std::string_view name);

 private:
  template <typename T>
  T* As(std::string_view name, std::string_view iface) {
    DuiLib::CControlUI* c = Find(name);
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
  }
  void SetChildText(std::string_view name, std::string_view text);
  std::string ChildText(std::string_view name);
  void SelectCombo(std::string_view name, int index);
  int ComboSelection(std::string_view name);
  void EnableChild(std::string_view name, bool on);
  void ShowChild(std::string_view name, bool on);
  void SelectSilently(std::string_view name, bool on);
  bool IsSelected(std::string_view name);
  void SetDirectionTexts(std::string_view fxl, std::string_view fxr);
  void SelectColourTab(int page);
  // Selects the shown mode, ZZCC mode, custom group and audio mode where a list lost them.
  void Reselect();

  int m_type = 0;
  bool m_syncAvailable = false;
  AudioLightSetting m_audio;
  // What the lists show, kept for when they come into sight; -1 for nothing.
  int m_mode = -1, m_zzcc = -1, m_group = -1;
  std::map<std::string, DuiLib::CControlUI*, std::less<>> m_cache;
};
