#include "panels/MacroControl.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "panels/KeyTables.h"
#include "panels/MacroText.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"
#include "profiles/MacroFiles.h"
#include "profiles/ProfileData.h"

using namespace DuiLib;

IMPLEMENT_DUICONTROL(CMacroControlUI)

namespace {

// Looks of the rows: defaults the panel's layout file defines by name.
constexpr const char* kKeyboardStyle = "macro_label_keyboard_style";
constexpr const char* kMouseStyle = "macro_label_mouse_style";
constexpr const char* kDownStyle = "macro_label_down_style";
constexpr const char* kUpStyle = "macro_label_up_style";
constexpr const char* kTextStyle = "macro_label_text_style";

constexpr const char* kEditingControls[] = {"macro_action_layout", "mouse_move_layout",
                                            "macro_btn_export", "macro_btn_name_sub",
                                            "macro_btn_name_edit"};

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

bool IsDown(const Json::Value& event) {
  return event.isObject() && event["Action"].isString() && event["Action"].asString() == "down";
}

int IntMember(const Json::Value& event, const char* key) {
  const Json::Value& v = event.isObject() ? event[key] : Json::Value::nullSingleton();
  return v.isInt() ? v.asInt() : (v.isUInt() ? static_cast<int>(std::min(v.asUInt(), 255u)) : 0);
}

// The name of an event's row: its text key and whether it is a keyboard event.
std::pair<std::string, bool> EventName(const Json::Value& event) {
  const int type = IntMember(event, "Type");
  return {std::string(panels::MacroEventTextKey(type, IntMember(event, "Button"), IsDown(event))),
          type == 9 || type == 10};
}

struct MouseCommand {
  std::string_view name;
  std::uint8_t button;
};
constexpr MouseCommand kMouseCommands[] = {
    {"left", 0x01}, {"right", 0x02}, {"middle", 0x04}, {"back", 0x08}, {"forward", 0x10},
};

}  // namespace

CMacroControlUI::CMacroControlUI() : m_tick([] { return os::TickCount(); }) {}

void* CMacroControlUI::GetInterface(std::string_view name) {
  if (name == "MacroControl") return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CMacroControlUI::DoInit() {
  CHorizontalLayoutUI::DoInit();
  BindControls();
}

void CMacroControlUI::BindControls() {
  if (auto* stop = Find("macro_btn_stopredio")) stop->SetVisible(false);
  if (auto* edit = static_cast<CEditUI*>(Find("macro_fixed_time_edit"))) {
    if (edit->GetText().empty()) edit->SetText(std::to_string(m_constantDelay));
  }
  SetEditing(false);
}

CControlUI* CMacroControlUI::Find(std::string_view name) {
  if (!m_pManager) return nullptr;
  return m_pManager->FindSubControlByName(this, name);
}

// The lists are found once: a search by name walks every row of the action list.
CListUI* CMacroControlUI::NameList() {
  if (!m_nameList)
    if (CControlUI* c = Find("macro_name_list"))
      m_nameList = static_cast<CListUI*>(c->GetInterface("List"));
  return m_nameList;
}

CListUI* CMacroControlUI::ActionList() {
  if (!m_actionList)
    if (CControlUI* c = Find("macro_action_list"))
      m_actionList = static_cast<CListUI*>(c->GetInterface("List"));
  return m_actionList;
}

void CMacroControlUI::SetEditing(bool enabled) {
  for (const char* name : kEditingControls)
    if (CControlUI* c = Find(name)) c->SetEnabled(enabled);
}

void CMacroControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kScrollTimer) {
    if (m_pManager) m_pManager->KillTimer(this, kScrollTimer);
    if (CListUI* list = ActionList(); list && list->GetCurSel() >= 0)
      list->EnsureVisible(list->GetCurSel());
    return;
  }
  CHorizontalLayoutUI::DoEvent(event);
}

// ---- the list and the files ----

void CMacroControlUI::SetMacroFolder(std::filesystem::path folder) {
  m_folder = std::move(folder);
}

void CMacroControlUI::LoadMacroList() {
  m_names.clear();
  CListUI* list = NameList();
  if (list) list->RemoveAll();
  const profiles::MacroList read = profiles::ReadMacroList(m_folder);
  if (read.state == profiles::MacroListState::Broken)
    os::Trace("macro.config unreadable: the macro list stays as it is on disk");
  for (const profiles::MacroEntry& entry : read.entries) {
    m_names.push_back(entry.name);
    if (!list) continue;
    auto* item = new CListTextElementUI;
    item->SetFixedHeight(30);
    list->Add(item);
    item->SetText(0, entry.name);
    item->SetUserData(entry.guid);
  }
  ClearRows();
  SetEditing(false);
}

int CMacroControlUI::CurrentMacroIndex() {
  CListUI* list = NameList();
  if (!list || list->GetCount() == 0) return -1;
  return list->GetCurSel();
}

std::optional<profiles::MacroList> CMacroControlUI::UsableList() {
  profiles::MacroList read = profiles::ReadMacroList(m_folder);
  if (read.state != profiles::MacroListState::Broken) return read;
  m_refusal = Refusal::ListBroken;
  return std::nullopt;
}

std::string CMacroControlUI::CreateMacro() {
  m_refusal = Refusal::None;
  CListUI* list = NameList();
  if (!list) return {};
  if (list->GetCount() >= kMaxMacros) {
    m_refusal = Refusal::Full;
    return {};
  }
  std::optional<profiles::MacroList> read = UsableList();
  if (!read) return {};
  std::string name;
  for (int n = 1;; ++n) {
    name = "macro_" + std::to_string(n);
    bool taken = false;
    for (int i = 0; i < list->GetCount() && !taken; ++i) {
      auto* item = static_cast<CListTextElementUI*>(list->GetItemAt(i));
      taken = EqualsNoCase(item->GetText(0), name);
    }
    if (!taken) break;
  }
  const std::string guid = profiles::NewMacroGuid(m_folder, read->entries);
  if (guid.empty()) {
    m_refusal = Refusal::WriteFailed;
    return {};
  }
  read->entries.push_back({name, guid});
  if (profiles::WriteMacroList(m_folder, read->entries) != 0) {
    m_refusal = Refusal::WriteFailed;
    return {};
  }
  auto* item = new CListTextElementUI;
  item->SetFixedHeight(30);
  list->Add(item);
  item->SetText(0, name);
  item->SetUserData(guid);
  m_names.push_back(name);
  list->SelectItem(list->GetCount() - 1, false, true);
  return name;
}

std::pair<std::string, int> CMacroControlUI::RenameMacro() {
  const int index = CurrentMacroIndex();
  if (index < 0) return {{}, -1};
  auto* edit = Find("macro_edit_macroname");
  const std::string name = Trim(edit ? edit->GetText() : std::string());
  if (name.empty()) return {{}, -1};
  CListUI* list = NameList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (EqualsNoCase(static_cast<CListTextElementUI*>(list->GetItemAt(i))->GetText(0), name))
      return {{}, index};
  std::optional<profiles::MacroList> read = UsableList();
  if (!read || static_cast<std::size_t>(index) >= read->entries.size()) return {{}, -1};
  read->entries[static_cast<std::size_t>(index)].name = name;
  if (profiles::WriteMacroList(m_folder, read->entries) != 0) return {{}, -1};
  static_cast<CListTextElementUI*>(list->GetItemAt(index))->SetText(0, name);
  m_names[static_cast<std::size_t>(index)] = name;
  edit->SetText("");
  return {name, index};
}

std::filesystem::path CMacroControlUI::MacroPath(int index) {
  CListUI* list = NameList();
  if (!list || index < 0 || index >= list->GetCount()) return {};
  const std::string& guid = list->GetItemAt(index)->GetUserData();
  // An identifier from the file becomes a path only when it is a plain file name.
  if (!profiles::IsPlainIdentifier(guid)) return {};
  return m_folder / (guid + ".mac");
}

int CMacroControlUI::DeleteMacroEntry() {
  const int index = CurrentMacroIndex();
  if (index < 0) return -1;
  std::optional<profiles::MacroList> usable = UsableList();
  if (!usable) return -1;
  profiles::MacroList& read = *usable;
  if (static_cast<std::size_t>(index) < read.entries.size())
    read.entries.erase(read.entries.begin() + index);
  if (profiles::WriteMacroList(m_folder, read.entries) != 0) return -1;
  // A hand-edited list may give another entry the same identifier: its file stays with it.
  const std::string& guid = NameList()->GetItemAt(index)->GetUserData();
  const bool shared =
      std::any_of(read.entries.begin(), read.entries.end(),
                  [&](const profiles::MacroEntry& entry) { return entry.guid == guid; });
  if (const auto path = MacroPath(index); !path.empty() && !shared) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  CListUI* list = NameList();
  ClearRows();
  m_names.erase(m_names.begin() + index);
  // Removing the selected item may already select (and load) a neighbour.
  list->RemoveAt(index);
  if (list->GetCount() == 0) {
    ClearRows();
    SetEditing(false);
  } else if (list->GetCurSel() != 0) {
    list->SelectItem(0, false, true);
  } else {
    LoadMacroEvents();
  }
  return index;
}

std::string CMacroControlUI::ImportMacro(const std::filesystem::path& source) {
  m_refusal = Refusal::None;
  // The copy goes to the device as it is: only a file that is plainly a macro is taken.
  if (profiles::CheckMacroImport(source) != profiles::MacroImportCheck::Ok) {
    m_refusal = Refusal::NotAMacro;
    return {};
  }
  const std::string name = CreateMacro();
  if (name.empty()) return {};
  const auto target = MacroPath(CurrentMacroIndex());
  std::error_code ec;
  if (target.empty() ||
      !std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                                  ec)) {
    m_refusal = Refusal::WriteFailed;
    os::Trace("macro import: copy failed");
  }
  LoadMacroEvents();
  return name;
}

int CMacroControlUI::ExportMacro(const std::filesystem::path& destination) {
  m_refusal = Refusal::None;
  const int index = CurrentMacroIndex();
  const auto source = MacroPath(index);
  if (source.empty()) return -1;
  // A macro never saved has no file yet: what the list shows is what is exported.
  if (!std::filesystem::exists(source) && SaveMacro() != 0) return -1;
  std::error_code ec;
  if (!std::filesystem::copy_file(source, destination,
                                  std::filesystem::copy_options::overwrite_existing, ec)) {
    m_refusal = Refusal::WriteFailed;
    return -1;
  }
  return 0;
}

int CMacroControlUI::SaveMacro() {
  m_refusal = Refusal::None;
  const int index = CurrentMacroIndex();
  const auto path = MacroPath(index);
  if (path.empty()) return -1;
  CListUI* actions = ActionList();
  std::vector<profiles::MacroEvent> events;
  for (int i = 0; actions && i < actions->GetCount(); ++i) {
    CControlUI* row = actions->GetItemAt(i);
    auto* edit = m_pManager->FindSubControlByName(row, "macro_delay");
    std::string text = edit ? Trim(edit->GetText()) : std::string();
    if (text.empty()) text.assign(1, '0');
    const std::string delay = std::to_string(LeadingNumber(text, 65535).value_or(0));
    if (edit && edit->GetText() != delay) edit->SetText(delay);
    const std::string& data = row->GetUserData();
    if (data.empty()) break;
    auto event = ParseJson(data);
    if (!event || !event->isObject()) break;
    (*event)["Delay"] = delay;
    const auto parsed = profiles::ParseMacroEvent(*event);
    if (!parsed) break;
    events.push_back(*parsed);
    row->SetUserData(JsonText(*event));
  }
  const std::string name =
      static_cast<CListTextElementUI*>(NameList()->GetItemAt(index))->GetText(0);
  const std::string guid = NameList()->GetItemAt(index)->GetUserData();
  if (profiles::WriteMacroFile(m_folder, guid, name, events) != 0) {
    m_refusal = Refusal::WriteFailed;
    return -1;
  }
  return 0;
}

void CMacroControlUI::LoadMacroEvents() {
  ClearRows();
  const int index = CurrentMacroIndex();
  if (index < 0) return;
  SetEditing(true);
  const auto path = MacroPath(index);
  if (path.empty()) return;
  const std::string guid = NameList()->GetItemAt(index)->GetUserData();
  const profiles::MacroFile file = profiles::ReadMacroFile(m_folder, guid);
  if (file.truncated) os::Trace("macro file longer than a macro can be: the rest is not shown");
  CListUI* actions = ActionList();
  if (!actions) return;
  for (const profiles::MacroEvent& event : file.events)
    actions->Add(BuildRow(profiles::MacroEventJson(event)));
}

// ---- rows ----

void CMacroControlUI::ClearRows() {
  if (CListUI* actions = ActionList()) actions->RemoveAll();
}

void CMacroControlUI::ApplyStyle(CControlUI* control, const char* style) {
  if (!m_pManager) return;
  const std::string attributes = m_pManager->GetDefaultAttributeList(style);
  if (!attributes.empty()) control->ApplyAttributeList(attributes);
}

void CMacroControlUI::SetRowKey(CControlUI* row, const Recorded& what) {
  auto* container = static_cast<CContainerUI*>(row->GetInterface("Container"));
  auto* name = static_cast<CLabelUI*>(container->GetItemAt(0));
  ApplyStyle(name, what.keyboard ? kKeyboardStyle : kMouseStyle);
  name->SetResourceText(true);
  name->SetText(what.textKey);
}

void CMacroControlUI::SetRowDelay(CControlUI* row, const Json::Value& delay) {
  auto* container = static_cast<CContainerUI*>(row->GetInterface("Container"));
  auto* edit = static_cast<CEditUI*>(container->GetItemAt(2));
  edit->SetText(std::to_string(profiles::ReadDelay(delay)));
}

CControlUI* CMacroControlUI::BuildRow(const Json::Value& event) {
  auto* row = new CListContainerElementUI;
  row->SetName("macro_action");
  row->SetFixedHeight(30);
  row->ApplyAttributeList(R"(childvalign="vcenter")");

  auto* name = new CLabelUI;
  auto* action = new CLabelUI;
  action->SetFixedWidth(72);
  auto* edit = new CEditUI;
  edit->SetName("macro_delay");
  ApplyStyle(edit, kTextStyle);
  edit->SetBkColor(0xFF444444);
  edit->SetFixedHeight(25);
  edit->SetFixedWidth(72);
  edit->SetPadding({0, 0, 8, 0});
  edit->SetMaxChar(6);
  edit->SetNumberOnly(true);
  row->Add(name);
  row->Add(action);
  row->Add(edit);

  const auto [textKey, keyboard] = EventName(event);
  SetRowKey(row, {0, 0, false, textKey, keyboard});
  const int type = IntMember(event, "Type");
  if (type == 4 || type == 5) {
    ApplyStyle(action, kTextStyle);
    action->SetText(std::to_string(IntMember(event, "Button")));
  } else {
    ApplyStyle(action, IsDown(event) ? kDownStyle : kUpStyle);
  }
  // Delays above what the device holds show as its largest.
  SetRowDelay(row, event.isObject() ? event["Delay"] : Json::Value());
  row->SetUserData(JsonText(event));
  return row;
}

int CMacroControlUI::RowCount() {
  CListUI* actions = ActionList();
  return actions ? actions->GetCount() : 0;
}

int CMacroControlUI::SelectedRow() {
  CListUI* actions = ActionList();
  return actions ? actions->GetCurSel() : -1;
}

void CMacroControlUI::SelectRow(int index) {
  if (CListUI* actions = ActionList()) actions->SelectItem(index, false, false);
}

Json::Value CMacroControlUI::RowEvent(int index) {
  CListUI* actions = ActionList();
  CControlUI* row = actions ? actions->GetItemAt(index) : nullptr;
  if (!row) return {};
  return ParseJson(row->GetUserData()).value_or(Json::Value());
}

std::string CMacroControlUI::RowDelayText(int index) {
  CListUI* actions = ActionList();
  CControlUI* row = actions ? actions->GetItemAt(index) : nullptr;
  if (!row) return {};
  auto* container = static_cast<CContainerUI*>(row->GetInterface("Container"));
  return container->GetItemAt(2)->GetText();
}

bool CMacroControlUI::MoveRow(std::string_view button) {
  CListUI* actions = ActionList();
  if (!actions) return false;
  const int s = actions->GetCurSel();
  const int last = actions->GetCount() - 1;
  int target = -1;
  if (button == "macro_btn_up" && s > 0)
    target = s - 1;
  else if (button == "macro_btn_uptop" && s > 0)
    target = 0;
  else if (button == "macro_btn_down" && s >= 0 && s < last)
    target = s + 1;
  else if (button == "macro_btn_downbottom" && s >= 0 && s < last)
    target = last;
  if (target < 0) return false;
  // The row moves as it is, with any delay typed into it and not yet saved.
  CControlUI* row = actions->GetItemAt(s);
  actions->RemoveAt(s, true);
  actions->AddAt(row, target);
  actions->SelectItem(target, false, false);
  ScrollToSelectionSoon();
  return true;
}

bool CMacroControlUI::DeleteRow() {
  CListUI* actions = ActionList();
  if (!actions || actions->GetCurSel() < 0) return false;
  actions->RemoveAt(actions->GetCurSel());
  return true;
}

void CMacroControlUI::DeleteAllRows() {
  ClearRows();
}

void CMacroControlUI::ScrollToSelectionSoon() {
  // Scrolling waits for the list's layout; the hook's caller must not wait on it either.
  if (!m_pManager) return;
  m_pManager->KillTimer(this, kScrollTimer);
  m_pManager->SetTimer(this, kScrollTimer, 50);
}

void CMacroControlUI::InsertByHand(const Json::Value& event) {
  CListUI* actions = ActionList();
  if (!actions) return;
  const int s = actions->GetCurSel();
  const int count = actions->GetCount();
  const int at = s >= 0 ? s + 1 : (count > 0 ? 1 : 0);
  actions->AddAt(BuildRow(event), at);
  actions->SelectItem(at, false, false);
  ScrollToSelectionSoon();
}

bool CMacroControlUI::InsertMouseButton(std::string_view command) {
  const auto underscore = command.find('_');
  if (underscore == std::string_view::npos) return false;
  const std::string_view what = command.substr(0, underscore);
  const std::string_view how = command.substr(underscore + 1);
  const auto found = std::find_if(std::begin(kMouseCommands), std::end(kMouseCommands),
                                  [&](const MouseCommand& c) { return c.name == what; });
  if (found == std::end(kMouseCommands) || (how != "down" && how != "up" && how != "click"))
    return false;
  const std::string delay = std::to_string(m_constantDelay);
  for (const bool down : {true, false}) {
    if ((how == "down" && !down) || (how == "up" && down)) continue;
    Json::Value event;
    event["Action"] = down ? "down" : "up";
    event["Button"] = found->button;
    event["Type"] = 1;
    event["Delay"] = delay;
    InsertByHand(event);
  }
  return true;
}

bool CMacroControlUI::InsertMouseMove(std::string_view button) {
  struct Move {
    std::string_view button;
    const char* edit;
    int type;
    bool down;
  };
  static constexpr Move kMoves[] = {
      {"macro_inset_moveleftkey_btn", "mouse_x_left_edit", 4, true},
      {"macro_inset_moverightkey_btn", "mouse_x_right_edit", 4, false},
      {"macro_inset_moveupkey_btn", "mouse_y_up_edit", 5, true},
      {"macro_inset_movedownkey_btn", "mouse_y_down_edit", 5, false},
  };
  const auto found = std::find_if(std::begin(kMoves), std::end(kMoves),
                                  [&](const Move& m) { return m.button == button; });
  if (found == std::end(kMoves)) return false;
  CControlUI* edit = Find(found->edit);
  // A distance the device cannot hold is shown as the largest it can, not cut to a smaller one.
  const unsigned long distance =
      LeadingNumber(edit ? edit->GetText() : std::string(), 255).value_or(0);
  if (edit && edit->GetText() != std::to_string(distance)) edit->SetText(std::to_string(distance));
  Json::Value event;
  event["Action"] = found->down ? "down" : "up";
  event["Button"] = static_cast<int>(distance);
  event["Type"] = found->type;
  event["Delay"] = std::to_string(m_constantDelay);
  InsertByHand(event);
  return true;
}
