// The profile store panel on the real keyboard page layout, in a real window: the list file, the
// profile files behind it, the combo and the tabs, and what it does with hostile or broken files.
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "device/DataFolder.h"
#include "device/InterfaceTable.h"
#include "devices/TarnwellUSBDevice.h"
#include "platform/dui/DuiTest.h"
#include "profiles/JsonFile.h"
#include "profiles/ProfileData.h"
#include "windows/DeviceKeyButton.h"
#include "windows/DeviceProfile.h"
#include "windows/SelectPanel.h"

using namespace duitest;
namespace fs = std::filesystem;

namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 640 - 40 - 56;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Item {
  std::string name, uuid;
};

// A list file as the program writes it.
Json::Value ListOf(const std::vector<Item>& items, int select) {
  Json::Value list(Json::objectValue);
  list["profilelist"] = Json::arrayValue;
  for (const Item& item : items) {
    Json::Value entry;
    entry["profilename"] = item.name;
    entry["profileUUID"] = item.uuid;
    entry["profileislink"] = 0;
    entry["profilelinkmame"] = "";
    list["profilelist"].append(entry);
  }
  list["profileselect"] = select;
  return list;
}

// The identifier the clock gives at a moment, in the store's format.
std::string StampAt(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[64];
  std::snprintf(name, sizeof name, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return name;
}

class ProfileStore : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    setenv("XDG_DATA_HOME", data_.path().toStdString().c_str(), 1);
    REGIST_DUICONTROL(CDeviceKeyButtonUI);
    REGIST_DUICONTROL(CSelectPanelUI);
    REGIST_DUICONTROL(CDeviceProfileUI);
  }
  void TearDown() override {
    window_.reset();
    Settle();
  }

  fs::path Folder() const {
    return fs::path(data_.path().toStdString()) / "Halvex Keyboard Device" / "keyboard";
  }
  fs::path ListPath() const { return Folder() / "ProfileList.ini"; }
  fs::path FileOf(const std::string& uuid) const { return Folder() / (uuid + ".Json"); }
  Json::Value List() const { return LoadJsonFile(ListPath()); }
  void PutList(const std::vector<Item>& items, int select = 0) {
    fs::create_directories(Folder());
    ASSERT_EQ(SaveJsonFile(ListPath(), ListOf(items, select)), 0);
  }
  // A profile file holding a marker, so that copies and exports can be traced.
  void PutProfile(const Item& item, int marker) {
    Json::Value profile;
    profile["profilename"] = item.name;
    profile["profileUUID"] = item.uuid;
    profile["Device"][0]["Marker"] = marker;
    fs::create_directories(Folder());
    ASSERT_EQ(SaveJsonFile(FileOf(item.uuid), profile), 0);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const Json::Value list = List();
    for (const Json::Value& e : list["profilelist"])
      names.push_back(e.isObject() ? e["profilename"].asString() : std::string());
    return names;
  }
  std::string UuidAt(int index) const {
    return List()["profilelist"][index]["profileUUID"].asString();
  }
  std::vector<std::string> ComboTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Combo()->GetCount(); ++i) texts.push_back(Combo()->GetItemAt(i)->GetText());
    return texts;
  }

  // The keyboard page as the window builds it, with the entry kind given.
  void OpenPage(int kind = device::kKindKeyboard, bool hidden = false) {
    QFile file(HALVEX_KEYBOARD_LAYOUT);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    window_ = std::make_unique<TestWindow>(file.readAll().toStdString());
    window_->factory = [this](std::string_view tag) -> CControlUI* {
      if (!EqualsAsciiNoCase(tag, "TarnwellKeyboardDevice")) return nullptr;
      page_ = new CTarnwellUSBDevice;
      return page_;
    };
    window_->Create(0, "page", WS_POPUP, 0, 0, 0, kPageWidth, kPageHeight);
    ASSERT_NE(page_, nullptr);
    device::InterfaceEntry entry;
    entry.kind = static_cast<std::uint16_t>(kind);
    page_->SetInterfaceEntry(entry);
    page_->SetKindName("keyboard");
    page_->SetPageLayoutPath("XML/DeviceXml/keyboarddevice.xml");
    if (hidden) page_->SetVisible(false);
    page_->InitPage();
    window_->ShowWindow(true, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->host()));
    Settle();
    store_ = page_->ProfileStore();
    ASSERT_NE(store_, nullptr);
  }

  CControlUI* Named(std::string_view name) {
    return window_->pm().FindSubControlByName(page_, name);
  }
  CComboUI* Combo() { return static_cast<CComboUI*>(Named("device_profile_combo")); }
  COptionUI* Tab(std::string_view name) {
    return static_cast<COptionUI*>(Named(name)->GetInterface("Option"));
  }

  QTemporaryDir data_;
  std::unique_ptr<TestWindow> window_;
  CTarnwellUSBDevice* page_ = nullptr;
  CDeviceProfileUI* store_ = nullptr;
};

TEST_F(ProfileStore, FirstStartMakesProfile1FromTheDefaultFile) {
  OpenPage();
  const Json::Value list = List();
  ASSERT_EQ(list["profilelist"].size(), 1u);
  EXPECT_EQ(list["profileselect"].asInt(), 0);
  const Json::Value& entry = list["profilelist"][0];
  EXPECT_EQ(entry["profilename"].asString(), "profile1");
  EXPECT_EQ(entry["profileislink"].asInt(), 0);
  EXPECT_EQ(entry["profilelinkmame"].asString(), "");
  const std::string uuid = entry["profileUUID"].asString();
  EXPECT_TRUE(profiles::IsPlainIdentifier(uuid)) << uuid;
  EXPECT_EQ(store_->CurrentProfileUuid(), uuid);

  // The profile equals the default but for its name and identifier.
  Json::Value profile = LoadJsonFile(FileOf(uuid));
  Json::Value defaults = LoadJsonFile(device::DefaultDataFolder() / "keyboard.Json");
  ASSERT_TRUE(defaults.isObject());
  EXPECT_EQ(profile["profilename"].asString(), "profile1");
  EXPECT_EQ(profile["profileUUID"].asString(), uuid);
  for (Json::Value* doc : {&profile, &defaults}) {
    doc->removeMember("profilename");
    doc->removeMember("profileUUID");
  }
  EXPECT_EQ(profile, defaults);

  // The panel shows it, items 30 px; the keyboard has no cursor tab; the first tab is marked.
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"profile1"});
  EXPECT_EQ(Combo()->GetText(), "profile1");
  EXPECT_EQ(Combo()->GetCurSel(), 0);
  EXPECT_EQ(Combo()->GetItemAt(0)->GetFixedHeight(), 30);
  EXPECT_EQ(Combo()->GetItemAt(0)->GetUserData(), "profile1");
  EXPECT_EQ(store_->ProfileNameText(), "profile1");
  EXPECT_FALSE(Tab("cursor_Op_tab")->IsVisible());
  EXPECT_TRUE(Tab("deng_Op_tab")->IsSelected());
  EXPECT_EQ(store_->ProfileCount(), 1);
  EXPECT_EQ(store_->ProfilePathAt(0), FileOf(uuid));
}

TEST_F(ProfileStore, CreateTakesTheFirstFreeNameIgnoringCase) {
  PutList({{"profile1", "a1"}, {"Profile3", "a3"}}, 1);
  OpenPage();
  EXPECT_EQ(store_->CurrentProfileUuid(), "a3");
  store_->CreateProfile();
  ASSERT_EQ(Names(), (std::vector<std::string>{"profile1", "Profile3", "profile2"}));
  // The new entry is stored as current for the next start, but nothing switches now.
  EXPECT_EQ(List()["profileselect"].asInt(), 2);
  EXPECT_EQ(Combo()->GetCurSel(), 1);
  EXPECT_EQ(store_->CurrentProfileUuid(), "a3");
  const std::string uuid = UuidAt(2);
  EXPECT_EQ(LoadJsonFile(FileOf(uuid))["profilename"].asString(), "profile2");
  EXPECT_EQ(LoadJsonFile(FileOf(uuid))["profileUUID"].asString(), uuid);

  // PROFILE2 blocks profile2 as well.
  window_.reset();
  Settle();
  PutList({{"profile1", "a1"}, {"PROFILE2", "a2"}, {"Profile3", "a3"}});
  OpenPage();
  store_->CreateProfile();
  EXPECT_EQ(Names().back(), "profile4");
}

TEST_F(ProfileStore, CreateStopsAtFiftyWhileCopyAndImportGoOn) {
  std::vector<Item> items;
  for (int i = 0; i < 50; ++i) items.push_back({"p" + std::to_string(i), "id" + std::to_string(i)});
  PutList(items);
  PutProfile(items[0], 1);
  OpenPage();
  const std::string before = ReadFile(ListPath());
  store_->CreateProfile();
  EXPECT_EQ(ReadFile(ListPath()), before);
  EXPECT_EQ(Combo()->GetCount(), 50);

  store_->CopyProfile();
  const fs::path game = fs::path(data_.path().toStdString()) / "game.json";
  PutProfile({"x", "y"}, 2);
  fs::copy_file(FileOf("y"), game);
  store_->ImportProfile(game);
  EXPECT_EQ(Combo()->GetCount(), 52);
  EXPECT_EQ(Names().size(), 52u);
  EXPECT_EQ(Names()[50], "p0 copy");
  EXPECT_EQ(Names()[51], "game");
}

TEST_F(ProfileStore, CopyTwiceAddsCopyCopy) {
  PutList({{"A", "a"}, {"B", "b"}});
  PutProfile({"A", "a"}, 7);
  OpenPage();
  store_->CopyProfile();
  store_->CopyProfile();
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B", "A copy", "A copy copy"}));
  EXPECT_EQ(ComboTexts(), Names());
  EXPECT_EQ(List()["profileselect"].asInt(), 0);
  for (int i : {2, 3}) {
    const Json::Value copy = LoadJsonFile(FileOf(UuidAt(i)));
    EXPECT_EQ(copy["Device"][0]["Marker"].asInt(), 7);
    EXPECT_EQ(copy["profilename"].asString(), Names()[i]);
    EXPECT_EQ(copy["profileUUID"].asString(), UuidAt(i));
  }
  EXPECT_NE(UuidAt(2), UuidAt(3));
}

TEST_F(ProfileStore, ImportThreeTimesAccumulatesSuffixesAndMakesItsOwnIdentifier) {
  PutList({{"A", "a"}});
  OpenPage();
  const fs::path game = fs::path(data_.path().toStdString()) / "game.json";
  Json::Value document;
  document["profilename"] = "ignored";
  document["profileUUID"] = "a";  // another entry's identifier: it must not be reused
  document["Device"][0]["Marker"] = 3;
  ASSERT_EQ(SaveJsonFile(game, document), 0);
  for (int i = 0; i < 3; ++i) store_->ImportProfile(game);
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "game", "game(1)", "game(1)(2)"}));
  EXPECT_EQ(Combo()->GetCurSel(), 0);
  EXPECT_EQ(List()["profileselect"].asInt(), 0);
  std::set<std::string> uuids;
  for (int i = 1; i < 4; ++i) {
    const std::string uuid = UuidAt(i);
    EXPECT_NE(uuid, "a");
    uuids.insert(uuid);
    const Json::Value imported = LoadJsonFile(FileOf(uuid));
    EXPECT_EQ(imported["Device"][0]["Marker"].asInt(), 3);
    EXPECT_EQ(imported["profilename"].asString(), Names()[i]);
    EXPECT_EQ(imported["profileUUID"].asString(), uuid);
  }
  EXPECT_EQ(uuids.size(), 3u);
  // Entry a's own file does not take the import.
  EXPECT_NE(LoadJsonFile(FileOf("a"))["Device"][0]["Marker"].asInt(), 3);
}

TEST_F(ProfileStore, ImportRefusesWhatIsNoProfileOfOurs) {
  PutList({{"A", "a"}});
  OpenPage();
  const fs::path dir = data_.path().toStdString();
  Json::Value big;
  big["profilename"] = "big";
  big["profileUUID"] = "big";
  big["pad"] = std::string(5u << 20, 'x');
  ASSERT_EQ(SaveJsonFile(dir / "big.json", big), 0);
  WriteFile(dir / "array.json", R"([{"profilename": "a", "profileUUID": "b"}])");
  WriteFile(dir / "noid.json", R"({"profilename": "a"})");
  WriteFile(dir / "nullid.json", R"({"profilename": "a", "profileUUID": null})");
  WriteFile(dir / "broken.json", R"({"profilename": )");
  const std::string before = ReadFile(ListPath());
  for (const char* name :
       {"big.json", "array.json", "noid.json", "nullid.json", "broken.json", "missing.json"}) {
    SCOPED_TRACE(name);
    store_->ImportProfile(dir / name);
    EXPECT_EQ(Combo()->GetCount(), 1);
    EXPECT_EQ(ReadFile(ListPath()), before);
  }
}

TEST_F(ProfileStore, RenameChecksBlankAndOtherNamesIgnoringCase) {
  PutList({{"Alpha", "a"}, {"Beta", "b"}}, 1);
  PutProfile({"Beta", "b"}, 5);
  OpenPage();
  const std::string before = ReadFile(ListPath());
  EXPECT_EQ(store_->RenameProfile("   "), 2);
  EXPECT_EQ(store_->RenameProfile(""), 2);
  EXPECT_EQ(store_->RenameProfile("ALPHA"), 0);
  EXPECT_EQ(ReadFile(ListPath()), before);
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Alpha", "Beta"}));

  EXPECT_EQ(store_->RenameProfile("BETA"), 1);
  EXPECT_EQ(store_->RenameProfile(" Gamma "), 1);  // stored as typed
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", " Gamma "}));
  EXPECT_EQ(ComboTexts(), Names());
  EXPECT_EQ(Combo()->GetItemAt(1)->GetUserData(), " Gamma ");
  EXPECT_EQ(store_->ProfileNameText(), " Gamma ");
  const Json::Value profile = LoadJsonFile(FileOf("b"));
  EXPECT_EQ(profile["profilename"].asString(), " Gamma ");
  EXPECT_EQ(profile["profileUUID"].asString(), "b");
  EXPECT_EQ(profile["Device"][0]["Marker"].asInt(), 5);
}

TEST_F(ProfileStore, DeleteKeepsTheLastProfileAndSelectsTheNeighbour) {
  PutList({{"Only", "o"}});
  PutProfile({"Only", "o"}, 1);
  OpenPage();
  store_->DeleteProfile();
  EXPECT_EQ(Names(), std::vector<std::string>{"Only"});
  EXPECT_TRUE(fs::exists(FileOf("o")));

  window_.reset();
  Settle();
  PutList({{"A", "a"}, {"B", "b"}, {"C", "c"}}, 0);
  for (const char* id : {"a", "b", "c"}) PutProfile({id, id}, 1);
  OpenPage();
  window_->Clear();
  store_->DeleteProfile();
  // The combo tells the window, whose delayed selection loads the new entry later; the store has
  // made it current already.
  const auto log = window_->Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "itemselect:device_profile_combo"), log.end());
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(ComboTexts(), Names());
  EXPECT_FALSE(fs::exists(FileOf("a")));
  EXPECT_EQ(List()["profileselect"].asInt(), 0);
  EXPECT_EQ(store_->CurrentProfileIndex(), 0);
  EXPECT_EQ(store_->CurrentProfileUuid(), "b");
  EXPECT_EQ(store_->ProfileNameText(), "B");

  // A later entry: the one before it takes over.
  store_->SelectProfile(1, false);
  store_->DeleteProfile();
  EXPECT_EQ(Names(), std::vector<std::string>{"B"});
  EXPECT_EQ(store_->CurrentProfileUuid(), "b");
  EXPECT_TRUE(fs::exists(FileOf("b")));
  EXPECT_FALSE(fs::exists(FileOf("c")));
}

TEST_F(ProfileStore, HeadsetResetKeepsTheCustomEqualiserAndOthersTakeTheDefault) {
  const fs::path defaults = fs::path(data_.path().toStdString()) / "HD.Json";
  Json::Value base;
  base["profilename"] = "default";
  base["Device"][0]["LightInfo"]["Light"] = 1;
  base["Device"][0]["CustomEQNameInfo"] = Json::arrayValue;
  base["Device"][0]["CustomEQHzValueInfo"] = Json::arrayValue;
  ASSERT_EQ(SaveJsonFile(defaults, base), 0);
  Json::Value old;
  old["profilename"] = "Mine";
  old["profileUUID"] = "m";
  old["Device"][0]["LightInfo"]["Light"] = 9;
  old["Device"][0]["CustomEQNameInfo"][0] = "Bass";
  old["Device"][0]["CustomEQHzValueInfo"][0][0] = 12;

  for (const int kind : {static_cast<int>(device::kKindKeyboard), 7}) {
    SCOPED_TRACE(kind);
    window_.reset();
    Settle();
    PutList({{"Mine", "m"}});
    ASSERT_EQ(SaveJsonFile(FileOf("m"), old), 0);
    OpenPage(kind);
    EXPECT_EQ(Tab("cursor_Op_tab")->IsVisible(), false);
    EXPECT_EQ(Tab("magic_Op_tab")->IsVisible(), kind == 7);
    store_->SetProfilePaths(Folder(), defaults);
    store_->ResetProfile();
    const Json::Value reset = LoadJsonFile(FileOf("m"));
    EXPECT_EQ(reset["profilename"].asString(), "Mine");
    EXPECT_EQ(reset["profileUUID"].asString(), "m");
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["Light"].asInt(), 1);
    const Json::Value& eq = (kind == 7 ? old : base)["Device"][0];
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"], eq["CustomEQNameInfo"]);
    EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"], eq["CustomEQHzValueInfo"]);
  }
}

TEST_F(ProfileStore, ExportWritesExactlyTheChosenPath) {
  PutList({{"A", "a"}});
  PutProfile({"A", "a"}, 4);
  OpenPage();
  const fs::path out = fs::path(data_.path().toStdString()) / "saved";
  store_->ExportProfile(out);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".json"));
  EXPECT_EQ(LoadJsonFile(out), LoadJsonFile(FileOf("a")));
  // Onto the profile's own file: nothing is lost.
  const Json::Value before = LoadJsonFile(FileOf("a"));
  store_->ExportProfile(FileOf("a"));
  EXPECT_EQ(LoadJsonFile(FileOf("a")), before);
  EXPECT_EQ(before["Device"][0]["Marker"].asInt(), 4);
}

TEST_F(ProfileStore, UnreadableListIsKeptAsideAndRebuiltFromTheProfileFiles) {
  PutProfile({"Work", "2024_01_02_03_04_05_006"}, 1);
  PutProfile({"Game", "2023_01_02_03_04_05_006"}, 2);
  PutProfile({"Other", "not-its-file"}, 3);  // names a different file: not a profile of the list
  fs::rename(FileOf("not-its-file"), FileOf("stray"));
  WriteFile(Folder() / "export.json", R"({"profilename": "E", "profileUUID": "export"})");
  WriteFile(ListPath(), "{\"profilelist\": [ {\"profilename\": \"Work\",");
  const std::string broken = ReadFile(ListPath());
  OpenPage();

  EXPECT_EQ(Names(), (std::vector<std::string>{"Game", "Work"}));
  EXPECT_EQ(UuidAt(0), "2023_01_02_03_04_05_006");
  EXPECT_EQ(store_->CurrentProfileUuid(), "2023_01_02_03_04_05_006");
  EXPECT_EQ(LoadJsonFile(FileOf("2024_01_02_03_04_05_006"))["Device"][0]["Marker"].asInt(), 1);
  int aside = 0;
  for (const auto& item : fs::directory_iterator(Folder())) {
    if (item.path().filename().string().starts_with("ProfileList.ini.broken-")) {
      ++aside;
      EXPECT_EQ(ReadFile(item.path()), broken);
    }
  }
  EXPECT_EQ(aside, 1);

  // With no profile file to rebuild from, profile1 is made.
  window_.reset();
  Settle();
  fs::remove_all(Folder());
  WriteFile(ListPath(), "[1, 2]");
  OpenPage();
  EXPECT_EQ(Names(), std::vector<std::string>{"profile1"});
}

TEST_F(ProfileStore, AnIdentifierThatIsNoPlainNameNeverBecomesAPath) {
  const fs::path outside = fs::path(data_.path().toStdString()) / "x.Json";
  WriteFile(outside, R"({"profilename": "victim", "Device": [{"Marker": 9}]})");
  const std::string victim = ReadFile(outside);
  // From the device folder, "../../x" is data/x.
  PutList({{"Bad", "../../x"}, {"Good", "g"}}, 0);
  PutProfile({"Good", "g"}, 1);
  ASSERT_EQ(fs::weakly_canonical(Folder() / "../../x.Json"), fs::weakly_canonical(outside));
  OpenPage();
  EXPECT_EQ(store_->CurrentProfileUuid(), "");  // nothing a page could load or save

  EXPECT_EQ(store_->RenameProfile("Renamed"), 1);
  store_->ResetProfile();
  store_->CopyProfile();
  store_->ExportProfile(fs::path(data_.path().toStdString()) / "exported.json");
  EXPECT_FALSE(fs::exists(fs::path(data_.path().toStdString()) / "exported.json"));
  EXPECT_EQ(store_->ProfileCount(), 3);
  EXPECT_EQ(store_->ProfilePathAt(0), fs::path());
  EXPECT_EQ(store_->ProfilePathAt(1), FileOf("g"));
  store_->DeleteProfile();
  EXPECT_EQ(ReadFile(outside), victim);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Good", "Renamed copy"}));
  EXPECT_EQ(store_->CurrentProfileUuid(), "g");
  // The copy of a profile whose file could not be read holds only what the store sets.
  const Json::Value copy = LoadJsonFile(FileOf(UuidAt(1)));
  EXPECT_EQ(copy["profilename"].asString(), "Renamed copy");
  EXPECT_FALSE(copy.isMember("Device"));
}

TEST_F(ProfileStore, HandEditedListsLoadAndStayUsable) {
  struct Case {
    const char* text;
    std::vector<std::string> combo;
    const char* current;
  };
  const Case cases[] = {
      {R"({"profilelist": [{"profilename": "A", "profileUUID": "a"},
                           {"profilename": "B", "profileUUID": "b"}], "profileselect": "x"})",
       {"A", "B"},
       "a"},
      {R"({"profilelist": [{"profilename": "A"}, {"profilename": "B", "profileUUID": "b"}],
           "profileselect": 0})",
       {"A", "B"},
       ""},
      {R"({"profilelist": [5, "x", {"profilename": "B", "profileUUID": "b"}],
           "profileselect": 2})",
       {"", "", "B"},
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window_.reset();
    Settle();
    fs::remove_all(Folder());
    WriteFile(ListPath(), c.text);
    OpenPage();
    EXPECT_EQ(ComboTexts(), c.combo);
    EXPECT_EQ(store_->CurrentProfileUuid(), c.current);
    // Every operation on the odd entry leaves a list the store can read again.
    store_->SelectProfile(0, false);
    store_->CopyProfile();
    EXPECT_EQ(store_->RenameProfile("Renamed"), 1);
    store_->ResetProfile();
    store_->DeleteProfile();
    EXPECT_EQ(ComboTexts(), Names());
    EXPECT_EQ(store_->ProfileCount(), static_cast<int>(c.combo.size()));
  }
}

TEST_F(ProfileStore, APageBuiltHiddenSelectsItsProfileWhenShown) {
  PutList({{"A", "a"}, {"B", "b"}}, 1);
  OpenPage(device::kKindKeyboard, true);
  EXPECT_EQ(store_->CurrentProfileIndex(), 1);
  EXPECT_EQ(store_->CurrentProfileUuid(), "b");
  EXPECT_EQ(store_->ProfileNameText(), "B");
  window_->Clear();
  page_->SetVisible(true);
  Settle();
  EXPECT_EQ(Combo()->GetCurSel(), 1);
  EXPECT_EQ(Combo()->GetText(), "B");
  const auto log = window_->Log();
  EXPECT_EQ(std::find(log.begin(), log.end(), "itemselect:device_profile_combo"), log.end());
}

TEST_F(ProfileStore, DeletingOneOfTwoEntriesThatShareAFileKeepsTheFile) {
  // A hand-edited list may give two entries one identifier: the file stays while one lists it.
  PutList({{"A", "d"}, {"B", "d"}, {"C", "c"}}, 1);
  PutProfile({"A", "d"}, 7);
  PutProfile({"C", "c"}, 1);
  OpenPage();
  ASSERT_EQ(store_->CurrentProfileIndex(), 1);
  store_->DeleteProfile();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  ASSERT_TRUE(fs::exists(FileOf("d")));
  EXPECT_EQ(LoadJsonFile(FileOf("d"))["Device"][0]["Marker"].asInt(), 7);
  // The last entry naming it takes the file with it.
  store_->SelectProfile(0, false);
  store_->DeleteProfile();
  EXPECT_FALSE(fs::exists(FileOf("d")));
}

TEST_F(ProfileStore, OutOfRangeSelectionSelectsTheFirstEntry) {
  for (const int select : {5, -1}) {
    SCOPED_TRACE(select);
    window_.reset();
    Settle();
    PutList({{"A", "a"}, {"B", "b"}}, select);
    OpenPage();
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_EQ(store_->CurrentProfileUuid(), "a");
    EXPECT_EQ(List()["profileselect"].asInt(), 0);
  }
}

TEST_F(ProfileStore, IdentifiersMadeInTheSameMillisecondDoNotCollide) {
  PutList({{"A", "a"}});
  OpenPage();
  // Every name the clock gives for the next half second is taken by a file already.
  const auto now = std::chrono::system_clock::now();
  std::set<std::string> taken;
  for (int ms = 0; ms < 500; ++ms) {
    const std::string stamp = StampAt(now + std::chrono::milliseconds(ms));
    taken.insert(stamp);
    WriteFile(FileOf(stamp), "{}");
  }
  store_->CreateProfile();
  store_->CreateProfile();
  ASSERT_EQ(Names().size(), 3u);
  EXPECT_NE(UuidAt(1), UuidAt(2));
  for (int i : {1, 2}) {
    EXPECT_FALSE(taken.contains(UuidAt(i))) << UuidAt(i);
    EXPECT_EQ(LoadJsonFile(FileOf(UuidAt(i)))["profilename"].asString(), Names()[i]);
  }
}

TEST_F(ProfileStore, TabsAndMenu) {
  OpenPage();
  store_->SelectTabOption(4);
  EXPECT_TRUE(Tab("system_Op_tab")->IsSelected());
  EXPECT_FALSE(Tab("deng_Op_tab")->IsSelected());
  store_->SelectTabOption(8);
  EXPECT_TRUE(Tab("Virtual7.1_Op_tab")->IsSelected());
  store_->SelectTabOption(0);  // clears all but the last, which stays as it was
  EXPECT_TRUE(Tab("Virtual7.1_Op_tab")->IsSelected());
  EXPECT_FALSE(Tab("system_Op_tab")->IsSelected());
  EXPECT_TRUE(window_->notes.empty() ||
              std::none_of(window_->notes.begin(), window_->notes.end(),
                           [](const Note& n) { return n.type == "selectchanged"; }));

  EXPECT_FALSE(store_->IsProfileMenuVisible());
  store_->SetProfileMenuVisible(true);
  EXPECT_TRUE(store_->IsProfileMenuVisible());
  Settle();
  // With the menu open, the whole panel stays inside the page.
  const RECT page{0, 0, kPageWidth, kPageHeight};
  const RECT panel = store_->GetPos();
  for (const char* name :
       {"device_profile_combo", "device_profile_name_edit", "device_profile_edit_save_btn",
        "device_add_btn", "device_sub_btn", "device_copy_btn", "device_import_btn",
        "device_export_btn", "device_reset_btn", "profile_fun_spread_btn"}) {
    SCOPED_TRACE(name);
    const RECT rc = Named(name)->GetPos();
    EXPECT_FALSE(IsRectEmpty(rc));
    EXPECT_TRUE(rc.left >= panel.left && rc.right <= panel.right && rc.top >= panel.top &&
                rc.bottom <= panel.bottom);
  }
  EXPECT_TRUE(panel.left >= page.left && panel.right <= page.right && panel.bottom <= page.bottom);
  store_->SetProfileMenuVisible(false);
  EXPECT_FALSE(store_->IsProfileMenuVisible());
}

TEST_F(ProfileStore, EveryTextOfThePanelIsInBothLanguages) {
  OpenPage();
  std::set<std::string> keys{"message_text_5", "message_text_22", "message_text_25"};
  for (const char* name :
       {"device_profile_edit_save_btn", "device_add_btn", "device_sub_btn", "device_copy_btn",
        "device_import_btn", "device_export_btn", "device_reset_btn", "profile_fun_spread_btn"}) {
    CControlUI* c = Named(name);
    ASSERT_TRUE(c->IsResourceText()) << name;
    c->SetResourceText(false);
    keys.insert(c->GetText());
    keys.insert(c->GetToolTip());
    c->SetResourceText(true);
  }
  for (const char* language : {"lan_en.xml", "lan_cn.xml"}) {
    SCOPED_TRACE(language);
    CResourceManager::GetInstance()->ResetTextMap();
    QFile file(QString::fromStdString(std::string(HALVEX_SKIN_DIR) + "/" + language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(file.readAll().toStdString()));
    for (const std::string& key : keys) {
      const std::string text = CResourceManager::GetInstance()->GetText(key);
      EXPECT_FALSE(text.empty()) << key;
      EXPECT_NE(text, key);
    }
  }
  CResourceManager::GetInstance()->ResetTextMap();
}

}  // namespace
