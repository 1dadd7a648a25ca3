// The macro files of a device folder: events, the list, identifiers, ".mac" files, the import
// check, and how keys follow the list when a macro leaves it.
#include "profiles/MacroFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "profiles/DamagedFiles.h"
#include "profiles/JsonFile.h"

namespace fs = std::filesystem;
using namespace profiles;

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(storedjson::Parse(text, value)) << text;
  return value;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MacroFiles : public testing::Test {
 protected:
  fs::path Folder() const { return fs::path(dir_.path().toStdString()); }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = Folder() / name;
    damaged::WriteBytes(path, bytes);
    return path;
  }
  QTemporaryDir dir_;
};

// Compact events, joined: `count` copies of one event.
std::string Events(std::size_t count, const std::string& event) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + event;
  return text + "]";
}

TEST(MacroEvent, DelayReaderClampsNumbersAndDigitStringsAndReadsTheRestAsZero) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"300", 300},
      {"65535", 65535},
      {"\"300\"", 300},
      {"\" 42 \"", 42},
      {"\"0\"", 0},
      {"-5", 0},
      {"\"-5\"", 0},
      {"-9223372036854775808", 0},
      {"70000", 65535},
      {"\"70000\"", 65535},
      {"4294967296", 65535},
      {"18446744073709551615", 65535},
      {"\"99999999999999999999999999\"", 65535},
      {"1e30", 65535},
      {"-1e30", 0},
      {"\"12abc\"", 0},
      {"\"\"", 0},
      {"\"0x10\"", 0},
      {"true", 0},
      {"null", 0},
      {"[5]", 0},
      {"{\"a\": 5}", 0},
  };
  for (const auto& [text, expected] : cases) {
    // Inside an array, so that scalars parse on their own.
    const Json::Value value = Parse(std::string("[") + text + "]")[0];
    EXPECT_EQ(ReadDelay(value), expected) << text;
  }
  EXPECT_EQ(ReadDelay(std::string_view("1200")), 1200);
  EXPECT_EQ(ReadDelay(std::string_view("")), 0);  // a cleared delay edit
}

TEST(MacroEvent, ExactDelayAcceptsOnlyInRangeIntegersAndDigitStrings) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"\"0\"", 0},
      {"65535", 65535},
      {"\"65535\"", 65535},
      {"65536", -1},
      {"\"65536\"", -1},
      {"-1", -1},
      {"\"-1\"", -1},
      {"\" 1\"", -1},
      {"\"1.5\"", -1},
      {"1.5", -1},
      {"\"\"", -1},
      {"null", -1},
      {"true", -1},
      {"\"99999999999999999999\"", -1},
  };
  for (const auto& [text, expected] : cases) {
    const auto delay = ExactDelay(Parse(std::string("[") + text + "]")[0]);
    EXPECT_EQ(delay ? int(*delay) : -1, expected) << text;
  }
}

TEST(MacroEvent, OnlyKnownKindsWithByteButtonsAndADirectionParse) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"Action":"down","Button":4,"Type":10,"Delay":"5"})", true},
      {R"({"Action":"up","Button":255,"Type":9})", true},  // no delay: 0
      {R"({"Action":"down","Button":0,"Type":1,"Delay":0})", true},
      {R"({"Action":"down","Button":1,"Type":2})", true},
      {R"({"Action":"down","Button":1,"Type":3})", true},
      {R"({"Action":"down","Button":9,"Type":4})", true},
      {R"({"Action":"up","Button":9,"Type":5})", true},
      {R"({"Action":"down","Button":4,"Type":0})", false},
      {R"({"Action":"down","Button":4,"Type":6})", false},
      {R"({"Action":"down","Button":4,"Type":8})", false},
      {R"({"Action":"down","Button":4,"Type":11})", false},
      {R"({"Action":"down","Button":4,"Type":138})", false},  // 10 with the "down" bit
      {R"({"Action":"down","Button":4,"Type":-1})", false},
      {R"({"Action":"down","Button":4,"Type":"10"})", false},
      {R"({"Action":"down","Button":256,"Type":10})", false},
      {R"({"Action":"down","Button":-1,"Type":10})", false},
      {R"({"Action":"down","Type":10})", false},
      {R"({"Action":"Down","Button":4,"Type":10})", false},
      {R"({"Action":"press","Button":4,"Type":10})", false},
      {R"({"Button":4,"Type":10})", false},
      {R"([1, 2])", false},
      {R"(10)", false},
      {R"(null)", false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(ParseMacroEvent(Parse(text)).has_value(), valid) << text;

  const auto event =
      ParseMacroEvent(Parse(R"({"Action":"up","Button":9,"Type":4,"Delay":"70000"})"));
  ASSERT_TRUE(event);
  EXPECT_EQ(*event, (MacroEvent{false, 9, 4, 65535}));
}

TEST(MacroEvent, WrittenWithTheDelayAsADecimalStringAndReadBack) {
  const MacroEvent event{true, 0x10, 9, 1234};
  const Json::Value json = MacroEventJson(event);
  EXPECT_EQ(json["Action"], "down");
  EXPECT_EQ(json["Button"], 0x10);
  EXPECT_EQ(json["Type"], 9);
  ASSERT_TRUE(json["Delay"].isString());
  EXPECT_EQ(json["Delay"], "1234");
  EXPECT_EQ(ParseMacroEvent(json), event);
}

// ---- the list ----

TEST_F(MacroFiles, AMissingListIsEmptyAndIsWrittenWithItsEntries) {
  const MacroList none = ReadMacroList(Folder());
  EXPECT_EQ(none.state, MacroListState::Missing);
  EXPECT_TRUE(none.entries.empty());

  const std::vector<MacroEntry> entries = {{"macro_1", "2024_01_02_03_04_05_006"},
                                           {"宏二", "2024_01_02_03_04_05_007"}};
  ASSERT_EQ(WriteMacroList(Folder(), entries), 0);
  const MacroList read = ReadMacroList(Folder());
  EXPECT_EQ(read.state, MacroListState::Ok);
  EXPECT_EQ(read.entries, entries);
  EXPECT_EQ(Bytes(Folder() / "macro.config").back(), '\n');

  // Written whole, atomically: nothing else in the folder, an empty list is still a list.
  ASSERT_EQ(WriteMacroList(Folder(), {}), 0);
  EXPECT_EQ(ReadMacroList(Folder()).state, MacroListState::Ok);
  EXPECT_TRUE(ReadMacroList(Folder()).entries.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(WriteMacroList(Folder() / "no" / "such", entries), -1);
}

TEST_F(MacroFiles, ListEntriesKeepTheirPlacesAndTheFileItsOtherMembers) {
  Write("macro.config", R"({"Owner": {"x": 1},
    "MacroInfo": [{"MacroName": "a", "Guid": "g1"}, 7, {"MacroName": 5}, {"Guid": "g4"}]})");
  const MacroList list = ReadMacroList(Folder());
  ASSERT_EQ(list.state, MacroListState::Ok);
  EXPECT_EQ(list.entries, (std::vector<MacroEntry>{{"a", "g1"}, {"", ""}, {"", ""}, {"", "g4"}}));

  ASSERT_EQ(WriteMacroList(Folder(), {{"b", "g2"}}), 0);
  const Json::Value root = LoadJsonFile(Folder() / "macro.config");
  EXPECT_EQ(root["Owner"]["x"], 1);
  EXPECT_EQ(root["MacroInfo"].size(), 1u);
  EXPECT_EQ(root["MacroInfo"][0]["MacroName"], "b");
}

TEST_F(MacroFiles, ABrokenListIsNeverWrittenOver) {
  std::vector<damaged::Damage> damages = damaged::Common();
  damages.push_back(damaged::Text("no MacroInfo", "{\"Other\": 1}", true));
  damages.push_back(damaged::Text("MacroInfo an object", "{\"MacroInfo\": {\"a\": 1}}", true));
  damages.push_back(damaged::Text("MacroInfo a string", "{\"MacroInfo\": \"x\"}", true));
  damages.push_back(damaged::Text("cut short", "{\"MacroInfo\": [{\"MacroName\": \"a\", \"Gu"));
  for (const damaged::Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const fs::path path = Folder() / "macro.config";
    fs::remove_all(path);
    damage.make(path);
    const auto type = fs::symlink_status(path).type();
    const std::string before = type == fs::file_type::regular ? Bytes(path) : "";

    const MacroList list = ReadMacroList(Folder());
    EXPECT_EQ(list.state, MacroListState::Broken);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(WriteMacroList(Folder(), {{"macro_1", "2024_01_02_03_04_05_006"}}), -1);

    EXPECT_EQ(fs::symlink_status(path).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(Bytes(path), before);
    }
    fs::remove_all(path);
  }
}

// ---- identifiers ----

// Names TimeStampName may give from `from` on, one per millisecond.
std::vector<std::string> StampNames(std::chrono::system_clock::time_point from, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const auto at = from + std::chrono::milliseconds(i);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    names.emplace_back(name);
  }
  return names;
}

TEST_F(MacroFiles, ANewGuidIsNeitherInTheListNorAFileOfTheFolder) {
  // Every name of the coming fifth of a second is taken: even milliseconds by list entries, odd
  // ones by ".mac" files (one of them a link to nothing).
  const auto names = StampNames(
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
          std::chrono::milliseconds(5),
      200);
  std::vector<MacroEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % 2 == 0)
      entries.push_back({"m", names[i]});
    else if (i == 7)
      fs::create_symlink(Folder() / "elsewhere.mac", Folder() / (names[i] + ".mac"));
    else
      Write(names[i] + ".mac", "{}");
  }
  const std::string guid = NewMacroGuid(Folder(), entries);
  EXPECT_TRUE(std::regex_match(guid, std::regex(R"(\d{4}(_\d\d){5}_\d{3})"))) << guid;
  EXPECT_EQ(std::count(names.begin(), names.end(), guid), 0) << guid;
  EXPECT_TRUE(IsPlainIdentifier(guid));
}

// ---- ".mac" files ----

TEST_F(MacroFiles, AMacroIsWrittenWholeAndReadBack) {
  const std::vector<MacroEvent> events = {
      {true, 0x04, 10, 120}, {false, 0x04, 10, 0}, {true, 30, 4, 65535}, {false, 0x01, 1, 7}};
  const std::string guid = "2024_05_06_07_08_09_010";
  ASSERT_EQ(WriteMacroFile(Folder(), guid, "宏 1", events), 0);
  const Json::Value root = LoadJsonFile(Folder() / (guid + ".mac"));
  EXPECT_EQ(root["Version"], 64);
  EXPECT_EQ(root["Guid"], guid);
  EXPECT_EQ(root["Events"][2]["Delay"], "65535");

  const MacroFile read = ReadMacroFile(Folder(), guid);
  EXPECT_TRUE(read.readable);
  EXPECT_EQ(read.name, "宏 1");
  EXPECT_EQ(read.guid, guid);
  EXPECT_EQ(read.events, events);
  EXPECT_EQ(read.skipped, 0u);
  EXPECT_FALSE(read.truncated);
}

TEST_F(MacroFiles, AMacroFileThatCannotBeReadIsKeptAsideBeforeItIsWrittenOver) {
  // It loads as an empty macro; the first save must not be the end of what it held.
  const std::string guid = "2024_05_06_07_08_09_010";
  const std::string truncated = R"({"MacroName":"m","Events":[{"Action":"down","Button":4,)";
  Write(guid + ".mac", truncated);
  ASSERT_FALSE(ReadMacroFile(Folder(), guid).readable);
  ASSERT_EQ(WriteMacroFile(Folder(), guid, "m", {{true, 0x05, 10, 0}}), 0);
  EXPECT_EQ(ReadMacroFile(Folder(), guid).events.size(), 1u);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(Folder()))
    if (entry.path().filename() != guid + ".mac") kept.push_back(Bytes(entry.path()));
  EXPECT_EQ(kept, std::vector<std::string>{truncated});

  // A readable macro is simply replaced.
  ASSERT_EQ(WriteMacroFile(Folder(), guid, "m", {}), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);
}

TEST_F(MacroFiles, BadMacroFilesReadAsWhatIsUsable) {
  const std::string good = R"({"Action":"down","Button":4,"Type":10,"Delay":"5"})";
  const struct {
    const char* what;
    std::string text;  // empty: no file
    bool readable;
    std::size_t events, skipped;
  } cases[] = {
      {"missing", "", false, 0, 0},
      {"truncated", R"({"MacroName":"m","Events":[)" + good, false, 0, 0},
      {"not JSON", "MacroName=m", false, 0, 0},
      {"an array", "[" + good + "]", false, 0, 0},
      {"no events", R"({"MacroName":"m"})", true, 0, 0},
      {"events not a list", R"({"Events":{"0":1}})", true, 0, 0},
      {"unknown kinds",
       R"({"Events":[)" + good +
           R"(,{"Action":"down","Button":4,"Type":7},
          {"Action":"hold","Button":4,"Type":10},{"Action":"up","Button":999,"Type":10},
          {"Action":"up","Button":4,"Type":200},"text",3,null,)" +
           good + "]}",
       true, 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Folder() / "m.mac");
    if (!c.text.empty()) Write("m.mac", c.text);
    const MacroFile file = ReadMacroFile(Folder(), "m");
    EXPECT_EQ(file.readable, c.readable);
    EXPECT_EQ(file.events.size(), c.events);
    EXPECT_EQ(file.skipped, c.skipped);
    EXPECT_FALSE(file.truncated);
  }
}

TEST_F(MacroFiles, DelaysOutOfRangeAreClampedOnReading) {
  Write("d.mac", R"({"Events":[
      {"Action":"down","Button":4,"Type":10,"Delay":-5},
      {"Action":"down","Button":4,"Type":10,"Delay":"-5"},
      {"Action":"down","Button":4,"Type":10,"Delay":70000},
      {"Action":"down","Button":4,"Type":10,"Delay":"70000"},
      {"Action":"down","Button":4,"Type":10,"Delay":18446744073709551615},
      {"Action":"down","Button":4,"Type":10,"Delay":"123456789012345678901234567890"},
      {"Action":"down","Button":4,"Type":10,"Delay":"abc"},
      {"Action":"down","Button":4,"Type":10,"Delay":0}]})");
  const MacroFile file = ReadMacroFile(Folder(), "d");
  std::vector<int> delays;
  for (const MacroEvent& e : file.events) delays.push_back(e.delay);
  EXPECT_EQ(delays, (std::vector<int>{0, 0, 65535, 65535, 65535, 65535, 0, 0}));
}

TEST_F(MacroFiles, MoreThanFourThousandEventsKeepTheFirstFourThousand) {
  const std::string down = R"({"Action":"down","Button":4,"Type":9})";
  const std::string up = R"({"Action":"up","Button":4,"Type":9})";
  for (const std::size_t count : {std::size_t{4000}, std::size_t{4001}, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    // The first event differs, so the kept ones are the first ones.
    Write("big.mac", "{\"Events\":[" + down + "," + Events(count - 1, up).substr(1) + "}");
    const MacroFile file = ReadMacroFile(Folder(), "big");
    ASSERT_TRUE(file.readable);
    ASSERT_EQ(file.events.size(), kMaxMacroEvents);
    EXPECT_TRUE(file.events.front().down);
    EXPECT_FALSE(file.events.back().down);
    EXPECT_EQ(file.truncated, count > kMaxMacroEvents);
    EXPECT_EQ(file.skipped, 0u);
  }
}

TEST_F(MacroFiles, AGuidThatIsNoPlainFileNameNeverBecomesAPath) {
  // A file where each of these would lead if it were a path.
  fs::create_directories(Folder() / "device");
  Write("x.mac", R"({"MacroName":"outside","Events":[]})");
  const fs::path device = Folder() / "device";
  for (const char* guid : {"../x", "/etc/passwd", "..", ".", "", "a/b", "x.mac", "x\\y", "~"}) {
    SCOPED_TRACE(guid);
    EXPECT_FALSE(MacroFilePath(device, guid));
    EXPECT_FALSE(ReadMacroFile(device, guid).readable);
    EXPECT_EQ(WriteMacroFile(device, guid, "m", {{true, 4, 10, 0}}), -1);
  }
  EXPECT_TRUE(fs::is_empty(device));
  EXPECT_EQ(Bytes(Folder() / "x.mac"), R"({"MacroName":"outside","Events":[]})");
  EXPECT_EQ(MacroFilePath(device, "2024_01_02_03_04_05_006"),
            device / "2024_01_02_03_04_05_006.mac");
}

// ---- import ----

TEST_F(MacroFiles, ImportTakesOnlyAWholeValidMacro) {
  const std::string e = R"({"Action":"down","Button":4,"Type":10,"Delay":"5"})";
  const auto file = [&](const std::string& events) { return "{\"Events\":" + events + "}"; };
  const auto with = [&](const std::string& bad) { return file("[" + e + "," + bad + "]"); };
  using C = MacroImportCheck;
  const struct {
    const char* what;
    std::string text;
    C expected;
  } cases[] = {
      {"one event", file("[" + e + "]"), C::Ok},
      {"integer delay 0", file(R"([{"Action":"up","Button":1,"Type":1,"Delay":0}])"), C::Ok},
      {"4000 events", file(Events(4000, e)), C::Ok},
      {"4001 events", file(Events(4001, e)), C::TooManyEvents},
      {"no events", file("[]"), C::NoEvents},
      {"events not a list", R"({"Events":{"a":1}})", C::NotMacro},
      {"no events member", R"({"MacroName":"m"})", C::NotMacro},
      {"an array", "[" + e + "]", C::NotMacro},
      {"not JSON", "Events: none", C::NotJson},
      {"truncated", file("[" + e).substr(0, 30), C::NotJson},
      {"empty", "", C::NotJson},
      {"delay 70000", with(R"({"Action":"up","Button":4,"Type":10,"Delay":70000})"), C::BadEvent},
      {"delay \"70000\"", with(R"({"Action":"up","Button":4,"Type":10,"Delay":"70000"})"),
       C::BadEvent},
      {"delay -5", with(R"({"Action":"up","Button":4,"Type":10,"Delay":-5})"), C::BadEvent},
      {"delay \"-5\"", with(R"({"Action":"up","Button":4,"Type":10,"Delay":"-5"})"), C::BadEvent},
      {"no delay", with(R"({"Action":"up","Button":4,"Type":10})"), C::BadEvent},
      {"type 200", with(R"({"Action":"up","Button":4,"Type":200,"Delay":"0"})"), C::BadEvent},
      {"button 256", with(R"({"Action":"up","Button":256,"Type":10,"Delay":"0"})"), C::BadEvent},
      {"not an event", with("\"down\""), C::BadEvent},
      {"just over 1 MiB",
       "{\"Pad\":\"" + std::string(kMaxMacroImportBytes, ' ') + "\",\"Events\":[" + e + "]}",
       C::TooLarge},
      {"over the reader's cap", std::string(storedjson::kMaxBytes + 10, ' '), C::TooLarge},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckMacroImport(Write("in.mac", c.text)), c.expected) << c.what;

  EXPECT_EQ(CheckMacroImport(Folder() / "missing.mac"), C::Unreadable);
  fs::create_directories(Folder() / "folder.mac");
  EXPECT_EQ(CheckMacroImport(Folder() / "folder.mac"), C::Unreadable);
  ::mkfifo((Folder() / "fifo.mac").c_str(), 0600);
  EXPECT_EQ(CheckMacroImport(Folder() / "fifo.mac"), C::Unreadable);
}

// ---- keys ----

KeyListEntry Key(std::uint8_t type, std::uint8_t p1, std::uint8_t p2 = 0) {
  return {{0, type, p1, p2}, {0, 0x20, 0, 0x04}};
}

TEST(RenumberMacroKeys, DeletingMacroTwoOfFiveMovesTheLaterOnesDown) {
  // Macros 0..4; macro 2 goes.
  std::vector<KeyListEntry> keys = {
      Key(0x70, 0, 1), Key(0x70, 1, 3), Key(0x70, 2, 2), Key(0x71, 2, 9), Key(0x70, 3, 1),
      Key(0x71, 4, 5), Key(0x20, 3),    Key(0x10, 4),    Key(0x72, 3),
  };
  keys[0].defaults = {0, 0x30, 0xE9, 0x00};
  keys[2].defaults = {0, 0x30, 0xE9, 0x00};
  ASSERT_TRUE(RenumberMacroKeys(keys, 2));
  const std::vector<std::uint32_t> expected = {
      0x700001, 0x700103, 0x30E900, 0x200004, 0x700201, 0x710305, 0x200300, 0x100400, 0x720300,
  };
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(keys[i].assignment.Packed(), expected[i]) << i;
  EXPECT_EQ(keys[2].defaults, (KeyAssignment{0, 0x30, 0xE9, 0x00}));  // defaults stay

  // Nothing on the deleted macro or after it: nothing changes.
  std::vector<KeyListEntry> before = {Key(0x70, 0), Key(0x71, 1, 4), Key(0x20, 9)};
  std::vector<KeyListEntry> after = before;
  EXPECT_FALSE(RenumberMacroKeys(after, 2));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(RenumberMacroKeys(after, -1));
  EXPECT_EQ(after, before);
}

}  // namespace
