#pragma once
// The ways a user's stored file turns up damaged or hostile, each made at a given path. Shared by
// the tests of the reading path and of every reader on it.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "profiles/StoredJson.h"

namespace damaged {

namespace fs = std::filesystem;

struct Damage {
  const char* name;
  std::function<void(const fs::path&)> make;
  bool parses = false;  // valid JSON of the wrong shape, rather than no JSON at all
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline Damage Text(const char* name, std::string bytes, bool parses = false) {
  return {name, [bytes](const fs::path& path) { WriteBytes(path, bytes); }, parses};
}

// Damage common to every stored file. Each reader adds its own wrongly typed contents.
inline std::vector<Damage> Common() {
  return {
      Text("empty", ""),
      Text("garbage", "\x01\xff\xfe garbage {"),
      Text("truncated", "{\n   \"a\" : [ 1, 2, { \"b\" : \"c"),
      Text("nested 100 000 deep", std::string(100000, '[') + std::string(100000, ']')),
      Text("objects nested 100 000 deep",
           [] {
             std::string text;
             for (int i = 0; i < 100000; ++i) text += "{\"a\":";
             return text + "1" + std::string(100000, '}');
           }()),
      Text("larger than the cap", "{\"a\": \"" + std::string(storedjson::kMaxBytes, 'x') + "\"}"),
      Text("array-shaped", "[ { \"a\" : 1 } ]", true),
      Text("a number", "42", true),
      {"a FIFO", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"a link to nothing",
       [](const fs::path& path) { fs::create_symlink(path.string() + ".gone", path); }},
      {"a folder", [](const fs::path& path) { fs::create_directories(path / "inside"); }},
  };
}

// The kind of directory entry at path, without following a link: kept aside means this moved.
inline fs::file_type EntryType(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

// The files beside path whose name starts with path's name and ".broken-".
inline std::vector<fs::path> KeptBeside(const fs::path& path) {
  std::vector<fs::path> kept;
  const std::string prefix = path.filename().string() + ".broken-";
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) kept.push_back(entry.path());
  return kept;
}

// Runs step on its own thread within a generous bound: a reader that blocks on a FIFO or reads
// /dev/zero forever ends the test program with the case's name instead of stalling the suite.
inline void RunBounded(const std::string& what, std::function<void()> step) {
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(step));
  std::future<void> done = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "reading a stored file that is %s did not end\n", what.c_str());
    std::_Exit(1);
  }
  done.get();  // an exception of the step surfaces here
}

}  // namespace damaged
