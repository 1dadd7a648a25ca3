// The macro panel on the real keyboard page and panel layouts, in a real window: the macro list
// and its files, the action list, and recording from hook events (the events a backend delivers).
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include "device/InterfaceTable.h"
#include "devices/TarnwellUSBDevice.h"
#include "panels/MacroControl.h"
#include "platform/dui/DuiTest.h"
#include "profiles/JsonFile.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceProfile.h"
#include "windows/SelectPanel.h"

using namespace duitest;
namespace fs = std::filesystem;

namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 640 - 40 - 56;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string LayoutText(const std::string& relative) {
  QFile file(QString::fromStdString(std::string(HALVEX_SKIN_DIR) + "/" + relative));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

Json::Value Event(const char* action, int button, int type, Json::Value delay) {
  Json::Value e;
  e["Action"] = action;
  e["Button"] = button;
  e["Type"] = type;
  e["Delay"] = std::move(delay);
  return e;
}

// PC scan codes of a few keys, as the hook reports them.
constexpr hook::KeyEvent Down(std::uint16_t scan, bool extended = false) {
  return {true, scan, extended};
}
constexpr hook::KeyEvent Up(std::uint16_t scan, bool extended = false) {
  return {false, scan, extended};
}
constexpr std::uint16_t kScanA = 0x1E, kScanB = 0x30, kScanCtrl = 0x1D;

class MacroPanel : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    setenv("XDG_DATA_HOME", data_.path().toStdString().c_str(), 1);
    REGIST_DUICONTROL(CDeviceKeyButtonUI);
    REGIST_DUICONTROL(CSelectPanelUI);
    REGIST_DUICONTROL(CDeviceProfileUI);
    REGIST_DUICONTROL(CMacroControlUI);
  }
  void TearDown() override {
    window_.reset();
    Settle();
  }

  fs::path Folder() const {
    return fs::path(data_.path().toStdString()) / "Halvex Keyboard Device" / "keyboard";
  }
  fs::path ConfigPath() const { return Folder() / "macro.config"; }
  fs::path MacPath(const std::string& guid) const { return Folder() / (guid + ".mac"); }

  void PutList(const std::vector<std::pair<std::string, std::string>>& entries) {
    Json::Value root(Json::objectValue);
    root["MacroInfo"] = Json::arrayValue;
    for (const auto& [name, guid] : entries) {
      Json::Value e;
      e["MacroName"] = name;
      e["Guid"] = guid;
      root["MacroInfo"].append(e);
    }
    fs::create_directories(Folder());
    ASSERT_EQ(SaveJsonFile(ConfigPath(), root), 0);
  }
  void PutMacro(const std::string& guid, const std::vector<Json::Value>& events) {
    Json::Value root;
    root["MacroName"] = guid;
    root["Guid"] = guid;
    root["Events"] = Json::arrayValue;
    for (const Json::Value& e : events) root["Events"].append(e);
    root["Version"] = 64;
    fs::create_directories(Folder());
    ASSERT_EQ(SaveJsonFile(MacPath(guid), root), 0);
  }
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    const Json::Value list = LoadJsonFile(ConfigPath());
    for (const Json::Value& e : list["MacroInfo"]) names.push_back(e["MacroName"].asString());
    return names;
  }
  std::string GuidAt(int index) const {
    return LoadJsonFile(ConfigPath())["MacroInfo"][index]["Guid"].asString();
  }

  void OpenPage() {
    window_ = std::make_unique<TestWindow>(LayoutText("XML/DeviceXml/keyboarddevice.xml"));
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return page_ = new CTarnwellUSBDevice;
      if (EqualsAsciiNoCase(tag, "MacroSetControlUI")) {
        CDialogBuilder builder;
        return builder.Create(LayoutText("XML/CustomControlXML/MacroControl.xml"), {}, nullptr,
                              &window_->pm());
      }
      return nullptr;
    };
    // The main window's part: a chosen macro loads its events.
    window_->onNotify = [this](TNotifyUI& msg) {
      if (msg.sType == DUI_MSGTYPE_ITEMSELECT && msg.pSender &&
          msg.pSender->GetName() == "macro_name_list" && panel_)
        panel_->LoadMacroEvents();
    };
    window_->Create(0, "page", WS_POPUP, 0, 0, 0, kPageWidth, kPageHeight);
    ASSERT_NE(page_, nullptr);
    device::InterfaceEntry entry;
    entry.kind = device::kKindKeyboard;
    page_->SetInterfaceEntry(entry);
    page_->SetKindName("keyboard");
    page_->SetPageLayoutPath("XML/DeviceXml/keyboarddevice.xml");
    panel_ = nullptr;
    page_->InitPage();
    page_->SelectFunctionPanel(3);
    window_->ShowWindow(true, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->host()));
    Settle();
    panel_ = page_->MacroPanel();
    ASSERT_NE(panel_, nullptr);
    panel_->SetTickSource([this] { return now_; });
  }

  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(panel_, name);
  }
  CListUI* Names() { return static_cast<CListUI*>(Named("macro_name_list")); }
  std::vector<std::string> ItemTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Names()->GetCount(); ++i)
      texts.push_back(static_cast<CListTextElementUI*>(Names()->GetItemAt(i))->GetText(0));
    return texts;
  }
  void Select(int index) {
    Names()->SelectItem(index, false, false);
    panel_->LoadMacroEvents();
  }
  // Each row as "action type button delay-shown".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < panel_->RowCount(); ++i) {
      const Json::Value e = panel_->RowEvent(i);
      rows.push_back(e["Action"].asString() + " " + std::to_string(e["Type"].asInt()) + " " +
                     std::to_string(e["Button"].asInt()) + " " + panel_->RowDelayText(i));
    }
    return rows;
  }
  Json::Value Saved(int index) { return LoadJsonFile(MacPath(GuidAt(index))); }

  // A macro made in the panel, selected, with its rows.
  void MakeMacroWithRows(const std::vector<Json::Value>& events) {
    PutList({{"m", "2024_01_01_00_00_00_000"}});
    PutMacro("2024_01_01_00_00_00_000", events);
    OpenPage();
    Select(0);
  }

  QTemporaryDir data_;
  std::unique_ptr<TestWindow> window_;
  CTarnwellUSBDevice* page_ = nullptr;
  CMacroControlUI* panel_ = nullptr;
  std::uint32_t now_ = 1000;
};

// ---- the list ----

TEST_F(MacroPanel, NamesTheNewMacroWithTheFirstFreeNumberIgnoringCase) {
  PutList({{"macro_1", "2024_01_01_00_00_00_001"}, {"MACRO_3", "2024_01_01_00_00_00_003"}});
  OpenPage();
  EXPECT_EQ(ItemTexts(), (std::vector<std::string>{"macro_1", "MACRO_3"}));
  EXPECT_EQ(panel_->CurrentMacroIndex(), -1);
  EXPECT_FALSE(Named("macro_btn_name_sub")->IsEnabled());

  EXPECT_EQ(panel_->CreateMacro(), "macro_2");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"macro_1", "MACRO_3", "macro_2"}));
  EXPECT_EQ(panel_->CurrentMacroIndex(), 2);
  const std::string guid = GuidAt(2);
  EXPECT_TRUE(profiles::IsPlainIdentifier(guid));
  EXPECT_NE(guid, GuidAt(0));
  EXPECT_EQ(Names()->GetItemAt(2)->GetUserData(), guid);
  EXPECT_FALSE(fs::exists(MacPath(guid)));  // no file before the first save
  EXPECT_EQ(panel_->RowCount(), 0);
  EXPECT_TRUE(Named("macro_btn_name_sub")->IsEnabled());
  EXPECT_EQ(panel_->MacroNameList(), (std::vector<std::string>{"macro_1", "MACRO_3", "macro_2"}));
}

TEST_F(MacroPanel, RenameRefusesAnyNameInUseEvenItsOwnInAnotherCase) {
  PutList({{"macro_1", "2024_01_01_00_00_00_001"}, {"macro_2", "2024_01_01_00_00_00_002"}});
  PutMacro("2024_01_01_00_00_00_001", {});
  OpenPage();
  Select(0);
  auto* edit = Named("macro_edit_macroname");
  for (const char* taken : {"MACRO_1", "Macro_2"}) {
    edit->SetText(taken);
    const auto [name, index] = panel_->RenameMacro();
    EXPECT_EQ(index, 0) << taken;
    EXPECT_TRUE(name.empty()) << taken;
  }
  edit->SetText("   ");
  EXPECT_EQ(panel_->RenameMacro().second, -1);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"macro_1", "macro_2"}));

  edit->SetText("  Reload  ");
  const auto [name, index] = panel_->RenameMacro();
  EXPECT_EQ(name, "Reload");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Reload", "macro_2"}));
  EXPECT_EQ(edit->GetText(), "");
  // The file keeps its old name until the macro is saved.
  EXPECT_EQ(Saved(0)["MacroName"].asString(), "2024_01_01_00_00_00_001");
  EXPECT_EQ(panel_->SaveMacro(), 0);
  EXPECT_EQ(Saved(0)["MacroName"].asString(), "Reload");
}

TEST_F(MacroPanel, RefusesTheFiftyFirstMacroAndNeverRewritesABrokenList) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < CMacroControlUI::kMaxMacros; ++i)
    many.emplace_back("m" + std::to_string(i), "2024_01_01_00_00_00_" + std::to_string(100 + i));
  PutList(many);
  OpenPage();
  EXPECT_EQ(panel_->CreateMacro(), "");
  EXPECT_EQ(panel_->LastRefusal(), CMacroControlUI::Refusal::Full);
  EXPECT_EQ(ListedNames().size(), 50u);

  WriteText(ConfigPath(), "{\"MacroInfo\": [ {\"MacroName\": \"a\", \"Guid\": \"x\"");
  panel_->LoadMacroList();
  EXPECT_EQ(Names()->GetCount(), 0);
  EXPECT_EQ(panel_->CreateMacro(), "");
  EXPECT_EQ(panel_->LastRefusal(), CMacroControlUI::Refusal::ListBroken);
  EXPECT_EQ(ReadText(ConfigPath()), "{\"MacroInfo\": [ {\"MacroName\": \"a\", \"Guid\": \"x\"");
}

TEST_F(MacroPanel, DeletionRemovesFileAndEntryAndNeverAPathFromAHostileGuid) {
  const fs::path outside = fs::path(data_.path().toStdString()) / "victim.mac";
  WriteText(outside, "keep");
  PutList({{"a", "2024_01_01_00_00_00_001"},
           {"evil", "../../victim"},
           {"c", "2024_01_01_00_00_00_003"}});
  PutMacro("2024_01_01_00_00_00_001", {Event("down", 4, 10, "5")});
  PutMacro("2024_01_01_00_00_00_003", {Event("down", 5, 10, "5")});
  OpenPage();

  Select(1);  // the hostile entry: no file is read for it
  EXPECT_EQ(panel_->RowCount(), 0);
  EXPECT_EQ(panel_->SaveMacro(), -1);
  EXPECT_EQ(panel_->DeleteMacroEntry(), 1);
  EXPECT_EQ(ReadText(outside), "keep");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(panel_->CurrentMacroIndex(), 0);  // the first one is selected and loaded
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 5"}));

  Select(0);
  EXPECT_EQ(panel_->DeleteMacroEntry(), 0);
  EXPECT_FALSE(fs::exists(MacPath("2024_01_01_00_00_00_001")));
  EXPECT_TRUE(fs::exists(MacPath("2024_01_01_00_00_00_003")));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 5 5"}));  // the new first one, loaded
  EXPECT_EQ(panel_->DeleteMacroEntry(), 0);
  EXPECT_EQ(ListedNames(), std::vector<std::string>{});
  EXPECT_FALSE(Named("macro_action_layout")->IsEnabled());
  EXPECT_FALSE(Named("macro_btn_export")->IsEnabled());
  EXPECT_EQ(panel_->DeleteMacroEntry(), -1);
}

TEST_F(MacroPanel, AfterADeletionTheMacroNowSelectedShowsAndKeepsItsEvents) {
  // The macro that moves up into the deleted one's place is the one selected.
  for (const int deleted : {0, 1}) {
    PutList({{"a", "2024_01_01_00_00_00_001"}, {"b", "2024_01_01_00_00_00_002"}});
    PutMacro("2024_01_01_00_00_00_001", {Event("down", 4, 10, "5")});
    PutMacro("2024_01_01_00_00_00_002", {Event("down", 5, 10, "6")});
    OpenPage();
    Select(deleted);
    ASSERT_EQ(panel_->DeleteMacroEntry(), deleted);
    ASSERT_EQ(panel_->CurrentMacroIndex(), 0);
    const std::string kept = deleted == 0 ? "down 10 5 6" : "down 10 4 5";
    EXPECT_EQ(Rows(), std::vector<std::string>{kept}) << deleted;
    // Saving it, as leaving a delay edit does, keeps its events.
    EXPECT_EQ(panel_->SaveMacro(), 0);
    EXPECT_EQ(Saved(0)["Events"].size(), 1u) << deleted;
    window_.reset();
    Settle();
  }
}

TEST_F(MacroPanel, DeletingAnEntryLeavesAFileAnotherEntryStillNames) {
  // A hand-edited or copied list can give two entries one identifier.
  PutList({{"a", "2024_01_01_00_00_00_001"},
           {"b", "2024_01_01_00_00_00_002"},
           {"c", "2024_01_01_00_00_00_001"}});
  PutMacro("2024_01_01_00_00_00_001", {Event("down", 4, 10, "5")});
  OpenPage();
  Select(2);
  EXPECT_EQ(panel_->DeleteMacroEntry(), 2);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(fs::exists(MacPath("2024_01_01_00_00_00_001")));
  EXPECT_EQ(Rows(), std::vector<std::string>{"down 10 4 5"});  // "a" keeps its events
  // Its last holder takes the file with it.
  EXPECT_EQ(panel_->DeleteMacroEntry(), 0);
  EXPECT_FALSE(fs::exists(MacPath("2024_01_01_00_00_00_001")));
}

TEST_F(MacroPanel, ImportTwiceGivesTwoFreshMacrosWithTheSameContent) {
  const fs::path source = fs::path(data_.path().toStdString()) / "shared.mac";
  Json::Value root;
  root["MacroName"] = "from a friend";
  root["Guid"] = "somebody_else";
  root["Events"].append(Event("down", 4, 10, "20"));
  root["Events"].append(Event("up", 4, 10, "0"));
  root["Version"] = 64;
  ASSERT_EQ(SaveJsonFile(source, root), 0);
  OpenPage();

  EXPECT_EQ(panel_->ImportMacro(source), "macro_1");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 20", "up 10 4 0"}));
  EXPECT_EQ(panel_->ImportMacro(source), "macro_2");
  ASSERT_EQ(ListedNames().size(), 2u);
  EXPECT_NE(GuidAt(0), GuidAt(1));
  EXPECT_EQ(ReadText(MacPath(GuidAt(0))), ReadText(source));
  EXPECT_EQ(ReadText(MacPath(GuidAt(1))), ReadText(source));

  // What is plainly not a macro goes nowhere.
  const fs::path junk = fs::path(data_.path().toStdString()) / "junk.mac";
  for (const std::string& text :
       {std::string("not json"), std::string("{\"Events\": [{\"Action\":\"down\",\"Button\":4,"
                                             "\"Type\":200,\"Delay\":\"0\"}]}")}) {
    WriteText(junk, text);
    EXPECT_EQ(panel_->ImportMacro(junk), "") << text;
    EXPECT_EQ(panel_->LastRefusal(), CMacroControlUI::Refusal::NotAMacro);
  }
  EXPECT_EQ(ListedNames().size(), 2u);

  const fs::path out = fs::path(data_.path().toStdString()) / "out";
  EXPECT_EQ(panel_->ExportMacro(out), 0);
  EXPECT_EQ(ReadText(out), ReadText(source));
}

// ---- rows and saving ----

TEST_F(MacroPanel, LoadingShowsDelaysTheDeviceCanHoldAndSavingNormalisesThem) {
  MakeMacroWithRows({Event("down", 4, 10, "70000"), Event("up", 4, 10, 0),
                     Event("down", 1, 1, "-5"), Event("down", 12, 4, "12"),
                     Event("up", 200, 5, "7")});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 65535", "up 10 4 0", "down 1 1 0",
                                              "down 4 12 12", "up 5 200 7"}));
  // A cleared delay saves as "0"; a typed one beyond the range as the largest.
  auto edit = [&](int row) {
    auto* container = static_cast<CContainerUI*>(static_cast<CListUI*>(Named("macro_action_list"))
                                                     ->GetItemAt(row)
                                                     ->GetInterface("Container"));
    return container->GetItemAt(2);
  };
  edit(1)->SetText("");
  edit(2)->SetText("999999");
  EXPECT_EQ(panel_->SaveMacro(), 0);
  const Json::Value saved = Saved(0);
  ASSERT_EQ(saved["Events"].size(), 5u);
  EXPECT_EQ(saved["Events"][0]["Delay"], "65535");
  EXPECT_EQ(saved["Events"][1]["Delay"], "0");
  EXPECT_EQ(saved["Events"][2]["Delay"], "65535");
  EXPECT_EQ(saved["Version"].asInt(), 64);
  EXPECT_EQ(saved["MacroName"].asString(), "m");
  EXPECT_EQ(edit(1)->GetText(), "0");
  EXPECT_EQ(panel_->RowEvent(1)["Delay"], "0");

  // Cancel drops what was not saved.
  edit(3)->SetText("444");
  panel_->LoadMacroEvents();
  EXPECT_EQ(panel_->RowDelayText(3), "12");
}

TEST_F(MacroPanel, RowsLoadedOnTheShownPageAreLaidOutAndPainted) {
  MakeMacroWithRows({Event("down", 4, 10, "1"), Event("down", 12, 4, "2")});
  Settle();
  auto* list = static_cast<CListUI*>(Named("macro_action_list"));
  ASSERT_EQ(list->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const RECT rc = list->GetItemAt(i)->GetPos();
    EXPECT_EQ(rc.bottom - rc.top, 30) << i;
    EXPECT_GT(rc.right - rc.left, 300) << i;
  }
}

TEST_F(MacroPanel, RowMovesStopAtTheEnds) {
  MakeMacroWithRows(
      {Event("down", 4, 10, "1"), Event("up", 4, 10, "2"), Event("down", 5, 10, "3")});
  struct Case {
    int select;
    const char* button;
    bool moves;
    int at;
  };
  for (const Case& c :
       {Case{0, "macro_btn_up", false, 0}, Case{0, "macro_btn_uptop", false, 0},
        Case{2, "macro_btn_down", false, 2}, Case{2, "macro_btn_downbottom", false, 2},
        Case{-1, "macro_btn_down", false, -1}, Case{0, "macro_btn_down", true, 1},
        Case{1, "macro_btn_downbottom", true, 2}, Case{2, "macro_btn_uptop", true, 0},
        Case{1, "macro_btn_up", true, 0}}) {
    panel_->SelectRow(c.select);
    const std::string moved = c.select >= 0 ? Rows()[static_cast<std::size_t>(c.select)] : "";
    EXPECT_EQ(panel_->MoveRow(c.button), c.moves) << c.button << " from " << c.select;
    EXPECT_EQ(panel_->SelectedRow(), c.at) << c.button;
    if (c.at >= 0) {
      EXPECT_EQ(Rows()[static_cast<std::size_t>(c.at)], moved) << c.button;
    }
  }
  EXPECT_EQ(panel_->RowCount(), 3);
}

TEST_F(MacroPanel, MouseActionsGoAfterTheSelectedRowWithTheConstantDelay) {
  MakeMacroWithRows({Event("down", 4, 10, "1"), Event("up", 4, 10, "2")});
  panel_->SelectRow(0);
  ASSERT_TRUE(panel_->InsertMouseButton("back_click"));
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"down 10 4 1", "down 1 8 50", "up 1 8 50", "up 10 4 2"}));
  EXPECT_EQ(panel_->SelectedRow(), 2);
  EXPECT_FALSE(panel_->InsertMouseButton("elbow_click"));

  // A distance the device cannot hold is shown and stored as the largest it can.
  Named("mouse_x_left_edit")->SetText("300");
  ASSERT_TRUE(panel_->InsertMouseMove("macro_inset_moveleftkey_btn"));
  EXPECT_EQ(Rows()[3], "down 4 255 50");
  EXPECT_EQ(Named("mouse_x_left_edit")->GetText(), "255");
  Named("mouse_y_down_edit")->SetText("12");
  panel_->SelectRow(-1);
  ASSERT_TRUE(panel_->InsertMouseMove("macro_inset_movedownkey_btn"));
  EXPECT_EQ(panel_->SelectedRow(), 1);  // no selection: index 1 of a list with rows
  EXPECT_EQ(Rows()[1], "up 5 12 50");
}

// ---- recording ----

TEST_F(MacroPanel, MeasuredRecordingStoresTheTimeUntilTheNextEventAndSkipsRepeats) {
  MakeMacroWithRows({});
  panel_->StartRecording(CMacroControlUI::kModeAppend, CMacroControlUI::kDelayMeasured);
  EXPECT_TRUE(Named("macro_btn_stopredio")->IsVisible());
  EXPECT_FALSE(Named("macro_btn_starredio")->IsVisible());
  const auto at = [&](std::uint32_t t, const hook::KeyEvent& e) {
    now_ = t;
    panel_->OnHookKey(CMacroControlUI::kModeAppend, e);
  };
  at(1100, Down(kScanA));
  at(1130, Down(kScanA));  // auto-repeat
  at(1160, Down(kScanA));
  at(1200, Up(kScanA));
  at(1300, Down(kScanCtrl, true));
  at(1310, Down(0x7F));  // no key of the table
  at(1400, Up(kScanCtrl, true));
  panel_->OnHookKey(CMacroControlUI::kModeBefore, Down(kScanB));  // not the installed mode
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 100", "up 10 4 100", "down 9 16 100",
                                              "up 9 16 0"}));
  EXPECT_TRUE(panel_->RowEvent(0)["Delay"].isString());
  panel_->StopRecording();
  EXPECT_FALSE(Named("macro_btn_stopredio")->IsVisible());
  EXPECT_EQ(panel_->SaveMacro(), 0);
  EXPECT_EQ(Saved(0)["Events"][3]["Delay"], "0");
}

TEST_F(MacroPanel, ConstantAndIgnoredDelays) {
  MakeMacroWithRows({});
  Named("macro_fixed_time_edit")->SetText("70000");
  panel_->StartRecording(CMacroControlUI::kModeAppend, CMacroControlUI::kDelayConstant);
  EXPECT_EQ(Named("macro_fixed_time_edit")->GetText(), "65535");
  panel_->StopRecording();
  Named("macro_fixed_time_edit")->SetText("120");
  panel_->StartRecording(CMacroControlUI::kModeAppend, CMacroControlUI::kDelayConstant);
  for (const auto& e : {Down(kScanA), Up(kScanA), Down(kScanB)})
    panel_->OnHookKey(CMacroControlUI::kModeAppend, e);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 120", "up 10 4 120", "down 10 5 120"}));
  panel_->StopRecording();

  panel_->DeleteAllRows();
  panel_->StartRecording(CMacroControlUI::kModeAppend, CMacroControlUI::kDelayNone);
  for (const auto& e : {Down(kScanA), Up(kScanA), Down(kScanB)}) {
    now_ += 500;
    panel_->OnHookKey(CMacroControlUI::kModeAppend, e);
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"down 10 4 0", "up 10 4 0", "down 10 5 0"}));
}

TEST_F(MacroPanel, InsertingBeforeAfterAndReplacingWorkOnTheSelectedRow) {
  MakeMacroWithRows({Event("down", 4, 10, "7"), Event("up", 4, 10, "8")});
  // Nothing selected: these modes record nothing.
  panel_->SelectRow(-1);
  panel_->StartRecording(CMacroControlUI::kModeBefore, CMacroControlUI::kDelayNone);
  panel_->OnHookKey(CMacroControlUI::kModeBefore, Down(kScanB));
  EXPECT_EQ(panel_->RowCount(), 2);
  panel_->StopRecording();

  panel_->SelectRow(0);
  panel_->StartRecording(CMacroControlUI::kModeBefore, CMacroControlUI::kDelayNone);
  panel_->OnHookKey(CMacroControlUI::kModeBefore, Down(kScanB));
  EXPECT_TRUE(panel_->RowEvent(0)["Delay"].isInt());  // before row 0: the integer 0
  panel_->OnHookKey(CMacroControlUI::kModeBefore, Up(kScanB));
  panel_->StopRecording();
  // The sequence keeps its order before the selected row, which stays selected.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"down 10 5 0", "up 10 5 0", "down 10 4 7", "up 10 4 8"}));
  EXPECT_EQ(panel_->SelectedRow(), 2);

  panel_->SelectRow(3);
  now_ = 5000;
  panel_->StartRecording(CMacroControlUI::kModeAfter, CMacroControlUI::kDelayMeasured);
  now_ = 5040;
  panel_->OnHookButton(CMacroControlUI::kModeAfter, {hook::MouseButton::Forward, true, 1, 1});
  panel_->OnHookButton(CMacroControlUI::kModeAfter, {hook::MouseButton::Forward, true, 1, 1});
  panel_->StopRecording();
  EXPECT_EQ(Rows()[3], "up 10 4 40");
  EXPECT_EQ(Rows()[4], "down 1 16 0");
  EXPECT_EQ(panel_->RowCount(), 5);

  panel_->SelectRow(1);
  panel_->StartRecording(CMacroControlUI::kModeReplace, CMacroControlUI::kDelayNone);
  panel_->OnHookKey(CMacroControlUI::kModeReplace, Down(kScanCtrl));
  panel_->StopRecording();
  EXPECT_EQ(Rows()[1], "up 9 1 0");  // the new key, the old action and delay
  EXPECT_EQ(panel_->RowCount(), 5);
}

TEST_F(MacroPanel, TheStopClickIsNotRecordedAndTheListStopsAt4000Rows) {
  MakeMacroWithRows({});
  panel_->StartRecording(CMacroControlUI::kModeAppend, CMacroControlUI::kDelayNone);
  Settle();
  const RECT rc = Named("macro_btn_stopredio")->GetPos();
  POINT inside{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(window_->GetHWND(), &inside);
  panel_->OnHookButton(
      CMacroControlUI::kModeAppend,
      {hook::MouseButton::Left, true, static_cast<int>(inside.x), static_cast<int>(inside.y)});
  panel_->OnHookButton(
      CMacroControlUI::kModeAppend,
      {hook::MouseButton::Left, false, static_cast<int>(inside.x), static_cast<int>(inside.y)});
  EXPECT_EQ(panel_->RowCount(), 0);
  panel_->OnHookButton(CMacroControlUI::kModeAppend,
                       {hook::MouseButton::Left, true, static_cast<int>(inside.x),
                        static_cast<int>(inside.y + 400)});
  EXPECT_EQ(Rows(), std::vector<std::string>{"down 1 1 0"});

  for (int i = 0; panel_->RowCount() < CMacroControlUI::kMaxRecordedRows + 5 && i < 4100; ++i)
    panel_->OnHookKey(CMacroControlUI::kModeAppend, i % 2 ? Up(kScanA) : Down(kScanA));
  EXPECT_EQ(panel_->RowCount(), CMacroControlUI::kMaxRecordedRows);
}

}  // namespace
