// Runs the fuzz target without libFuzzer, for builds with g++: every seed descriptor (the hex
// fixtures), its prefixes, and one-byte changes of it from a fixed set of values. Seeds up to
// kEveryByte bytes (the real devices) are cut and changed at every byte; longer ones (the hostile
// kilobyte ones) at kSpreadBytes evenly spread bytes, which keeps the replay short under the
// sanitizers.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/hid/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
constexpr std::size_t kEveryByte = 256;
constexpr std::size_t kSpreadBytes = 64;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  std::size_t runs = 0, seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.path().extension() != ".hex") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::uint8_t> seed;
    if (!hid::ParseHexText(text.str(), seed)) return 1;
    ++seeds;
    const std::size_t step =
        seed.size() > kEveryByte ? (seed.size() + kSpreadBytes - 1) / kSpreadBytes : 1;
    for (std::size_t n = 0; n < seed.size(); n += step, ++runs)
      LLVMFuzzerTestOneInput(seed.data(), n);
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++runs;
    for (std::size_t i = 0; i < seed.size(); i += step) {
      for (std::uint8_t value : {0x00, 0x01, 0x03, 0x7F, 0x80, 0xC0, 0xFE, 0xFF}) {
        std::vector<std::uint8_t> changed = seed;
        changed[i] = value;
        LLVMFuzzerTestOneInput(changed.data(), changed.size());
        ++runs;
      }
    }
  }
  std::printf("replayed %zu inputs from %zu seeds\n", runs, seeds);
  return seeds > 0 ? 0 : 1;
}
