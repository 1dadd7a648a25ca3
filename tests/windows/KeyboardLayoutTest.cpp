// The generated keyboard page layout, built with the real builder into a real window: every
// key and light button of the page exists inside one selection panel, laid out like a keyboard.
#include <QFile>
#include <QImage>

#include <set>

#include "KeyPicture.h"
#include "platform/dui/DuiTest.h"

using namespace duitest;

namespace {

constexpr int kPositions = 170;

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
  window->Create(0, "keyboard", WS_POPUP, 0, 0, 0, 1040, 400);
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

  // Rows: Esc over ` over Tab over Caps over Shift over Ctrl, 40 px apart or more.
  const int column[] = {0, 21, 42, 63, 84, 105};
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(at(column[i]).left, at(column[0]).left) << column[i];
    EXPECT_GE(at(column[i]).top - at(column[i - 1]).top, 40) << column[i];
  }
  // Q W E ... one 40 px unit apart; A sits a quarter unit right of Q, Z half a unit right of A.
  EXPECT_EQ(at(44).left - at(43).left, 40);
  EXPECT_EQ(at(64).left - at(43).left, 10);
  EXPECT_EQ(at(85).left - at(64).left, 20);
  // The space bar is the widest key; the numpad's plus and enter are two rows tall.
  for (int i = 0; i < kPositions; ++i) {
    if (i != 108 && b.keys[i]->IsVisible()) {
      EXPECT_LT(RectWidth(at(i)), RectWidth(at(108))) << i;
    }
  }
  EXPECT_EQ(RectHeight(at(119)), RectHeight(at(59)) + 40);
  EXPECT_EQ(RectHeight(at(118)), RectHeight(at(59)) + 40);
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
  const QImage image = RenderToImage(&window->pm(), SIZE{1040, 400});
  const RECT& light = b.lights[64]->GetPos();
  EXPECT_EQ(image.pixel(light.left + 2, y), 0xFFFF0000u);
  EXPECT_NE(image.pixel(a.left + 8, a.top + 2), 0xFFFF0000u);  // the cap covers the rest
}
