// The page base as its kinds see it: notifications of the page's own controls reach the kind's
// message map, and the operations the kinds override are reached through the base.
#include "devices/DeviceKinds.h"
#include "platform/dui/DuiTest.h"

using namespace duitest;

namespace {

// A kind with a message map and the overrides the tests watch.
class ProbePage : public CTarnwellKeyboardDevice {
 public:
  int clicks = 0;
  int setUps = 0;
  std::vector<int> settingsWrite;  // the arguments of the last settings write

  void OnProbe(TNotifyUI&) { ++clicks; }
  void SetUpPage() override { ++setUps; }
  int WriteSettingsToDevice(int block, int value, int flag, int width, int height) override {
    settingsWrite = {block, value, flag, width, height};
    return 1;
  }

  DUI_DECLARE_MESSAGE_MAP()
};

DUI_BEGIN_MESSAGE_MAP(ProbePage, CTarnwellKeyboardDevice)
DUI_ON_CLICK_CTRNAME("probe_btn", ProbePage::OnProbe)
DUI_END_MESSAGE_MAP()

constexpr const char* kTwoPages = R"(<Window size="400,300">
  <HorizontalLayout name="pages">
    <ProbePage name="page_a"><Button name="probe_btn"/><Button name="other_btn"/></ProbePage>
    <ProbePage name="page_b"><Button name="probe_btn"/></ProbePage>
  </HorizontalLayout>
</Window>)";

class PageOperations : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TestWindow>(kTwoPages);
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (!EqualsAsciiNoCase(tag, "ProbePage")) return nullptr;
      pages_.push_back(new ProbePage);
      return pages_.back();
    };
    window_->Create(0, "pages", WS_POPUP, 0, 0, 0, 400, 300);
    ASSERT_EQ(pages_.size(), 2u);
  }
  CControlUI* Control(ProbePage* page, std::string_view name) {
    return window_->pm().FindSubControlByName(page, name);
  }
  void Click(CControlUI* control) { window_->pm().SendNotify(control, DUI_MSGTYPE_CLICK); }

  std::unique_ptr<TestWindow> window_;
  std::vector<ProbePage*> pages_;
};

TEST_F(PageOperations, APagesMapHearsItsOwnControlsOnly) {
  ProbePage* a = pages_[0];
  ProbePage* b = pages_[1];
  a->InitPage();
  a->InitPage();  // a second set-up does not register twice
  b->InitPage();
  EXPECT_EQ(a->setUps, 2);

  Click(Control(a, "probe_btn"));
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(b->clicks, 0);  // same name, other page
  Click(Control(b, "probe_btn"));
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(b->clicks, 1);
  Click(Control(a, "other_btn"));  // no map entry
  EXPECT_EQ(a->clicks, 1);

  // A page that goes is no longer called (the sanitizer sees a call to a deleted page).
  auto* layout = static_cast<CContainerUI*>(window_->pm().FindControl("pages"));
  ASSERT_TRUE(layout->Remove(b));
  Settle();
  Click(Control(a, "probe_btn"));
  EXPECT_EQ(a->clicks, 2);
}

TEST_F(PageOperations, LightingRecordsAreKeptWholeAndTheSettingsWriteGoesThroughTheKind) {
  CTarnwellUSBDevice* page = pages_[0];
  LightSetting light;
  light.mode = 20;
  light.red = 1;
  light.blue = 3;
  light.zzccLedMode = 4;
  light.customGroup = 2;
  light.oldLedMode = 9;
  page->SetLightParameters(light);
  EXPECT_EQ(page->GetLightParameters(), light);

  AudioLightSetting audio;
  audio.audioMode = 2;
  audio.fgBlue = 200;
  audio.colourType = 1;
  page->SetAudioLightParameters(audio);
  EXPECT_EQ(page->GetAudioLightParameters(true), audio);
  EXPECT_EQ(page->GetAudioLightParameters(false), audio);

  // The main window's lighting write is the kind's settings write with slot 0, 0, 1 and the screen.
  EXPECT_EQ(page->WriteLightingToDevice(1920, 1080), 1);
  EXPECT_EQ(pages_[0]->settingsWrite, (std::vector<int>{0, 0, 1, 1920, 1080}));
  CTarnwellMouseDevice plain;  // a kind that keeps the base: nothing is written
  EXPECT_EQ(plain.WriteLightingToDevice(1920, 1080), 0);
}

}  // namespace
