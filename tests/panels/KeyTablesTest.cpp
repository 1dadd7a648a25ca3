// The code tables behind key assignment and macro recording, and the names they show in both
// shipped languages.
#include "panels/KeyTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/dui/UIlib.h"

using namespace panels;

namespace {

std::string Name(std::size_t row) {
  const std::string_view key = KeyCodeTable[row].textKey;
  return std::string(key.substr(std::string_view("keyboard_key_").size()));
}

std::size_t RowNamed(std::string_view name) {
  for (std::size_t i = 0; i < KeyCodeTable.size(); ++i)
    if (KeyCodeTable[i].textKey == "keyboard_key_" + std::string(name)) return i;
  ADD_FAILURE() << "no row " << name;
  return KeyCodeTable.size();
}

TEST(KeyCodeTable, RowsFallIntoTheirBlocksInOrder) {
  const std::uint8_t modifierBits[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(KeyCodeTable[i].code.type, kTypeKey);
    EXPECT_EQ(KeyCodeTable[i].code.param1, modifierBits[i]) << i;
    EXPECT_EQ(KeyCodeTable[i].code.param2, 0);
  }
  std::set<int> usages;
  for (std::size_t i = kFirstKeyRow; i <= kLastKeyRow; ++i) {
    EXPECT_EQ(KeyCodeTable[i].code.type, kTypeKey) << i;
    EXPECT_EQ(KeyCodeTable[i].code.param1, 0) << i;
    EXPECT_NE(KeyCodeTable[i].code.param2, 0) << i;
    usages.insert(KeyCodeTable[i].code.param2);
  }
  EXPECT_EQ(usages.size(), kLastKeyRow - kFirstKeyRow + 1) << "two key rows share a usage";

  // The named anchors of each block.
  EXPECT_EQ(Name(8), "A");
  EXPECT_EQ(Name(33), "Z");
  EXPECT_EQ(Name(34), "1");
  EXPECT_EQ(Name(43), "0");
  EXPECT_EQ(Name(kLastKeyRow), "K42");
  EXPECT_EQ(Name(132), "Power");
  EXPECT_EQ(Name(135), "M1");
  EXPECT_EQ(Name(141), "GM");

  // The media rows carry exactly the usages of the media combo.
  std::set<std::pair<int, int>> media, rows;
  for (const KeyAssignment& m : MediaKeyTable) media.insert({m.param1, m.param2});
  for (std::size_t i = 114; i <= 131; ++i) {
    EXPECT_EQ(KeyCodeTable[i].code.type, kTypeMedia) << i;
    EXPECT_GE(KeyCodeTable[i].code.keyIndex, 0xA6) << i;
    EXPECT_LE(KeyCodeTable[i].code.keyIndex, 0xB7) << i;
    rows.insert({KeyCodeTable[i].code.param1, KeyCodeTable[i].code.param2});
  }
  EXPECT_EQ(rows, media);
  EXPECT_EQ(KeyCodeTable[130].textKey, "wed_stop");
  EXPECT_TRUE(SameFunction(KeyCodeTable[130].code, {0, kTypeMedia, 0x26, 0x02}));  // AC Stop

  const std::pair<std::size_t, KeyAssignment> specials[] = {
      {132, {0x103, kTypeSystem, 1, 0}},    {134, {0x105, kTypeSystem, 4, 0}},
      {135, {0, kTypeMacroKey, 0xA2, 1}},   {139, {0, kTypeMacroKey, 0xA2, 5}},
      {140, {0, kTypeSpecialKey, 0x01, 0}}, {141, {0, kTypeSpecialKey, 0x1B, 0}},
  };
  for (const auto& [row, code] : specials) EXPECT_EQ(KeyCodeTable[row].code, code) << row;
}

TEST(KeyCodeTable, TellingVirtualKeysAndUsages) {
  const struct {
    const char* name;
    std::uint16_t vk;
    std::uint8_t usage;
  } cases[] = {
      {"Num Enter", 0x101, 0x58}, {"K45", 0xE2, 0x64},  {"K56", 0xC1, 0x87},
      {"K107", 0xC2, 0x85},       {"K131", 0xEB, 0x8B}, {"K150", 0xE9, 0x91},
      {"K14", 0xFF, 0x89},        {"K132", 0xFF, 0x8A}, {"K133", 0xFF, 0x88},
      {"K151", 0xFF, 0x90},       {"K42", 0xBF, 0x32},  {"xiegang", 0xDC, 0x31},
      {"<", 0xBC, 0x36},          {"App", 0x5D, 0x65},  {"Print Scr", 0x2C, 0x46},
  };
  for (const auto& c : cases) {
    const std::size_t row = RowNamed(c.name);
    ASSERT_LT(row, KeyCodeTable.size());
    EXPECT_EQ(KeyCodeTable[row].code.keyIndex, c.vk) << c.name;
    EXPECT_EQ(KeyCodeTable[row].code.param2, c.usage) << c.name;
    EXPECT_EQ(KeyRowOfUsage(c.usage), row) << c.name;
  }
  // K42 shares the virtual key of "/".
  EXPECT_EQ(KeyCodeTable[RowNamed("K42")].code.keyIndex, KeyCodeTable[RowNamed("/")].code.keyIndex);
}

TEST(ScanCodeTable, EveryRowFindsItsOwnKeyAndNoTwoShareACode) {
  std::set<std::pair<int, bool>> seen;
  for (std::size_t i = 0; i < ScanCodeTable.size(); ++i) {
    const ScanCodeRow& row = ScanCodeTable[i];
    EXPECT_TRUE(seen.insert({row.scanCode, row.extended}).second) << "row " << i << " repeats";
    EXPECT_EQ(KeyRowOfScanCode(row.scanCode, row.extended), i);
    EXPECT_EQ(row.virtualKey, KeyCodeTable[i].code.keyIndex) << i;
  }
  // K42 reports the backslash key's code, so the capture gives the backslash key.
  EXPECT_EQ(Name(*KeyRowOfScanCode(0x2B, false)), "xiegang");
  EXPECT_FALSE(KeyRowOfScanCode(0x00, false));
  EXPECT_FALSE(KeyRowOfScanCode(0x1E, true));  // A is never extended
}

TEST(ScanCodeTable, TellingCodesAndTheExtendedKeys) {
  const struct {
    std::uint8_t scan;
    bool extended;
    const char* name;
  } cases[] = {
      {0x37, true, "Print Scr"}, {0x37, false, "Num *"}, {0x45, false, "Pause"},
      {0x45, true, "Num Lock"},  {0x1C, false, "Enter"}, {0x1C, true, "Num Enter"},
      {0x1D, false, "LCtrl"},    {0x1D, true, "RCtrl"},  {0x38, true, "RAlt"},
      {0x35, true, "Num /"},     {0x35, false, "/"},     {0x52, true, "Insert"},
      {0x52, false, "Num 0"},    {0x56, false, "K45"},   {0x73, false, "K56"},
      {0x7D, false, "K14"},      {0x7E, false, "K107"},  {0x7B, false, "K131"},
      {0x79, false, "K132"},     {0x70, false, "K133"},  {0x71, false, "K150"},
      {0x72, false, "K151"},     {0x1E, false, "A"},     {0x57, false, "F11"},
  };
  for (const auto& c : cases) {
    const auto row = KeyRowOfScanCode(c.scan, c.extended);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(Name(*row), c.name);
  }
  const std::set<std::string> extended = {"RCtrl",     "RAlt",     "LWin",  "RWin",     "App",
                                          "Insert",    "Delete",   "Home",  "End",      "Page Up",
                                          "Page Down", "Right",    "Left",  "Down",     "Up",
                                          "Print Scr", "Num Lock", "Num /", "Num Enter"};
  std::set<std::string> found;
  for (std::size_t i = 0; i < ScanCodeTable.size(); ++i)
    if (ScanCodeTable[i].extended) found.insert(Name(i));
  EXPECT_EQ(found, extended);
}

TEST(KeyTables, LookupsByUsageAndModifierBit) {
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(ModifierRowOfBit(static_cast<std::uint8_t>(1u << i)), i);
  EXPECT_FALSE(ModifierRowOfBit(0x03));  // several modifiers are no one row
  EXPECT_FALSE(ModifierRowOfBit(0));
  for (std::size_t i = kFirstKeyRow; i <= kLastKeyRow; ++i)
    EXPECT_EQ(KeyRowOfUsage(KeyCodeTable[i].code.param2), i);
  EXPECT_FALSE(KeyRowOfUsage(0));
  EXPECT_FALSE(KeyRowOfUsage(0x01));
  // AC Stop (low byte 0x26) is no key: usages are looked up among the key rows only.
  EXPECT_EQ(KeyRowOfUsage(0x26), RowNamed("9"));

  // The combination keys are Ctrl with the keys their names say.
  const char* letters[] = {"O", "N", "Z", "S", "C", "X", "V", "F", "A", "-", "="};
  for (std::size_t i = 0; i < CombinationKeyTable.size(); ++i) {
    EXPECT_EQ(CombinationKeyTable[i].param1, 0x01);
    const auto row = KeyRowOfUsage(CombinationKeyTable[i].param2);
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(Name(*row), letters[i]);
  }
  EXPECT_EQ(FindFunction(MouseButtonTable, {9, kTypeMouseButton, 0x02, 0}), 2u);  // right
  EXPECT_EQ(FindFunction(DpiFunctionTable, {0, kTypeDpi, 3, 0}), 2u);
  EXPECT_EQ(FindFunction(SystemKeyTable, {0, kTypeSystem, 4, 0}), 2u);
  EXPECT_EQ(FindFunction(MediaKeyTable, {0, kTypeMedia, 0x83, 0x01}), 0u);
  EXPECT_FALSE(FindFunction(MediaKeyTable, {0, kTypeMedia, 0x01, 0x83}));
}

TEST(KeyTables, MacroEventNames) {
  const struct {
    int type, button;
    bool down;
    std::string_view key;
  } cases[] = {
      {1, 0x01, true, "mouse_key_left"},
      {1, 0x02, false, "mouse_key_right"},
      {1, 0x04, true, "mouse_key_middle"},
      {1, 0x10, true, "mouse_key_forward"},
      {1, 0x08, true, "mouse_key_back"},
      {1, 0x20, true, ""},
      {4, 30, true, "mouse_move_to_left_text"},
      {4, 30, false, "mouse_move_to_right_text"},
      {5, 0, true, "mouse_move_to_up_text"},
      {5, 255, false, "mouse_move_to_down_text"},
      {9, 0x10, true, "keyboard_key_RCtrl"},
      {9, 0x03, true, ""},
      {10, 0x04, false, "keyboard_key_A"},
      {10, 0x58, true, "keyboard_key_Num Enter"},
      {10, 0x00, true, ""},
      {2, 1, true, ""},
      {3, 1, true, ""},
      {10, 300, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MacroEventTextKey(c.type, c.button, c.down), c.key) << c.type << "/" << c.button;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(std::string(HALVEX_SKIN) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KeyTables, EveryNameIsInBothLanguages) {
  std::vector<std::string_view> keys;
  for (const NamedRow& row : KeyCodeTable) keys.push_back(row.textKey);
  for (const NamedRow& row : MouseButtonTable) keys.push_back(row.textKey);
  for (const NamedRow& row : DpiFunctionTable) keys.push_back(row.textKey);
  for (const int type : {4, 5})
    for (const bool down : {true, false}) keys.push_back(MoveTextKey(type, down));
  for (const char* swing : {"mouse_key_left_Swing", "mouse_key_right_Swing", "mouse_key_up_Swing",
                            "mouse_key_down_Swing"})
    keys.push_back(swing);

  auto* resources = DuiLib::CResourceManager::GetInstance();
  for (const char* language : {"lan_en.xml", "lan_cn.xml"}) {
    SCOPED_TRACE(language);
    resources->ResetTextMap();
    ASSERT_TRUE(resources->LoadLanguage(ReadFile(language)));
    for (const std::string_view key : keys) {
      const std::string text = resources->GetText(key);
      EXPECT_FALSE(text.empty()) << key;
      EXPECT_NE(text, key);
    }
  }
  // Spot checks, also of the escaped names.
  resources->ResetTextMap();
  ASSERT_TRUE(resources->LoadLanguage(ReadFile("lan_en.xml")));
  EXPECT_EQ(resources->GetText("keyboard_key_<"), ",");
  EXPECT_EQ(resources->GetText("keyboard_key_xiegang"), "\\");
  EXPECT_EQ(resources->GetText("keyboard_key_LCtrl"), "Ctrl (left)");
  resources->ResetTextMap();
  ASSERT_TRUE(resources->LoadLanguage(ReadFile("lan_cn.xml")));
  EXPECT_EQ(resources->GetText("keyboard_key_Media Prev Track"), "上一曲");
  EXPECT_EQ(resources->GetText("keyboard_key_A"), "A");
  resources->ResetTextMap();
}

}  // namespace
