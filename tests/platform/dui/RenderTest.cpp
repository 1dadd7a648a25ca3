// Painting: image description strings on real controls, checked pixel by pixel, and a
// screenshot of a sample window.
#include <QFileInfo>
#include <QPainter>
#include <functional>

#include "DuiTest.h"

using namespace duitest;

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kMagenta = 0xFFFF00FF;

// Quadrants of a 4 x 4 image: red, green / white, yellow.
QRgb Quadrant(int x, int y) {
  if (y < 2) return x < 2 ? kRed : kGreen;
  return x < 2 ? kWhite : kYellow;
}

QImage Paint(const std::string& image, int cx = 40, int cy = 40) {
  CPaintManagerUI pm;
  pm.SetInitSize(cx, cy);
  CDialogBuilder builder;
  CControlUI* root =
      builder.Create("<Window><Control bkcolor=\"#FF0000FF\" bkimage=\"" + image + "\"/></Window>",
                     {}, nullptr, &pm);
  EXPECT_NE(root, nullptr);
  pm.AttachDialog(root);
  return RenderToImage(&pm, SIZE{cx, cy});
}

bool Near(QRgb a, QRgb b, int tolerance = 3) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Probe {
  int x, y;
  QRgb color;
};

}  // namespace

TEST(Render, ImageDescriptionStrings) {
  ResourceFolder folder;
  folder.Image("img.png", 4, 4, Quadrant);
  folder.Image("mask.png", 4, 4, [](int x, int) { return x < 2 ? kMagenta : kRed; });
  // A 6 x 6 frame: a 2-pixel red border around green.
  folder.Image("nine.png", 6, 6,
               [](int x, int y) { return (x < 2 || y < 2 || x > 3 || y > 3) ? kRed : kGreen; });
  folder.Image("stripe.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; });
  // Read as the suffix says first; a suffix that lies, or none, falls back to the content.
  folder.Image("png-inside.gif", 4, 4, Quadrant);
  folder.Image("no-suffix", 4, 4, Quadrant);
  folder.Write("res.xml", R"(<Res><Image id="logo" path="img.png"/></Res>)");
  CResourceManager::GetInstance()->LoadResource("res.xml");

  struct Case {
    std::string image;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"img.png", {{5, 5, kRed}, {35, 5, kGreen}, {5, 35, kWhite}, {35, 35, kYellow}}},
      {"logo", {{5, 5, kRed}, {35, 35, kYellow}}},  // an id of the resource index
      {"png-inside.gif", {{5, 5, kRed}, {35, 35, kYellow}}},
      {"no-suffix", {{5, 5, kRed}, {35, 35, kYellow}}},
      {"file='img.png' source='2,0,4,2'", {{5, 5, kGreen}, {35, 35, kGreen}}},
      {"file='img.png' dest='10,10,20,20'",
       {{5, 5, kBlue}, {11, 11, kRed}, {18, 18, kYellow}, {25, 25, kBlue}}},
      {"file='img.png' dest='0,0,0,0'", {{5, 5, kRed}, {35, 35, kYellow}}},
      {"file='img.png' dest='30,30,60,60'",
       {{25, 25, kBlue}, {30, 30, kRed}, {39, 39, kYellow}}},  // squeezed in
      {"file='mask.png' mask='0xFFFF00FF'", {{5, 20, kBlue}, {35, 20, kRed}}},
      {"file='mask.png' mask='#FF00FF'", {{5, 20, kMagenta}}},  // alpha must match too
      {"file='nine.png' corner='2,2,2,2'",
       {{0, 20, kRed}, {1, 20, kRed}, {3, 20, kGreen}, {20, 20, kGreen}, {20, 39, kRed}}},
      {"file='nine.png' corner='2,2,2,2' hole='true'", {{1, 20, kRed}, {20, 20, kBlue}}},
      {"file='stripe.png' xtiled='true'",
       {{0, 5, kRed}, {1, 5, kGreen}, {2, 5, kRed}, {39, 5, kGreen}}},
      {"file='stripe.png'", {{1, 5, kRed}, {38, 5, kGreen}}},  // stretched
      {"file='img.png' fade='0'", {{5, 5, kBlue}}},
      {"file='img.png' dest=1,1,2,2", {{5, 5, kRed}, {35, 35, kYellow}}},  // stops at the bad pair
      {"file='img.png' source='0,0,2,2'x dest='0,0,1,1'", {{35, 35, kRed}}},
      {"file=img.png", {{5, 5, kBlue}}},  // not a pair: all of it is a name that does not exist
      {"missing.png", {{5, 5, kBlue}}},
      {"file='' dest='1,2'", {{5, 5, kBlue}}},
  };
  for (const Case& c : cases) {
    const QImage shot = Paint(c.image);
    for (const Probe& probe : c.probes)
      EXPECT_TRUE(Near(shot.pixel(probe.x, probe.y), probe.color))
          << c.image << " at " << probe.x << "," << probe.y << ": " << std::hex
          << shot.pixel(probe.x, probe.y);
  }
  // Half fade lies between the image and the background.
  const QRgb half = Paint("file='img.png' fade='128'").pixel(5, 5);
  EXPECT_TRUE(Near(half, qRgb(128, 0, 127), 4)) << std::hex << half;
}

TEST(Render, TintMultipliesColourAndAlpha) {
  ResourceFolder folder;
  folder.Image("white.png", 8, 8, kWhite);
  CPaintManagerUI pm;
  pm.SetInitSize(20, 20);
  pm.AttachDialog(new CControlUI);
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  UIPaintDC dc{&painter};
  const RECT rc{0, 0, 20, 20};
  EXPECT_TRUE(CRenderEngine::DrawImageString(&dc, &pm, rc, rc, "file='white.png' dest='0,0,10,20'",
                                             {}, 0xFF00FF00));
  EXPECT_TRUE(CRenderEngine::DrawImageString(&dc, &pm, rc, rc, "file='white.png' dest='10,0,20,20'",
                                             {}, 0x80FF0000));
  EXPECT_FALSE(CRenderEngine::DrawImageString(&dc, &pm, rc, rc, "nothing.png"));
  painter.end();
  EXPECT_TRUE(Near(image.pixel(5, 5), kGreen));
  EXPECT_TRUE(Near(image.pixel(15, 5), qRgb(128, 0, 0), 4)) << std::hex << image.pixel(15, 5);
}

TEST(Render, DestIsScaledWithDpi) {
  ResourceFolder folder;
  folder.Image("img.png", 4, 4, kRed);
  CPaintManagerUI pm;
  pm.SetDPI(192);  // twice
  pm.SetInitSize(40, 40);
  CDialogBuilder builder;
  pm.AttachDialog(builder.Create(
      R"(<Window><Control bkcolor="#FF0000FF" bkimage="file='img.png' dest='0,0,10,10'"/></Window>)",
      {}, nullptr, &pm));
  const QImage shot = RenderToImage(&pm, pm.GetInitSize());
  EXPECT_EQ(shot.width(), 80);
  EXPECT_TRUE(Near(shot.pixel(15, 15), kRed));
  EXPECT_TRUE(Near(shot.pixel(25, 25), kBlue));
}

TEST(Render, ScreenshotOfASampleWindow) {
  ResourceFolder folder;
  auto window = Open(R"(<Window caption="0,0,0,40">
      <VerticalLayout name="root" bkcolor="#FF15171C">
        <HorizontalLayout height="40" bkcolor="#FF1E2128">
          <Label text="Halvex" textcolor="#FFE8EAED" padding="16,0,0,0"/>
          <Button name="closebtn" width="40" hotbkcolor="#FFEF4B4B"/>
        </HorizontalLayout>
        <VerticalLayout inset="16,16,16,16" childpadding="8">
          <Button name="primary" height="32" width="120" bkcolor="#FF22C7E8" borderround="12,12" text="Save"/>
          <Option name="tab" height="32" width="120" selected="true" selectedbkcolor="#FF2A2E37" text="Keys"/>
          <Slider name="slider" height="20" width="200" value="50" trackheight="4" bkcolor="#FF3A3F4B"
                  forecolor="#FF22C7E8" thumbsize="14,14" thumbcolor="#FFE8EAED"/>
          <Edit name="edit" height="28" width="200" bkcolor="#FF2A2E37" bordersize="1" bordercolor="#FF3A3F4B"
                text="1600"/>
        </VerticalLayout>
      </VerticalLayout></Window>)",
                     320, 240);
  const QImage shot = window->host()->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(320, 240));
  EXPECT_EQ(shot.pixel(200, 5), 0xFF1E2128u);    // title bar
  EXPECT_EQ(shot.pixel(300, 230), 0xFF15171Cu);  // window background
  CControlUI* primary = window->Find("primary");
  EXPECT_EQ(shot.pixel(primary->GetPos().left + 10, primary->GetPos().bottom - 10), 0xFF22C7E8u);
  EXPECT_NE(shot.pixel(primary->GetPos().left, primary->GetPos().top),
            0xFF22C7E8u);  // a rounded corner
  CControlUI* tab = window->Find("tab");
  EXPECT_EQ(shot.pixel(tab->GetPos().left + 5, tab->GetPos().top + 5), 0xFF2A2E37u);
  auto* slider = window->Find<CSliderUI>("slider");
  const RECT& track = slider->GetPos();
  const int mid = (track.top + track.bottom) / 2;
  EXPECT_EQ(shot.pixel(track.left + 20, mid), 0xFF22C7E8u);         // the filled part
  EXPECT_EQ(shot.pixel(track.right - 20, mid), 0xFF3A3F4Bu);        // the rest of the track
  EXPECT_EQ(shot.pixel(track.right - 20, track.top), 0xFF15171Cu);  // above the 4-pixel track
  const QPoint thumb = Center(slider);
  EXPECT_EQ(shot.pixel(thumb.x(), thumb.y()), 0xFFE8EAEDu);
  CControlUI* edit = window->Find("edit");
  EXPECT_EQ(shot.pixel(edit->GetPos().left, edit->GetPos().top + 10), 0xFF3A3F4Bu);  // border
  // The window can save itself.
  const std::string file = folder.Path("shot.png");
  ASSERT_TRUE(window->pm().SaveScreenshot(file));
  EXPECT_GT(QFileInfo(QString::fromStdString(file)).size(), 100);
}

// A repaint of a small area (a few keys changing under a large rounded panel) draws the same
// pixels there as a full paint, and children stay inside their container: floats within its
// rectangle, the others within its inset.
TEST(Render, PartialPaintMatchesFullPaintAndChildrenStayClipped) {
  constexpr int kW = 100, kH = 80;
  CPaintManagerUI pm;
  pm.SetInitSize(kW, kH);
  CControlUI* root = CDialogBuilder().Create(
      R"(<Window><VerticalLayout bkcolor="#FF808080">
        <VerticalLayout name="panel" float="true" pos="10,10,70,60" bkcolor="#FF0000FF"
                        borderround="16,16" inset="6,6,6,6">
          <Control name="in" bkcolor="#FF00FF00"/>
          <HorizontalLayout name="box" float="true" pos="10,30,50,45" bkcolor="#FF00FFFF"/>
          <Control name="over" float="true" pos="40,30,90,70" bkcolor="#FFFF0000"/>
        </VerticalLayout></VerticalLayout></Window>)",
      {}, nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  const RECT client{0, 0, kW, kH};
  const QImage full = RenderToImage(&pm, SIZE{kW, kH});
  EXPECT_EQ(full.pixel(65, 50), kRed);         // the float child inside the panel
  EXPECT_EQ(full.pixel(80, 50), 0xFF808080u);  // ... and cut off at the panel's edge
  EXPECT_EQ(full.pixel(40, 12), kBlue);        // the inset shows the panel, not the child in it
  EXPECT_EQ(full.pixel(40, 20), kGreen);
  EXPECT_NE(full.pixel(10, 10), kBlue);  // a rounded corner

  // Painting starts at the deepest opaque container covering the part, unless something painted
  // after it reaches into the part.
  const RECT inBox{22, 42, 45, 52}, boxAndOver{45, 42, 58, 52}, inPanel{18, 18, 40, 30};
  EXPECT_EQ(CPaintManagerUI::Impl::PaintStart(root, inBox), pm.FindControl("box"));
  EXPECT_EQ(CPaintManagerUI::Impl::PaintStart(root, boxAndOver), pm.FindControl("panel"));
  EXPECT_EQ(CPaintManagerUI::Impl::PaintStart(root, inPanel), pm.FindControl("panel"));
  EXPECT_EQ(CPaintManagerUI::Impl::PaintStart(root, RECT{8, 8, 24, 24}), root);
  const RECT parts[] = {{30, 8, 50, 24},   // the panel's edge, clear of its corners
                        {8, 8, 24, 24},    // over a corner
                        {60, 40, 90, 70},  // over a corner and the float child
                        inBox,
                        boxAndOver,
                        inPanel};
  for (const RECT& part : parts) {
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    image.fill(kMagenta);
    {
      QPainter painter(&image);
      painter.setClipRect(part.left, part.top, RectWidth(part), RectHeight(part));
      pm.GetImpl()->Paint(painter, part, client);
    }
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x)
        ASSERT_EQ(image.pixel(x, y), full.pixel(x, y))
            << "at " << x << "," << y << " painting " << part.left << "," << part.top;
  }
}

// A kept picture looks as the drawing it keeps, however it is put on the target: plainly (in
// bands, its covering rows copied), see-through or scaled (in one piece, as the bands' joins would
// show), and again after each.
TEST(Render, AKeptPictureLooksAsWhatItKeepsWhateverThePainter) {
  const RECT rc{3, 2, 33, 30};
  const auto draw = [&](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2A, 0x2E, 0x37));
    painter.drawRoundedRect(QRectF(rc.left, rc.top, RectWidth(rc), RectHeight(rc)), 5, 5);
    painter.setPen(Qt::white);
    painter.drawLine(rc.left + 4, rc.top + 10, rc.right - 4, rc.top + 14);
  };
  // The same drawing in a picture of its own, put on the target as one image.
  QImage reference(RectWidth(rc), RectHeight(rc), QImage::Format_ARGB32_Premultiplied);
  reference.fill(Qt::transparent);
  {
    QPainter painter(&reference);
    painter.translate(-rc.left, -rc.top);
    draw(painter);
  }
  struct Case {
    const char* what;
    qreal opacity;
    qreal scale;
  };
  CPaintCache cache;
  for (const Case& c : {Case{"plain", 1.0, 1.0}, Case{"half see-through", 0.5, 1.0},
                        Case{"scaled", 1.0, 1.5}, Case{"plain again", 1.0, 1.0}}) {
    SCOPED_TRACE(c.what);
    const auto target = [&](const std::function<void(QPainter&)>& put) {
      QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
      image.fill(qRgb(0xC0, 0x20, 0x20));
      QPainter painter(&image);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.setOpacity(c.opacity);
      painter.scale(c.scale, c.scale);
      put(painter);
      return image;
    };
    const QImage kept = target([&](QPainter& painter) {
      UIPaintDC dc{&painter};
      cache.Paint(&dc, rc, [&](HDC cacheDC) { draw(*cacheDC->painter); });
    });
    const QImage whole =
        target([&](QPainter& painter) { painter.drawImage(QPoint(rc.left, rc.top), reference); });
    EXPECT_TRUE(cache.IsValid());
    for (int y = 0; y < kept.height(); ++y)
      for (int x = 0; x < kept.width(); ++x)
        ASSERT_EQ(kept.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
  }
}
