#pragma once
// The automation interface: requests from a program of the same user (halvex-ctl, the end-to-end
// tests) over the cross-process bus, answered with JSON. Off unless the devices are simulated or
// HALVEX_AUTOMATION=1. Requests arrive as copy-data; each is answered with copy-data to its sender.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "platform/os/Window.h"

class CMainWnd;
namespace emu {
class Emulator;
}

namespace app {

inline constexpr std::uintptr_t kAutomationRequest = 0x48565841;  // "HVXA"
inline constexpr std::uintptr_t kAutomationReply = 0x48565852;    // "HVXR"
inline constexpr const char* kAutomationWindowClass = "MainWnd";
// A request is one JSON object of at most this many bytes; requests and answers nest at most this
// deep. Both sides check, so that neither reads more than it must.
inline constexpr std::size_t kAutomationMaxRequestBytes = 64 * 1024;
inline constexpr int kAutomationMaxDepth = 64;

// Reads a request, an answer or a value within the depth cap. Nothing when the text is not JSON or
// nests deeper; `deep` tells which.
inline std::optional<Json::Value> ParseAutomationJson(std::string_view text, bool* deep = nullptr) {
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = kAutomationMaxDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (deep) *deep = false;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return value;
  } catch (const Json::Exception&) {
    // The reader refuses to nest deeper than its stack limit by throwing.
    if (deep) *deep = true;
  }
  return std::nullopt;
}

class Automation {
 public:
  Automation(CMainWnd& window, emu::Emulator* emulator);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // Whether the program answers automation requests in this run.
  static bool Enabled(const emu::Emulator* emulator);

  // A request's bytes from the bus: handled on the window's thread after the sender's call has
  // returned, then answered to the sender.
  void Receive(os::WindowHandle sender, std::span<const std::uint8_t> bytes);
  // One request handled at once; the reply, or nothing when it comes later (waiting for idle).
  std::optional<Json::Value> Handle(const Json::Value& request, os::WindowHandle sender);
  // The names of the requests answered: those of the dispatch table.
  static std::vector<std::string> RequestNames();

 private:
  struct Answers;
  struct Route;
  static std::span<const Route> Routes();
  Json::Value Devices();
  Json::Value Windows();
  Json::Value Control(const Json::Value& request);
  Json::Value SelectTab(const Json::Value& request);
  Json::Value Answer(const Json::Value& request);
  Json::Value Screenshot(const Json::Value& request);
  struct IdleWait;
  void WaitIdle(const Json::Value& request, os::WindowHandle sender);
  void IdleStep(const std::shared_ptr<IdleWait>& wait);
  bool WorkInFlight() const;
  void Reply(os::WindowHandle sender, const Json::Value& reply);

  CMainWnd& window_;
  emu::Emulator* emulator_;
  Answers* answers_;  // owned by the providers it installs
};

// An error reply: {"ok": false, "error": text}.
Json::Value AutomationError(const std::string& text);

}  // namespace app
