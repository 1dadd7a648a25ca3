// The macro panel's recording: the events the desktop hook hears become rows of the action list.
#include "panels/MacroControl.h"

#include <algorithm>

#include "panels/KeyTables.h"
#include "panels/MacroText.h"

using namespace DuiLib;

namespace {

std::string MouseTextKey(int button) {
  return std::string(panels::MouseButtonTextKey(static_cast<std::uint8_t>(button)));
}

std::uint8_t ButtonBit(hook::MouseButton button) {
  switch (button) {
    case hook::MouseButton::Left:
      return 0x01;
    case hook::MouseButton::Right:
      return 0x02;
    case hook::MouseButton::Middle:
      return 0x04;
    case hook::MouseButton::Back:
      return 0x08;
    case hook::MouseButton::Forward:
      return 0x10;
  }
  return 0;
}

}  // namespace

// ---- recording ----

bool CMacroControlUI::ConstantTimeChecked() {
  CControlUI* check = Find("macro_check_time");
  auto* option = check ? static_cast<COptionUI*>(check->GetInterface("Option")) : nullptr;
  return option && option->IsSelected();
}

int CMacroControlUI::ReadConstantDelayEdit() {
  auto* edit = static_cast<CEditUI*>(Find("macro_fixed_time_edit"));
  if (!edit) return m_constantDelay;
  const int value = static_cast<int>(LeadingNumber(edit->GetText(), 65535).value_or(0));
  if (value != m_constantDelay || edit->GetText() != std::to_string(value)) {
    edit->SetText(std::to_string(value));
    edit->SetSel(static_cast<long>(edit->GetText().size()),
                 static_cast<long>(edit->GetText().size()));
  }
  return value;
}

void CMacroControlUI::StartRecording(int hookMode, int delayMode) {
  m_delayMode = delayMode;
  m_hookMode = hookMode;
  m_lastTick = m_tick();
  // A key still held from an earlier recording must not hide the first press of this one.
  m_lastKey.fill(std::nullopt);
  m_lastMouse.fill(std::nullopt);
  if (delayMode == kDelayConstant) m_constantDelay = ReadConstantDelayEdit();
  LockForRecording(true);
}

void CMacroControlUI::StopRecording() {
  LockForRecording(false);
  m_hookMode = 0;
}

void CMacroControlUI::LockForRecording(bool recording) {
  // While recording, the lists and the editing tabs take no input; only the stop button does.
  if (CControlUI* tab = Find("macro_name_tab")) {
    tab->SetMouseEnabled(!recording);
    if (auto* c = static_cast<CContainerUI*>(tab->GetInterface("Container")))
      c->SetMouseChildEnabled(!recording);
  }
  if (CListUI* actions = ActionList()) {
    actions->SetMouseEnabled(!recording);
    actions->SetMouseChildEnabled(!recording);
  }
  for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"})
    if (CControlUI* c = Find(name)) c->SetEnabled(!recording);
  if (CControlUI* start = Find("macro_btn_starredio")) start->SetVisible(!recording);
  if (CControlUI* stop = Find("macro_btn_stopredio")) stop->SetVisible(recording);
  m_recording = recording;
}

int CMacroControlUI::SlotOf(int hookMode) const {
  switch (hookMode) {
    case kModeAppend:
      return 0;
    case kModeBefore:
      return 1;
    case kModeAfter:
      return 2;
    case kModeReplace:
      return 3;
    default:
      return -1;
  }
}

std::uint16_t CMacroControlUI::NextDelay() {
  switch (m_delayMode) {
    case kDelayMeasured: {
      const std::uint32_t now = m_tick();
      const std::uint32_t elapsed = now - m_lastTick;
      m_lastTick = now;
      return static_cast<std::uint16_t>(std::min<std::uint32_t>(elapsed, 65535));
    }
    case kDelayConstant:
      return static_cast<std::uint16_t>(m_constantDelay);
    default:
      return 0;
  }
}

void CMacroControlUI::OnHookKey(int hookMode, const hook::KeyEvent& event) {
  const int slot = SlotOf(hookMode);
  if (!m_recording || hookMode != m_hookMode || slot < 0) return;
  const std::pair<std::uint16_t, bool> key{event.scanCode, event.extended};
  auto& last = m_lastKey[static_cast<std::size_t>(slot)];
  if (event.down) {
    if (last == key) return;  // auto-repeat of the key held down
    last = key;
  } else if (last == key) {
    last.reset();
  }
  if (event.scanCode > 0xFF) return;
  const auto row =
      panels::KeyRowOfScanCode(static_cast<std::uint8_t>(event.scanCode), event.extended);
  if (!row) return;
  const KeyAssignment& code = panels::KeyCodeTable[*row].code;
  Recorded what;
  what.down = event.down;
  what.keyboard = true;
  what.textKey = std::string(panels::KeyCodeTable[*row].textKey);
  if (code.type == 0x20 && code.param2 != 0) {
    what.type = 10;
    what.button = code.param2;
  } else if (code.type == 0x20 && code.param1 != 0) {
    what.type = 9;
    what.button = code.param1;
  } else {
    return;
  }
  Record(hookMode, what);
}

void CMacroControlUI::OnHookButton(int hookMode, const hook::ButtonEvent& event) {
  const int slot = SlotOf(hookMode);
  if (!m_recording || hookMode != m_hookMode || slot < 0) return;
  auto& last = m_lastMouse[static_cast<std::size_t>(slot)];
  const std::pair<hook::MouseButton, bool> message{event.button, event.down};
  if (last == message) return;
  if (event.button == hook::MouseButton::Left && m_pManager) {
    // The click that ends the recording is not part of the macro.
    if (!m_stopButton) m_stopButton = Find("macro_btn_stopredio");
    if (CControlUI* stop = m_stopButton; stop && stop->IsVisible()) {
      const RECT rc = stop->GetPos();
      POINT topLeft{rc.left, rc.top};
      POINT bottomRight{rc.right, rc.bottom};
      ClientToScreen(m_pManager->GetPaintWindow(), &topLeft);
      ClientToScreen(m_pManager->GetPaintWindow(), &bottomRight);
      if (event.x >= topLeft.x && event.x < bottomRight.x && event.y >= topLeft.y &&
          event.y < bottomRight.y)
        return;
    }
  }
  last = message;
  Recorded what;
  what.type = 1;
  what.button = ButtonBit(event.button);
  what.down = event.down;
  what.textKey = MouseTextKey(what.button);
  Record(hookMode, what);
}

void CMacroControlUI::Record(int hookMode, const Recorded& what) {
  CListUI* actions = ActionList();
  if (!actions) return;
  const int s = actions->GetCurSel();
  const int count = actions->GetCount();

  if (hookMode == kModeReplace) {
    if (s < 0) return;
    CControlUI* row = actions->GetItemAt(s);
    Json::Value event = ParseJson(row->GetUserData()).value_or(Json::Value(Json::objectValue));
    event["Button"] = what.button;
    event["Type"] = what.type;
    row->SetUserData(JsonText(event));
    SetRowKey(row, what);
    return;
  }
  if ((hookMode == kModeBefore || hookMode == kModeAfter) && s < 0) return;
  if (count >= kMaxRecordedRows) return;

  const std::uint16_t elapsed = NextDelay();
  Json::Value event;
  event["Action"] = what.down ? "down" : "up";
  event["Button"] = what.button;
  event["Type"] = what.type;
  const std::string own = m_delayMode == kDelayConstant ? std::to_string(m_constantDelay) : "0";
  event["Delay"] = own;

  int at = count;
  int receives = count - 1;  // the row whose delay becomes the time until this event
  int select = count;
  if (hookMode == kModeAppend) {
    if (count == 0) event["Delay"] = 0;
  } else if (hookMode == kModeBefore) {
    at = s;
    receives = s - 1;
    select = s + 1;
    if (s == 0) event["Delay"] = 0;
  } else {
    at = s + 1;
    receives = s;
    select = s + 1;
  }
  CControlUI* row = BuildRow(event);
  SetRowKey(row, what);
  actions->AddAt(row, at);
  if (receives >= 0) {
    CControlUI* previous = actions->GetItemAt(receives);
    Json::Value before =
        ParseJson(previous->GetUserData()).value_or(Json::Value(Json::objectValue));
    before["Delay"] = std::to_string(elapsed);
    previous->SetUserData(JsonText(before));
    SetRowDelay(previous, before["Delay"]);
  }
  actions->SelectItem(select, false, false);
  ScrollToSelectionSoon();
}

void CMacroControlUI::ShowHookProblem(hook::Unavailable reason) {
  CControlUI* hint = Find("macro_hook_hint");
  if (!hint) return;
  const char* key = nullptr;
  switch (reason) {
    case hook::Unavailable::None:
    case hook::Unavailable::Disabled:
      break;
    case hook::Unavailable::WaylandNoAccess:
      key = "macro_hook_wayland";
      break;
    case hook::Unavailable::NoDisplay:
    case hook::Unavailable::NoXInput2:
      key = "macro_hook_x11";
      break;
    case hook::Unavailable::NoInputAccess:
      key = "macro_hook_none";
      break;
  }
  hint->SetVisible(key != nullptr);
  if (key) {
    hint->SetResourceText(true);
    hint->SetText(key);
  }
}
