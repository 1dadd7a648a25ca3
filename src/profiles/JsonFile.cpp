#include "profiles/JsonFile.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/os/AtomicFile.h"
#include "platform/os/Trace.h"

namespace {
// Stored files are small; anything larger is not ours and is not read into memory.
constexpr std::uintmax_t kMaxJsonBytes = 64u << 20;
}

std::string readjsonFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  os::TraceF("readjsonFile 错误吗：：%d", in ? 0 : errno);
  if (!in) return {};
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxJsonBytes) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return {};
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

Json::Value LoadJsonFile(const std::filesystem::path& path) {
  const std::string text = readjsonFile(path);
  if (text.empty()) {
    os::Trace(path.string());
    return Json::Value();
  }
  Json::Value value;
  Json::Reader reader;
  if (!reader.parse(text, value, true)) return Json::Value();
  return value;
}

int SaveJsonFile(const std::filesystem::path& path, const Json::Value& value) {
  Json::StyledWriter writer;
  if (!os::WriteFileAtomically(path, writer.write(value))) os::TraceF("SaveJsonFile failed: %s", path.c_str());
  return 0;
}
