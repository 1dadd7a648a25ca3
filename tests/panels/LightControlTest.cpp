// The lighting panel on a real window: the mode rule tables, showing a setting without feeding
// back into the handlers, the audio-reactive section and its missing controls, typed numbers.
#include <QFile>

#include "panels/LightControl.h"
#include "panels/LightPanelLayout.h"
#include "platform/dui/DuiTest.h"

using namespace duitest;

namespace {

std::string SkinLayout() {
  QFile file(QString(HALVEX_SKIN_DIR) + "/XML/CustomControlXML/LightControl.xml");
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class LightPanel : public testing::Test {
 protected:
  // The skin's panel, or a panel without the audio-reactive controls.
  void Open(bool withAudio = true) {
    window_ = std::make_unique<TestWindow>(withAudio ? SkinLayout() : kAudiolessLightPanelXml);
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (EqualsAsciiNoCase(tag, "LightControl")) return panel_ = new CLightControlUI;
      return nullptr;
    };
    window_->Create(0, "panel", WS_POPUP, 0, 0, 0, 800, 360);
    ASSERT_NE(panel_, nullptr);
    window_->ShowWindow(true, true);
    Settle();
    std::vector<std::string> names;
    for (int i = 0; i < 31; ++i) names.push_back("mode_" + std::to_string(i));
    panel_->SetModeNames(names, std::vector<bool>(names.size(), true), 4, 4);
    window_->Clear();
  }
  void TearDown() override {
    window_.reset();
    Settle();
  }
  CControlUI* Named(std::string_view name) { return panel_->Find(name); }
  bool Enabled(std::string_view name) { return Named(name)->IsEnabled(); }
  bool Shown(std::string_view name) { return Named(name)->IsVisible(); }
  int Tab() { return static_cast<CTabLayoutUI*>(Named("light_color_tablayout"))->GetCurSel(); }
  // Effect, multi-colour, colour, palette, brightness, speed, direction: '1' enabled.
  std::string Groups() {
    std::string s;
    for (const char* name :
         {"lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
          "deng_light_layout", "deng_speed_layout", "deng_fx_layout"})
      s += Enabled(name) ? '1' : '0';
    return s;
  }

  std::unique_ptr<TestWindow> window_;
  CLightControlUI* panel_ = nullptr;
};

TEST_F(LightPanel, ModeRulesEnableAndShowTheGroupsOfEachMode) {
  Open();
  struct Case {
    int type, mode;
    const char* groups;
    bool speedShown, zzcc, custom, audio;
    int tab;
  };
  const Case cases[] = {
      // Keyboard modes 0 and 19 leave only the effect list.
      {1, 0, "1000000", true, false, false, false, 0},
      {1, 19, "1000000", true, false, false, false, 0},
      {1, 31, "1000000", true, false, false, false, 0},
      {1, 1, "1111111", true, false, false, false, 0},
      {1, 17, "1000110", false, true, false, false, 0},
      {1, 20, "1011100", false, false, true, false, 0},
      {1, 29, "1111101", false, false, false, true, 1},
      {1, 18, "1000101", true, false, false, false, 0},
      {2, 11, "1111101", false, false, false, true, 1},
      {2, 3, "1011100", true, false, false, false, 0},
      {7, 8, "1000000", true, false, false, false, 0},
      {3, 0, "1111111", true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    // A mode that hides or switches something, then the case: the baseline puts it back.
    panel_->ApplyModeLayout(1, 29);
    panel_->ApplyModeLayout(1, 17);
    panel_->ApplyModeLayout(1, 20);
    panel_->ApplyModeLayout(c.type, c.mode);
    const std::string at = "type " + std::to_string(c.type) + " mode " + std::to_string(c.mode);
    EXPECT_EQ(Groups(), c.groups) << at;
    if (c.type == 3 || c.type == 7) continue;  // their table touches no visibility
    EXPECT_EQ(Shown("deng_speed_layout"), c.speedShown) << at;
    EXPECT_EQ(Shown("light_combo_AudiomodeSelectLayout"), c.audio) << at;
    EXPECT_EQ(Tab(), c.tab) << at;
    if (c.type != 1) continue;
    EXPECT_EQ(Shown("light_combo_ZZCCmodeSelectLayout"), c.zzcc) << at;
    EXPECT_EQ(Shown("lightcustom_layout"), c.custom) << at;
  }
  // Mode 4 turns the whole colour group off; direction texts follow the mode.
  panel_->ApplyModeLayout(1, 4);
  EXPECT_FALSE(Enabled("light_color_layout"));
  panel_->ApplyModeLayout(1, 3);
  EXPECT_TRUE(Enabled("light_color_layout"));
  EXPECT_EQ(Named("deng_FXL_check")->GetText(), "light_set_clockwise_text");
  panel_->ApplyModeLayout(1, 1);
  EXPECT_EQ(Named("deng_FXL_check")->GetText(), "light_set_right_to_left_text");
}

TEST_F(LightPanel, TheSameModeButtonShowsOnlyWithASecondDeviceAndAtOnce) {
  Open();
  panel_->SetPanelType(1);
  panel_->SelectMode(5);  // a mode whose row offers the button
  EXPECT_FALSE(Shown("deng_same_mode"));
  panel_->SetSyncAvailable(true);
  EXPECT_TRUE(Shown("deng_same_mode"));
  panel_->SelectMode(1);  // one that does not
  EXPECT_FALSE(Shown("deng_same_mode"));
  panel_->SelectMode(28);
  EXPECT_TRUE(Shown("deng_same_mode"));
  panel_->SetSyncAvailable(false);
  EXPECT_FALSE(Shown("deng_same_mode"));
}

TEST_F(LightPanel, ShowingASettingFillsEveryControlWithoutANotification) {
  Open();
  panel_->SetPanelType(1);
  LightSetting s;
  s.mode = 17;  // the ZZCC list shows only in its mode: a hidden combo takes no selection
  s.brightness = 3;
  s.speed = 2;
  s.direction = 0;
  s.multiColour = 1;
  s.red = 18, s.green = 52, s.blue = 86;
  s.zzccLedMode = 2;
  panel_->ShowLightSetting(s);
  EXPECT_EQ(panel_->CurrentMode(), 17);
  EXPECT_EQ(panel_->CurrentBrightness(), 3);
  EXPECT_EQ(panel_->CurrentSpeed(), 2);
  // The levels are written beside their sliders too.
  EXPECT_EQ(Named("deng_light_value_label")->GetText(), "3");
  EXPECT_EQ(Named("deng_speed_value_label")->GetText(), "2");
  EXPECT_EQ(panel_->RedText() + "," + panel_->GreenText() + "," + panel_->BlueText(), "18,52,86");
  EXPECT_EQ(panel_->PaletteColour(), 0xFF123456u);
  EXPECT_EQ(Named("deng_colordp_btn")->GetBkColor(), 0xFF123456u);
  EXPECT_TRUE(panel_->MultiColour());
  EXPECT_FALSE(static_cast<COptionUI*>(Named("deng_FXL_check"))->IsSelected());
  EXPECT_TRUE(static_cast<COptionUI*>(Named("deng_FXR_check"))->IsSelected());
  EXPECT_EQ(panel_->CurrentZzccMode(), 2);
  EXPECT_EQ(Groups(), "1000110");  // mode 17's row
  Settle();
  for (const Note& note : window_->notes)
    for (const char* change :
         {"itemselect", "selectchanged", "valuechanged", "colorchanged", "textchanged"})
      EXPECT_NE(note.type, change) << note.sender;
  // Hidden modes keep their place: item index is the mode number.
  panel_->SetModeNames({"a", "b", "c"}, {true, false, true}, 4, 4);
  panel_->SelectMode(2);
  EXPECT_EQ(panel_->CurrentMode(), 2);
  EXPECT_EQ(static_cast<CProgressUI*>(Named("deng_light_slider"))->GetMaxValue(), 4);
  ASSERT_NE(Named("color_option_0"), nullptr);
  EXPECT_NE(panel_->PresetColour(0), 0u);
  EXPECT_EQ(panel_->PresetColour(0), Named("color_option_0")->GetBkColor());
  EXPECT_EQ(panel_->PresetColour(99), 0u);  // no such preset: black
}

TEST_F(LightPanel, APanelOutOfSightShowsItsSettingWhenItComesIntoSight) {
  Open();
  panel_->SetPanelType(1);
  // Another function tab is in front: the lists take no selection meanwhile.
  panel_->SetInternVisible(false);
  LightSetting s;
  s.mode = 6;
  panel_->ShowLightSetting(s);
  AudioLightSetting audio{2, 1, 2, 3, 4, 5, 6, 0, 0};
  ASSERT_TRUE(panel_->SetAudioLightInfo(audio));
  // A second device meanwhile keeps the groups of the mode shown, not those of no mode.
  panel_->SetSyncAvailable(true);
  EXPECT_EQ(Groups(), "1111100");
  EXPECT_EQ(panel_->GetAudioLightInfo(false)->audioMode, 2);
  panel_->SetInternVisible(true);
  EXPECT_EQ(panel_->CurrentMode(), 6);
  EXPECT_TRUE(Shown("deng_same_mode"));
  // The music mode brings the audio list into sight with its mode.
  panel_->SelectMode(29);
  EXPECT_EQ(static_cast<CComboUI*>(Named("light_combo_audiomodeSelect"))->GetCurSel(), 2);
}

TEST_F(LightPanel, TheAudioSectionShowsTheEditedSideAndReadsItBack) {
  Open();
  AudioLightSetting s{2, 10, 20, 30, 40, 50, 60, 1, 1};  // foreground edited
  ASSERT_TRUE(panel_->SetAudioLightInfo(s));
  EXPECT_EQ(Named("deng_audioedit_G")->GetText(), "50");
  EXPECT_EQ(Named("deng_audiocolordp_btn")->GetBkColor(), 0xFF28323Cu);
  EXPECT_TRUE(Enabled("deng_7audiocolor_check"));
  EXPECT_TRUE(static_cast<COptionUI*>(Named("audio_FgColor_check"))->IsSelected());
  EXPECT_TRUE(Enabled("light_audiocolor_layout"));
  EXPECT_EQ(panel_->GetAudioLightInfo(true), s);

  // Both checks selected for a moment (one was just chosen, the other not yet let go): the side
  // that was not current.
  for (const char* side : {"audio_BkColor_check", "audio_FgColor_check"})
    static_cast<COptionUI*>(Named(side))->SetGroup("");
  static_cast<COptionUI*>(Named("audio_BkColor_check"))->Selected(true, false);
  static_cast<COptionUI*>(Named("audio_FgColor_check"))->Selected(true, false);
  auto read = panel_->GetAudioLightInfo(false);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->colourType, 0);
  // The background side: the multi-colour check is off limits, the colour goes to bytes 1-3.
  s.colourType = 0;
  s.audioMode = 3;
  ASSERT_TRUE(panel_->SetAudioLightInfo(s));
  EXPECT_FALSE(Enabled("deng_7audiocolor_check"));
  EXPECT_EQ(Named("deng_audioedit_R")->GetText(), "10");
  // Audio mode 3 takes no colours.
  EXPECT_FALSE(Enabled("light_audiocolor_layout"));
  EXPECT_FALSE(Enabled("audiocolorpallet_layout"));
  Named("deng_audiocolordp_btn")->SetBkColor(0xFF010203);
  read = panel_->GetAudioLightInfo(true);
  ASSERT_TRUE(read);
  EXPECT_EQ((std::array{read->bkRed, read->bkGreen, read->bkBlue, read->fgRed}),
            (std::array<std::uint8_t, 4>{1, 2, 3, 40}));
  EXPECT_EQ(*panel_->AudioColourText(1), "20");
  EXPECT_EQ(*panel_->AudioColourText(3), "");
  ASSERT_NE(Named("audiocolor_option_0"), nullptr);
  EXPECT_EQ(panel_->AudioPresetColour(0), Named("audiocolor_option_0")->GetBkColor());
}

TEST_F(LightPanel, MissingAudioControlsFailWithoutThrowingAndChangeNothing) {
  Open(false);
  const AudioLightSetting before = panel_->AudioCopy();
  EXPECT_FALSE(panel_->SetAudioLightInfo({1, 2, 3, 4, 5, 6, 7, 1, 1}));
  EXPECT_EQ(panel_->AudioCopy(), before);
  EXPECT_FALSE(panel_->GetAudioLightInfo(true).has_value());
  EXPECT_FALSE(panel_->AudioColourText(0).has_value());
  // The light operations skip what is missing.
  window_.reset();
  Settle();
  window_ =
      std::make_unique<TestWindow>(R"(<Window><LightControl name="LightControlItem"/></Window>)");
  window_->factory = [this](std::string_view tag) -> CControlUI* {
    return EqualsAsciiNoCase(tag, "LightControl") ? panel_ = new CLightControlUI : nullptr;
  };
  window_->Create(0, "empty", WS_POPUP, 0, 0, 0, 200, 100);
  panel_->SetPanelType(1);
  panel_->ShowLightSetting(LightSetting{});
  EXPECT_EQ(panel_->CurrentMode(), -1);
  EXPECT_EQ(panel_->CurrentCustomGroup(), -1);
  EXPECT_EQ(panel_->CurrentZzccMode(), -1);
  EXPECT_EQ(panel_->CurrentBrightness(), 0);
  EXPECT_EQ(panel_->RedText(), "");
  EXPECT_EQ(panel_->PaletteColour(), 0xFF000000u);
}

TEST(LightPanelNumbers, TypedColourNumbersAreCutTo0To255) {
  const std::pair<const char*, int> cases[] = {
      {"300", 255},
      {"255", 255},
      {"0", 0},
      {"", 0},
      {"-1", 0},
      {"-300", 0},
      {"abc", 0},
      {" 12", 12},
      {"+7", 7},
      {"12x", 12},
      {"99999999999999999999", 255},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(CLightControlUI::ColourNumber(text), value) << '"' << text << '"';
}

}  // namespace
