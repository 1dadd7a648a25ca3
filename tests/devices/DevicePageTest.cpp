// The device page base on the real keyboard picture, in a real window, with an emulated keyboard
// behind its channel.
#include <QFile>

#include "device/ChannelFixture.h"
#include "devices/DeviceKinds.h"
#include "platform/dui/DuiTest.h"
#include "windows/DeviceKeyButton.h"
#include "windows/SelectPanel.h"

using namespace duitest;

namespace {

std::string ReadLayout() {
  QFile file(HALVEX_KEYBOARD_LAYOUT);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

class DevicePage : public testing::Test {
 protected:
  void SetUp() override {
    hid::UseVirtualBackend();
    REGIST_DUICONTROL(CDeviceKeyButtonUI);
    REGIST_DUICONTROL(CSelectPanelUI);
    window_ = std::make_unique<TestWindow>(ReadLayout());
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (!EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return nullptr;
      page_ = new CTarnwellMousePadDevice;  // a kind with the base behaviour, on the picture
      return page_;
    };
    window_->Create(0, "page", WS_POPUP, 0, 0, 0, 1040, 400);
    ASSERT_NE(page_, nullptr);
    page_->SetPageLayoutPath("XML/DeviceXml/keyboarddevice.xml");
    page_->SetKeyButtonCount(170);
    page_->SetLedCount(170);
    page_->SetKindName("keyboard");
  }

  std::unique_ptr<TestWindow> window_;
  CTarnwellUSBDevice* page_ = nullptr;
};

TEST_F(DevicePage, InitPageCollectsTheKeyAndLightButtonsByIndex) {
  EXPECT_EQ(page_->GetClass(), "TarnwellMousePadDevice");
  EXPECT_NE(page_->GetInterface("TarnwellUSBDevice"), nullptr);
  page_->InitPage();
  ASSERT_EQ(page_->KeyButtons().size(), 170u);
  ASSERT_EQ(page_->LightButtons().size(), 170u);
  for (int i : {0, 40, 108, 169}) {
    ASSERT_NE(page_->KeyButtons()[static_cast<std::size_t>(i)], nullptr) << i;
    EXPECT_EQ(page_->KeyButtons()[static_cast<std::size_t>(i)]->GetName(),
              "key_" + std::to_string(i));
    EXPECT_EQ(page_->LightButtons()[static_cast<std::size_t>(i)]->GetName(),
              "light_" + std::to_string(i));
    EXPECT_TRUE(page_->LightButtons()[static_cast<std::size_t>(i)]->IsLightShown());
  }
  // Fewer buttons than the picture holds: the rest are not taken.
  page_->SetKeyButtonCount(10);
  page_->InitPage();
  EXPECT_EQ(page_->KeyButtons().size(), 10u);
  // A page without a layout has no buttons.
  page_->SetPageLayoutPath("");
  page_->InitPage();
  EXPECT_TRUE(page_->KeyButtons().empty());
  EXPECT_TRUE(page_->LightButtons().empty());
}

TEST_F(DevicePage, LedColoursAreKeptInRangeAndAnimated) {
  page_->SetLedColour(3, 0x80102030);
  EXPECT_EQ(page_->GetLedColour(3), 0x80102030u);
  page_->SetLedColour(170, 0xFFFFFFFF);  // past the end: ignored
  page_->SetLedColour(-1, 0xFFFFFFFF);
  EXPECT_EQ(page_->GetLedColour(170), 0u);
  page_->Lighting() = {};
  page_->Lighting().red = 9;
  page_->Lighting().brightness = 4;
  page_->AnimateStatic();
  EXPECT_EQ(page_->GetLedColour(169), 0xFF000009u);
  page_->AnimateOff();
  EXPECT_EQ(page_->GetLedColour(169), 0u);
}

TEST_F(DevicePage, KeyGlowDecaysByBandAndTheRippleRotates) {
  struct Case {
    int level, mode, after;
  } cases[] = {{200, 0, 160}, {200, 11, 155}, {130, 29, 90}, {100, 5, 70},
               {70, 11, 50},  {40, 0, 25},    {40, 29, 30},  {20, 3, 12},
               {20, 11, 15},  {10, 0, 9},     {0, 0, 0}};
  for (const auto& c : cases) {
    page_->KeyGlow()[5] = static_cast<std::uint8_t>(c.level);
    page_->DecayKeyGlow(4, c.mode);
    EXPECT_EQ(page_->GlowLevel(4), c.after) << c.level << " mode " << c.mode;
  }
  page_->DecayKeyGlow(170, 0);  // past the last slot: nothing happens
  auto& glow = page_->KeyGlow();
  glow[CTarnwellUSBDevice::kRippleAt] = 1;
  page_->RotateRipple(true);
  EXPECT_EQ(glow[CTarnwellUSBDevice::kRippleAt + 1], 1);
  page_->SaturateKeyGlow();
  EXPECT_EQ(page_->GlowLevel(1), 255);
  page_->RotateRipple(false);
  page_->RotateRipple(false);
  EXPECT_EQ(glow[CTarnwellUSBDevice::kRippleAt + 22], 1);
  page_->ClearKeyGlow();
  EXPECT_EQ(page_->GlowLevel(1), 0);
  EXPECT_EQ(glow[CTarnwellUSBDevice::kRippleAt + 22], 0);
}

TEST_F(DevicePage, LiveFramesStreamTheLedColoursInTheStreamingMode) {
  emu::Emulator emulator;
  emulator.PlugCable(emu::Kind::Keyboard);
  const std::string path = testsupport::FindPath(0x5055, 4);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(page_->Link().Attach(path, false));
  ASSERT_EQ(page_->Channel().ReadDeviceInfo(page_->Info()), 1);
  page_->SetLedColour(2, 0xFF0000FF);  // LED 2 red at full brightness
  page_->Lighting().mode = 5;
  EXPECT_EQ(page_->SendLiveFrame(), 1);
  EXPECT_EQ(emulator.DeviceOf(emu::Kind::Keyboard)->FramesCompleted(), 0);
  page_->Lighting().mode = 11;
  EXPECT_EQ(page_->SendLiveFrame(), 1);
  const auto frame = emulator.DeviceOf(emu::Kind::Keyboard)->LastFrame();
  ASSERT_EQ(frame.size(), 312u);
  EXPECT_EQ(frame[6], 254);  // 255 x 255 / 256
  EXPECT_EQ(frame[7], 0);
}

TEST_F(DevicePage, LightingControlHandsTheLightsToTheHostOnAWiredKeyboard) {
  emu::Emulator emulator;
  emulator.PlugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(page_->Link().Attach(testsupport::FindPath(0x5055, 4), false));
  device::InterfaceEntry mouse = device::InterfaceTable()[4];
  page_->SetInterfaceEntry(mouse);
  page_->SetLightingControl(true);
  EXPECT_FALSE(emulator.DeviceOf(emu::Kind::Keyboard)->HostLightingOn());
  page_->SetInterfaceEntry(device::InterfaceTable()[0]);
  page_->SetLightingControl(true);
  EXPECT_TRUE(emulator.DeviceOf(emu::Kind::Keyboard)->HostLightingOn());
  EXPECT_TRUE(page_->LightingControl());
}

}  // namespace
