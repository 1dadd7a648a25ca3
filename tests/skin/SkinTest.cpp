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

namespace {

// The controls the macro panel and the window address by name.
constexpr const char* kMacroControls[] = {
    "macro_name_tab",
    "macro_name_list",
    "macro_btn_name_add",
    "macro_btn_name_edit",
    "macro_btn_name_sub",
    "macro_btn_import",
    "macro_btn_export",
    "macro_edit_macroname",
    "macro_action_layout",
    "macro_action_list",
    "macro_tab_macroaction_edit",
    "macro_tab_macrodelay_edit",
    "macro_btn_up",
    "macro_btn_down",
    "macro_btn_uptop",
    "macro_btn_downbottom",
    "macro_btn_delete",
    "macro_btn_deleteall",
    "macro_btn_save",
    "macro_btn_cancel",
    "macro_btn_starredio",
    "macro_btn_stopredio",
    "macro_check_time",
    "macro_fixed_time_edit",
    "mouse_move_layout",
    "mouse_x_left_edit",
    "mouse_x_right_edit",
    "mouse_y_up_edit",
    "mouse_y_down_edit",
    "macro_inset_moveleftkey_btn",
    "macro_inset_moverightkey_btn",
    "macro_inset_moveupkey_btn",
    "macro_inset_movedownkey_btn",
    "macro_hook_hint",
};

// The sizes of the window's font table that the panel uses.
void AddPanelFonts(CPaintManagerUI& pm) {
  for (const auto& [id, size] : {std::pair{4, 16}, {7, 14}, {8, 12}})
    pm.AddFont(id, "Verdana Unicode MS", size, false, false, false, false);
}

}  // namespace

TEST_F(Skin, MacroPanelFitsTheKeyboardPageWithEveryTextInEveryLanguage) {
  auto window = OpenLayout("XML/DeviceXml/keyboarddevice.xml", kPageWidth, kPageHeight);
  AddPanelFonts(window->pm());
  ASSERT_NE(window->Find("macro_Op_tab"), nullptr);
  EXPECT_TRUE(window->Find("macro_Op_tab")->IsVisible());
  auto* functions = window->Find<CTabLayoutUI>("device_function_switch");
  ASSERT_NE(functions, nullptr);
  functions->SelectItem(1);
  Settle();

  CControlUI* panel = window->Find("MacroControlItem");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetClass(), "MacroControl");
  EXPECT_EQ(panel->GetParent(), window->Find("keyboard_macro_area"));
  for (const char* name : kMacroControls) {
    CControlUI* control = window->pm().FindSubControlByName(panel, name);
    EXPECT_NE(control, nullptr) << name;
  }
  // Recording starts idle; the hint waits for a reason.
  EXPECT_TRUE(window->Find("macro_btn_starredio")->IsVisible());
  EXPECT_FALSE(window->Find("macro_btn_stopredio")->IsVisible());
  EXPECT_FALSE(window->Find("macro_hook_hint")->IsVisible());
  // The panel disables these while recording or without a macro: each must hold its controls.
  CControlUI* names = window->Find("macro_name_tab");
  EXPECT_EQ(window->pm().FindSubControlByName(names, "macro_name_list"),
            window->Find("macro_name_list"));
  CControlUI* actions = window->Find("macro_action_layout");
  for (const char* inside :
       {"macro_action_list", "macro_btn_starredio", "macro_tab_macroaction_edit"})
    EXPECT_NE(window->pm().FindSubControlByName(actions, inside), nullptr) << inside;
  struct EditCase {
    const char* name;
    const char* text;
    UINT maxChar;
  };
  for (const EditCase& e :
       {EditCase{"macro_fixed_time_edit", "50", 5}, EditCase{"mouse_x_left_edit", "10", 3},
        EditCase{"mouse_x_right_edit", "10", 3}, EditCase{"mouse_y_up_edit", "10", 3},
        EditCase{"mouse_y_down_edit", "10", 3}}) {
    auto* edit = window->Find<CEditUI>(e.name);
    ASSERT_NE(edit, nullptr) << e.name;
    EXPECT_EQ(edit->GetText(), e.text) << e.name;
    EXPECT_EQ(edit->GetMaxChar(), e.maxChar) << e.name;
    EXPECT_TRUE(edit->IsNumberOnly()) << e.name;
  }
  EXPECT_NE(window->Find<COptionUI>("macro_check_time"), nullptr);

  // Shown with the hidden parts too (the stop button and the hint take the same room).
  window->Find("macro_hook_hint")->SetVisible(true);
  window->Find("macro_hook_hint")->SetText("macro_hook_wayland");
  window->Find("macro_hook_hint")->SetResourceText(true);
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language));
    for (const char* id : {"message_text_2", "message_text_4", "message_text_5", "macro_hook_x11",
                           "macro_hook_wayland", "macro_hook_none"})
      EXPECT_NE(CResourceManager::GetInstance()->GetText(id), id) << id;
    // As the window does when the language changes: words of another length take new room.
    window->pm().GetRoot()->NeedUpdate();
    window->pm().NeedUpdate();
    Settle();
    ForEachVisible(panel, window->Find("keyboard_macro_area")->GetPos(),
                   [&](CControlUI* control, const RECT& room) {
                     EXPECT_TRUE(Inside(control->GetPos(), room))
                         << control->GetName() << " at " << Describe(control->GetPos()) << " has "
                         << Describe(room);
                     EXPECT_FALSE(IsRectEmpty(control->GetPos())) << control->GetName();
                     auto* label = dynamic_cast<CLabelUI*>(control);
                     if (label == nullptr || !label->IsResourceText() ||
                         control == window->Find("macro_hook_hint"))
                       return;
                     // Its text is in the file and fits on one line beside its padding.
                     const std::string text = label->GetText();
                     EXPECT_NE(text.find_first_not_of(' '), std::string::npos)
                         << control->GetName();
                     EXPECT_EQ(text.find("_text"), std::string::npos) << text;
                     const RECT pad = label->GetTextPadding();
                     const int width = CRenderEngine::GetTextSize(nullptr, &window->pm(), text,
                                                                  label->GetFont(), DT_SINGLELINE)
                                           .cx;
                     EXPECT_LE(width + pad.left + pad.right, RectWidth(control->GetPos()))
                         << control->GetName() << ": " << text;
                   });
    // The hint wraps: at most three lines fit its height.
    auto* hint = window->Find<CLabelUI>("macro_hook_hint");
    const int line =
        CRenderEngine::GetTextSize(nullptr, &window->pm(), "Ag", hint->GetFont(), DT_SINGLELINE).cy;
    const int hintWidth = CRenderEngine::GetTextSize(nullptr, &window->pm(), hint->GetText(),
                                                     hint->GetFont(), DT_SINGLELINE)
                              .cx;
    EXPECT_LE((hintWidth / RectWidth(hint->GetPos()) + 1) * line, RectHeight(hint->GetPos()))
        << hint->GetText();
  }
}

TEST_F(Skin, MacroRowStylesNameImagesTheBuildLaysOut) {
  auto window = OpenLayout("XML/DeviceXml/keyboarddevice.xml", kPageWidth, kPageHeight);
  // The panel's layout leaves its row styles with the window it was built for.
  for (const char* style :
       {"macro_label_keyboard_style", "macro_label_mouse_style", "macro_label_down_style",
        "macro_label_up_style", "macro_label_text_style"}) {
    SCOPED_TRACE(style);
    const std::string list = classes_.PaintManager().GetDefaultAttributeList(style);
    ASSERT_FALSE(list.empty());
    CLabelUI label;
    label.ApplyAttributeList(list);
    if (label.GetBkImage().empty()) {
      EXPECT_GE(label.GetFont(), 0);
      continue;
    }
    const TDrawInfo image = TDrawInfo::Parse(label.GetBkImage());
    const QString path =
        QString::fromStdString(std::string(HALVEX_RUNTIME_SKIN) + "/" + image.sImageName);
    EXPECT_FALSE(QImage(path).isNull()) << image.sImageName;
    // Drawn 16 px square, inside the 30 px row.
    EXPECT_EQ(RectWidth(image.rcDest), 16);
    EXPECT_EQ(RectHeight(image.rcDest), 16);
    EXPECT_LE(image.rcDest.bottom, 30);
  }
}

TEST_F(Skin, MacroRowMenuOffersRecordingAndMouseActionsInEveryLanguage) {
  auto owner = OpenLayout("main.xml", 400, 300);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"macro_record_before_menu",
       {"redio_previous_record_time", "redio_previous_constant_time",
        "redio_previous_ignore_time"}},
      {"macro_record_after_menu",
       {"redio_later_record_time", "redio_later_constant_time", "redio_later_ignore_time"}},
      {"macro_action_edit", {}},
      {"macro_insert_mouse_menu",
       {"left_down", "left_up", "left_click", "middle_down", "middle_up", "middle_click",
        "right_down", "right_up", "right_click", "forward_down", "forward_up", "forward_click",
        "back_down", "back_up", "back_click"}},
  };
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language));
    CMenuWnd* menu = CMenuWnd::CreateMenu(nullptr, "XML/Menus/macro_action_menu.xml",
                                          POINT{100, 100}, &owner->pm());
    ASSERT_NE(menu, nullptr);
    const auto textOf = [](CMenuElementUI* item) {
      EXPECT_FALSE(item->GetText().empty()) << item->GetName();
      EXPECT_EQ(item->GetText().find("_text"), std::string::npos) << item->GetText();
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    CMenuUI* items = menu->GetMenuUI();
    for (int i = 0; i < items->GetCount(); ++i) {
      auto* item = static_cast<CMenuElementUI*>(items->GetItemAt(i)->GetInterface("MenuElement"));
      ASSERT_NE(item, nullptr);
      if (item->IsLine()) continue;
      textOf(item);
      std::vector<std::string> subNames;
      for (CMenuElementUI* sub : item->SubItems()) {
        if (sub->IsLine()) continue;
        textOf(sub);
        EXPECT_FALSE(sub->HasSubMenu()) << sub->GetName();
        subNames.push_back(sub->GetName());
      }
      found.emplace_back(item->GetName(), subNames);
    }
    EXPECT_EQ(found, expected);
    DestroyWindow(menu->GetHWND());
    Settle();
  }
}
