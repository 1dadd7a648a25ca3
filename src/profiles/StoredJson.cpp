#include "profiles/StoredJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

namespace storedjson {
namespace fs = std::filesystem;

namespace {

std::mutex g_asideMutex;
std::vector<fs::path> g_kept;

void Set(std::string* out, std::string text) {
  if (out != nullptr) *out = std::move(text);
}

// jsoncpp's "* Line 1, Column 6\n  Syntax error: ..." on one short line.
std::string OneLine(const std::string& errors) {
  std::string line;
  bool space = false;
  for (const char c : errors) {
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      space = !line.empty();
      continue;
    }
    if (line.empty() && c == '*') continue;
    if (space) line += ' ';
    space = false;
    line += c;
  }
  if (line.size() > 160) line.resize(160);
  return line;
}

bool IsMissing(const fs::path& path) {
  struct stat link {};
  return ::lstat(path.c_str(), &link) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

enum class Move { Done, Taken, Failed };

// rename() that never replaces: two keep-asides within a second must not lose the first copy.
Move RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Move::Done;
  if (errno == EEXIST) return Move::Taken;
  if (errno != EINVAL && errno != ENOSYS) return Move::Failed;
  // A file system without the flag: look, then rename.
  if (!IsMissing(to)) return Move::Taken;
  return ::rename(from.c_str(), to.c_str()) == 0 ? Move::Done : Move::Failed;
}

}  // namespace

std::optional<std::string> ReadBytes(const fs::path& path, std::string* problem, bool* missing) {
  if (missing != nullptr) *missing = false;
  // Look before opening: a device or a FIFO is never opened at all.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    if ((error == ENOENT || error == ENOTDIR) && IsMissing(path)) {
      if (missing != nullptr) *missing = true;
      Set(problem, "missing");
    } else {
      Set(problem, error == ENOENT ? "a link to nothing" : std::strerror(error));
    }
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    Set(problem, S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file");
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxBytes) {
    Set(problem, "larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
    return std::nullopt;
  }
  // Non-blocking, so that a file swapped for a FIFO after the look cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Set(problem, std::strerror(errno));
    return std::nullopt;
  }
  std::string text;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) Set(problem, "not a regular file");
  // Read up to one byte past the cap: a file that grew meanwhile is still refused.
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Set(problem, std::strerror(errno));
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > kMaxBytes) {
        Set(problem, "larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
        ok = false;
      }
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

bool Parse(std::string_view text, Json::Value& value, std::string* problem) {
  value = Json::Value();
  // Files written with a terminating zero end there.
  if (const auto zero = text.find('\0'); zero != std::string_view::npos)
    text = text.substr(0, zero);
  Json::CharReaderBuilder builder;
  // As lenient as the files always were: comments kept, anything after the value ignored.
  builder["collectComments"] = true;
  builder["allowComments"] = true;
  builder["strictRoot"] = false;
  builder["failIfExtra"] = false;
  // jsoncpp throws when the nesting passes this, before its recursion can exhaust the stack.
  builder["stackLimit"] = kMaxDepth;
  std::string errors;
  try {
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
      Set(problem, text.empty() ? std::string("empty") : OneLine(errors));
      return false;
    }
    value = std::move(parsed);
    return true;
  } catch (const Json::Exception& error) {
    Set(problem, std::strstr(error.what(), "stackLimit") != nullptr
                     ? "nested deeper than " + std::to_string(kMaxDepth) + " levels"
                     : OneLine(error.what()));
  } catch (const std::exception& error) {
    Set(problem, OneLine(error.what()));
  }
  return false;
}

namespace {

bool HasPaddedComment(const Json::Value& value) {
  for (const auto placement :
       {Json::commentBefore, Json::commentAfterOnSameLine, Json::commentAfter}) {
    if (!value.hasComment(placement)) continue;
    const std::string comment = value.getComment(placement);
    if (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) return true;
  }
  if (value.isArray() || value.isObject())
    for (const Json::Value& child : value)
      if (HasPaddedComment(child)) return true;
  return false;
}

// The styled writer takes a trailing space for indentation already written and then puts the next
// value on the comment's line, inside it; trailing blanks carry nothing, so they go.
void TrimComments(Json::Value& value) {
  for (const auto placement :
       {Json::commentBefore, Json::commentAfterOnSameLine, Json::commentAfter}) {
    if (!value.hasComment(placement)) continue;
    std::string comment = value.getComment(placement);
    const auto end = comment.find_last_not_of(" \t");
    // Every comment starts with '/', so something is always left.
    comment.erase(end == std::string::npos ? 0 : end + 1);
    if (!comment.empty()) value.setComment(comment, placement);
  }
  if (value.isArray() || value.isObject())
    for (Json::Value& child : value) TrimComments(child);
}

}  // namespace

std::string StyledText(const Json::Value& value) {
  Json::StyledWriter writer;
  // Most documents carry no such comment: write them without a copy.
  if (!HasPaddedComment(value)) return writer.write(value);
  Json::Value trimmed = value;
  TrimComments(trimmed);
  return writer.write(trimmed);
}

Result Read(const fs::path& path) {
  Result result;
  bool missing = false;
  const auto bytes = ReadBytes(path, &result.problem, &missing);
  if (!bytes) {
    result.state = missing ? State::Missing : State::Unusable;
    return result;
  }
  result.state = Parse(*bytes, result.value, &result.problem) ? State::Read : State::Unusable;
  return result;
}

fs::path AsideName(const fs::path& path, std::int64_t when) {
  const std::time_t time = static_cast<std::time_t>(when);
  std::tm local{};
  char stamp[32] = "unknown-time";
  if (::localtime_r(&time, &local) != nullptr)
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%S", &local);
  return fs::path(path.string() + ".broken-" + stamp);
}

std::optional<fs::path> KeepAside(const fs::path& path) {
  const fs::path base = AsideName(path, static_cast<std::int64_t>(std::time(nullptr)));
  for (int n = 1; n <= 100; ++n) {
    const fs::path target = n == 1 ? base : fs::path(base.string() + "-" + std::to_string(n));
    const Move move = RenameNoReplace(path, target);
    if (move == Move::Failed) return std::nullopt;
    if (move == Move::Done) {
      std::lock_guard lock(g_asideMutex);
      g_kept.push_back(target);
      return target;
    }
  }
  return std::nullopt;
}

std::vector<fs::path> TakeKeptAside() {
  std::lock_guard lock(g_asideMutex);
  return std::exchange(g_kept, {});
}

const Json::Value* Member(const Json::Value& object, std::string_view key) {
  if (!object.isObject()) return nullptr;
  return object.find(key.data(), key.data() + key.size());
}

const Json::Value* Object(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  return member != nullptr && member->isObject() ? member : nullptr;
}

const Json::Value* Array(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  return member != nullptr && member->isArray() ? member : nullptr;
}

std::optional<std::int64_t> AsInt(const Json::Value& value) {
  if (!value.isInt64()) return std::nullopt;
  return value.asInt64();
}

std::optional<std::uint32_t> AsUInt32(const Json::Value& value) {
  if (!value.isUInt()) return std::nullopt;
  return value.asUInt();
}

std::optional<std::string> AsString(const Json::Value& value) {
  if (!value.isString()) return std::nullopt;
  return value.asString();
}

std::optional<std::int64_t> Int(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  return member != nullptr ? AsInt(*member) : std::nullopt;
}

std::optional<std::uint32_t> UInt32(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  return member != nullptr ? AsUInt32(*member) : std::nullopt;
}

std::optional<std::string> String(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  return member != nullptr ? AsString(*member) : std::nullopt;
}

std::optional<bool> Bool(const Json::Value& object, std::string_view key) {
  const Json::Value* member = Member(object, key);
  if (member == nullptr || !member->isBool()) return std::nullopt;
  return member->asBool();
}

}  // namespace storedjson
