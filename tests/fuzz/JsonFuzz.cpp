// libFuzzer target: a stored JSON file is user input. Read it through the program's one reading
// path (from a real file, and from memory), then every typed read on whatever it gives. No crash,
// no exception, no sanitizer report; the nesting cap holds; what the program writes, it reads back,
// as the same value wherever the text can be written unchanged.
//
// Built with HALVEX_JSON_FUZZ_REPLAY (g++, the ordinary test run) it has its own main instead:
// every seed file, every prefix of it and every one-byte change of it from a fixed set of values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "profiles/StoredJson.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "json fuzz: %s\n", what);
  std::abort();
}

// Depth in containers; the reading path promises at most kMaxDepth.
int Depth(const Json::Value& value) {
  int deepest = 0;
  if (value.isArray() || value.isObject())
    for (const Json::Value& child : value) deepest = std::max(deepest, Depth(child));
  return value.isArray() || value.isObject() ? deepest + 1 : 0;
}

// Every typed read on every member and element: none may throw.
void ReadEverything(const Json::Value& value) {
  storedjson::AsInt(value);
  storedjson::AsUInt32(value);
  storedjson::AsString(value);
  if (value.isObject()) {
    for (const std::string& key : value.getMemberNames()) {
      storedjson::Member(value, key);
      storedjson::Object(value, key);
      storedjson::Array(value, key);
      storedjson::Int(value, key);
      storedjson::UInt32(value, key);
      storedjson::String(value, key);
      storedjson::Bool(value, key);
      ReadEverything(value[key]);
    }
  } else if (value.isArray()) {
    for (const Json::Value& element : value) ReadEverything(element);
  }
  // The members the program's own readers ask for, on whatever shape came.
  for (const char* key :
       {"keys", "type", "value", "Language", "Language_ID", "Device", "AudioLightInfo"}) {
    storedjson::Member(value, key);
    storedjson::UInt32(value, key);
    storedjson::String(value, key);
  }
}

// Well-formed UTF-8 without surrogates: the only text the styled writer keeps as it is (it writes
// U+FFFD for anything else, as it must to write JSON).
bool WellFormed(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// Whether the writer can give this value back unchanged: its strings well formed, and no member
// name with a zero in it (the writer ends a name there).
bool Writable(const Json::Value& value) {
  if (value.isString()) return WellFormed(value.asString());
  if (value.isObject())
    for (const std::string& key : value.getMemberNames())
      if (key.find('\0') != std::string::npos || !WellFormed(key) || !Writable(value[key]))
        return false;
  if (value.isArray())
    for (const Json::Value& element : value)
      if (!Writable(element)) return false;
  return true;
}

const std::filesystem::path& ScratchFile() {
  static const std::filesystem::path path = [] {
    char name[] = "/tmp/halvex-json-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) Fail("no scratch file");
    ::close(fd);
    return std::filesystem::path(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Json::Value value;
  std::string problem;
  const bool parsed = storedjson::Parse(text, value, &problem);
  // From a file too, as the program reads, with the same answer; the file's part depends on the
  // size only, so every 32nd input is enough (writing files is slow next to parsing).
  static unsigned count = 0;
  if (count++ % 32 == 0) {
    FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (file == nullptr) Fail("scratch file not writable");
    if (size > 0 && std::fwrite(data, 1, size, file) != size) Fail("scratch file not written");
    std::fclose(file);
    if ((storedjson::Read(ScratchFile()).state == storedjson::State::Read) != parsed)
      Fail("file and memory disagree");
  }
  if (!parsed) {
    if (problem.empty() || !value.isNull())
      Fail("a refused text without a reason, or with a value");
    return 0;
  }
  if (Depth(value) > storedjson::kMaxDepth) Fail("nesting cap passed");
  ReadEverything(value);

  // What SaveJsonFile would write is read back.
  Json::Value again;
  if (!storedjson::Parse(storedjson::StyledText(value), again)) Fail("written text not read back");
  if (Writable(value) && again != value) Fail("written text read back as another value");
  return 0;
}

#ifdef HALVEX_JSON_FUZZ_REPLAY
#include <fstream>
#include <sstream>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> seeds = {
      R"({"keys": {"SOFTWARE\\Halvex R40 GamingDevice": {"LANGUAGE": {"type": "dword", "value": -7}}}})",
      R"({"a": [1, 2.5, -3, 4294967296, 1e400, "x\u00e9\ud83d\ude00", true, null, {}]} // comment)",
      "/* c */ [\"\\\\\", \"\\\"\", 18446744073709551615, -9223372036854775808]",
      std::string(70, '[') + std::string(70, ']'),
      "{\"a\": [1, // one \n 2], \"b\": 3 // two \n}",
  };
  const std::size_t builtIn = seeds.size();
  for (int i = 1; i < argc; ++i)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      seeds.push_back(text.str());
    }
  std::size_t runs = 0;
  const auto run = [&](const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    ++runs;
  };
  // A large file is visited at a stride, so that each seed costs about the same: every input is
  // parsed whole, and a 20 kB profile visited at every byte would take minutes.
  constexpr std::size_t kVisits = 600;
  for (const std::string& seed : seeds) {
    const std::size_t stride = seed.size() / kVisits + 1;
    // Prefixes: truncations of the file, and the whole file.
    for (std::size_t n = 0; n < seed.size(); n += stride) run(seed.substr(0, n));
    run(seed);
    for (std::size_t i = 0; i < seed.size(); i += stride)
      for (const char value : {'\0', '[', '{', '"', '\\', '/', '*', '-', 'e', '\xff'}) {
        std::string changed = seed;
        changed[i] = value;
        run(changed);
      }
  }
  std::filesystem::remove(ScratchFile());
  std::printf("replayed %zu inputs from %zu seeds\n", runs, seeds.size());
  return seeds.size() > builtIn ? 0 : 1;
}
#endif
