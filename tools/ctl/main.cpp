// halvex-ctl: one automation request to the running program, its answer printed as JSON.
//
//   halvex-ctl <request> [name=value ...]     e.g.  halvex-ctl plug kind=mouse side=receiver
//   halvex-ctl '{"op": "get", "control": "No_device_Link"}'
//
// Values that read as JSON (numbers, true, false, null, [..], {..}, "..") are taken as such; the
// rest are texts. Exit status 0 when the program answered "ok", 1 when it answered with an
// error or the request was refused here, 2 when no answer came.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <json/json.h>
#include <unistd.h>

#include "app/Automation.h"
#include "platform/os/Bus.h"
#include "platform/os/Window.h"

namespace {

constexpr const char* kProgramTitle = "Halvex Keyboard Device";

std::string TooDeep(const std::string& what) {
  return what + " nests deeper than " + std::to_string(app::kAutomationMaxDepth) + " levels";
}

void Print(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "  ";
  std::printf("%s\n", Json::writeString(writer, value).c_str());
}

Json::Value AnswerError(const std::string& text) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = text;
  return reply;
}

int Fail(const std::string& text, int status) {
  Print(AnswerError(text));
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(
        stderr,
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
    bool deep = false;
    const auto parsed = app::ParseAutomationJson(first, &deep);
    if (deep) return Fail(TooDeep("the request"), 1);
    if (!parsed || !parsed->isObject()) return Fail("the request is not a JSON object", 1);
    request = *parsed;
  } else {
    request["op"] = first;
    for (int i = 2; i < argc; ++i) {
      const std::string pair = argv[i];
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0)
        return Fail("arguments are name=value: " + pair, 1);
      const std::string name = pair.substr(0, equals);
      const std::string value = pair.substr(equals + 1);
      bool deep = false;
      const auto parsed = app::ParseAutomationJson(value, &deep);
      if (deep) return Fail(TooDeep("the value of " + name), 1);
      request[name] = parsed ? *parsed : Json::Value(value);
    }
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, request);
  if (text.size() > app::kAutomationMaxRequestBytes)
    return Fail("the request is " + std::to_string(text.size()) + " bytes; requests are at most " +
                    std::to_string(app::kAutomationMaxRequestBytes) + " bytes",
                1);
  const int waitMs = request["timeout_ms"].isInt() ? request["timeout_ms"].asInt() : 0;
  const auto bound = std::chrono::milliseconds(std::clamp(waitMs, 0, 600000) + 10000);

  const os::WindowHandle target = os::bus::FindWindow(app::kAutomationWindowClass, kProgramTitle);
  if (!target) return Fail("the program is not running (or does not answer this user)", 2);

  std::optional<Json::Value> reply;
  const os::WindowHandle self =
      os::CreateWindowHandle([&](std::uint32_t msg, os::WParam, os::LParam lParam) -> os::LResult {
        if (msg != os::kMsgCopyData) return 0;
        const auto* data = reinterpret_cast<const os::CopyData*>(lParam);
        if (data->id != app::kAutomationReply) return 0;
        const std::string_view answer(reinterpret_cast<const char*>(data->bytes.data()),
                                      data->bytes.size());
        bool deep = false;
        reply = app::ParseAutomationJson(answer, &deep);
        if (!reply) reply = AnswerError(deep ? TooDeep("the answer") : "the answer is not JSON");
        QCoreApplication::exit(0);
        return 1;
      });
  os::bus::SetCopyDataLimit(1 << 20);
  os::bus::RegisterTopLevel(self, "HalvexCtl", "halvex-ctl " + std::to_string(getpid()));

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const auto accepted = os::SendCopyData(target, self, app::kAutomationRequest, bytes,
                                         std::chrono::milliseconds(5000));
  if (!accepted || *accepted == 0) {
    os::DestroyWindowHandle(self);
    os::bus::Shutdown();
    if (!accepted)
      return Fail("the program did not take the request (no answer from it within 5 s)", 2);
    return Fail("the program does not take automation requests (start it with HALVEX_AUTOMATION=1)",
                2);
  }
  QTimer::singleShot(static_cast<int>(bound.count()), &application,
                     [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  os::DestroyWindowHandle(self);
  os::bus::Shutdown();
  if (!reply) return Fail("no answer within the time limit", 2);
  Print(*reply);
  return reply->isObject() && (*reply)["ok"].asBool() ? 0 : 1;
}
