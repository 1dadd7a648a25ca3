#include "profiles/JsonFile.h"

#include <cerrno>

#include "platform/os/AtomicFile.h"
#include "platform/os/Trace.h"

std::string readjsonFile(const std::filesystem::path& path) {
  bool missing = false;
  std::string problem;
  const auto bytes = storedjson::ReadBytes(path, &problem, &missing);
  os::TraceF("readjsonFile 错误吗：：%d", bytes ? 0 : missing ? ENOENT : EINVAL);
  if (!bytes) return {};
  std::string text = *bytes;
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

Json::Value LoadJsonFile(const std::filesystem::path& path) {
  const storedjson::Result read = storedjson::Read(path);
  if (read.state != storedjson::State::Read) {
    os::TraceF("%s: %s", path.c_str(), read.problem.c_str());
    return Json::Value();
  }
  return read.value;
}

int SaveJsonFile(const std::filesystem::path& path, const Json::Value& value) {
  if (os::WriteFileAtomically(path, storedjson::StyledText(value))) return 0;
  os::TraceF("SaveJsonFile failed: %s", path.c_str());
  return -1;
}

UserJsonFile OpenUserJsonFile(const std::filesystem::path& path,
                              const std::function<bool(const Json::Value&)>& usable) {
  storedjson::Result read = storedjson::Read(path);
  UserJsonFile file;
  if (read.state == storedjson::State::Missing) return file;
  if (read.state == storedjson::State::Read) {
    if (!usable || usable(read.value)) {
      file.value = std::move(read.value);
      file.usable = true;
      return file;
    }
    read.problem = "not the expected content";
  }
  if (const auto aside = storedjson::KeepAside(path)) {
    os::TraceF("stored file %s cannot be used (%s): kept as %s", path.c_str(), read.problem.c_str(),
               aside->c_str());
  } else {
    os::TraceF("stored file %s cannot be used (%s) nor moved aside: left as it is", path.c_str(),
               read.problem.c_str());
    file.mayWrite = false;
  }
  return file;
}
