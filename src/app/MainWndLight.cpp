// The main window's part in lighting: every change made on the current page's lighting panel is
// patched into the page's LightSetting (or AudioLightSetting), kept in its profile, shown again and
// written to the device; the keyboard's per-key colours are painted on its key picture.
#include <algorithm>

#include "app/MainWnd.h"
#include "devices/KeyboardDevice.h"
#include "panels/LightControl.h"
#include "platform/os/Trace.h"
#include "windows/DeviceKeyButton.h"

using namespace DuiLib;

namespace {

constexpr int kPanelKeyboard = 1;
constexpr int kCustomMode = 20;  // the keyboard's per-key colour mode

CTarnwellKeyboardDevice* KeyboardOf(CTarnwellUSBDevice& page) {
  return static_cast<CTarnwellKeyboardDevice*>(page.GetInterface("TarnwellKeyboardDevice"));
}

std::uint8_t Red(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 16);
}
std::uint8_t Green(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 8);
}
std::uint8_t Blue(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb);
}

void SetColour(LightSetting& s, std::uint32_t argb) {
  s.red = Red(argb);
  s.green = Green(argb);
  s.blue = Blue(argb);
  s.multiColour = 0;
}

void ShowColourTexts(CLightControlUI& panel, const LightSetting& s) {
  panel.SetRedText(std::to_string(s.red));
  panel.SetGreenText(std::to_string(s.green));
  panel.SetBlueText(std::to_string(s.blue));
}

// An LED colour entry as the page keeps it: red in the low byte, brightness in the high one.
std::uint32_t LedEntry(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t level) {
  return r | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(level) << 24;
}

}  // namespace

CTarnwellUSBDevice* CMainWnd::CurrentLightPage(CLightControlUI*& panel) {
  CTarnwellUSBDevice* page = CurrentPage();
  panel = page ? page->LightPanel() : nullptr;
  return panel ? page : nullptr;
}

void CMainWnd::StoreLight(CTarnwellUSBDevice& page, const LightSetting& s) {
  page.SetLightParameters(s);
  // The keyboard's profile keeps the page's lighting; the file follows on the save.
  if (CTarnwellKeyboardDevice* keyboard = KeyboardOf(page)) keyboard->Profile().SetLightInfo(s);
  page.SaveProfile();
  page.ShowProfile();
}

void CMainWnd::WriteLight(CTarnwellUSBDevice& page) {
  if (!page.Channel().IsOpen()) return;
  page.Worker().Post([p = &page, w = m_screenWidth, h = m_screenHeight](os::Event&) {
    p->WriteLightingToDevice(w, h);
  });
}

void CMainWnd::OnLightMode(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const int mode = panel->CurrentMode();
  if (mode < 0) return;
  LightSetting s = page->GetLightParameters();
  s.mode = static_cast<std::uint8_t>(mode);
  page->SetLightSync(0);
  panel->SelectMode(mode);
  StoreLight(*page, s);
  WriteLight(*page);
}

void CMainWnd::OnLightZzcc(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page || panel->PanelType() != kPanelKeyboard) return;
  const int n = panel->CurrentZzccMode();
  if (n < 0) return;
  LightSetting s = page->GetLightParameters();
  s.zzccLedMode = static_cast<std::uint8_t>(n);
  panel->SelectZzccMode(n);
  StoreLight(*page, s);
  WriteLight(*page);
}

void CMainWnd::OnLightSlider(TNotifyUI&, int speed) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  LightSetting s = page->GetLightParameters();
  page->SetLightSync(0);
  if (speed) {
    const int v = panel->CurrentSpeed();
    s.speed = static_cast<std::uint8_t>(v);
    panel->SetSpeed(v);
  } else {
    const int v = panel->CurrentBrightness();
    s.brightness = static_cast<std::uint8_t>(v);
    panel->SetBrightness(v);
  }
  StoreLight(*page, s);
  WriteLight(*page);
}

void CMainWnd::OnLightPalette(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const std::uint32_t c = panel->PaletteColour();
  LightSetting s = page->GetLightParameters();
  SetColour(s, c);
  page->SetLightSync(0);
  StoreLight(*page, s);
  ShowColourTexts(*panel, s);
  panel->SetMultiColour(false);
  panel->SetColourButton(c);
  WriteLight(*page);
  PaintSelectedKeys(*page);
}

void CMainWnd::OnLightPreset(TNotifyUI&, int n) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  // A preset leaves synchronised lighting running: it only changes the colour kept for later.
  const std::uint32_t c = panel->PresetColour(n);
  LightSetting s = page->GetLightParameters();
  SetColour(s, c);
  StoreLight(*page, s);
  ShowColourTexts(*panel, s);
  panel->SetMultiColour(false);
  panel->SetPaletteColour(CLightControlUI::Argb(s.red, s.green, s.blue));
  WriteLight(*page);
  PaintSelectedKeys(*page);
}

void CMainWnd::OnLightEdit(TNotifyUI&, int component) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const std::string text = component == 0   ? panel->RedText()
                           : component == 1 ? panel->GreenText()
                                            : panel->BlueText();
  const std::uint8_t v = CLightControlUI::ColourNumber(text);
  // The edit shows what is stored: a number outside 0..255 is cut to the nearer end.
  const std::string shown = std::to_string(v);
  if (component == 0)
    panel->SetRedText(shown);
  else if (component == 1)
    panel->SetGreenText(shown);
  else
    panel->SetBlueText(shown);
  LightSetting s = page->GetLightParameters();
  (component == 0 ? s.red : component == 1 ? s.green : s.blue) = v;
  s.multiColour = 0;
  page->SetLightSync(0);
  StoreLight(*page, s);
  panel->SetMultiColour(false);
  panel->SetPaletteColour(CLightControlUI::Argb(s.red, s.green, s.blue));
  WriteLight(*page);
  PaintSelectedKeys(*page);
}

void CMainWnd::OnLightMultiColour(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const bool on = panel->MultiColour();
  LightSetting s = page->GetLightParameters();
  s.multiColour = on ? 1 : 0;
  page->SetLightSync(0);
  panel->SetMultiColour(on);
  StoreLight(*page, s);
  WriteLight(*page);
}

void CMainWnd::OnLightDirection(TNotifyUI&, int direction) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  LightSetting s = page->GetLightParameters();
  s.direction = static_cast<std::uint8_t>(direction);
  page->SetLightSync(0);
  panel->SetDirection(direction);
  StoreLight(*page, s);
  WriteLight(*page);
}

void CMainWnd::OnLightCustomGroup(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  CTarnwellKeyboardDevice* keyboard = page ? KeyboardOf(*page) : nullptr;
  if (!keyboard || panel->PanelType() != kPanelKeyboard) return;
  const int n = panel->CurrentCustomGroup();
  if (n < 0 || n >= profiles::kMaxCustomGroups) return;
  CKeyboardProfiledata& profile = keyboard->Profile();
  panel->SelectCustomGroup(n);
  profile.SetCustomGroupIndex(n);
  keyboard->SaveProfile();
  const int group = std::clamp(profile.GetCustomGroupIndex(), 0, profiles::kMaxCustomGroups - 1);
  const std::vector<LightColor> colours =
      profile.GetCustomColours(group, static_cast<int>(keyboard->LedCount()));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const LightColor& c = colours[i];
    keyboard->SetLedColour(static_cast<int>(i), LedEntry(c.red, c.green, c.blue, c.alpha));
  }
  panel->SelectCustomGroup(group);
  keyboard->RefreshLightButtons();
}

void CMainWnd::OnCustomColourFill(TNotifyUI&, int lit) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  CTarnwellKeyboardDevice* keyboard = page ? KeyboardOf(*page) : nullptr;
  if (!keyboard || panel->PanelType() != kPanelKeyboard) return;
  const LightSetting s = keyboard->GetLightParameters();
  const LightColor colour = lit ? LightColor{s.red, s.green, s.blue, 255} : LightColor{0, 0, 0, 0};
  std::vector<LightColor> colours(CTarnwellUSBDevice::kKeyPositions, colour);
  for (std::size_t i = 0; i < colours.size(); ++i)
    keyboard->SetLedColour(static_cast<int>(i),
                           LedEntry(colour.red, colour.green, colour.blue, colour.alpha));
  keyboard->RefreshLightButtons();
  const int group = panel->CurrentCustomGroup();
  if (group < 0 || group >= profiles::kMaxCustomGroups) return;
  SaveCustomColours(*keyboard, colours, group);
}

void CMainWnd::SaveCustomColours(CTarnwellKeyboardDevice& keyboard,
                                 const std::vector<LightColor>& colours, int group) {
  keyboard.Profile().SetCustomColours(colours, group);
  keyboard.SaveProfile();
  if (!keyboard.Channel().IsOpen()) return;
  keyboard.Worker().Post([k = &keyboard, colours](os::Event&) {
    if (!k->WriteCustomColours(colours)) os::Trace("custom colours not written");
  });
}

void CMainWnd::OnKeyLightSelect(TNotifyUI&, int) {
  if (CTarnwellUSBDevice* page = CurrentPage()) PaintSelectedKeys(*page);
}

void CMainWnd::PaintSelectedKeys(CTarnwellUSBDevice& page) {
  CLightControlUI* panel = page.LightPanel();
  CTarnwellKeyboardDevice* keyboard = KeyboardOf(page);
  if (!keyboard || !panel || panel->PanelType() != kPanelKeyboard) return;
  const LightSetting s = keyboard->GetLightParameters();
  if (s.mode != kCustomMode) return;
  // The keys the drag selected take the panel's colour; the rest of the group stays.
  CKeyboardProfiledata& profile = keyboard->Profile();
  const int group = std::clamp(profile.GetCustomGroupIndex(), 0, profiles::kMaxCustomGroups - 1);
  std::vector<LightColor> colours =
      profile.GetCustomColours(group, static_cast<int>(CTarnwellUSBDevice::kKeyPositions));
  const std::vector<CDeviceKeyButtonUI*>& keys = keyboard->KeyButtons();
  bool painted = false;
  for (std::size_t p = 0; p < keys.size() && p < colours.size(); ++p) {
    if (!keys[p] || !keys[p]->IsSelected()) continue;
    colours[p] = LightColor{s.red, s.green, s.blue, 255};
    keyboard->SetLedColour(static_cast<int>(p), LedEntry(s.red, s.green, s.blue, 255));
    painted = true;
  }
  if (!painted) return;
  keyboard->RefreshLightButtons();
  SaveCustomColours(*keyboard, colours, group);
}

// ---- the audio-reactive section ----

void CMainWnd::StoreAudioLight(CTarnwellUSBDevice& page, const AudioLightSetting& s) {
  page.SetAudioLightParameters(s);
  if (CTarnwellKeyboardDevice* keyboard = KeyboardOf(page))
    keyboard->Profile().SetAudioLightInfo(s);
  page.SaveProfile();
  page.ShowProfile();
}

void CMainWnd::OnAudioMode(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  StoreAudioLight(*page, page->GetAudioLightParameters(true));
  page->ResetAudioWorkingState();
}

void CMainWnd::OnAudioPalette(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const std::uint32_t c = panel->AudioPaletteColour();
  AudioLightSetting s = page->GetAudioLightParameters(true);
  if (s.colourType != 0)
    s.fgRed = Red(c), s.fgGreen = Green(c), s.fgBlue = Blue(c);
  else
    s.bkRed = Red(c), s.bkGreen = Green(c), s.bkBlue = Blue(c);
  StoreAudioLight(*page, s);
}

void CMainWnd::OnAudioEdit(TNotifyUI&, int component) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const std::optional<std::string> text = panel->AudioColourText(component);
  if (!text) return;
  const std::uint8_t v = CLightControlUI::ColourNumber(*text);
  AudioLightSetting s = page->GetAudioLightParameters(false);
  const auto i = static_cast<std::size_t>(std::clamp(component, 0, 2));
  std::uint8_t* const foreground[] = {&s.fgRed, &s.fgGreen, &s.fgBlue};
  std::uint8_t* const background[] = {&s.bkRed, &s.bkGreen, &s.bkBlue};
  if (s.colourType != 0) {
    *foreground[i] = v;
    s.sevenColour = 0;
  } else {
    *background[i] = v;
  }
  StoreAudioLight(*page, s);
}

void CMainWnd::OnAudioPreset(TNotifyUI&, int n) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  const std::uint32_t c = panel->AudioPresetColour(n);
  AudioLightSetting s = page->GetAudioLightParameters(true);
  if (s.colourType != 0) {
    s.fgRed = Red(c), s.fgGreen = Green(c), s.fgBlue = Blue(c);
    s.sevenColour = 0;
  } else {
    s.bkRed = Red(c), s.bkGreen = Green(c), s.bkBlue = Blue(c);
  }
  StoreAudioLight(*page, s);
}

void CMainWnd::OnAudioSide(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  StoreAudioLight(*page, page->GetAudioLightParameters(false));
}

void CMainWnd::OnAudioBackgroundOff(TNotifyUI&, int) {
  CLightControlUI* panel = nullptr;
  CTarnwellUSBDevice* page = CurrentLightPage(panel);
  if (!page) return;
  AudioLightSetting s = page->GetAudioLightParameters(true);
  s.bkRed = s.bkGreen = s.bkBlue = 0;
  StoreAudioLight(*page, s);
}
