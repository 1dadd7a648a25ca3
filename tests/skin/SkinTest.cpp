// The skin the build lays out beside the program, built with the real builder and the program's
// own control classes: device pages, tray menu, selector tab images and language texts.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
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
  // A combo's items live in its drop-down list, not in the page.
  if (control->GetInterface("Combo")) return;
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

namespace {

// The panel's class comes with the panel's code; until it is registered a plain horizontal layout
// (its base) stands in, so the layout builds as the program will build it. The first registration
// of a name wins: the real class, once there, is what this builds.
void RegisterKeySetStandIn() {
  CControlFactory::GetInstance()->RegistControl("CKeySetControlUI",
                                                [] { return new CHorizontalLayoutUI; });
}

// Shown on screen: its own flag and every ancestor's.
bool Shown(CControlUI* c) {
  for (; c != nullptr; c = c->GetParent())
    if (!c->IsVisible()) return false;
  return true;
}

// The text key a resource-text control names.
std::string TextKey(CControlUI* c) {
  c->SetResourceText(false);
  std::string key = c->GetText();
  c->SetResourceText(true);
  return key;
}

// The key assignment panel's section controls, by the function category whose page holds them.
struct Section {
  int category;
  std::vector<const char*> controls;
};
const Section kKeySections[] = {
    {1, {"keyset_mousekey_combo"}},
    {2,
     {"keyset_mouseswing_combo", "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit",
      "keyset_mouseswing_num_edit"}},
    {3,
     {"keyset_mousewheel_combo", "keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit",
      "keyset_mousewheel_num_edit"}},
    {4, {"keyset_mousedpi_combo"}},
    {5, {"keyset_mousefire_interval_edit", "keyset_mousefire_num_edit"}},
    {6,
     {"keyset_keyboard_text_edit", "key_ComBox_check_0", "key_ComBox_check_1", "key_ComBox_check_2",
      "key_ComBox_check_3", "key_ComBox_check_4"}},
    {7, {"keyset_media_combo"}},
    {8, {"keyset_system_combo"}},
    {9,
     {"keyset_macro_combo", "keyset_macro_over_combo", "keyset_macro_cycle_layout",
      "keyset_macro_cycle_edit"}},
    {10, {"keyset_gunkey_combo"}},
    {11, {"keyset_combokey_combo"}},
};

class KeySetPanel : public Skin {
 protected:
  void SetUp() override {
    Skin::SetUp();
    RegisterKeySetStandIn();
    window_ = OpenLayout("XML/DeviceXml/keyboarddevice.xml", kPageWidth, kPageHeight);
    AddPanelFonts(window_->pm());
    // The keys tab: the picture with the key assignment panel.
    window_->Find<CTabLayoutUI>("device_function_switch")->SelectItem(0);
    window_->Find<CTabLayoutUI>("device_key_function_switch")->SelectItem(1);
    Settle();
    panel_ = window_->Find("KeySetControlItem");
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    Skin::TearDown();
  }
  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(panel_, name);
  }
  template <typename T>
  T* Named(std::string_view name, std::string_view kind) {
    CControlUI* c = Named(name);
    return c != nullptr ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
  }

  std::unique_ptr<TestWindow> window_;
  CControlUI* panel_ = nullptr;
};

}  // namespace

TEST_F(KeySetPanel, HoldsEveryControlTheKeyCodeAddressesWhereItLooks) {
  EXPECT_EQ(panel_->GetParent(), window_->Find("keyboard_key_set_area"));
  EXPECT_TRUE(window_->Find("key_Op_tab")->IsVisible());
  // The editor waits for a key; the look-up label and the repeat count are never shown at first.
  for (const char* hidden : {"keyset_layout", "text_test", "keyset_macro_cycle_layout"}) {
    ASSERT_NE(Named(hidden), nullptr) << hidden;
    EXPECT_FALSE(Named(hidden)->IsVisible()) << hidden;
  }
  CControlUI* editor = Named("keyset_layout");
  for (const char* name :
       {"keyset_function_combo", "function_switch_tablayout", "key_butt_keydefalut",
        "key_butt_keysave", "key_butt_keycancel", "key_butt_prosave"})
    EXPECT_NE(window_->pm().FindSubControlByName(editor, name), nullptr) << name;
  EXPECT_NE(Named<CLabelUI>("text_test", "Label"), nullptr);

  // Category n shows page n: every section lies in its own page.
  auto* pages = Named<CTabLayoutUI>("function_switch_tablayout", "TabLayout");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->GetCount(), 12);
  for (const Section& s : kKeySections)
    for (const char* name : s.controls) {
      CControlUI* c = window_->pm().FindSubControlByName(pages->GetItemAt(s.category), name);
      EXPECT_NE(c, nullptr) << name << " on page " << s.category;
      EXPECT_EQ(c, Named(name)) << name << " is there once";
    }

  // The function combo carries the category of each item, in category order.
  auto* functions = Named<CComboUI>("keyset_function_combo", "Combo");
  ASSERT_NE(functions, nullptr);
  ASSERT_EQ(functions->GetCount(), 12);
  for (int i = 0; i < functions->GetCount(); ++i)
    EXPECT_EQ(functions->GetItemAt(i)->GetUserData(), std::to_string(i));

  // Combo items are rows of the code tables: the item index is the row, so the order is fixed.
  const std::vector<std::pair<const char*, std::vector<std::string>>> combos = {
      {"keyset_function_combo",
       {"keyset_fn_default_text", "keyset_fn_mouse_button_text", "keyset_fn_mouse_swing_text",
        "keyset_fn_mouse_wheel_text", "keyset_fn_dpi_text", "keyset_fn_fire_text",
        "keyset_fn_keyboard_text", "keyset_fn_media_text", "keyset_fn_system_text",
        "keyset_fn_macro_text", "keyset_fn_gun_text", "keyset_fn_shortcut_text"}},
      {"keyset_mousekey_combo",
       {"mouse_key_left", "mouse_key_middle", "mouse_key_right", "mouse_key_forward",
        "mouse_key_back"}},
      {"keyset_mouseswing_combo", {"mouse_key_left_Swing", "mouse_key_right_Swing"}},
      {"keyset_mousewheel_combo", {"mouse_key_up_Swing", "mouse_key_down_Swing"}},
      {"keyset_mousedpi_combo", {"mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_loop"}},
      {"keyset_media_combo",
       {"keyboard_key_Launch Media Select", "keyboard_key_Media Play Pause",
        "keyboard_key_Media Stop", "keyboard_key_Media Prev Track", "keyboard_key_Media Next Track",
        "keyboard_key_Volume Down", "keyboard_key_Volume Up", "keyboard_key_Volume Mute",
        "keyboard_key_Browaer Home", "keyboard_key_Browser Refresh", "wed_stop",
        "keyboard_key_Browser Back", "keyboard_key_Browser ForWard",
        "keyboard_key_Browser Favorites", "keyboard_key_Browser Search", "keyboard_key_Computer",
        "keyboard_key_Launch App2", "keyboard_key_Launch Mail"}},
      {"keyset_system_combo", {"keyboard_key_Power", "keyboard_key_Sleep", "keyboard_key_Wakeup"}},
      {"keyset_macro_combo", {}},  // the macro names come at run time
      {"keyset_macro_over_combo",
       {"keyset_macro_once_text", "keyset_macro_held_text", "keyset_macro_toggle_text",
        "keyset_macro_press_release_text", "keyset_macro_times_text"}},
      {"keyset_gunkey_combo",
       {"keyset_gunkey_1_text", "keyset_gunkey_2_text", "keyset_gunkey_3_text",
        "keyset_gunkey_4_text", "keyset_gunkey_5_text"}},
      {"keyset_combokey_combo",
       {"keyset_combokey_open_text", "keyset_combokey_new_text", "keyset_combokey_undo_text",
        "keyset_combokey_save_text", "keyset_combokey_copy_text", "keyset_combokey_cut_text",
        "keyset_combokey_paste_text", "keyset_combokey_find_text",
        "keyset_combokey_select_all_text", "keyset_combokey_zoom_out_text",
        "keyset_combokey_zoom_in_text"}},
  };
  for (const auto& [name, keys] : combos) {
    SCOPED_TRACE(name);
    auto* combo = Named<CComboUI>(name, "Combo");
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> found;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CControlUI* item = combo->GetItemAt(i);
      EXPECT_EQ(item->GetFixedHeight(), 30);
      found.push_back(item->IsResourceText() ? TextKey(item) : "(not a text key)");
    }
    EXPECT_EQ(found, keys);
  }

  struct EditCase {
    const char* name;
    UINT maxChar;  // digits of the largest value: 15, 127 or 255
  };
  for (const EditCase& e : {EditCase{"keyset_mouseswing_delay_edit", 2},
                            {"keyset_mouseswing_speed_edit", 2},
                            {"keyset_mouseswing_num_edit", 3},
                            {"keyset_mousewheel_delay_edit", 2},
                            {"keyset_mousewheel_speed_edit", 2},
                            {"keyset_mousewheel_num_edit", 3},
                            {"keyset_mousefire_interval_edit", 3},
                            {"keyset_mousefire_num_edit", 3},
                            {"keyset_macro_cycle_edit", 3}}) {
    auto* edit = Named<CEditUI>(e.name, "Edit");
    ASSERT_NE(edit, nullptr) << e.name;
    EXPECT_TRUE(edit->IsNumberOnly()) << e.name;
    EXPECT_FALSE(edit->IsReadOnly()) << e.name;
    EXPECT_EQ(edit->GetMaxChar(), e.maxChar) << e.name;
  }
  // The key field takes no typing: the key pressed is captured instead.
  auto* keyField = Named<CEditUI>("keyset_keyboard_text_edit", "Edit");
  ASSERT_NE(keyField, nullptr);
  EXPECT_TRUE(keyField->IsReadOnly());
  EXPECT_TRUE(keyField->GetText().empty());
  EXPECT_EQ(Named("keyset_macro_cycle_edit")->GetParent(), Named("keyset_macro_cycle_layout"));

  // The five modifier options are one group of their own: one choice among them.
  std::set<std::string> groups;
  for (int k = 0; k < 5; ++k) {
    auto* option = Named<COptionUI>("key_ComBox_check_" + std::to_string(k), "Option");
    ASSERT_NE(option, nullptr) << k;
    groups.insert(option->GetGroup());
  }
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups.begin()->empty());
  for (const char* other : {"polling_rate_option_0", "repeat_delay_check_0", "deng_Op_tab"})
    EXPECT_NE(window_->Find<COptionUI>(other)->GetGroup(), *groups.begin()) << other;
  // The options are as wide as their words.
  CResourceManager::GetInstance()->ResetTextMap();
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage("lan_en.xml"));
  window_->Find("keyset_layout")->SetVisible(true);
  Named<CTabLayoutUI>("function_switch_tablayout", "TabLayout")->SelectItem(6);
  Settle();
  for (int pick : {3, 0, 1}) {
    Click(*window_, Named("key_ComBox_check_" + std::to_string(pick)));
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(Named<COptionUI>("key_ComBox_check_" + std::to_string(k), "Option")->IsSelected(),
                k == pick)
          << pick << ":" << k;
  }
}

TEST_F(KeySetPanel, EveryPageFitsUnderTheKeyboardWithEveryTextInEveryLanguage) {
  CControlUI* area = window_->Find("keyboard_key_set_area");
  CControlUI* picture = window_->Find("keyboard_device_key_light");
  ASSERT_NE(area, nullptr);
  ASSERT_NE(picture, nullptr);
  auto* pages = Named<CTabLayoutUI>("function_switch_tablayout", "TabLayout");
  ASSERT_NE(pages, nullptr);
  // Everything that may be shown: the editor, the repeat count, the look-up label stays hidden.
  Named("keyset_layout")->SetVisible(true);
  Named("keyset_macro_cycle_layout")->SetVisible(true);
  const auto fits = [&](CControlUI* control, const RECT& room) {
    // A combo's items are laid out in its drop-down only.
    if (control->GetParent() != nullptr && control->GetParent()->GetInterface("Combo") != nullptr)
      return;
    EXPECT_TRUE(Inside(control->GetPos(), room))
        << control->GetName() << " at " << Describe(control->GetPos()) << " has " << Describe(room);
    EXPECT_FALSE(IsRectEmpty(control->GetPos())) << control->GetName();
    if (auto* combo = static_cast<CComboUI*>(control->GetInterface("Combo"))) {
      // A chosen item shows in its combo whole, beside the chevron (the rows are as wide).
      const RECT pad = combo->GetTextPadding();
      for (int i = 0; i < combo->GetCount(); ++i) {
        const std::string text = combo->GetItemAt(i)->GetText();
        EXPECT_EQ(text.find("_text"), std::string::npos) << text;
        // The panel's combos write in the 14 px text font.
        const int width =
            CRenderEngine::GetTextSize(nullptr, &window_->pm(), text, 7, DT_SINGLELINE).cx;
        EXPECT_LE(width + pad.left + pad.right, RectWidth(combo->GetPos()))
            << combo->GetName() << ": " << text;
      }
      return;
    }
    auto* label = dynamic_cast<CLabelUI*>(control);
    if (label == nullptr || !label->IsResourceText()) return;
    const std::string text = label->GetText();
    EXPECT_EQ(text.find("_text"), std::string::npos) << control->GetName() << ": " << text;
    if (dynamic_cast<CEditUI*>(control) != nullptr) return;  // filled at run time
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << control->GetName();
    const RECT pad = label->GetTextPadding();
    const int width =
        CRenderEngine::GetTextSize(nullptr, &window_->pm(), text, label->GetFont(), DT_SINGLELINE)
            .cx;
    const int lines = (label->GetTextStyle() & DT_WORDBREAK) != 0 ? 2 : 1;
    EXPECT_LE(width + pad.left + pad.right, lines * RectWidth(control->GetPos()))
        << control->GetName() << ": " << text;
  };
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language));
    for (int page = 0; page < pages->GetCount(); ++page) {
      SCOPED_TRACE(page);
      pages->SelectItem(page);
      window_->pm().GetRoot()->NeedUpdate();
      window_->pm().NeedUpdate();
      Settle();
      ForEachVisible(panel_, area->GetPos(), fits);
      // The keys stay in view above the panel, whole.
      EXPECT_TRUE(Shown(picture));
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, picture->GetPos(), area->GetPos()));
      EXPECT_TRUE(Inside(picture->GetPos(), RECT{0, 0, kPageWidth, kPageHeight}));
    }
    // The key field's tip and the messages the key commands show.
    EXPECT_NE(Named("keyset_keyboard_text_edit")->GetToolTip(), "keyset_keyboard_tip_text");
    for (const char* id : {"message_text_6", "message_text_7", "message_text_16"})
      EXPECT_NE(CResourceManager::GetInstance()->GetText(id), id) << id;
    // Used as a format with the number of events that do not fit: one number, nothing else.
    const std::string format = CResourceManager::GetInstance()->GetText("message_text_16");
    const auto percent = format.find('%');
    ASSERT_NE(percent, std::string::npos);
    EXPECT_EQ(format.compare(percent, 2, "%d"), 0) << format;
    EXPECT_EQ(format.find('%', percent + 1), std::string::npos) << format;
  }
}

TEST(PanelLayouts, ImagesTheyNameAreLaidOutByTheBuild) {
  struct Case {
    const char* file;
    std::size_t least;  // images it names at the least
  };
  // The key panel: the combo chevron and the option marks; the lighting panel also its swatch
  // ring and dimming.
  for (const Case& c : {Case{"KeySetControl.xml", 3}, Case{"LightControl.xml", 7}}) {
    SCOPED_TRACE(c.file);
    QFile file(QString::fromStdString(std::string(HALVEX_RUNTIME_SKIN) + "/XML/CustomControlXML/" +
                                      c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string xml = file.readAll().toStdString();
    std::set<std::string> images;
    for (auto at = xml.find("file='"); at != std::string::npos; at = xml.find("file='", at + 1)) {
      const auto begin = at + 6;
      images.insert(xml.substr(begin, xml.find('\'', begin) - begin));
    }
    EXPECT_GE(images.size(), c.least);
    for (const std::string& image : images) {
      const QImage picture(QString::fromStdString(std::string(HALVEX_RUNTIME_SKIN) + "/" + image));
      EXPECT_FALSE(picture.isNull()) << image;
    }
  }
}

namespace {

// As for the key panel: a plain horizontal layout stands in for the lighting panel's class until
// that is registered.
void RegisterLightStandIn() {
  CControlFactory::GetInstance()->RegistControl("CLightControlUI",
                                                [] { return new CHorizontalLayoutUI; });
}

QJsonObject DefaultLightNames() {
  QFile file(QString::fromStdString(std::string(HALVEX_RUNTIME_SKIN) +
                                    "/../DefaultData/default_light.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The text keys of the names a light name list gives, every page type.
std::set<std::string> LightNameKeys(const QJsonObject& names, const char* list) {
  std::set<std::string> keys;
  for (const QJsonValue& page : names[list].toArray())
    for (const QJsonValue& entry : page.toArray())
      keys.insert(entry.toObject()["LightName"].toString().toStdString());
  return keys;
}

// The layouts the panel enables and disables by mode. A layout's state reaches everything inside
// it, so a control switched on its own must not lie inside one of them, nor one of them inside
// another; the audio multi-colour check is switched apart from the audio colour layout too.
constexpr const char* kSwitchedGroups[] = {
    "lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
    "deng_light_layout",  "deng_speed_layout", "deng_fx_layout",
};

class LightPanel : public Skin {
 protected:
  void SetUp() override {
    Skin::SetUp();
    RegisterLightStandIn();
    window_ = OpenLayout("XML/DeviceXml/keyboarddevice.xml", kPageWidth, kPageHeight);
    AddPanelFonts(window_->pm());
    // The lighting tab: the picture with the lighting panel under it.
    window_->Find<CTabLayoutUI>("device_function_switch")->SelectItem(0);
    window_->Find<CTabLayoutUI>("device_key_function_switch")->SelectItem(0);
    Settle();
    panel_ = window_->Find("LightControlItem");
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    Skin::TearDown();
  }
  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(panel_, name);
  }
  template <typename T>
  T* Named(std::string_view name, std::string_view kind) {
    CControlUI* c = Named(name);
    return c != nullptr ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
  }
  bool Holds(std::string_view outer, std::string_view inner) {
    return window_->pm().FindSubControlByName(Named(outer), inner) != nullptr;
  }
  // The background colours of "prefix" + n, n = 0, 1, ... as long as such a button exists.
  std::vector<DWORD> Presets(const std::string& prefix) {
    std::vector<DWORD> colours;
    for (int n = 0;; ++n) {
      auto* button = Named<CButtonUI>(prefix + std::to_string(n), "Button");
      if (button == nullptr) return colours;
      colours.push_back(button->GetBkColor());
    }
  }
  void Relayout() {
    window_->pm().GetRoot()->NeedUpdate();
    window_->pm().NeedUpdate();
    Settle();
  }

  std::unique_ptr<TestWindow> window_;
  CControlUI* panel_ = nullptr;
};

}  // namespace

TEST_F(LightPanel, HoldsEveryControlItIsAddressedByWhereTheModeRulesNeedIt) {
  EXPECT_EQ(panel_->GetParent(), window_->Find("keyboard_key_light_set_area"));
  EXPECT_EQ(window_->pm().FindSubControlByName(window_->pm().GetRoot(), "LightControlItem"),
            panel_);
  struct Expected {
    const char* name;
    const char* kind;  // the interface the panel casts to
  };
  const Expected expected[] = {
      {"light_combo_modeSelect", "Combo"},
      {"deng_light_slider", "Slider"},
      {"deng_speed_slider", "Slider"},
      {"deng_light_value_label", "Label"},
      {"deng_speed_value_label", "Label"},
      {"deng_FXL_check", "Option"},
      {"deng_FXR_check", "Option"},
      {"deng_7color_check", "Option"},
      {"deng_edit_R", "Edit"},
      {"deng_edit_G", "Edit"},
      {"deng_edit_B", "Edit"},
      {"deng_Color_Pallet", "ColorPalette"},
      {"deng_colordp_btn", "Button"},
      {"light_combo_ZZCCmodeSelect", "Combo"},
      {"light_combo_custommodeSelect", "Combo"},
      {"custom_bright_color_btn", "Button"},
      {"custom_off_color_btn", "Button"},
      {"deng_same_mode", "Button"},
      {"lighteffect_layout", "Container"},
      {"deng_color_layout", "Container"},
      {"colorpallet_layout", "Container"},
      {"deng_light_layout", "Container"},
      {"deng_speed_layout", "Container"},
      {"deng_fx_layout", "Container"},
      {"light_color_layout", "Container"},
      {"lightcustom_layout", "Container"},
      {"light_combo_ZZCCmodeSelectLayout", "Container"},
      {"light_combo_AudiomodeSelectLayout", "Container"},
      {"light_color_tablayout", "TabLayout"},
      {"light_combo_audiomodeSelect", "Combo"},
      {"deng_7audiocolor_check", "Option"},
      {"audio_BkColor_check", "Option"},
      {"audio_FgColor_check", "Option"},
      {"deng_audioedit_R", "Edit"},
      {"deng_audioedit_G", "Edit"},
      {"deng_audioedit_B", "Edit"},
      {"deng_audioColor_Pallet", "ColorPalette"},
      {"deng_audiocolordp_btn", "Button"},
      {"light_audiocolor_layout", "Container"},
      {"audiocolorpallet_layout", "Container"},
      {"Close_bkColor_btn", "Button"},
  };
  std::map<std::string, int> named;
  std::function<void(CControlUI*)> count = [&](CControlUI* c) {
    if (!c->GetName().empty()) ++named[c->GetName()];
    if (auto* container = dynamic_cast<CContainerUI*>(c))
      for (int i = 0; i < container->GetCount(); ++i) count(container->GetItemAt(i));
  };
  count(panel_);
  for (const Expected& e : expected) {
    CControlUI* c = Named(e.name);
    ASSERT_NE(c, nullptr) << e.name;
    EXPECT_EQ(c->GetName(), e.name) << e.name;  // the exact spelling
    EXPECT_NE(c->GetInterface(e.kind), nullptr) << e.name << " is no " << e.kind;
    EXPECT_EQ(named[e.name], 1) << e.name;
  }

  // Shown at first: the speed row and the colour page; the rest waits for its mode.
  for (const char* hidden : {"lightcustom_layout", "light_combo_ZZCCmodeSelectLayout",
                             "light_combo_AudiomodeSelectLayout", "deng_same_mode"})
    EXPECT_FALSE(Named(hidden)->IsVisible()) << hidden;
  EXPECT_TRUE(Named("deng_speed_layout")->IsVisible());
  auto* tabs = Named<CTabLayoutUI>("light_color_tablayout", "TabLayout");
  ASSERT_EQ(tabs->GetCount(), 2);
  EXPECT_EQ(tabs->GetCurSel(), 0);
  for (const char* colour : {"light_color_layout", "deng_Color_Pallet", "deng_edit_R",
                             "deng_colordp_btn", "color_option_0", "deng_7color_check"})
    EXPECT_NE(window_->pm().FindSubControlByName(tabs->GetItemAt(0), colour), nullptr) << colour;
  for (const char* audio : {"deng_audioColor_Pallet", "deng_audioedit_R", "deng_audiocolordp_btn",
                            "audiocolor_option_0", "audio_BkColor_check", "audio_FgColor_check",
                            "deng_7audiocolor_check", "Close_bkColor_btn",
                            "light_audiocolor_layout", "audiocolorpallet_layout"})
    EXPECT_NE(window_->pm().FindSubControlByName(tabs->GetItemAt(1), audio), nullptr) << audio;
  // Each group holds what it switches.
  EXPECT_TRUE(Holds("lighteffect_layout", "light_combo_modeSelect"));
  EXPECT_TRUE(Holds("deng_light_layout", "deng_light_slider"));
  EXPECT_TRUE(Holds("deng_speed_layout", "deng_speed_slider"));
  EXPECT_TRUE(Holds("deng_fx_layout", "deng_FXL_check"));
  EXPECT_TRUE(Holds("deng_fx_layout", "deng_FXR_check"));
  EXPECT_TRUE(Holds("colorpallet_layout", "deng_Color_Pallet"));
  for (const char* c : {"deng_edit_R", "deng_edit_G", "deng_edit_B", "color_option_0"})
    EXPECT_TRUE(Holds("deng_color_layout", c)) << c;
  EXPECT_TRUE(Holds("light_combo_ZZCCmodeSelectLayout", "light_combo_ZZCCmodeSelect"));
  EXPECT_TRUE(Holds("light_combo_AudiomodeSelectLayout", "light_combo_audiomodeSelect"));
  for (const char* c :
       {"light_combo_custommodeSelect", "custom_bright_color_btn", "custom_off_color_btn"})
    EXPECT_TRUE(Holds("lightcustom_layout", c)) << c;
  EXPECT_TRUE(Holds("audiocolorpallet_layout", "deng_audioColor_Pallet"));
  for (const char* c : {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B",
                        "deng_audiocolordp_btn", "audiocolor_option_0"})
    EXPECT_TRUE(Holds("light_audiocolor_layout", c)) << c;
  // No switched group inside another; the controls switched on their own stay outside them.
  for (const char* outer : kSwitchedGroups)
    for (const char* inner : kSwitchedGroups)
      if (std::string_view(outer) != inner) {
        EXPECT_FALSE(Holds(outer, inner)) << outer << " > " << inner;
      }
  for (const char* outer : kSwitchedGroups) EXPECT_FALSE(Holds(outer, "deng_same_mode")) << outer;
  for (const char* outer : {"light_color_layout", "light_audiocolor_layout"})
    EXPECT_FALSE(Holds(outer, "deng_7audiocolor_check")) << outer;
  EXPECT_FALSE(Holds("light_color_layout", "light_audiocolor_layout"));
  EXPECT_FALSE(Holds("light_color_layout", "audiocolorpallet_layout"));

  // Colour edits take the digits of 0 to 255.
  for (const char* name : {"deng_edit_R", "deng_edit_G", "deng_edit_B", "deng_audioedit_R",
                           "deng_audioedit_G", "deng_audioedit_B"}) {
    auto* edit = Named<CEditUI>(name, "Edit");
    EXPECT_TRUE(edit->IsNumberOnly()) << name;
    EXPECT_EQ(edit->GetMaxChar(), 3u) << name;
    EXPECT_FALSE(edit->IsReadOnly()) << name;
  }
  // Brightness and speed run from 0 to the devices' 4 until the page says otherwise.
  for (const char* name : {"deng_light_slider", "deng_speed_slider"}) {
    auto* slider = Named<CSliderUI>(name, "Slider");
    EXPECT_EQ(slider->GetMinValue(), 0) << name;
    EXPECT_EQ(slider->GetMaxValue(), 4) << name;
  }

  // Presets: opaque, all different, numbered from 0 without a gap.
  for (const char* prefix : {"color_option_", "audiocolor_option_"}) {
    SCOPED_TRACE(prefix);
    const std::vector<DWORD> colours = Presets(prefix);
    EXPECT_GE(colours.size(), 6u);
    EXPECT_LE(colours.size(), 12u);
    for (DWORD c : colours) EXPECT_EQ(c >> 24, 0xFFu) << std::hex << c;
    EXPECT_EQ(std::set<DWORD>(colours.begin(), colours.end()).size(), colours.size());
  }
  EXPECT_GE(Presets("color_option_").size(), 8u);

  // Direction options are one group, the audio colour sides another, apart from the page's.
  auto group = [&](const char* name) { return Named<COptionUI>(name, "Option")->GetGroup(); };
  EXPECT_FALSE(group("deng_FXL_check").empty());
  EXPECT_EQ(group("deng_FXL_check"), group("deng_FXR_check"));
  EXPECT_FALSE(group("audio_BkColor_check").empty());
  EXPECT_EQ(group("audio_BkColor_check"), group("audio_FgColor_check"));
  EXPECT_NE(group("deng_FXL_check"), group("audio_BkColor_check"));
  for (const char* own : {"deng_7color_check", "deng_7audiocolor_check"})
    EXPECT_TRUE(group(own).empty()) << own;
  for (const char* other : {"deng_Op_tab", "polling_rate_option_0", "repeat_delay_check_0"}) {
    const std::string& theirs = window_->Find<COptionUI>(other)->GetGroup();
    EXPECT_NE(theirs, group("deng_FXL_check")) << other;
    EXPECT_NE(theirs, group("audio_BkColor_check")) << other;
  }

  // Lists the layout carries, in item order: the zone list is the keyboard's area names, the
  // custom groups one per colour table, the music styles 0 to 6. The mode list comes at run time.
  const QJsonObject names = DefaultLightNames();
  std::vector<std::string> areas;
  for (const QJsonValue& entry : names["AreaLightName"].toArray()[0].toArray())
    areas.push_back(entry.toObject()["LightName"].toString().toStdString());
  const std::vector<std::pair<const char*, std::vector<std::string>>> combos = {
      {"light_combo_modeSelect", {}},
      {"light_combo_ZZCCmodeSelect", areas},
      {"light_combo_custommodeSelect",
       {"light_custom_group_1_text", "light_custom_group_2_text", "light_custom_group_3_text",
        "light_custom_group_4_text", "light_custom_group_5_text", "light_custom_group_6_text",
        "light_custom_group_7_text", "light_custom_group_8_text"}},
      {"light_combo_audiomodeSelect",
       {"light_audio_mode_0_text", "light_audio_mode_1_text", "light_audio_mode_2_text",
        "light_audio_mode_3_text", "light_audio_mode_4_text", "light_audio_mode_5_text",
        "light_audio_mode_6_text"}},
  };
  EXPECT_EQ(areas.size(), 5u);
  for (const auto& [name, keys] : combos) {
    SCOPED_TRACE(name);
    auto* combo = Named<CComboUI>(name, "Combo");
    std::vector<std::string> found;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CControlUI* item = combo->GetItemAt(i);
      EXPECT_EQ(item->GetFixedHeight(), 30);
      found.push_back(item->IsResourceText() ? TextKey(item) : "(not a text key)");
    }
    EXPECT_EQ(found, keys);
  }
}

TEST_F(LightPanel, FitsUnderTheKeyboardInEveryModeLayoutWithEveryTextInEveryLanguage) {
  CControlUI* area = window_->Find("keyboard_key_light_set_area");
  CControlUI* picture = window_->Find("keyboard_device_key_light");
  auto* mode = Named<CComboUI>("light_combo_modeSelect", "Combo");
  auto* tabs = Named<CTabLayoutUI>("light_color_tablayout", "TabLayout");
  auto* fxl = Named<COptionUI>("deng_FXL_check", "Option");
  auto* fxr = Named<COptionUI>("deng_FXR_check", "Option");
  // The run-time lists: every light mode name of every page type, every direction pair.
  const QJsonObject names = DefaultLightNames();
  const std::set<std::string> modeKeys = LightNameKeys(names, "DefaultLightName");
  EXPECT_GT(modeKeys.size(), 30u);
  const std::string directions[] = {
      "light_set_right_to_left_text",     "light_set_left_to_right_text",
      "light_set_clockwise_text",         "light_set_anticlockwise_text",
      "light_set_down_to_up_text",        "light_set_up_to_down_text",
      "light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};

  const auto textWidth = [&](const std::string& text, int font) {
    return CRenderEngine::GetTextSize(nullptr, &window_->pm(), text, font, DT_SINGLELINE).cx;
  };
  const auto fits = [&](CControlUI* control, const RECT& room) {
    if (control->GetParent() != nullptr && control->GetParent()->GetInterface("Combo") != nullptr)
      return;  // a combo's items are laid out in its drop-down only
    EXPECT_TRUE(Inside(control->GetPos(), room))
        << control->GetName() << " at " << Describe(control->GetPos()) << " has " << Describe(room);
    EXPECT_FALSE(IsRectEmpty(control->GetPos())) << control->GetName();
    if (auto* combo = static_cast<CComboUI*>(control->GetInterface("Combo"))) {
      const RECT pad = combo->GetTextPadding();
      for (int i = 0; i < combo->GetCount(); ++i) {
        const std::string text = combo->GetItemAt(i)->GetText();
        EXPECT_EQ(text.find("_text"), std::string::npos) << text;
        EXPECT_LE(textWidth(text, 7) + pad.left + pad.right, RectWidth(combo->GetPos()))
            << combo->GetName() << ": " << text;
      }
      return;
    }
    auto* label = dynamic_cast<CLabelUI*>(control);
    if (label == nullptr || !label->IsResourceText()) return;
    const std::string text = label->GetText();
    EXPECT_EQ(text.find("_text"), std::string::npos) << control->GetName() << ": " << text;
    if (dynamic_cast<CEditUI*>(control) != nullptr) return;
    EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << control->GetName();
    const RECT pad = label->GetTextPadding();
    EXPECT_LE(textWidth(text, label->GetFont()) + pad.left + pad.right,
              RectWidth(control->GetPos()))
        << control->GetName() << ": " << text;
    if (!control->GetToolTip().empty()) {
      EXPECT_EQ(control->GetToolTip().find("_tip_text"), std::string::npos) << control->GetName();
    }
  };

  // What one mode shows: the speed row or the row that takes its place, the colour or the
  // audio page, and the same-mode button where the rule offers it.
  struct State {
    const char* name;
    const char* instead;  // shown in place of the speed row, or nullptr
    int page;
    bool sameMode;
  };
  const State states[] = {
      {"baseline", nullptr, 0, false},
      {"same mode", nullptr, 0, true},
      {"zones", "light_combo_ZZCCmodeSelectLayout", 0, false},
      {"custom colours", "lightcustom_layout", 0, false},
      {"music", "light_combo_AudiomodeSelectLayout", 1, false},
  };
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(language));
    for (const State& s : states) {
      SCOPED_TRACE(s.name);
      for (const char* row : {"light_combo_ZZCCmodeSelectLayout", "lightcustom_layout",
                              "light_combo_AudiomodeSelectLayout"})
        Named(row)->SetVisible(s.instead != nullptr && std::string_view(row) == s.instead);
      Named("deng_speed_layout")->SetVisible(s.instead == nullptr);
      Named("deng_same_mode")->SetVisible(s.sameMode);
      tabs->SelectItem(s.page);
      Relayout();
      ForEachVisible(panel_, area->GetPos(), fits);
      // The keys stay in view above the panel, whole.
      EXPECT_TRUE(Inside(panel_->GetPos(), area->GetPos()));
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, picture->GetPos(), area->GetPos()));
      EXPECT_TRUE(Inside(area->GetPos(), RECT{0, 0, kPageWidth, kPageHeight}));
    }
    // Every mode name the page may list, and every direction pair the modes set, has room.
    const RECT modePad = mode->GetTextPadding();
    for (const std::string& key : modeKeys) {
      const std::string text = CResourceManager::GetInstance()->GetText(key);
      EXPECT_NE(text, key);
      EXPECT_LE(textWidth(text, 7) + modePad.left + modePad.right, RectWidth(mode->GetPos()))
          << key << ": " << text;
    }
    for (const std::string& key : directions) {
      const std::string text = CResourceManager::GetInstance()->GetText(key);
      EXPECT_NE(text, key);
      for (COptionUI* option : {fxl, fxr}) {
        const RECT pad = option->GetTextPadding();
        EXPECT_LE(textWidth(text, option->GetFont()) + pad.left + pad.right,
                  RectWidth(option->GetPos()))
            << option->GetName() << ": " << text;
      }
    }
  }
}

TEST_F(LightPanel, ADisabledPresetShowsItsColourDimmed) {
  auto* preset = Named<CButtonUI>("color_option_0", "Button");
  const QPoint at = Center(preset);
  const QRgb lit = RenderToImage(&window_->pm(), SIZE{kPageWidth, kPageHeight}).pixel(at);
  EXPECT_EQ(lit | 0xFF000000u, preset->GetBkColor());
  Named("deng_color_layout")->SetEnabled(false);
  Settle();
  const QRgb dim = RenderToImage(&window_->pm(), SIZE{kPageWidth, kPageHeight}).pixel(at);
  EXPECT_FALSE(preset->IsEnabled());
  // Still its hue, at a fraction of its strength.
  const QColor before(lit), after(dim);
  EXPECT_LT(after.value(), before.value() / 2);
  EXPECT_GT(after.value(), 0x20);
  const int turn = std::abs(after.hue() - before.hue());
  EXPECT_LE(std::min(turn, 360 - turn), 15) << after.hue() << " for " << before.hue();
}
