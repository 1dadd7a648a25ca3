// The skin the build lays out beside the program, built with the real builder and the program's
// own control classes: device pages, tray menu, selector tab images and language texts.
#include <QFileInfo>
#include <QImage>

#include <set>

#include "app/ControlClasses.h"
#include "app/MainWnd.h"
#include "devices/TarnwellUSBDevice.h"
#include "platform/dui/DuiTest.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceOption.h"

using namespace duitest;

namespace {

// The main window is 1000 x 640 at 96 DPI; the title bar (40) and the selector row (56) leave
// this much for a page.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 640 - 40 - 56;

class Skin : public testing::Test {
 protected:
  void SetUp() override {
    CResourceManager::GetInstance()->Release();
    CPaintManagerUI::Term();
    CPaintManagerUI::SetResourcePath(HALVEX_RUNTIME_SKIN);
    app::RegisterControlClasses();
  }
  void TearDown() override {
    Settle();
    CResourceManager::GetInstance()->Release();
    CPaintManagerUI::Term();
    CPaintManagerUI::SetResourcePath("");
  }

  // A window showing one layout file, its tags made into controls as the main window makes them.
  std::unique_ptr<TestWindow> OpenLayout(const std::string& file, int width, int height) {
    auto window = std::make_unique<TestWindow>(file);
    window->factory = [this](std::string_view tag) {
      return static_cast<IDialogBuilderCallback&>(classes_).CreateControl(tag);
    };
    window->Create(0, "skin", WS_POPUP, 0, 0, 0, width, height);
    window->ShowWindow(true, true);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->host()));
    testsupport::PumpUntil(
        [&] { return !window->order.empty() && window->order.back() == "windowinit"; });
    Settle();
    return window;
  }

  CMainWnd classes_;  // never created as a window: only its control callback is used
};

// Every shown control with the room its parent gives it: the parent's rectangle for a floating
// control, the parent's rectangle less its inset for one in the flow.
template <typename Visit>
void ForEachVisible(CControlUI* control, const RECT& room, const Visit& visit) {
  if (control == nullptr || !control->IsVisible()) return;
  visit(control, room);
  auto* container = dynamic_cast<CContainerUI*>(control);
  if (container == nullptr) return;
  const RECT& rc = control->GetPos();
  const RECT inset = container->GetInset();
  const RECT content{rc.left + inset.left, rc.top + inset.top, rc.right - inset.right,
                     rc.bottom - inset.bottom};
  for (int i = 0; i < container->GetCount(); ++i) {
    CControlUI* child = container->GetItemAt(i);
    ForEachVisible(child, child->IsFloat() ? rc : content, visit);
  }
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) +
         "," + std::to_string(rc.bottom);
}

struct PageCase {
  const char* file;
  const char* tag;
  std::size_t keys, lights;
};

constexpr PageCase kPages[] = {
    {"XML/DeviceXml/mousedevice.xml", "TarnwellMouseDevice", 11, 15},
    {"XML/DeviceXml/keyboarddevice.xml", "TarnwellKeyboardDevice", 170, 170},
    {"XML/DeviceXml/mousepaddevice.xml", "TarnwellMousePadDevice", 0, 15},
    {"XML/DeviceXml/hs6533device.xml", "TarnwellHS6533Device", 0, 13},
};

}  // namespace

TEST_F(Skin, EveryPageBuildsItsDeviceClassWithItsButtonsAndFitsTheWindow) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.file);
    auto window = OpenLayout(c.file, kPageWidth, kPageHeight);
    CControlUI* root = window->pm().GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetClass(), c.tag);
    auto* page = static_cast<CTarnwellUSBDevice*>(root->GetInterface("TarnwellUSBDevice"));
    ASSERT_NE(page, nullptr);

    // The page takes its buttons by name as the window sets it up.
    page->SetPageLayoutPath(c.file);
    page->SetKeyButtonCount(c.keys);
    page->SetLedCount(c.lights);
    page->InitPage();
    ASSERT_EQ(page->KeyButtons().size(), c.keys);
    ASSERT_EQ(page->LightButtons().size(), c.lights);
    for (std::size_t i = 0; i < c.keys; ++i)
      EXPECT_NE(page->KeyButtons()[i], nullptr) << "key_" << i;
    for (std::size_t i = 0; i < c.lights; ++i)
      EXPECT_NE(page->LightButtons()[i], nullptr) << "light_" << i;
    // No button past the counts: the page would never drive it.
    EXPECT_EQ(window->Find("key_" + std::to_string(c.keys)), nullptr);
    EXPECT_EQ(window->Find("light_" + std::to_string(c.lights)), nullptr);

    // Everything shown has room inside the page area, margins included; the lights lie apart.
    ForEachVisible(root, RECT{0, 0, kPageWidth, kPageHeight},
                   [&](CControlUI* control, const RECT& room) {
                     EXPECT_TRUE(Inside(control->GetPos(), room))
                         << control->GetName() << " at " << Describe(control->GetPos()) << " has "
                         << Describe(room);
                   });
    std::vector<RECT> lights;
    for (CDeviceKeyButtonUI* light : page->LightButtons()) {
      if (light == nullptr || !light->IsVisible()) continue;
      const RECT& rc = light->GetPos();
      EXPECT_FALSE(IsRectEmpty(rc)) << light->GetName();
      for (const RECT& other : lights) {
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, rc, other))
            << light->GetName() << " covers " << Describe(other);
      }
      lights.push_back(rc);
    }
    EXPECT_FALSE(lights.empty());
  }
}

TEST_F(Skin, TrayMenuOffersAboutSettingsAndExitInEveryLanguage) {
  auto owner = OpenLayout("main.xml", 400, 300);
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language));
    CMenuWnd* menu = CMenuWnd::CreateMenu(nullptr, "menu.xml", POINT{100, 100}, &owner->pm());
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> names;
    CMenuUI* items = menu->GetMenuUI();
    for (int i = 0; i < items->GetCount(); ++i) {
      auto* item = static_cast<CMenuElementUI*>(items->GetItemAt(i)->GetInterface("MenuElement"));
      ASSERT_NE(item, nullptr);
      if (item->IsLine()) continue;
      names.push_back(item->GetName());
      // The text comes from the language file, not the key standing in for it.
      EXPECT_FALSE(item->GetText().empty()) << item->GetName();
      EXPECT_EQ(item->GetText().find("_text"), std::string::npos)
          << item->GetName() << ": " << item->GetText();
      EXPECT_FALSE(item->HasSubMenu()) << item->GetName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"about_menu", "setwnd_menu", "exit"}));
    DestroyWindow(menu->GetHWND());
    Settle();
  }
}

TEST_F(Skin, LanguageFilesNameEveryDeviceKind) {
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language)) << language;
    std::set<std::string> names;
    for (const char* stem : {"kb", "ms", "hard_mp", "soft_mp", "hd", "hub", "unknow"}) {
      const std::string id = std::string(stem) + "_device_name_text";
      const std::string text = CResourceManager::GetInstance()->GetText(id);
      EXPECT_NE(text, id) << language;
      names.insert(text);
    }
    EXPECT_EQ(names.size(), 7u) << language << ": two kinds share a name";
  }
}

TEST_F(Skin, SelectorTabsFindEveryImageAndShowTheIcon) {
  auto window = OpenLayout("XML/CustomControlXML/DeviceOption.xml", 160, 40);
  auto* tab = static_cast<CDeviceOptionUI*>(window->pm().GetRoot()->GetInterface("DeviceOption"));
  ASSERT_NE(tab, nullptr);
  COptionUI* button = tab->SelectButton();
  COptionUI* synchro = tab->SynchroBox();
  ASSERT_NE(button, nullptr);
  ASSERT_NE(synchro, nullptr);
  ASSERT_NE(tab->NameLabel(), nullptr);

  // Every image a tab can ask for, by kind and pad variant, with and without the synchro box.
  std::set<std::string> asked;
  for (int kind = 0; kind <= 9; ++kind) {
    for (int variant : {0, 1}) {
      tab->SetDeviceImages(kind, variant);
      for (bool synchronised : {false, true}) {
        synchro->Selected(synchronised, false);
        tab->UpdateTabImages();
        asked.insert(button->GetNormalImage());
        asked.insert(button->GetSelectedImage());
      }
    }
  }
  EXPECT_EQ(asked.size(), 7u * 4u);
  const QSize tabSize(RectWidth(button->GetPos()), RectHeight(button->GetPos()));
  for (const std::string& image : asked) {
    const QString path = QString::fromStdString(std::string(HALVEX_RUNTIME_SKIN) + "/" + image);
    ASSERT_TRUE(QFileInfo::exists(path)) << image;
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull()) << image;
    // Drawn at the button's proportions, so stretching it over the button keeps the icon round.
    EXPECT_EQ(picture.width() * tabSize.height(), picture.height() * tabSize.width()) << image;
  }

  // The keyboard's tab shows its icon left of the name: grey, in the accent once selected.
  synchro->Selected(false, false);
  tab->SetDeviceImages(1, 0);
  tab->NameLabel()->SetText("keyboard");
  const RECT& rc = button->GetPos();
  const RECT icon{rc.left + 8, rc.top + 8, rc.left + 32, rc.top + 32};
  EXPECT_GE(tab->NameLabel()->GetPos().left, icon.right);
  // Drawn pixels of the icon box (clearly off the background), told apart by hue: the accent is
  // cyan, the secondary text colour grey.
  struct Ink {
    int grey = 0, accent = 0;
  };
  const auto ink = [&] {
    const QImage shot = RenderToImage(&window->pm(), SIZE{160, 40});
    Ink found;
    for (int y = icon.top; y < icon.bottom; ++y)
      for (int x = icon.left; x < icon.right; ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) + qGreen(p) + qBlue(p) < 3 * 0x40) continue;
        (qBlue(p) - qRed(p) > 60 ? found.accent : found.grey) += 1;
      }
    return found;
  };
  const Ink normal = ink();
  EXPECT_GT(normal.grey, 30);
  EXPECT_EQ(normal.accent, 0);
  button->Selected(true, false);
  const Ink selected = ink();
  EXPECT_GT(selected.accent, 30);
  EXPECT_EQ(selected.grey, 0);
}
