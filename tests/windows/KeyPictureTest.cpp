// Key buttons and the selection panel on real windows: drag selection and double clicks from
// real mouse input, and the light drawn in the live colour.
#include <QImage>

#include <initializer_list>
#include <set>
#include <tuple>

#include "KeyPicture.h"
#include "platform/dui/DuiTest.h"

using namespace duitest;

namespace {

// Four keys in a 2 x 2 grid with 20 px gaps; the lower right one is disabled. The panel fills
// the window, so window and panel coordinates agree.
const char* kPanel = R"(<Window><SelectPanel name="panel" bkcolor="#FF1E2128">
    <DeviceKeyButton name="key_0" float="true" pos="20,20,60,60"/>
    <DeviceKeyButton name="key_1" float="true" pos="80,20,120,60"/>
    <DeviceKeyButton name="key_2" float="true" pos="20,80,60,120"/>
    <DeviceKeyButton name="key_3" float="true" pos="80,80,120,120" enabled="false"/>
    <Button name="plain" float="true" pos="140,20,180,60"/>
  </SelectPanel></Window>)";

std::unique_ptr<TestWindow> OpenPanel() {
  RegisterKeyPictureControls();
  return Open(kPanel, 200, 150);
}

std::set<std::string> Selected(TestWindow& window) {
  std::set<std::string> names;
  for (const char* name : {"key_0", "key_1", "key_2", "key_3"})
    if (window.Find<CDeviceKeyButtonUI>(name)->IsSelected()) names.insert(name);
  return names;
}

int Count(const TestWindow& window, const std::string& type) {
  int n = 0;
  for (const Note& note : window.notes) n += note.type == type ? 1 : 0;
  return n;
}

void Drag(TestWindow& window, QPoint from, QPoint to) {
  Press(window, from);
  MoveMouse(window, (from + to) / 2, Qt::LeftButton);
  MoveMouse(window, to, Qt::LeftButton);
  Release(window, to);
}

}  // namespace

TEST(SelectPanel, DragSelectsTheKeysTheRectangleTouches) {
  auto window = OpenPanel();
  auto* panel = window->Find<CSelectPanelUI>("panel");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->GetInterface("SelectPanel"), nullptr);

  struct Case {
    QPoint from, to;
    std::set<std::string> selected;
  };
  // key_0 covers pixels 20..59 in both directions; each case replaces the last selection.
  const Case cases[] = {
      {{10, 10}, {70, 70}, {"key_0"}},
      {{70, 70}, {10, 10}, {"key_0"}},   // bottom-right to top-left: the same key
      {{130, 10}, {70, 70}, {"key_1"}},  // right to left
      {{10, 130},
       {130, 70},
       {"key_2", "key_3"}},  // bottom to top; a disabled key is still selected
      {{130, 70}, {10, 130}, {"key_2", "key_3"}},
      {{10, 10}, {130, 130}, {"key_0", "key_1", "key_2", "key_3"}},
      {{10, 10}, {20, 70}, {"key_0"}},  // ends on the key's first column: touched at its edge
      {{10, 10}, {19, 70}, {}},         // one pixel short: nothing, but the drag still ends
      {{59, 10}, {70, 70}, {"key_0"}},  // starts on the key's last column
      {{60, 10}, {70, 70}, {}},         // one pixel past it
      {{10, 70}, {130, 79}, {}},        // between the rows
      {{10, 70}, {130, 80}, {"key_2", "key_3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag (" << c.from.x() << "," << c.from.y() << ") to ("
                                    << c.to.x() << "," << c.to.y() << ")");
    window->Clear();
    Drag(*window, c.from, c.to);
    EXPECT_EQ(Selected(*window), c.selected);
    EXPECT_EQ(Count(*window, "click_select_end"), 1);
    EXPECT_FALSE(panel->IsDragging());
  }
}

TEST(SelectPanel, ClickWithoutMoveSelectsNothing) {
  auto window = OpenPanel();
  Drag(*window, {10, 10}, {70, 70});
  ASSERT_EQ(Selected(*window), std::set<std::string>{"key_0"});

  window->Clear();
  Press(*window, {130, 130});
  Release(*window, {130, 130});
  EXPECT_EQ(Count(*window, "click_select_end"), 0);
  EXPECT_EQ(Selected(*window), std::set<std::string>{"key_0"});  // the last selection stays

  // A press on a key is the key's: no drag starts, even when the mouse moves on.
  window->Clear();
  auto* key1 = window->Find("key_1");
  Press(*window, Center(key1));
  MoveMouse(*window, {10, 130}, Qt::LeftButton);
  Release(*window, {10, 130});
  EXPECT_EQ(Count(*window, "click_select_end"), 0);
  EXPECT_EQ(Selected(*window), std::set<std::string>{"key_0"});

  // Moving without a press is hovering, not dragging.
  window->Clear();
  MoveMouse(*window, {10, 10});
  MoveMouse(*window, {130, 130});
  EXPECT_FALSE(window->Find<CSelectPanelUI>("panel")->IsDragging());
  Release(*window, {130, 130});
  EXPECT_EQ(Count(*window, "click_select_end"), 0);
}

TEST(SelectPanel, DisabledPanelStartsNoDrag) {
  auto window = OpenPanel();
  auto* panel = window->Find<CSelectPanelUI>("panel");
  panel->SetEnabled(false);
  window->Clear();
  Drag(*window, {10, 10}, {130, 130});
  EXPECT_EQ(Count(*window, "click_select_end"), 0);
  EXPECT_EQ(Selected(*window), std::set<std::string>{});
}

TEST(SelectPanel, DrawsTheRectangleOnlyWhileDragging) {
  auto window = OpenPanel();
  const QPoint gap(70, 70);  // panel background inside the rectangle
  const QRgb before = RenderToImage(&window->pm(), SIZE{200, 150}).pixel(gap);

  Press(*window, {10, 10});
  MoveMouse(*window, {130, 130}, Qt::LeftButton);
  ASSERT_TRUE(window->Find<CSelectPanelUI>("panel")->IsDragging());
  const QImage dragging = RenderToImage(&window->pm(), SIZE{200, 150});
  // The translucent accent veil lifts the dark panel towards the accent's green and blue.
  EXPECT_GT(qBlue(dragging.pixel(gap)), qBlue(before) + 10);
  EXPECT_GT(qGreen(dragging.pixel(gap)), qGreen(before) + 10);
  EXPECT_EQ(dragging.pixel(10, 40), 0xFF22C7E8u);  // the outline at the left edge
  EXPECT_EQ(dragging.pixel(5, 40), before);        // outside the rectangle

  Release(*window, {130, 130});
  EXPECT_EQ(RenderToImage(&window->pm(), SIZE{200, 150}).pixel(gap), before);
}

TEST(DeviceKeyButton, DoubleClickSendsDbclickOnlyWhenEnabled) {
  auto window = OpenPanel();
  const auto notes = [&] {
    std::vector<std::string> log;
    for (const std::string& entry : window->Log())
      if (entry.rfind("click:", 0) == 0 || entry.rfind("dbclick:", 0) == 0) log.push_back(entry);
    return log;
  };
  window->Clear();
  DoubleClick(*window, window->Find("key_0"));
  EXPECT_EQ(notes(), (std::vector<std::string>{"click:key_0", "dbclick:key_0"}));

  window->Clear();
  DoubleClick(*window, window->Find("key_3"));
  EXPECT_EQ(notes(), std::vector<std::string>{});

  window->Clear();
  window->Find("key_0")->SetEnabled(false);
  DoubleClick(*window, window->Find("key_0"));
  EXPECT_EQ(notes(), std::vector<std::string>{});
  EXPECT_EQ(Count(*window, "click_select_end"), 0);  // a double click is no drag either
}

namespace {

constexpr QRgb kBackground = 0xFF102030;

// One 40 x 40 key button on a plain background, painted after the given set-up.
QImage PaintButton(const std::string& attributes,
                   const std::function<void(CDeviceKeyButtonUI&)>& setUp) {
  RegisterKeyPictureControls();
  CPaintManagerUI pm;
  pm.SetInitSize(60, 60);
  CDialogBuilder builder;
  CControlUI* root = builder.Create(
      "<Window><SelectPanel bkcolor=\"#FF102030\"><DeviceKeyButton name=\"k\" float=\"true\" "
      "pos=\"10,10,50,50\" " +
          attributes + "/></SelectPanel></Window>",
      {}, nullptr, &pm);
  EXPECT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* button = dynamic_cast<CDeviceKeyButtonUI*>(pm.FindControl("k"));
  EXPECT_NE(button, nullptr);
  if (button != nullptr) setUp(*button);
  return RenderToImage(&pm, SIZE{60, 60});
}

bool Near(QRgb a, QRgb b, int tolerance = 3) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

TEST(DeviceKeyButton, LightIsDrawnInTheLiveColour) {
  ResourceFolder folder;
  folder.Image("white.png", 8, 8, 0xFFFFFFFF);
  folder.Image("grey.png", 8, 8, 0xFF808080);
  folder.Image("mark.png", 4, 4, 0xFF00FF00);

  struct Case {
    const char* what;
    std::string attributes;
    DWORD colour;  // red in the low byte
    BYTE level;
    bool shown;
    QRgb centre;
  };
  const Case cases[] = {
      {"red", "lightimage=\"white.png\"", 0x0000FF, 255, true, 0xFFFF0000},
      {"blue: the colour's bytes are red, green, blue from the low end", "lightimage=\"white.png\"",
       0xFF0000, 255, true, 0xFF0000FF},
      {"a mixed colour", "lightimage=\"white.png\"", 0x336699, 255, true, qRgb(0x99, 0x66, 0x33)},
      {"half level", "lightimage=\"white.png\"", 0x00FF00, 128, true, qRgb(0, 128, 0)},
      {"the image's own shade is kept", "lightimage=\"grey.png\"", 0xFFFFFF, 255, true,
       qRgb(128, 128, 128)},
      {"level 0 is dark", "lightimage=\"white.png\"", 0xFFFFFF, 0, true, qRgb(0, 0, 0)},
      {"not shown", "lightimage=\"white.png\"", 0x0000FF, 255, false, kBackground},
      {"no image: the light is drawn as a shape", "", 0x00FFFF, 255, true, qRgb(0xFF, 0xFF, 0)},
      {"a missing image falls back to the shape", "lightimage=\"missing.png\"", 0xFF00FF, 255, true,
       qRgb(0xFF, 0, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage image = PaintButton(
        c.attributes, [&](CDeviceKeyButtonUI& b) { b.SetLightColour(c.colour, c.level, c.shown); });
    EXPECT_TRUE(Near(image.pixel(30, 30), c.centre)) << std::hex << image.pixel(30, 30);
    EXPECT_EQ(image.pixel(5, 5), kBackground);  // nothing outside the button
  }
}

TEST(DeviceKeyButton, KeySetImageShowsWhenNotHidden) {
  ResourceFolder folder;
  folder.Image("mark.png", 4, 4, 0xFF00FF00);
  const std::string attributes = "keysetimage=\"file='mark.png' dest='0,0,10,10'\"";
  // Hidden from the start.
  EXPECT_EQ(PaintButton(attributes, [](CDeviceKeyButtonUI&) {}).pixel(12, 12), kBackground);
  const QImage shown = PaintButton(attributes, [](CDeviceKeyButtonUI& b) {
    b.SetLightColour(0x0000FF, 255, true);
    b.SetKeySetImageHidden(false);
  });
  EXPECT_EQ(shown.pixel(12, 12), 0xFF00FF00u);  // over the light
  EXPECT_TRUE(Near(shown.pixel(30, 30), 0xFFFF0000));
}

// A key over an animated light is drawn from its picture; every change of the key itself still
// shows, and the light around it takes each new colour.
TEST(DeviceKeyButton, AKeyDrawnFromItsPictureStillShowsItsChanges) {
  RegisterKeyPictureControls();
  CPaintManagerUI pm;
  pm.SetInitSize(60, 60);
  CControlUI* root = CDialogBuilder().Create(
      "<Window><SelectPanel bkcolor=\"#FF102030\">"
      "<DeviceKeyButton name=\"light\" float=\"true\" pos=\"10,10,50,50\"/>"
      "<DeviceKeyButton name=\"key\" float=\"true\" pos=\"14,14,46,46\" bkcolor=\"#FF2A2E37\"/>"
      "</SelectPanel></Window>",
      {}, nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* light = dynamic_cast<CDeviceKeyButtonUI*>(pm.FindControl("light"));
  auto* key = dynamic_cast<CDeviceKeyButtonUI*>(pm.FindControl("key"));
  ASSERT_TRUE(light && key);

  light->SetLightColour(0x0000FF, 255, true);
  QImage image = RenderToImage(&pm, SIZE{60, 60});
  EXPECT_TRUE(key->IsPictureCached());
  EXPECT_EQ(image.pixel(30, 30), 0xFF2A2E37u);  // the key
  EXPECT_EQ(image.pixel(11, 30), 0xFFFF0000u);  // the light around it
  // Its corners are round: each row nearer the edge starts one pixel further in.
  for (const auto& [x, y, lit] : std::initializer_list<std::tuple<int, int, bool>>{{10, 10, false},
                                                                                   {12, 10, false},
                                                                                   {13, 10, true},
                                                                                   {11, 11, false},
                                                                                   {12, 11, true},
                                                                                   {10, 12, false},
                                                                                   {11, 12, true},
                                                                                   {10, 13, true},
                                                                                   {47, 49, false},
                                                                                   {46, 49, true},
                                                                                   {48, 48, false},
                                                                                   {47, 48, true},
                                                                                   {49, 47, false},
                                                                                   {48, 47, true},
                                                                                   {49, 46, true}})
    EXPECT_EQ(image.pixel(x, y), lit ? 0xFFFF0000u : kBackground) << x << "," << y;

  // The light changes: the key keeps its picture, the light shows the new colour.
  EXPECT_TRUE(light->SetLightColour(0x00FF00, 255, true));
  EXPECT_FALSE(light->SetLightColour(0x00FF00, 255, true));  // the same colour is no change
  image = RenderToImage(&pm, SIZE{60, 60});
  EXPECT_TRUE(key->IsPictureCached());
  EXPECT_EQ(image.pixel(11, 30), 0xFF00FF00u);
  EXPECT_EQ(image.pixel(30, 30), 0xFF2A2E37u);

  // The key changes: its picture is drawn again.
  key->SetBkColor(0xFF22C7E8);
  EXPECT_FALSE(key->IsPictureCached());
  image = RenderToImage(&pm, SIZE{60, 60});
  EXPECT_EQ(image.pixel(30, 30), 0xFF22C7E8u);
  key->SetSelected(true);  // selection draws a mark on the cap
  EXPECT_FALSE(key->IsPictureCached());
}

// A key's picture goes out in bands (the rows it covers whole as a plain copy, the rows above and
// below blended): on a light it looks as the same cap drawn without a picture, but for the last
// bit of rounding between drawing an edge into the picture and drawing it on the light.
TEST(DeviceKeyButton, AKeyFromItsPictureLooksAsTheSameCapDrawnDirectly) {
  RegisterKeyPictureControls();
  struct Case {
    const char* what;
    std::string cap;
  };
  const Case cases[] = {
      {"round corners and a legend", "bkcolor=\"#FF2A2E37\" borderround=\"4,4\" text=\"Esc\""},
      {"a rounder cap with a border",
       "bkcolor=\"#FF2A2E37\" borderround=\"12,12\" "
       "bordersize=\"1\" bordercolor=\"#FF22C7E8\""},
      {"square: every row covered", "bkcolor=\"#FF2A2E37\" text=\"M1\""},
      {"see-through: no row covered", "bkcolor=\"#802A2E37\" borderround=\"4,4\""},
      {"no background", "text=\"A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto render = [&](const char* capClass) {
      CPaintManagerUI pm;
      pm.SetInitSize(60, 60);
      CControlUI* root = CDialogBuilder().Create(
          "<Window><SelectPanel bkcolor=\"#FF102030\">"
          "<DeviceKeyButton name=\"light\" float=\"true\" pos=\"10,10,50,50\"/><" +
              std::string(capClass) + " name=\"key\" float=\"true\" pos=\"13,13,47,47\" " + c.cap +
              "/></SelectPanel></Window>",
          {}, nullptr, &pm);
      EXPECT_NE(root, nullptr);
      pm.AttachDialog(root);
      dynamic_cast<CDeviceKeyButtonUI*>(pm.FindControl("light"))
          ->SetLightColour(0x3366FF, 255, true);
      RenderToImage(&pm, SIZE{60, 60});  // the first paint keeps the picture, the second uses it
      return RenderToImage(&pm, SIZE{60, 60}).convertToFormat(QImage::Format_RGB32);
    };
    const QImage direct = render("Button");
    const QImage cached = render("DeviceKeyButton");
    ASSERT_EQ(direct.size(), cached.size());
    for (int y = 0; y < direct.height(); ++y)
      for (int x = 0; x < direct.width(); ++x)
        ASSERT_TRUE(Near(cached.pixel(x, y), direct.pixel(x, y), 1))
            << x << "," << y << std::hex << " " << cached.pixel(x, y) << " " << direct.pixel(x, y);
  }
}

// A remapped key names its new function in a second, small line in the accent under its legend,
// looked up in the language texts; however long the name, it stays on the cap.
TEST(DeviceKeyButton, SecondLabelShowsTheNewFunctionInsideTheCap) {
  CResourceManager::GetInstance()->ResetTextMap();
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(
      "<Language><Text id=\"short_text\" value=\"Mute\"/>"
      "<Text id=\"long_text\" value=\"Repeat until pressed again, then stop\"/></Language>"));
  struct Ink {
    int legendTop = 0, legendBottom = 0, accent = 0, outside = 0;
  };
  // The cap covers 10..49 in both directions; the legend is white, the accent cyan.
  const auto paint = [](const std::string& subText, bool enabled = true) {
    const QImage image = PaintButton(
        "text=\"A\" textcolor=\"#FFFFFFFF\" bkcolor=\"#FF2A2E37\" borderround=\"4,4\"",
        [&](CDeviceKeyButtonUI& b) {
          b.GetManager()->AddFont(8, "Verdana Unicode MS", 12, false, false, false, false);
          b.SetSubText(subText);
          b.SetEnabled(enabled);
        });
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        const bool cap = x >= 10 && x < 50 && y >= 10 && y < 50;
        if (!cap) {
          ink.outside += p != kBackground ? 1 : 0;
          continue;
        }
        if (qRed(p) > 0xC0 && qGreen(p) > 0xC0 && qBlue(p) > 0xC0)
          (y < 30 ? ink.legendTop : ink.legendBottom) += 1;
        if (qBlue(p) - qRed(p) > 60 && qGreen(p) > 0x60) ink.accent += 1;
      }
    return ink;
  };

  const Ink plain = paint("");
  EXPECT_EQ(plain.accent, 0);
  EXPECT_GT(plain.legendTop, 0);
  EXPECT_GT(plain.legendBottom, 0);  // one line, centred on the cap
  EXPECT_EQ(plain.outside, 0);

  for (const char* key : {"short_text", "long_text"}) {
    SCOPED_TRACE(key);
    const Ink labelled = paint(key);
    EXPECT_GT(labelled.accent, 5);
    // The legend moves up out of the second line's way.
    EXPECT_GT(labelled.legendTop, 0);
    EXPECT_EQ(labelled.legendBottom, 0);
    EXPECT_EQ(labelled.outside, 0);
  }
  // A disabled key's second line is greyed like its legend, not in the accent.
  EXPECT_EQ(paint("short_text", false).accent, 0);
  CResourceManager::GetInstance()->ResetTextMap();
}
