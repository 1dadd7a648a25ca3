// halvex-ctl: one automation request to the running program, its answer printed as JSON.
//
//   halvex-ctl <request> [name=value ...]     e.g.  halvex-ctl plug kind=mouse side=receiver
//   halvex-ctl '{"op": "get", "control": "No_device_Link"}'
//
// Values that read as JSON (numbers, true, false, null, [..], {..}, "..") are taken as such; the
// rest are texts. Exit status 0 when the program answered "ok", 1 when it answered with an
// error, 2 when no answer came.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <json/json.h>
#include <unistd.h>

#include "platform/os/Bus.h"
#include "platform/os/Window.h"

namespace {

constexpr std::uintptr_t kRequest = 0x48565841;  // the program's automation request
constexpr std::uintptr_t kReply = 0x48565852;
constexpr const char* kProgramClass = "MainWnd";
constexpr const char* kProgramTitle = "Halvex Keyboard Device";

std::optional<Json::Value> ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
  return value;
}

void Print(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "  ";
  std::printf("%s\n", Json::writeString(writer, value).c_str());
}

int Fail(const std::string& text, int status) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = text;
  Print(reply);
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr,
                 "usage: halvex-ctl <request> [name=value ...]\n"
                 "       halvex-ctl '<JSON request>'\n"
                 "requests: devices plug unplug reachable consumer traffic fault windows get click\n"
                 "          select slide type check drag tab answer wait screenshot datafolder\n");
    return argc < 2 ? 2 : 0;
  }
  // The request as one JSON object.
  Json::Value request(Json::objectValue);
  const std::string first = argv[1];
  if (!first.empty() && first.front() == '{') {
    const auto parsed = ParseJson(first);
    if (!parsed || !parsed->isObject()) return Fail("the request is not a JSON object", 1);
    request = *parsed;
  } else {
    request["op"] = first;
    for (int i = 2; i < argc; ++i) {
      const std::string pair = argv[i];
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0) return Fail("arguments are name=value: " + pair, 1);
      const std::string value = pair.substr(equals + 1);
      const auto parsed = ParseJson(value);
      request[pair.substr(0, equals)] = parsed ? *parsed : Json::Value(value);
    }
  }
  const int waitMs = request["timeout_ms"].isIntegral() ? request["timeout_ms"].asInt() : 0;
  const auto bound = std::chrono::milliseconds(std::max(0, waitMs) + 10000);

  const os::WindowHandle target = os::bus::FindWindow(kProgramClass, kProgramTitle);
  if (!target) return Fail("the program is not running (or does not answer this user)", 2);

  std::optional<Json::Value> reply;
  const os::WindowHandle self = os::CreateWindowHandle([&](std::uint32_t msg, os::WParam, os::LParam lParam) -> os::LResult {
    if (msg != os::kMsgCopyData) return 0;
    const auto* data = reinterpret_cast<const os::CopyData*>(lParam);
    if (data->id != kReply) return 0;
    reply = ParseJson(std::string(data->bytes.begin(), data->bytes.end()));
    if (!reply) reply = Json::Value("unreadable answer");
    QCoreApplication::exit(0);
    return 1;
  });
  os::bus::SetCopyDataLimit(1 << 20);
  os::bus::RegisterTopLevel(self, "HalvexCtl", "halvex-ctl " + std::to_string(getpid()));

  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, request);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto accepted = os::SendCopyData(target, self, kRequest, bytes, std::chrono::milliseconds(5000));
  if (!accepted || *accepted == 0) {
    os::bus::Shutdown();
    return Fail("the program does not take automation requests (start it with HALVEX_AUTOMATION=1)", 2);
  }
  QTimer::singleShot(static_cast<int>(bound.count()), &application, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  os::DestroyWindowHandle(self);
  os::bus::Shutdown();
  if (!reply) return Fail("no answer within the time limit", 2);
  Print(*reply);
  return reply->isObject() && (*reply)["ok"].asBool() ? 0 : 1;
}
