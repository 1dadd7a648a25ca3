// The generated keyboard page layout, built with the real builder into a real window: every
// key and light button of the page exists inside one selection panel, laid out like a keyboard;
// the function tabs and the system panel sit where the page looks for them.
#include <QFile>
#include <QImage>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "KeyPicture.h"
#include "device/InterfaceTable.h"
#include "devices/TarnwellUSBDevice.h"
#include "platform/dui/DuiTest.h"

using namespace duitest;

namespace {

constexpr int kPositions = 170;
constexpr int kUnit = 36;  // px per key unit
// The page area of the 1000 x 640 main window, below its title bar and selector row.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 640 - 40 - 56;

std::string ReadLayout() {
  QFile file(HALVEX_KEYBOARD_LAYOUT);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << HALVEX_KEYBOARD_LAYOUT;
  return file.readAll().toStdString();
}

// The page class comes with the device pages; a plain horizontal layout (its base) holds the
// picture meanwhile.
std::unique_ptr<TestWindow> OpenKeyboardPage() {
  RegisterKeyPictureControls();
  auto window = std::make_unique<TestWindow>(ReadLayout());
  window->factory = [](std::string_view tag) -> CControlUI* {
    return EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice") ? new CHorizontalLayoutUI : nullptr;
  };
  window->Create(0, "keyboard", WS_POPUP, 0, 0, 0, kPageWidth, kPageHeight);
  window->ShowWindow(true, true);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window->host()));
  testsupport::PumpUntil(
      [&] { return !window->order.empty() && window->order.back() == "windowinit"; });
  Settle();
  return window;
}

struct Buttons {
  std::vector<CDeviceKeyButtonUI*> keys, lights;
};

Buttons Collect(TestWindow& window) {
  Buttons b;
  for (int i = 0; i < kPositions; ++i) {
    b.keys.push_back(window.Find<CDeviceKeyButtonUI>("key_" + std::to_string(i)));
    b.lights.push_back(window.Find<CDeviceKeyButtonUI>("light_" + std::to_string(i)));
  }
  return b;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

TEST(KeyboardLayout, BuildsEveryKeyAndLightInOnePanel) {
  auto window = OpenKeyboardPage();
  auto* panel = window->Find<CSelectPanelUI>("device_key_light");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(window->Find("keyboard_device_key_light"), nullptr);
  EXPECT_EQ(panel->GetCount(), 2 * kPositions);
  for (int i = 0; i < panel->GetCount(); ++i)
    EXPECT_NE(panel->GetItemAt(i)->GetInterface("DeviceKeyButton"), nullptr);

  const Buttons b = Collect(*window);
  int visible = 0;
  std::vector<RECT> caps;
  for (int i = 0; i < kPositions; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(b.keys[i], nullptr);
    ASSERT_NE(b.lights[i], nullptr);
    EXPECT_EQ(b.keys[i]->GetParent(), panel);
    EXPECT_EQ(b.lights[i]->GetParent(), panel);
    EXPECT_EQ(b.keys[i]->IsVisible(), b.lights[i]->IsVisible());
    if (!b.keys[i]->IsVisible()) continue;
    ++visible;
    const RECT& cap = b.keys[i]->GetPos();
    const RECT& light = b.lights[i]->GetPos();
    EXPECT_FALSE(IsRectEmpty(cap));
    EXPECT_TRUE(Inside(cap, light));  // the light lies under the cap and around it
    EXPECT_LT(light.left, cap.left);
    EXPECT_TRUE(Inside(light, panel->GetPos()));
    EXPECT_FALSE(b.lights[i]->IsMouseEnabled());
    for (const RECT& other : caps) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, cap, other));
    }
    caps.push_back(cap);
  }
  // Every position with a key code has a key; the 48 with the empty code stay hidden.
  EXPECT_EQ(visible, kPositions - 48);
  EXPECT_FALSE(b.keys[18]->IsVisible());
  EXPECT_FALSE(b.keys[169]->IsVisible());
}

TEST(KeyboardLayout, LooksLikeAKeyboard) {
  auto window = OpenKeyboardPage();
  const Buttons b = Collect(*window);
  const auto at = [&](int i) { return b.keys[i]->GetPos(); };
  struct Legend {
    int position;
    const char* text;
  };
  for (const Legend& l : {Legend{0, "Esc"},
                          {1, "F1"},
                          {12, "F12"},
                          {22, "1"},
                          {43, "Q"},
                          {64, "A"},
                          {85, "Z"},
                          {84, "Shift"},
                          {105, "Ctrl"},
                          {110, "Fn"},
                          {120, "M1"},
                          {96, "↑"},
                          {118, "Ent"}})
    EXPECT_EQ(b.keys[l.position]->GetText(), l.text) << l.position;

  // Rows: Esc over ` over Tab over Caps over Shift over Ctrl, a unit apart or more.
  const int column[] = {0, 21, 42, 63, 84, 105};
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(at(column[i]).left, at(column[0]).left) << column[i];
    EXPECT_GE(at(column[i]).top - at(column[i - 1]).top, kUnit) << column[i];
  }
  // Q W E ... one unit apart; A sits a quarter unit right of Q, Z half a unit right of A.
  EXPECT_EQ(at(44).left - at(43).left, kUnit);
  EXPECT_EQ(at(64).left - at(43).left, kUnit / 4);
  EXPECT_EQ(at(85).left - at(64).left, kUnit / 2);
  // The space bar is the widest key; the numpad's plus and enter are two rows tall.
  for (int i = 0; i < kPositions; ++i) {
    if (i != 108 && b.keys[i]->IsVisible()) {
      EXPECT_LT(RectWidth(at(i)), RectWidth(at(108))) << i;
    }
  }
  EXPECT_EQ(RectHeight(at(119)), RectHeight(at(59)) + kUnit);
  EXPECT_EQ(RectHeight(at(118)), RectHeight(at(59)) + kUnit);
  // Navigation cluster right of the main block, numpad right of it.
  EXPECT_GT(at(35).left, at(34).right);  // Insert after Backspace
  EXPECT_GT(at(38).left, at(37).right);  // Num Lock after Page Up
}

TEST(KeyboardLayout, DragOverThePictureSelectsItsKeysAndLightsShowTheirColour) {
  auto window = OpenKeyboardPage();
  auto* panel = window->Find<CSelectPanelUI>("device_key_light");
  const Buttons b = Collect(*window);
  const RECT& rc = panel->GetPos();

  // A drag across the home row from the panel's left margin: M3, Caps to Enter, the numpad's
  // 4 5 6 and its two-row plus, and no key of another row.
  const RECT& a = b.keys[64]->GetPos();
  const int y = (a.top + a.bottom) / 2;
  window->Clear();
  Press(*window, QPoint(rc.left + 4, y));
  MoveMouse(*window, QPoint(rc.right - 4, y), Qt::LeftButton);
  Release(*window, QPoint(rc.right - 4, y));
  std::set<int> selected;
  for (int i = 0; i < kPositions; ++i) {
    if (b.keys[i]->IsSelected()) selected.insert(i);
    EXPECT_EQ(b.keys[i]->IsSelected(), b.lights[i]->IsSelected()) << i;
  }
  EXPECT_EQ(selected, (std::set<int>{63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                                     119, 122}));
  EXPECT_EQ(window->Log().back(), "click_select_end:device_key_light");

  // The light shows around the cap in the live colour once the page sets it.
  b.lights[64]->SetLightColour(0x0000FF, 255, true);
  const QImage image = RenderToImage(&window->pm(), SIZE{kPageWidth, kPageHeight});
  const RECT& light = b.lights[64]->GetPos();
  EXPECT_EQ(image.pixel(light.left + 2, y), 0xFFFF0000u);
  EXPECT_NE(image.pixel(a.left + 8, a.top + 2), 0xFFFF0000u);  // the cap covers the rest
}

namespace {

// The page's frame with the device page itself at its root, as a keyboard's page.
class KeyboardPageFrame : public testing::Test {
 protected:
  void SetUp() override {
    RegisterKeyPictureControls();
    window_ = std::make_unique<TestWindow>(ReadLayout());
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (!EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return nullptr;
      page_ = new CTarnwellUSBDevice;
      return page_;
    };
    window_->Create(0, "keyboard", WS_POPUP, 0, 0, 0, kPageWidth, kPageHeight);
    ASSERT_NE(page_, nullptr);
    device::InterfaceEntry entry;
    entry.kind = device::kKindKeyboard;
    page_->SetInterfaceEntry(entry);
    window_->ShowWindow(true, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->host()));
    testsupport::PumpUntil(
        [&] { return !window_->order.empty() && window_->order.back() == "windowinit"; });
    Settle();
  }
  void TearDown() override { CResourceManager::GetInstance()->ResetTextMap(); }

  // As the page finds its controls: inside itself, without regard to case.
  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(page_, name);
  }
  CTabLayoutUI* TabsNamed(std::string_view name) {
    CControlUI* c = Named(name);
    return c ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
  }
  COptionUI* OptionNamed(std::string_view name) {
    CControlUI* c = Named(name);
    return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  }
  // Shown on screen: its own flag and every ancestor's.
  static bool Shown(CControlUI* c) {
    for (; c != nullptr; c = c->GetParent())
      if (!c->IsVisible()) return false;
    return true;
  }
  void ShowSystemPanel() {
    page_->SelectFunctionPanel(4);
    Settle();
  }

  std::unique_ptr<TestWindow> window_;
  CTarnwellUSBDevice* page_ = nullptr;
};

template <typename Visit>
void ForEachControl(CControlUI* control, const Visit& visit) {
  if (control == nullptr) return;
  visit(control);
  if (auto* container = dynamic_cast<CContainerUI*>(control))
    for (int i = 0; i < container->GetCount(); ++i) ForEachControl(container->GetItemAt(i), visit);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadSkinFile(const char* name) {
  // The layout lies in skin/XML/DeviceXml; the language files in skin.
  const auto path =
      std::filesystem::path(HALVEX_KEYBOARD_LAYOUT).parent_path().parent_path().parent_path() /
      name;
  QFile file(QString::fromStdString(path.string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll().toStdString();
}

}  // namespace

TEST_F(KeyboardPageFrame, SystemControlsAreOnTheSystemPanelOnceWithTheirClasses) {
  struct Expected {
    std::string name;
    const char* kind;  // the interface the page casts to
  };
  std::vector<Expected> expected = {
      {"repeat_rate_slider", "Slider"},     {"repeat_delay_time_label1", "Label"},
      {"6flag_option", "Option"},           {"wflag_option", "Option"},
      {"winlockflag_option", "Option"},     {"reset_repeat_btn", "Button"},
      {"repeat_input_richedit", "RichEdit"}};
  for (int i = 0; i < 4; ++i) {
    expected.push_back({"polling_rate_option_" + std::to_string(i), "Option"});
    expected.push_back({"repeat_delay_check_" + std::to_string(i), "Option"});
  }
  std::map<std::string, int> names;
  ForEachControl(page_, [&](CControlUI* c) {
    if (!c->GetName().empty()) ++names[Lower(c->GetName())];
  });

  auto* functions = TabsNamed("device_function_switch");
  ASSERT_NE(functions, nullptr);
  CControlUI* system = functions->GetItemAt(3);
  ASSERT_NE(system, nullptr);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    CControlUI* c = Named(e.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), e.name);
    EXPECT_NE(c->GetInterface(e.kind), nullptr);
    EXPECT_EQ(names[Lower(e.name)], 1);
    EXPECT_EQ(window_->pm().FindSubControlByName(system, e.name), c);
  }
  // Six-key mode, W flag and the Windows-key lock are check boxes: each toggles on its own.
  for (const char* name : {"6flag_option", "wflag_option", "winlockflag_option"})
    EXPECT_TRUE(OptionNamed(name)->GetGroup().empty()) << name;
  auto* slider = static_cast<CSliderUI*>(Named("repeat_rate_slider")->GetInterface("Slider"));
  EXPECT_EQ(slider->GetMinValue(), 0);
  EXPECT_EQ(slider->GetMaxValue(), 31);
  // The slider's value is shown beside it.
  CControlUI* value = Named("repeat_rate_value_label");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetParent(), slider->GetParent());
}

TEST_F(KeyboardPageFrame, FunctionTypesShowTheirPanels) {
  auto* functions = TabsNamed("device_function_switch");
  auto* keys = TabsNamed("device_key_function_switch");
  ASSERT_NE(functions, nullptr);
  ASSERT_NE(keys, nullptr);
  // The key picture area holds the picture and, under it, the key functions' switch: the keys
  // stay in view and clickable whatever key panel is open.
  EXPECT_EQ(
      window_->pm().FindSubControlByName(functions->GetItemAt(0), "device_key_function_switch"),
      keys);
  EXPECT_EQ(window_->pm().FindSubControlByName(functions->GetItemAt(0), "device_key_light"),
            Named("device_key_light"));
  EXPECT_EQ(window_->pm().FindSubControlByName(keys, "device_key_light"), nullptr);
  EXPECT_EQ(keys->GetItemAt(0), Named("keyboard_key_light_set_area"));
  EXPECT_EQ(functions->GetCount(), 4);
  EXPECT_EQ(keys->GetCount(), 3);

  struct Case {
    int type;
    int function, key;   // the items then current
    const char* shown;   // a control that must then be on screen
    const char* hidden;  // one that must not
  };
  const Case cases[] = {
      {4, 3, 0, "polling_rate_option_0", "device_key_light"},
      {1, 0, 0, "device_key_light", "keyboard_key_set_area"},
      {2, 0, 1, "keyboard_key_set_area", "keyboard_key_light_set_area"},
      {3, 1, 1, "keyboard_macro_area", "repeat_rate_slider"},
      {5, 2, 1, "keyboard_cursor_area", "keyboard_macro_area"},
      {7, 0, 2, "keyboard_key_cursor_area", "keyboard_key_set_area"},
      {4, 3, 2, "6flag_option", "keyboard_key_cursor_area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    page_->SelectFunctionPanel(c.type);
    Settle();
    EXPECT_EQ(functions->GetCurSel(), c.function);
    EXPECT_EQ(keys->GetCurSel(), c.key);
    ASSERT_NE(Named(c.shown), nullptr);
    EXPECT_TRUE(Shown(Named(c.shown)));
    EXPECT_FALSE(Shown(Named(c.hidden)));
    if (c.function != 0) continue;
    // The key panels open under the picture, which stays whole in the page.
    const RECT& picture = Named("device_key_light")->GetPos();
    const RECT& panel = keys->GetPos();
    EXPECT_TRUE(Shown(Named("device_key_light")));
    EXPECT_GE(panel.top, picture.bottom);
    EXPECT_LE(panel.bottom, kPageHeight);
    EXPECT_GE(RectHeight(panel), 160);  // the tallest section of the key or lighting panel
  }
}

TEST_F(KeyboardPageFrame, OptionGroupsSelectOneEach) {
  // The page opens on the lighting tab.
  EXPECT_TRUE(OptionNamed("deng_Op_tab")->IsSelected());
  for (const char* name : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"})
    EXPECT_TRUE(Shown(Named(name))) << name;
  for (const char* name :
       {"cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"})
    EXPECT_FALSE(Shown(Named(name))) << name;
  Click(*window_, Named("system_Op_tab"));
  EXPECT_TRUE(OptionNamed("system_Op_tab")->IsSelected());
  for (const char* name : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "cursor_Op_tab",
                           "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}) {
    ASSERT_NE(OptionNamed(name), nullptr) << name;
    EXPECT_FALSE(OptionNamed(name)->IsSelected()) << name;
  }

  ShowSystemPanel();
  for (const char* prefix : {"polling_rate_option_", "repeat_delay_check_"}) {
    SCOPED_TRACE(prefix);
    const auto option = [&](int i) { return OptionNamed(prefix + std::to_string(i)); };
    for (int pick : {2, 0, 3}) {
      Click(*window_, option(pick));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(option(i)->IsSelected(), i == pick) << pick << ":" << i;
    }
  }
  // Each group keeps its own choice.
  EXPECT_TRUE(OptionNamed("polling_rate_option_3")->IsSelected());
  EXPECT_FALSE(OptionNamed("deng_Op_tab")->IsSelected());

  Click(*window_, Named("6flag_option"));
  EXPECT_TRUE(OptionNamed("6flag_option")->IsSelected());
  EXPECT_FALSE(OptionNamed("wflag_option")->IsSelected());
  Click(*window_, Named("wflag_option"));
  EXPECT_TRUE(OptionNamed("6flag_option")->IsSelected());
  Click(*window_, Named("6flag_option"));
  EXPECT_FALSE(OptionNamed("6flag_option")->IsSelected());
  EXPECT_TRUE(OptionNamed("wflag_option")->IsSelected());
}

TEST_F(KeyboardPageFrame, SystemPanelFitsThePageArea) {
  ShowSystemPanel();
  ForEachControl(page_, [&](CControlUI* c) {
    if (!Shown(c) || c == page_) return;
    const RECT& rc = c->GetPos();
    const RECT& room = c->GetParent()->GetPos();
    EXPECT_FALSE(IsRectEmpty(rc)) << c->GetName();
    EXPECT_TRUE(Inside(rc, room)) << c->GetName();
    EXPECT_TRUE(Inside(rc, RECT{0, 0, kPageWidth, kPageHeight})) << c->GetName();
  });
}

TEST_F(KeyboardPageFrame, EveryTextOfThePageIsInBothLanguages) {
  std::set<std::string> keys;
  ForEachControl(page_, [&](CControlUI* c) {
    if (!c->IsResourceText()) return;
    c->SetResourceText(false);
    keys.insert(c->GetText());
    c->SetResourceText(true);
  });
  keys.insert("Repeat_Delay_Time");  // the page's own look-up for the delay label
  EXPECT_GT(keys.size(), 20u);
  for (const char* language : {"lan_en.xml", "lan_cn.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(ReadSkinFile(language)));
    for (const std::string& key : keys) {
      const std::string text = CResourceManager::GetInstance()->GetText(key);
      EXPECT_FALSE(text.empty()) << key;
      EXPECT_NE(text, key);
    }
  }
  CResourceManager::GetInstance()->ResetTextMap();
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(ReadSkinFile("lan_en.xml")));
  // The page appends the delay directly: "Repeat delay: 750ms".
  EXPECT_EQ(CResourceManager::GetInstance()->GetText("Repeat_Delay_Time") + "750ms",
            "Repeat delay: 750ms");
  EXPECT_EQ(CResourceManager::GetInstance()->GetText("kb_polling_1000_text"), "1000 Hz");
}
