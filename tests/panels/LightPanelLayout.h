#pragma once
// A lighting panel whose layout lacks the audio-reactive section's checks and edits.
inline constexpr const char* kAudiolessLightPanelXml = R"(<Window>
<LightControl name="LightControlItem" width="760" height="300">
 <VerticalLayout>
  <HorizontalLayout name="lighteffect_layout" height="24"><Combo name="light_combo_modeSelect"/></HorizontalLayout>
  <HorizontalLayout name="light_combo_ZZCCmodeSelectLayout" height="24">
   <Combo name="light_combo_ZZCCmodeSelect"><ListLabelElement text="a"/><ListLabelElement text="b"/><ListLabelElement text="c"/></Combo>
  </HorizontalLayout>
  <HorizontalLayout name="lightcustom_layout" height="24">
   <Combo name="light_combo_custommodeSelect"><ListLabelElement text="g0"/><ListLabelElement text="g1"/></Combo>
   <Button name="custom_bright_color_btn"/><Button name="custom_off_color_btn"/>
  </HorizontalLayout>
  <HorizontalLayout name="light_combo_AudiomodeSelectLayout" height="24">
   <Combo name="light_combo_audiomodeSelect"><ListLabelElement text="0"/><ListLabelElement text="1"/><ListLabelElement text="2"/><ListLabelElement text="3"/><ListLabelElement text="4"/></Combo>
  </HorizontalLayout>
  <HorizontalLayout name="deng_light_layout" height="20"><Slider name="deng_light_slider" min="0" max="100"/></HorizontalLayout>
  <HorizontalLayout name="deng_speed_layout" height="20"><Slider name="deng_speed_slider" min="0" max="100"/></HorizontalLayout>
  <HorizontalLayout name="deng_fx_layout" height="20"><Option name="deng_FXL_check" group="fx"/><Option name="deng_FXR_check" group="fx"/></HorizontalLayout>
  <HorizontalLayout height="20"><Option name="deng_7color_check"/><Button name="deng_same_mode"/></HorizontalLayout>
  <TabLayout name="light_color_tablayout">
   <VerticalLayout name="light_color_layout">
    <HorizontalLayout name="deng_color_layout" height="24">
     <Edit name="deng_edit_R"/><Edit name="deng_edit_G"/><Edit name="deng_edit_B"/><Button name="deng_colordp_btn"/>
    </HorizontalLayout>
    <HorizontalLayout name="colorpallet_layout" height="60"><ColorPalette name="deng_Color_Pallet" palletheight="40" barheight="10"/></HorizontalLayout>
    <HorizontalLayout height="20"><Button name="color_option_0" bkcolor="#FFFF8000"/><Button name="color_option_1"/></HorizontalLayout>
   </VerticalLayout>
   <VerticalLayout>
        <HorizontalLayout name="light_audiocolor_layout" height="24">
     <Button name="Close_bkColor_btn"/>
    </HorizontalLayout>
    <HorizontalLayout name="audiocolorpallet_layout" height="60"><ColorPalette name="deng_audioColor_Pallet" palletheight="40" barheight="10"/></HorizontalLayout>
    <HorizontalLayout height="20"><Button name="audiocolor_option_0" bkcolor="#FF00C040"/></HorizontalLayout>
   </VerticalLayout>
  </TabLayout>
 </VerticalLayout>
</LightControl>
</Window>)";
