#include "app/Automation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/AppIds.h"
#include "app/MainWnd.h"
#include "device/DataFolder.h"
#include "emulator/Emulator.h"
#include "emulator/Firmware.h"
#include "platform/dui/UIlib.h"
#include "platform/dui/core/UIHost.h"
#include "platform/os/Bus.h"
#include "platform/os/Shell.h"
#include "platform/os/Trace.h"
#include "windows/DeviceOption.h"
#include "windows/SelectPanel.h"

using namespace DuiLib;

namespace app {

Json::Value AutomationError(const std::string& text) {
  Json::Value reply;
  reply["ok"] = false;
  reply["error"] = text;
  return reply;
}

namespace {

Json::Value Ok() {
  Json::Value reply;
  reply["ok"] = true;
  return reply;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Colour(DWORD argb) {
  char text[12];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(argb));
  return text;
}

// The paint manager of a window, found by its class name ("" for the main window).
CPaintManagerUI* ManagerOf(HWND window) {
  for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers())
    if (pm->GetPaintWindow() == window) return pm;
  return nullptr;
}

CWindowWnd* WindowOfClass(std::string_view className) {
  for (CWindowWnd* w : AllWindows())
    if (w->ClassName() == className && IsWindowVisible(w->GetHWND())) return w;
  return nullptr;
}

// Mouse input as the windowing system delivers it to the window's surface.
void Mouse(QWidget* host, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, host->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(host, &event);
}

void Press(QWidget* host, QPoint at) {
  Mouse(host, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
void Release(QWidget* host, QPoint at) {
  Mouse(host, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
void Move(QWidget* host, QPoint at, bool pressed) {
  Mouse(host, QEvent::MouseMove, at, Qt::NoButton, pressed ? Qt::LeftButton : Qt::NoButton);
}
void ClickAt(QWidget* host, QPoint at) {
  Move(host, at, false);
  Press(host, at);
  Release(host, at);
}

QPoint Centre(CControlUI* control) {
  const RECT rc = control->GetPos();
  return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct Target {
  CControlUI* control = nullptr;
  CPaintManagerUI* manager = nullptr;
  QWidget* host = nullptr;
  std::string error;
};

}  // namespace

// Answers given in advance for the next message boxes and file dialogs; the program's own
// providers answer when none is queued.
struct Automation::Answers {
  std::deque<os::MessageBoxAnswer> boxes;
  std::deque<std::optional<std::filesystem::path>> files;
};

namespace {

class AnsweringBoxes final : public os::MessageBoxProvider {
 public:
  AnsweringBoxes(std::shared_ptr<void> keep, std::deque<os::MessageBoxAnswer>& queue,
                 std::unique_ptr<os::MessageBoxProvider> next)
      : keep_(std::move(keep)), queue_(queue), next_(std::move(next)) {}
  os::MessageBoxAnswer Show(const os::MessageBoxRequest& request) override {
    if (!queue_.empty()) {
      const auto answer = queue_.front();
      queue_.pop_front();
      return answer;
    }
    return next_ ? next_->Show(request) : os::MessageBoxAnswer::Cancel;
  }

 private:
  std::shared_ptr<void> keep_;
  std::deque<os::MessageBoxAnswer>& queue_;
  std::unique_ptr<os::MessageBoxProvider> next_;
};

class AnsweringDialogs final : public os::FileDialogProvider {
 public:
  AnsweringDialogs(std::shared_ptr<void> keep,
                   std::deque<std::optional<std::filesystem::path>>& queue,
                   std::unique_ptr<os::FileDialogProvider> next)
      : keep_(std::move(keep)), queue_(queue), next_(std::move(next)) {}
  std::optional<std::filesystem::path> OpenFile(const os::FileDialogRequest& request) override {
    if (auto answer = Take()) return *answer;
    return next_ ? next_->OpenFile(request) : std::nullopt;
  }
  std::optional<std::filesystem::path> SaveFile(const os::FileDialogRequest& request) override {
    if (auto answer = Take()) return *answer;
    return next_ ? next_->SaveFile(request) : std::nullopt;
  }

 private:
  std::optional<std::optional<std::filesystem::path>> Take() {
    if (queue_.empty()) return std::nullopt;
    auto answer = queue_.front();
    queue_.pop_front();
    return answer;
  }
  std::shared_ptr<void> keep_;
  std::deque<std::optional<std::filesystem::path>>& queue_;
  std::unique_ptr<os::FileDialogProvider> next_;
};

}  // namespace

Automation::Automation(CMainWnd& window, emu::Emulator* emulator)
    : window_(window), emulator_(emulator) {
  // The queues live as long as the providers that read them.
  auto answers = std::make_shared<Answers>();
  answers_ = answers.get();
  auto previousBoxes = os::SetMessageBoxProvider(nullptr);
  os::SetMessageBoxProvider(
      std::make_unique<AnsweringBoxes>(answers, answers->boxes, std::move(previousBoxes)));
  auto previousDialogs = os::SetFileDialogProvider(nullptr);
  os::SetFileDialogProvider(
      std::make_unique<AnsweringDialogs>(answers, answers->files, std::move(previousDialogs)));
  // Requests larger than the cap still arrive, so that their sender learns why they are refused;
  // the companions' frames are checked by size where used.
  os::bus::SetCopyDataLimit(os::bus::kMaxFrameBytes);
  os::Trace("automation requests are answered");
}

Automation::~Automation() = default;

bool Automation::Enabled(const emu::Emulator* emulator) {
  const char* flag = std::getenv("HALVEX_AUTOMATION");
  return emulator != nullptr || (flag && std::string_view(flag) == "1");
}

void Automation::Receive(os::WindowHandle sender, std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  // Only what is read is kept: a refused request is answered without its bytes.
  std::string text;
  if (size <= kAutomationMaxRequestBytes) text.assign(bytes.begin(), bytes.end());
  // The sender waits for this call to return before it listens for the answer.
  os::PostCall(window_.GetHWND(), [this, sender, size, text] {
    if (size > kAutomationMaxRequestBytes) {
      Reply(sender, AutomationError("the request is " + std::to_string(size) +
                                    " bytes; requests are at most " +
                                    std::to_string(kAutomationMaxRequestBytes) + " bytes"));
      return;
    }
    bool deep = false;
    const auto request = ParseAutomationJson(text, &deep);
    if (deep) {
      Reply(sender, AutomationError("the request nests deeper than " +
                                    std::to_string(kAutomationMaxDepth) + " levels"));
      return;
    }
    if (!request || !request->isObject()) {
      Reply(sender, AutomationError("the request is not a JSON object"));
      return;
    }
    if (auto reply = Handle(*request, sender)) Reply(sender, *reply);
  });
}

void Automation::Reply(os::WindowHandle sender, const Json::Value& reply) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, reply);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  if (!os::SendCopyData(sender, window_.GetHWND(), kAutomationReply, bytes,
                        std::chrono::milliseconds(5000)))
    os::Trace("automation: the answer did not reach its sender");
}

// ---- simulated devices ----

Json::Value Automation::Devices() {
  if (!emulator_) return AutomationError("no simulated devices in this run");
  Json::Value reply = Ok();
  Json::Value& list = reply["devices"] = Json::Value(Json::arrayValue);
  for (const emu::Kind kind : emu::kAllKinds) {
    Json::Value d;
    d["kind"] = std::string(emu::KindName(kind));
    d["cable"] = emulator_->CablePlugged(kind);
    d["receiver"] = emulator_->ReceiverPlugged(kind);
    d["wireless"] = kind == emu::Kind::Keyboard || kind == emu::Kind::Mouse;
    list.append(d);
  }
  return reply;
}

namespace {

// A request on a simulated device: which device, which side, and what to do with them.
using DeviceOp = Json::Value (*)(emu::Emulator& emulator, emu::Kind kind, bool receiver,
                                 const Json::Value& request);

Json::Value OnDevice(emu::Emulator* emulator, const Json::Value& request, DeviceOp op) {
  if (!emulator) return AutomationError("no simulated devices in this run");
  const auto kind = emu::KindFromName(request["kind"].asString());
  if (!kind) return AutomationError("unknown device kind");
  const bool receiver = request["side"].asString() == "receiver";
  if (!request["side"].isNull() && !receiver && request["side"].asString() != "cable")
    return AutomationError("side is \"cable\" or \"receiver\"");
  return op(*emulator, *kind, receiver, request);
}

Json::Value PlugSide(emu::Emulator& emulator, emu::Kind kind, bool receiver, const Json::Value&) {
  const bool done = receiver ? emulator.PlugReceiver(kind) : emulator.PlugCable(kind);
  return done ? Ok() : AutomationError("the device has no such side, or it is already so");
}

Json::Value UnplugSide(emu::Emulator& emulator, emu::Kind kind, bool receiver, const Json::Value&) {
  const bool done = receiver ? emulator.UnplugReceiver(kind) : emulator.UnplugCable(kind);
  return done ? Ok() : AutomationError("the device has no such side, or it is already so");
}

Json::Value SetReachable(emu::Emulator& emulator, emu::Kind kind, bool,
                         const Json::Value& request) {
  if (!request["value"].isBool()) return AutomationError("value is true or false");
  return emulator.SetReachable(kind, request["value"].asBool())
             ? Ok()
             : AutomationError("not a wireless device");
}

Json::Value SendConsumer(emu::Emulator& emulator, emu::Kind kind, bool,
                         const Json::Value& request) {
  if (!request["usage"].isIntegral() || request["usage"].asInt64() < 0 ||
      request["usage"].asInt64() > 0xFFFF)
    return AutomationError("usage is a number from 0 to 65535");
  return emulator.SendConsumer(kind, static_cast<std::uint16_t>(request["usage"].asUInt()))
             ? Ok()
             : AutomationError("the device is not plugged in");
}

std::shared_ptr<emu::Firmware> FirmwareOf(emu::Emulator& emulator, emu::Kind kind, bool receiver) {
  return receiver ? std::shared_ptr<emu::Firmware>(emulator.ReceiverOf(kind))
                  : emulator.DeviceOf(kind);
}

Json::Value NoFirmware(bool receiver) {
  return AutomationError(receiver ? "the device has no receiver" : "the device has no firmware");
}

Json::Value ReadTraffic(emu::Emulator& emulator, emu::Kind kind, bool receiver,
                        const Json::Value& request) {
  const std::shared_ptr<emu::Firmware> firmware = FirmwareOf(emulator, kind, receiver);
  if (!firmware) return NoFirmware(receiver);
  Json::Value reply = Ok();
  Json::Value& list = reply["traffic"] = Json::Value(Json::arrayValue);
  for (const emu::TrafficRecord& record : firmware->Traffic()) {
    Json::Value r;
    r["sequence"] = static_cast<Json::UInt64>(record.sequence);
    r["direction"] = record.request ? "request" : "reply";
    r["command"] = record.command;
    r["bytes"] = Hex(record.bytes);
    list.append(r);
  }
  if (request["clear"].asBool()) firmware->ClearTraffic();
  return reply;
}

Json::Value InjectFault(emu::Emulator& emulator, emu::Kind kind, bool receiver,
                        const Json::Value& request) {
  const std::shared_ptr<emu::Firmware> firmware = FirmwareOf(emulator, kind, receiver);
  if (!firmware) return NoFirmware(receiver);
  static const std::pair<const char*, emu::FaultKind> kFaults[] = {
      {"no-reply", emu::FaultKind::NoReply},
      {"other-command", emu::FaultKind::OtherCommand},
      {"status-ff", emu::FaultKind::StatusError},
      {"status-fe", emu::FaultKind::StatusRefused},
      {"delay", emu::FaultKind::Delay}};
  const std::string name = request["fault"].asString();
  for (const auto& [text, faultKind] : kFaults) {
    if (name != text) continue;
    const int count = request["count"].isNull() ? 1 : request["count"].asInt();
    const int delay = request["delay_ms"].asInt();
    if (count < 1 || count > 1000 || delay < 0 || delay > 60000)
      return AutomationError("count is 1 to 1000 and delay_ms 0 to 60000");
    firmware->InjectFault({faultKind, count, std::chrono::milliseconds(delay)});
    return Ok();
  }
  return AutomationError("fault is one of no-reply, other-command, status-ff, status-fe, delay");
}

}  // namespace

// ---- windows and controls ----

Json::Value Automation::Windows() {
  Json::Value reply = Ok();
  Json::Value& list = reply["windows"] = Json::Value(Json::arrayValue);
  for (CWindowWnd* w : AllWindows()) {
    Json::Value entry;
    entry["class"] = std::string(w->ClassName());
    entry["title"] = GetWindowText(w->GetHWND());
    entry["visible"] = IsWindowVisible(w->GetHWND());
    entry["minimized"] = IsIconic(w->GetHWND());
    list.append(entry);
  }
  return reply;
}

namespace {

// A control by name: in a named window, or on the current page and then anywhere in the main
// window.
Target Find(CMainWnd& main, const Json::Value& request) {
  Target t;
  const std::string name = request["control"].asString();
  if (name.empty()) {
    t.error = "the request names no \"control\"";
    return t;
  }
  HWND hwnd = main.GetHWND();
  if (const std::string cls = request["window"].asString(); !cls.empty()) {
    CWindowWnd* w = WindowOfClass(cls);
    if (!w) {
      t.error = "no open window of class \"" + cls + "\"";
      return t;
    }
    hwnd = w->GetHWND();
  }
  CPaintManagerUI* pm = ManagerOf(hwnd);
  if (!pm) {
    t.error = "the window has no controls";
    return t;
  }
  if (hwnd == main.GetHWND())
    if (CTarnwellUSBDevice* page = main.CurrentPage())
      t.control = pm->FindSubControlByName(page, name);
  if (!t.control) t.control = pm->FindControl(name);
  if (!t.control) t.error = "no control named \"" + name + "\"";
  t.manager = pm;
  t.host = FindHost(hwnd);
  return t;
}

}  // namespace

Json::Value Automation::Control(const Json::Value& request) {
  const Target t = Find(window_, request);
  if (!t.control) return AutomationError(t.error);
  CControlUI* c = t.control;
  Json::Value reply = Ok();
  reply["class"] = std::string(c->GetClass());
  reply["text"] = c->GetText();
  reply["visible"] = c->IsVisible();
  reply["enabled"] = c->IsEnabled();
  reply["bkcolor"] = Colour(c->GetBkColor());
  if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option")))
    reply["selected"] = option->IsSelected();
  if (auto* list = static_cast<IListOwnerUI*>(c->GetInterface("IListOwner")))
    reply["cursel"] = list->GetCurSel();
  if (auto* container = static_cast<IContainerUI*>(c->GetInterface("IContainer"));
      container && (c->GetInterface("Combo") || c->GetInterface("List"))) {
    Json::Value& items = reply["items"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < container->GetCount(); ++i)
      items.append(container->GetItemAt(i)->GetText());
  }
  if (auto* progress = static_cast<CProgressUI*>(c->GetInterface("Progress")))
    reply["value"] = progress->GetValue();
  return reply;
}

namespace {

// An action on a control: nothing when done, else the error to answer.
using ControlAction = std::optional<Json::Value> (*)(const Target& t, const Json::Value& request);

Json::Value OnControl(CMainWnd& main, const Json::Value& request, ControlAction action) {
  const Target t = Find(main, request);
  if (!t.control) return AutomationError(t.error);
  if (!t.host) return AutomationError("the window has no surface");
  if (!t.control->IsVisible()) return AutomationError("the control is not visible");
  if (auto error = action(t, request)) return *error;
  Settle();
  return Ok();
}

std::optional<Json::Value> ClickControl(const Target& t, const Json::Value&) {
  ClickAt(t.host, Centre(t.control));
  return std::nullopt;
}

std::optional<Json::Value> CheckOption(const Target& t, const Json::Value& request) {
  auto* option = static_cast<COptionUI*>(t.control->GetInterface("Option"));
  if (!option || !request["value"].isBool())
    return AutomationError("check takes an option and true or false");
  if (option->IsSelected() != request["value"].asBool()) ClickAt(t.host, Centre(t.control));
  return std::nullopt;
}

std::optional<Json::Value> SelectItem(const Target& t, const Json::Value& request) {
  CControlUI* c = t.control;
  const int index = request["index"].asInt();
  auto* container = static_cast<IContainerUI*>(c->GetInterface("IContainer"));
  if (!container || !(c->GetInterface("Combo") || c->GetInterface("List")))
    return AutomationError("select takes a combo or a list");
  if (index < 0 || index >= container->GetCount()) return AutomationError("no item at that index");
  if (c->GetInterface("Combo")) {
    // Open the drop-down as a click does, then click the item in it.
    ClickAt(t.host, Centre(c));
    Settle();
    CWindowWnd* drop = WindowOfClass("ComboWnd");
    QWidget* dropHost = drop ? FindHost(drop->GetHWND()) : nullptr;
    if (!dropHost) return AutomationError("the drop-down did not open");
    const QPoint at = Centre(container->GetItemAt(index));
    if (dropHost->rect().contains(at)) {
      ClickAt(dropHost, at);
    } else {
      // An item scrolled out of the list's sight: chosen as the keyboard would, from the combo.
      drop->Close();
      Settle();
      static_cast<CComboUI*>(c->GetInterface("Combo"))->SelectItem(index, false, true);
    }
  } else {
    ClickAt(t.host, Centre(container->GetItemAt(index)));
  }
  return std::nullopt;
}

std::optional<Json::Value> SlideTo(const Target& t, const Json::Value& request) {
  auto* slider = static_cast<CSliderUI*>(t.control->GetInterface("Slider"));
  if (!slider || !request["value"].isIntegral())
    return AutomationError("slide takes a slider and a whole number");
  const int value = request["value"].asInt();
  if (value < slider->GetMinValue() || value > slider->GetMaxValue())
    return AutomationError("value out of range");
  const RECT rc = t.control->GetPos();
  const int span = std::max(1, slider->GetMaxValue() - slider->GetMinValue());
  const QPoint at(rc.left + (rc.right - rc.left) * (value - slider->GetMinValue()) / span,
                  (rc.top + rc.bottom) / 2);
  Move(t.host, at, false);
  Press(t.host, at);
  Move(t.host, at, true);
  Release(t.host, at);
  return std::nullopt;
}

std::optional<Json::Value> TypeText(const Target& t, const Json::Value& request) {
  if (!t.control->GetInterface("Edit") || !request["text"].isString())
    return AutomationError("type takes an edit and a text");
  ClickAt(t.host, Centre(t.control));
  Settle();
  // The line editor the click opened over the edit.
  QWidget* editor = nullptr;
  for (QLineEdit* candidate : t.host->findChildren<QLineEdit*>())
    if (candidate->isVisible()) editor = candidate;
  if (!editor) return AutomationError("the edit did not open for typing");
  QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(editor, &all);
  for (const QChar ch : QString::fromStdString(request["text"].asString())) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(editor, &press);
    QApplication::sendEvent(editor, &release);
  }
  t.manager->SetFocus(nullptr);  // the user leaves the edit
  return std::nullopt;
}

std::optional<Json::Value> DragOver(const Target& t, const Json::Value& request) {
  const Json::Value& from = request["from"];
  const Json::Value& to = request["to"];
  if (!from.isArray() || !to.isArray() || from.size() != 2 || to.size() != 2)
    return AutomationError("drag takes \"from\" and \"to\" as [x, y] inside the control");
  const RECT rc = t.control->GetPos();
  const QPoint a(rc.left + from[0].asInt(), rc.top + from[1].asInt());
  const QPoint b(rc.left + to[0].asInt(), rc.top + to[1].asInt());
  Move(t.host, a, false);
  Press(t.host, a);
  Move(t.host, (a + b) / 2, true);
  Move(t.host, b, true);
  Release(t.host, b);
  return std::nullopt;
}

}  // namespace

Json::Value Automation::SelectTab(const Json::Value& request) {
  auto* tabs =
      static_cast<CContainerUI*>(window_.PaintManager().FindControl("device_select_layout"));
  if (!tabs) return AutomationError("no device tabs");
  if (request["index"].isNull()) {
    // Without an index: the tabs as they are.
    Json::Value reply = Ok();
    Json::Value& list = reply["tabs"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < tabs->GetCount(); ++i) {
      auto* tab = static_cast<CDeviceOptionUI*>(tabs->GetItemAt(i)->GetInterface("DeviceOption"));
      if (!tab) continue;
      Json::Value entry;
      entry["index"] = i;
      entry["name"] = tab->GetPage() ? tab->GetPage()->KindName() : "";
      entry["visible"] = tab->IsTabVisible();
      entry["selected"] = tab->SelectButton() && tab->SelectButton()->IsSelected();
      entry["receiver"] = tab->GetPage() && tab->GetPage()->OnReceiver();
      entry["attached"] = tab->GetPage() && tab->GetPage()->Channel().IsOpen();
      list.append(entry);
    }
    return reply;
  }
  const int index = request["index"].asInt();
  auto* tab =
      index >= 0 && index < tabs->GetCount()
          ? static_cast<CDeviceOptionUI*>(tabs->GetItemAt(index)->GetInterface("DeviceOption"))
          : nullptr;
  if (!tab || !tab->IsTabVisible() || !tab->SelectButton())
    return AutomationError("no visible tab at that index");
  ClickAt(FindHost(window_.GetHWND()), Centre(tab->SelectButton()));
  Settle();
  return Ok();
}

Json::Value Automation::Answer(const Json::Value& request) {
  const std::string kind = request["kind"].asString();
  if (kind == "messagebox") {
    static const std::pair<const char*, os::MessageBoxAnswer> kAnswers[] = {
        {"ok", os::MessageBoxAnswer::Ok},
        {"cancel", os::MessageBoxAnswer::Cancel},
        {"yes", os::MessageBoxAnswer::Yes},
        {"no", os::MessageBoxAnswer::No}};
    for (const auto& [text, answer] : kAnswers)
      if (request["answer"].asString() == text) {
        answers_->boxes.push_back(answer);
        return Ok();
      }
    return AutomationError("answer is ok, cancel, yes or no");
  }
  if (kind == "file") {
    if (request["path"].isNull())
      answers_->files.emplace_back(std::nullopt);
    else if (request["path"].isString())
      answers_->files.emplace_back(std::filesystem::path(request["path"].asString()));
    else
      return AutomationError("path is a text, or null to cancel");
    return Ok();
  }
  return AutomationError("kind is messagebox or file");
}

Json::Value Automation::Screenshot(const Json::Value& request) {
  const std::string path = request["path"].asString();
  if (path.empty()) return AutomationError("the request names no \"path\"");
  HWND hwnd = window_.GetHWND();
  if (const std::string cls = request["window"].asString(); !cls.empty()) {
    CWindowWnd* w = WindowOfClass(cls);
    if (!w) return AutomationError("no open window of class \"" + cls + "\"");
    hwnd = w->GetHWND();
  }
  CPaintManagerUI* pm = ManagerOf(hwnd);
  if (!pm || !pm->SaveScreenshot(path)) return AutomationError("the picture could not be saved");
  Json::Value reply = Ok();
  reply["path"] = path;
  return reply;
}

// ---- requests ----

// One entry per request: the dispatch and the list of names both come from this table.
struct Automation::Route {
  std::string_view name;
  std::optional<Json::Value> (*handle)(Automation& self, const Json::Value& request,
                                       os::WindowHandle sender);
};

std::span<const Automation::Route> Automation::Routes() {
  using Request = const Json::Value&;
  using Sender = os::WindowHandle;
  using Reply = std::optional<Json::Value>;
  static const Route kRoutes[] = {
      {"devices", [](Automation& a, Request, Sender) -> Reply { return a.Devices(); }},
      {"plug",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, PlugSide);
       }},
      {"unplug",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, UnplugSide);
       }},
      {"reachable",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, SetReachable);
       }},
      {"consumer",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, SendConsumer);
       }},
      {"traffic",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, ReadTraffic);
       }},
      {"fault",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnDevice(a.emulator_, r, InjectFault);
       }},
      {"windows", [](Automation& a, Request, Sender) -> Reply { return a.Windows(); }},
      {"get", [](Automation& a, Request r, Sender) -> Reply { return a.Control(r); }},
      {"click",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnControl(a.window_, r, ClickControl);
       }},
      {"check",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnControl(a.window_, r, CheckOption);
       }},
      {"select",
       [](Automation& a, Request r, Sender) -> Reply {
         return OnControl(a.window_, r, SelectItem);
       }},
      {"slide",
       [](Automation& a, Request r, Sender) -> Reply { return OnControl(a.window_, r, SlideTo); }},
      {"type",
       [](Automation& a, Request r, Sender) -> Reply { return OnControl(a.window_, r, TypeText); }},
      {"drag",
       [](Automation& a, Request r, Sender) -> Reply { return OnControl(a.window_, r, DragOver); }},
      {"tab", [](Automation& a, Request r, Sender) -> Reply { return a.SelectTab(r); }},
      {"answer", [](Automation& a, Request r, Sender) -> Reply { return a.Answer(r); }},
      {"screenshot", [](Automation& a, Request r, Sender) -> Reply { return a.Screenshot(r); }},
      {"datafolder",
       [](Automation&, Request, Sender) -> Reply {
         Json::Value reply = Ok();
         reply["folder"] = device::UserDataFolder().string();
         return reply;
       }},
      // Answered later, once the window is idle.
      {"wait",
       [](Automation& a, Request r, Sender sender) -> Reply {
         a.WaitIdle(r, sender);
         return std::nullopt;
       }},
  };
  return kRoutes;
}

std::vector<std::string> Automation::RequestNames() {
  std::vector<std::string> names;
  for (const Route& route : Routes()) names.emplace_back(route.name);
  return names;
}

std::optional<Json::Value> Automation::Handle(const Json::Value& request, os::WindowHandle sender) {
  const Json::Value& opValue = request["op"];
  if (!opValue.isString()) return AutomationError("the request names no \"op\"");
  const std::string op = opValue.asString();
  const auto routes = Routes();
  const auto route =
      std::find_if(routes.begin(), routes.end(), [&op](const Route& r) { return r.name == op; });
  if (route == routes.end()) return AutomationError("unknown request \"" + op + "\"");
  try {
    return route->handle(*this, request, sender);
  } catch (const Json::Exception& error) {
    return AutomationError(std::string("bad value: ") + error.what());
  } catch (const std::exception& error) {
    return AutomationError(std::string("the request failed: ") + error.what());
  }
}

struct Automation::IdleWait {
  os::WindowHandle window = 0;
  os::WindowHandle sender = 0;
  std::chrono::steady_clock::time_point deadline;
  int quietMs = 100;
  int quietChecks = 0;
  std::uint64_t passesAtStart = 0;
};

void Automation::WaitIdle(const Json::Value& request, os::WindowHandle sender) {
  const int timeout = request["timeout_ms"].isNull() ? 5000 : request["timeout_ms"].asInt();
  const int quiet = request["quiet_ms"].isNull() ? 100 : request["quiet_ms"].asInt();
  if (timeout < 0 || timeout > 600000 || quiet < 10 || quiet > 60000) {
    Reply(sender, AutomationError("timeout_ms is 0 to 600000 and quiet_ms 10 to 60000"));
    return;
  }
  auto wait = std::make_shared<IdleWait>(
      IdleWait{window_.GetHWND(), sender,
               std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout), quiet, 0,
               window_.DetectionPasses()});
  IdleStep(wait);
}

// Work the window has in hand: a job queued or running on a page's thread, or a selector tab's
// attach step (the attach timer) still to come. A receiver whose device does not answer repeats its
// attach step every few seconds for as long as that lasts; once it has failed the tab is settled.
bool Automation::WorkInFlight() const {
  for (const device::PageType type : device::kAllPageTypes)
    for (CTarnwellUSBDevice* page : window_.Pages(type))
      if (!page->Worker().Idle()) return true;
  auto* tabs =
      static_cast<CContainerUI*>(window_.PaintManager().FindControl("device_select_layout"));
  for (int i = 0; tabs && i < tabs->GetCount(); ++i) {
    auto* tab = static_cast<CDeviceOptionUI*>(tabs->GetItemAt(i)->GetInterface("DeviceOption"));
    if (tab && tab->GetManager() && tab->GetManager()->HasTimer(tab, app::timer::kTabAttach) &&
        tab->LinkFailures() == 0)
      return true;
  }
  return false;
}

// Idle: twice in a row a quiet interval apart, no message waits for a window of this thread and no
// work is in flight; and the detection thread has finished a whole pass since the wait began, so a
// device plugged just before is seen.
void Automation::IdleStep(const std::shared_ptr<IdleWait>& wait) {
  const bool detected = !window_.WorkerRunning(CMainWnd::kDetectionSlot) ||
                        window_.DetectionPasses() >= wait->passesAtStart + 2;
  // The thread passes when a device comes or goes: it is asked for the passes waited for.
  if (!detected) window_.RequestDetectionPass();
  const bool quiet = detected && os::PendingMessages() == 0 && !WorkInFlight();
  wait->quietChecks = quiet ? wait->quietChecks + 1 : 0;
  if (wait->quietChecks >= 2) {
    Reply(wait->sender, Ok());
    return;
  }
  if (std::chrono::steady_clock::now() > wait->deadline) {
    Reply(wait->sender, AutomationError("not idle within the time limit"));
    return;
  }
  QTimer::singleShot(wait->quietMs, qApp, [this, wait] {
    // The window (and this object with it) may have gone meanwhile: nobody to answer for then.
    if (os::IsWindowHandle(wait->window)) IdleStep(wait);
  });
}

}  // namespace app
