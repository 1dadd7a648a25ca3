// The key assignment panel on the real panel layout inside the keyboard page, in a real window:
// every code table row shown and built back, the categories' packing rules, the key capture.
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include "device/InterfaceTable.h"
#include "devices/TarnwellUSBDevice.h"
#include "panels/KeySetControl.h"
#include "panels/KeyTables.h"
#include "panels/MacroControl.h"
#include "platform/dui/DuiTest.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceProfile.h"
#include "windows/SelectPanel.h"

using namespace duitest;

namespace {

std::string LayoutText(const std::string& relative) {
  QFile file(QString::fromStdString(std::string(HALVEX_SKIN_DIR) + "/" + relative));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

constexpr KeyAssignment kDefault{0, 0x20, 0, 0x04};  // the key's own function: A

class KeyPanel : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    setenv("XDG_DATA_HOME", data_.path().toStdString().c_str(), 1);
    REGIST_DUICONTROL(CDeviceKeyButtonUI);
    REGIST_DUICONTROL(CSelectPanelUI);
    REGIST_DUICONTROL(CDeviceProfileUI);
    REGIST_DUICONTROL(CMacroControlUI);
    REGIST_DUICONTROL(CKeySetControlUI);
    CResourceManager::GetInstance()->LoadLanguage(LayoutText("lan_en.xml"));
  }
  void TearDown() override {
    window_.reset();
    Settle();
  }

  void OpenPage(int kind) {
    window_ = std::make_unique<TestWindow>(LayoutText("XML/DeviceXml/keyboarddevice.xml"));
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return page_ = new CTarnwellUSBDevice;
      for (const auto& [name, file] :
           {std::pair{"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
            std::pair{"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"}})
        if (EqualsAsciiNoCase(tag, name)) {
          CDialogBuilder builder;
          return builder.Create(LayoutText(file), {}, nullptr, &window_->pm());
        }
      return nullptr;
    };
    window_->Create(0, "page", WS_POPUP, 0, 0, 0, 1000, 544);
    ASSERT_NE(page_, nullptr);
    device::InterfaceEntry entry;
    entry.kind = static_cast<std::uint16_t>(kind);
    page_->SetInterfaceEntry(entry);
    page_->SetKindName("keyboard");
    page_->SetPageLayoutPath("XML/DeviceXml/keyboarddevice.xml");
    page_->InitPage();
    page_->SelectFunctionPanel(2);
    window_->ShowWindow(true, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->host()));
    Settle();
    panel_ = page_->KeySetPanel();
    ASSERT_NE(panel_, nullptr);
  }

  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(panel_, name);
  }
  CComboUI* Combo(std::string_view name) {
    return static_cast<CComboUI*>(Named(name)->GetInterface("Combo"));
  }
  // Chooses a category as the user does: the panel shows its page, then the assignment is built.
  KeyAssignment Choose(int category) {
    Combo("keyset_function_combo")->SelectItem(panel_->CategoryItemIndex(category), false, false);
    panel_->OnCategoryChosen();
    return panel_->BuildAssignment();
  }
  static std::uint32_t Packed(const KeyAssignment& a) { return a.Packed(); }

  QTemporaryDir data_;
  std::unique_ptr<TestWindow> window_;
  CTarnwellUSBDevice* page_ = nullptr;
  CKeySetControlUI* panel_ = nullptr;
};

TEST_F(KeyPanel, EveryTableRowIsShownAndBuiltBack) {
  OpenPage(device::kKindMouse);  // a mouse offers every category
  panel_->SetMacroNames({"one", "two"});
  struct Row {
    KeyAssignment code;
    int category;
    std::uint32_t built;  // what a commit stores (0 when the row itself)
  };
  std::vector<Row> rows;
  for (const auto& r : panels::MouseButtonTable) rows.push_back({r.code, 1, 0});
  for (const auto& r : panels::DpiFunctionTable) rows.push_back({r.code, 4, 0});
  for (const auto& r : panels::MediaKeyTable) rows.push_back({r, 7, 0});
  for (const auto& r : panels::SystemKeyTable) rows.push_back({r, 8, 0});
  // A shortcut shows as a keyboard key with its modifier option, and is built back as it was.
  for (const auto& r : panels::CombinationKeyTable) rows.push_back({r, 6, 0});
  for (std::size_t i = 0; i < panels::KeyCodeTable.size(); ++i) {
    const KeyAssignment& c = panels::KeyCodeTable[i].code;
    if (c.type == panels::kTypeMedia) rows.push_back({c, 7, 0});
    if (c.type == panels::kTypeSystem) rows.push_back({c, 8, 0});
    if (c.type != panels::kTypeKey || panels::SameFunction(c, kDefault)) continue;
    // A right-hand modifier is kept as the left-hand bit of its option.
    const std::uint8_t bit = i >= 4 && i < 8 ? static_cast<std::uint8_t>(c.param1 >> 4) : 0;
    rows.push_back({c, 6, bit ? (0x20u << 16 | static_cast<std::uint32_t>(bit) << 8) : 0});
  }
  rows.push_back({{0, 0x70, 1, 2}, 9, 0});
  rows.push_back({{0, 0x71, 0, 7}, 9, 0});
  rows.push_back({{0, 0x72, 3, 0}, 10, 0});
  rows.push_back({{0, 0x11, 0x35, 0x85}, 2, 0});
  rows.push_back({{0, 0x14, 200, 9}, 5, 0});
  for (const Row& r : rows) {
    panel_->LoadKey(r.code, kDefault);
    ASSERT_TRUE(panel_->EditorShown()) << std::hex << Packed(r.code);
    EXPECT_EQ(panel_->SelectedCategory(), r.category) << std::hex << Packed(r.code);
    EXPECT_EQ(Packed(panel_->BuildAssignment()), r.built ? r.built : Packed(r.code))
        << std::hex << Packed(r.code);
  }
  // The default function is category 0, and category 0 builds the default.
  panel_->LoadKey(kDefault, kDefault);
  EXPECT_EQ(panel_->SelectedCategory(), 0);
  panel_->LoadKey({0, 0x10, 1, 0}, kDefault);
  EXPECT_EQ(Packed(Choose(0)), Packed(kDefault));
}

TEST_F(KeyPanel, TheCategoriesPackAsTheDeviceReadsThem) {
  OpenPage(device::kKindMouse);
  panel_->SetMacroNames({"one", "two"});
  panel_->LoadKey({0, 0x10, 1, 0}, kDefault);

  // The keyboard category starts empty until a key is pressed.
  EXPECT_EQ(Packed(Choose(6)), 0x200000u);

  // Wheel, second direction, count 3: parameter 2 = 0xFD, read back as 3; count 0 is 0x80 = 128.
  Choose(3);
  Combo("keyset_mousewheel_combo")->SelectItem(1, false, false);
  Named("keyset_mousewheel_num_edit")->SetText("3");
  Named("keyset_mousewheel_delay_edit")->SetText("18");  // cut to 4 bits
  Named("keyset_mousewheel_speed_edit")->SetText("5");
  const KeyAssignment wheel = panel_->BuildAssignment();
  EXPECT_EQ(Packed(wheel), 0x1225FDu);
  panel_->LoadKey(wheel, kDefault);
  EXPECT_EQ(Named("keyset_mousewheel_num_edit")->GetText(), "3");
  Named("keyset_mousewheel_num_edit")->SetText("0");
  EXPECT_EQ(panel_->BuildAssignment().param2, 0x80);
  panel_->LoadKey(panel_->Current(), kDefault);
  EXPECT_EQ(Named("keyset_mousewheel_num_edit")->GetText(), "128");

  // A section never chosen for this key takes its first item instead of reading row -1.
  panel_->LoadKey({0, 0x20, 0, 0x05}, kDefault);
  Combo("keyset_media_combo")->SelectItem(-1, false, false);
  EXPECT_EQ(Packed(Choose(7)), 0x308301u);

  // Macro: beyond the list shows no macro and no mode; repeat count with item 4.
  panel_->LoadKey({0, 0x70, 5, 1}, kDefault);
  EXPECT_EQ(panel_->SelectedCategory(), 9);
  EXPECT_EQ(Combo("keyset_macro_combo")->GetCurSel(), -1);
  EXPECT_EQ(Combo("keyset_macro_over_combo")->GetCurSel(), -1);
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x700501u);  // unchanged without a choice
  Combo("keyset_macro_combo")->SelectItem(1, false, false);
  Combo("keyset_macro_over_combo")->SelectItem(4, false, false);
  panel_->OnMacroOverChosen();
  EXPECT_TRUE(Named("keyset_macro_cycle_layout")->IsVisible());
  Named("keyset_macro_cycle_edit")->SetText("12");
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x71010Cu);
  panel_->RemoveMacroName(0);
  panel_->LoadKey({0, 0x70, 1, 0}, kDefault);
  EXPECT_EQ(Combo("keyset_macro_combo")->GetCurSel(), -1);  // one macro left: index 1 is gone
}

TEST_F(KeyPanel, ModifiersShowAsOptionsAndCommitAsLeftHandBits) {
  OpenPage(device::kKindKeyboard);
  // Ctrl+Shift+A: shown as no modifier and A; a commit keeps A alone.
  panel_->LoadKey({0, 0x20, 0x03, 0x04}, {0, 0x20, 0, 0x05});
  EXPECT_EQ(panel_->SelectedCategory(), 6);
  EXPECT_EQ(panel_->SelectedModifier(), 0);
  EXPECT_EQ(Named("keyset_keyboard_text_edit")->GetText(),
            CResourceManager::GetInstance()->GetText("keyboard_key_A"));
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x200004u);

  // Ctrl+C from the shortcut list: category 6, the Ctrl option and C.
  panel_->LoadKey({0, 0x20, 0x01, 0x06}, {0, 0x20, 0, 0x05});
  EXPECT_EQ(panel_->SelectedCategory(), 6);
  EXPECT_EQ(panel_->SelectedModifier(), 1);
  EXPECT_EQ(Named("keyset_keyboard_text_edit")->GetText(),
            CResourceManager::GetInstance()->GetText("keyboard_key_C"));

  // Capture: right Ctrl alone stores the left Ctrl bit; a key then carries that option's bit.
  panel_->LoadKey({0, 0x20, 0, 0x04}, {0, 0x20, 0, 0x05});
  EXPECT_TRUE(panel_->CaptureKey({true, 0x1D, true}));
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x200100u);
  EXPECT_EQ(Named("keyset_keyboard_text_edit")->GetText(), "");
  EXPECT_TRUE(panel_->CaptureKey({true, 0x30, false}));  // B
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x200105u);
  EXPECT_FALSE(panel_->CaptureKey({true, 0x7F, false}));  // no key of the table
  EXPECT_EQ(Packed(panel_->BuildAssignment()), 0x200105u);
  // A right Ctrl assignment shown later says Ctrl and no stale key name.
  panel_->LoadKey({0, 0x20, 0x10, 0}, {0, 0x20, 0, 0x05});
  EXPECT_EQ(panel_->SelectedModifier(), 1);
  EXPECT_EQ(Named("keyset_keyboard_text_edit")->GetText(), "");
}

TEST_F(KeyPanel, AKeyboardOffersNeitherDpiNorGunKeys) {
  OpenPage(device::kKindKeyboard);
  EXPECT_FALSE(panel_->EditorShown());  // until a key is chosen
  panel_->LoadKey({0, 0x20, 0, 0x05}, kDefault);
  CComboUI* functions = Combo("keyset_function_combo");
  for (int c = 0; c < CKeySetControlUI::kCategoryCount; ++c) {
    const int i = panel_->CategoryItemIndex(c);
    ASSERT_GE(i, 0) << c;
    EXPECT_EQ(functions->GetItemAt(i)->IsVisible(), c != 4 && c != 10) << c;
  }
}

}  // namespace

namespace {
TEST_F(KeyPanel, TheDevicesMacrosAreOfferedAndFitTheDropDown) {
  const std::filesystem::path folder =
      std::filesystem::path(data_.path().toStdString()) / "Halvex Keyboard Device" / "keyboard";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "macro.config")
      << R"({"MacroInfo": [{"MacroName": "a", "Guid": "2024_01_01_00_00_00_001"}]})";
  OpenPage(device::kKindKeyboard);
  CComboUI* macros = Combo("keyset_macro_combo");
  ASSERT_EQ(macros->GetCount(), 1);
  EXPECT_EQ(macros->GetItemAt(0)->GetText(), "a");
  panel_->LoadKey({0, 0x70, 0, 0}, kDefault);
  EXPECT_EQ(macros->GetCurSel(), 0);
  // Names come at run time: the drop-down has room for several, whatever the layout started with.
  EXPECT_GE(macros->GetDropBoxSize().cy, 5 * 30);
}
}  // namespace
