#include "panels/LightControl.h"

#include <algorithm>
#include <charconv>

#include "platform/os/Trace.h"

using namespace DuiLib;

IMPLEMENT_DUICONTROL(CLightControlUI)

namespace {

// Row flags beyond the seven groups.
enum : unsigned {
  kSameMode = 1u << 0,     // the same-mode button may show
  kSpeedHidden = 1u << 1,  // the speed group is hidden as well
  kColourOff = 1u << 2,    // "light_color_layout" disabled
  kZzccShown = 1u << 3,    // the keyboard's ZZCC list
  kCustomShown = 1u << 4,  // the keyboard's custom-group list
  kAudioShown = 1u << 5,   // the audio mode list and the audio tab page
  kClockwise = 1u << 6,    // direction texts of the rotating modes
  kUpDown = 1u << 7,       // FXL "down to up", FXR "up to down"
  kDownUp = 1u << 8,       // FXL "up to down", FXR "down to up"
  kOutsideIn = 1u << 9,    // FXL "outside to inside", FXR "inside to outside"
};

// One mode row: the groups effect, multi-colour, colour, palette, brightness, speed and direction,
// each '1' enabled, '0' disabled, '-' left as it was.
struct ModeRow {
  std::initializer_list<int> modes;
  const char* groups;
  unsigned flags = 0;
};

const ModeRow kKeyboardRows[] = {
    {{1, 2}, "111111-"},
    {{3, 24}, "111111-", kClockwise},
    {{4}, "1000110", kColourOff | kSameMode},
    {{5, 23}, "1111110", kSameMode},
    {{6}, "1111100", kSameMode},
    {{7, 8, 9, 10, 13, 14, 15, 22, 25}, "1111110"},
    {{11, 26}, "1000110", kColourOff},
    {{12}, "100011-", kUpDown},
    {{16}, "1111100"},
    {{17}, "1000110", kSpeedHidden | kZzccShown | kColourOff},
    {{18}, "1000101", kColourOff | kOutsideIn},
    {{20}, "1011100", kSpeedHidden | kCustomShown},
    {{21}, "111111-", kDownUp},
    {{27}, "1000110"},
    {{28}, "1000000", kSameMode},
    {{29}, "111110-", kSpeedHidden | kAudioShown},
    {{30}, "1000100", kColourOff},
};

const ModeRow kMouseRows[] = {
    {{0, 5, 9}, "111111-"},
    {{1}, "1000110", kSameMode},
    {{2, 4, 6}, "1111110", kSameMode},
    {{3}, "1011100", kSameMode},
    {{7, 8}, "1000110"},
    {{10}, "1000000", kSameMode},
    {{11}, "111110-", kSpeedHidden | kAudioShown},
};

const ModeRow kSharedRows[] = {
    {{0}, "111111-"},
    {{1}, "1000110", kSameMode},
    {{2, 4}, "1111110", kSameMode},
    {{3}, "1011100", kSameMode},
    {{8}, "1000000", kSameMode},
};

const ModeRow kTypeFiveRows[] = {
    {{0, 2, 3}, "111111-"},
    {{1}, "101110-"},
    {{4}, "100011-"},
};

constexpr ModeRow kOtherMode{{}, "1000000"};

template <std::size_t N>
const ModeRow& RowOf(const ModeRow (&rows)[N], int mode) {
  for (const ModeRow& row : rows)
    if (std::find(row.modes.begin(), row.modes.end(), mode) != row.modes.end()) return row;
  return kOtherMode;
}

constexpr std::string_view kGroupNames[] = {
    "lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
    "deng_light_layout",  "deng_speed_layout", "deng_fx_layout"};

std::string Decimal(int v) {
  return std::to_string(v);
}

}  // namespace

void* CLightControlUI::GetInterface(std::string_view name) {
  if (name == "LightControl") return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CLightControlUI::SetInternVisible(bool visible) {
  CHorizontalLayoutUI::SetInternVisible(visible);
  if (visible && IsVisible()) Reselect();
}

void CLightControlUI::Reselect() {
  const std::pair<const char*, int> shown[] = {{"light_combo_modeSelect", m_mode},
                                               {"light_combo_ZZCCmodeSelect", m_zzcc},
                                               {"light_combo_custommodeSelect", m_group},
                                               {"light_combo_audiomodeSelect", m_audio.audioMode}};
  for (const auto& [name, index] : shown)
    if (index >= 0 && ComboSelection(name) != index) SelectCombo(name, index);
}

CControlUI* CLightControlUI::Find(std::string_view name) {
  if (const auto it = m_cache.find(name); it != m_cache.end()) return it->second;
  CControlUI* c = m_pManager ? m_pManager->FindSubControlByName(this, name) : nullptr;
  // Only controls that exist are kept: a layout built later may still bring the others.
  if (c) m_cache.emplace(std::string(name), c);
  return c;
}

void CLightControlUI::SetChildText(std::string_view name, std::string_view text) {
  if (CControlUI* c = Find(name)) c->SetText(text);
}

std::string CLightControlUI::ChildText(std::string_view name) {
  CControlUI* c = Find(name);
  return c ? c->GetText() : std::string();
}

void CLightControlUI::SelectCombo(std::string_view name, int index) {
  if (auto* combo = As<CComboUI>(name, "Combo")) combo->SelectItem(index, false, false);
}

int CLightControlUI::ComboSelection(std::string_view name) {
  auto* combo = As<CComboUI>(name, "Combo");
  return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::EnableChild(std::string_view name, bool on) {
  if (CControlUI* c = Find(name)) c->SetEnabled(on);
}

void CLightControlUI::ShowChild(std::string_view name, bool on) {
  if (CControlUI* c = Find(name)) c->SetVisible(on);
}

void CLightControlUI::SelectSilently(std::string_view name, bool on) {
  if (auto* option = As<COptionUI>(name, "Option")) option->Selected(on, false);
}

bool CLightControlUI::IsSelected(std::string_view name) {
  auto* option = As<COptionUI>(name, "Option");
  return option && option->IsSelected();
}

// ---- the light setting ----

void CLightControlUI::SetModeNames(const std::vector<std::string>& names,
                                   const std::vector<bool>& visible, int maxBrightness,
                                   int maxSpeed) {
  auto* combo = As<CComboUI>("light_combo_modeSelect", "Combo");
  if (!combo) return;
  combo->RemoveAll();
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* item = new CListLabelElementUI;
    item->SetFixedHeight(30);
    item->SetResourceText(true);
    item->SetText(names[i]);
    item->SetUserData(names[i]);
    item->SetVisible(i < visible.size() && visible[i]);
    combo->Add(item);
  }
  auto* light = As<CProgressUI>("deng_light_slider", "Progress");
  if (!light) return;
  light->SetMaxValue(maxBrightness);
  if (auto* speed = As<CProgressUI>("deng_speed_slider", "Progress")) speed->SetMaxValue(maxSpeed);
}

void CLightControlUI::ShowLightSetting(const LightSetting& s) {
  SelectMode(s.mode);
  SetBrightness(s.brightness);
  SetSpeed(s.speed);
  SetRedText(Decimal(s.red));
  SetGreenText(Decimal(s.green));
  SetBlueText(Decimal(s.blue));
  const std::uint32_t c = Argb(s.red, s.green, s.blue);
  SetPaletteColour(c);
  SetColourButton(c);
  SetMultiColour(s.multiColour != 0);
  SetDirection(s.direction);
  SelectZzccMode(s.zzccLedMode);
  ApplyModeLayout(m_type, s.mode);
}

void CLightControlUI::SelectMode(int mode) {
  m_mode = mode;
  SelectCombo("light_combo_modeSelect", mode);
  ApplyModeLayout(m_type, mode);
}

int CLightControlUI::CurrentMode() {
  return ComboSelection("light_combo_modeSelect");
}

void CLightControlUI::SelectCustomGroup(int n) {
  m_group = n;
  SelectCombo("light_combo_custommodeSelect", n);
}

int CLightControlUI::CurrentCustomGroup() {
  return ComboSelection("light_combo_custommodeSelect");
}

void CLightControlUI::SelectZzccMode(int n) {
  m_zzcc = n;
  SelectCombo("light_combo_ZZCCmodeSelect", n);
}

int CLightControlUI::CurrentZzccMode() {
  return ComboSelection("light_combo_ZZCCmodeSelect");
}

void CLightControlUI::SetBrightness(int v) {
  auto* slider = As<CProgressUI>("deng_light_slider", "Progress");
  if (!slider) return;
  slider->SetValue(v);
  // The level is written beside the slider as well, as the slider took it.
  SetChildText("deng_light_value_label", Decimal(slider->GetValue()));
}

int CLightControlUI::CurrentBrightness() {
  auto* slider = As<CProgressUI>("deng_light_slider", "Progress");
  return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int v) {
  auto* slider = As<CProgressUI>("deng_speed_slider", "Progress");
  if (!slider) return;
  slider->SetValue(v);
  // The level is written beside the slider as well, as the slider took it.
  SetChildText("deng_speed_value_label", Decimal(slider->GetValue()));
}

int CLightControlUI::CurrentSpeed() {
  auto* slider = As<CProgressUI>("deng_speed_slider", "Progress");
  return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetPaletteColour(std::uint32_t c) {
  if (auto* palette = As<CColorPaletteUI>("deng_Color_Pallet", "ColorPalette"))
    palette->SetSelectColor(c);
  SetColourButton(c);
}

std::uint32_t CLightControlUI::PaletteColour() {
  auto* palette = As<CColorPaletteUI>("deng_Color_Pallet", "ColorPalette");
  return palette ? palette->GetSelectColor() : 0xFF000000u;
}

std::uint32_t CLightControlUI::PresetColour(int n) {
  CControlUI* c = Find("color_option_" + std::to_string(n));
  return c ? c->GetBkColor() : 0;
}

void CLightControlUI::SetColourButton(std::uint32_t c) {
  if (CControlUI* button = Find("deng_colordp_btn")) button->SetBkColor(c);
}

void CLightControlUI::SetMultiColour(bool on) {
  SelectSilently("deng_7color_check", on);
}

bool CLightControlUI::MultiColour() {
  return IsSelected("deng_7color_check");
}

void CLightControlUI::SetDirection(int d) {
  SelectSilently("deng_FXL_check", d != 0);
  SelectSilently("deng_FXR_check", d == 0);
}

void CLightControlUI::ShowSameMode(bool on) {
  ShowChild("deng_same_mode", m_syncAvailable && on);
}

void CLightControlUI::SetSyncAvailable(bool on) {
  m_syncAvailable = on;
  const int current = CurrentMode();
  ApplyModeLayout(m_type, current >= 0 ? current : m_mode);
}

void CLightControlUI::SetDirectionTexts(std::string_view fxl, std::string_view fxr) {
  for (const auto& [name, text] : {std::pair{"deng_FXL_check", fxl}, {"deng_FXR_check", fxr}})
    if (CControlUI* c = Find(name)) {
      c->SetResourceText(true);
      c->SetText(text);
    }
}

void CLightControlUI::SelectColourTab(int page) {
  if (auto* tabs = As<CTabLayoutUI>("light_color_tablayout", "TabLayout"))
    tabs->SelectItem(page, false);
}

void CLightControlUI::ApplyModeLayout(int type, int mode) {
  const ModeRow* row = nullptr;
  switch (type) {
    case 1:
      ShowChild("lightcustom_layout", false);
      ShowSameMode(false);
      EnableChild("deng_fx_layout", true);
      ShowChild("deng_speed_layout", true);
      ShowChild("light_combo_ZZCCmodeSelectLayout", false);
      EnableChild("light_color_layout", true);
      SetDirectionTexts("light_set_right_to_left_text", "light_set_left_to_right_text");
      ShowChild("light_combo_AudiomodeSelectLayout", false);
      SelectColourTab(0);
      row = &RowOf(kKeyboardRows, mode);
      break;
    case 2:
      ShowChild("light_combo_AudiomodeSelectLayout", false);
      SelectColourTab(0);
      ShowChild("deng_speed_layout", true);
      ShowSameMode(false);
      EnableChild("deng_fx_layout", true);
      SetDirectionTexts("light_set_down_to_up_text", "light_set_up_to_down_text");
      row = &RowOf(kMouseRows, mode);
      break;
    case 3:
    case 4:
    case 7:
      ShowSameMode(false);
      EnableChild("deng_fx_layout", true);
      row = &RowOf(kSharedRows, mode);
      break;
    case 5:
      row = &RowOf(kTypeFiveRows, mode);
      break;
    default:
      return;
  }
  for (std::size_t i = 0; i < std::size(kGroupNames); ++i) {
    const char state = row->groups[i];
    if (state == '-') continue;
    // The fifth table leaves the direction group alone altogether.
    if (type == 5 && i == 6) continue;
    EnableChild(kGroupNames[i], state == '1');
  }
  const unsigned f = row->flags;
  if (f & kSameMode) ShowSameMode(true);
  if (f & kSpeedHidden) ShowChild("deng_speed_layout", false);
  if (f & kColourOff) EnableChild("light_color_layout", false);
  if (f & kZzccShown) ShowChild("light_combo_ZZCCmodeSelectLayout", true);
  if (f & kCustomShown) ShowChild("lightcustom_layout", true);
  if (f & kAudioShown) {
    ShowChild("light_combo_AudiomodeSelectLayout", true);
    SelectColourTab(1);
  }
  if (f & kClockwise) SetDirectionTexts("light_set_clockwise_text", "light_set_anticlockwise_text");
  if (f & kUpDown) SetDirectionTexts("light_set_down_to_up_text", "light_set_up_to_down_text");
  if (f & kDownUp) SetDirectionTexts("light_set_up_to_down_text", "light_set_down_to_up_text");
  if (f & kOutsideIn)
    SetDirectionTexts("light_set_outside_to_inside_text", "light_set_inside_to_outside_text");
  Reselect();
}

// ---- the audio-reactive section ----

bool CLightControlUI::SetAudioLightInfo(const AudioLightSetting& s) {
  auto* mode = As<CComboUI>("light_combo_audiomodeSelect", "Combo");
  if (!mode) {
    os::Trace(" SetAudioLightInfo control is NULL");
    return false;
  }
  CControlUI* button = Find("deng_audiocolordp_btn");
  if (!button) {
    os::Trace("GetAudioLightInfo control is NULL");
    return false;
  }
  m_audio = s;
  mode->SelectItem(s.audioMode, false, false);
  std::uint8_t r = s.bkRed, g = s.bkGreen, b = s.bkBlue;
  if (s.colourType != 0) {
    r = s.fgRed, g = s.fgGreen, b = s.fgBlue;
    SelectSilently("audio_BkColor_check", false);
    SelectSilently("audio_FgColor_check", true);
    EnableChild("deng_7audiocolor_check", true);
    SelectSilently("deng_7audiocolor_check", s.sevenColour != 0);
  } else {
    SelectSilently("audio_BkColor_check", true);
    SelectSilently("audio_FgColor_check", false);
    EnableChild("deng_7audiocolor_check", false);
  }
  SetChildText("deng_audioedit_R", Decimal(r));
  SetChildText("deng_audioedit_G", Decimal(g));
  SetChildText("deng_audioedit_B", Decimal(b));
  const std::uint32_t c = Argb(r, g, b);
  if (auto* palette = As<CColorPaletteUI>("deng_audioColor_Pallet", "ColorPalette"))
    palette->SetSelectColor(c);
  button->SetBkColor(c);
  const bool colours = s.audioMode != 3;
  EnableChild("light_audiocolor_layout", colours);
  EnableChild("audiocolorpallet_layout", colours);
  return true;
}

std::optional<AudioLightSetting> CLightControlUI::GetAudioLightInfo(bool takeColour) {
  auto* mode = As<CComboUI>("light_combo_audiomodeSelect", "Combo");
  CControlUI* button = Find("deng_audiocolordp_btn");
  if (!mode || !button || !As<COptionUI>("deng_7audiocolor_check", "Option") ||
      !As<COptionUI>("audio_BkColor_check", "Option") ||
      !As<COptionUI>("audio_FgColor_check", "Option")) {
    os::Trace("GetAudioLightInfo control is NULL");
    return std::nullopt;
  }
  // A list out of sight has no selection: the mode stays as it was shown.
  if (mode->GetCurSel() >= 0) m_audio.audioMode = static_cast<std::uint8_t>(mode->GetCurSel());
  m_audio.sevenColour = IsSelected("deng_7audiocolor_check") ? 1 : 0;
  // Both checks selected (one was just chosen): the side that was not current wins.
  const bool bk = IsSelected("audio_BkColor_check");
  const bool fg = IsSelected("audio_FgColor_check");
  m_audio.colourType = bk && (m_audio.colourType != 0 || !fg) ? 0 : 1;
  if (takeColour) {
    const std::uint32_t c = button->GetBkColor();
    const auto r = static_cast<std::uint8_t>(c >> 16), g = static_cast<std::uint8_t>(c >> 8),
               b = static_cast<std::uint8_t>(c);
    if (m_audio.colourType != 0)
      m_audio.fgRed = r, m_audio.fgGreen = g, m_audio.fgBlue = b;
    else
      m_audio.bkRed = r, m_audio.bkGreen = g, m_audio.bkBlue = b;
  }
  if (mode->GetCurSel() >= 0) m_audio.audioMode = static_cast<std::uint8_t>(mode->GetCurSel());
  return m_audio;
}

std::uint32_t CLightControlUI::AudioPresetColour(int n) {
  CControlUI* c = Find("audiocolor_option_" + std::to_string(n));
  return c ? c->GetBkColor() : 0;
}

std::uint32_t CLightControlUI::AudioPaletteColour() {
  auto* palette = As<CColorPaletteUI>("deng_audioColor_Pallet", "ColorPalette");
  return palette ? palette->GetSelectColor() : 0xFF000000u;
}

std::optional<std::string> CLightControlUI::AudioColourText(int i) {
  CControlUI* edits[] = {Find("deng_audioedit_R"), Find("deng_audioedit_G"),
                         Find("deng_audioedit_B")};
  if (!edits[0] || !edits[1] || !edits[2]) {
    os::Trace("GetLightAudioColor control is NULL");
    return std::nullopt;
  }
  if (i < 0 || i > 2) return std::string();
  return edits[i]->GetText();
}

std::uint8_t CLightControlUI::ColourNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits past what a number holds are far above 255 all the same.
  if (error == std::errc::result_out_of_range) return text.front() == '-' ? 0 : 255;
  if (error != std::errc()) return 0;
  (void)end;
  return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}
