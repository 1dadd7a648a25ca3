#include "windows/DeviceProfile.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"
#include "profiles/ProfileData.h"

using namespace DuiLib;
namespace fs = std::filesystem;

IMPLEMENT_DUICONTROL(CDeviceProfileUI)

namespace {

constexpr const char* kListKey = "profilelist";
constexpr const char* kSelectKey = "profileselect";
constexpr const char* kNameKey = "profilename";
constexpr const char* kUuidKey = "profileUUID";
constexpr const char* kFirstName = "profile1";
constexpr int kItemHeight = 30;

// In the order SelectTabOption numbers them (1 to 8).
constexpr const char* kTabNames[CDeviceProfileUI::kTabCount] = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
constexpr int kCursorTab = 4, kKeyTab = 1, kMacroTab = 2, kSystemTab = 3;
constexpr int kHeadsetTabs[] = {5, 6, 7};
constexpr int kHeadsetKind = 7;

// An imported document larger than this is not a profile of ours.
constexpr std::uintmax_t kMaxImportBytes = 4u << 20;

// Depth first, children before the control itself, names without regard to case.
CControlUI* FindInside(CControlUI* control, std::string_view name) {
  if (auto* container = static_cast<IContainerUI*>(control->GetInterface("IContainer"))) {
    for (int i = 0; i < container->GetCount(); ++i) {
      CControlUI* child = container->GetItemAt(i);
      if (child == nullptr) continue;
      if (CControlUI* found = FindInside(child, name)) return found;
    }
  }
  return EqualsNoCase(control->GetName(), name) ? control : nullptr;
}

bool IsListDocument(const Json::Value& value) {
  return value.isObject() && storedjson::Array(value, kListKey) != nullptr;
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  });
}

std::string ItemText(CComboUI* combo, int index) {
  CControlUI* item = combo->GetItemAt(index);
  return item != nullptr ? item->GetText() : std::string();
}

void AddItem(CComboUI* combo, const std::string& name) {
  auto* item = new CListLabelElementUI;
  item->SetText(name);
  item->SetUserData(name);
  item->SetFixedHeight(kItemHeight);
  combo->Add(item);
}

void Stamp(Json::Value& document, const std::string& name, const std::string& uuid) {
  if (!document.isObject()) document = Json::Value(Json::objectValue);
  document[kNameKey] = name;
  document[kUuidKey] = uuid;
}

}  // namespace

void* CDeviceProfileUI::GetInterface(std::string_view name) {
  if (EqualsAsciiNoCase(name, "DeviceProfile")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CDeviceProfileUI::SetProfilePaths(fs::path folder, fs::path defaultFile) {
  m_folder = std::move(folder);
  m_defaultFile = std::move(defaultFile);
}

// ---- controls ----

CControlUI* CDeviceProfileUI::FindNear(std::string_view name) {
  for (CControlUI* scope = this; scope != nullptr; scope = scope->GetParent()) {
    if (CControlUI* found = FindInside(scope, name)) return found;
  }
  return nullptr;
}

CComboUI* CDeviceProfileUI::Combo() {
  if (m_combo == nullptr) {
    if (CControlUI* c = FindNear("device_profile_combo"))
      m_combo = static_cast<CComboUI*>(c->GetInterface("Combo"));
  }
  return m_combo;
}

CControlUI* CDeviceProfileUI::NameEdit() {
  if (m_nameEdit == nullptr) m_nameEdit = FindNear("device_profile_name_edit");
  return m_nameEdit;
}

CControlUI* CDeviceProfileUI::MenuLayout() {
  if (m_menu == nullptr) m_menu = FindNear("profile_menu_layout");
  return m_menu;
}

COptionUI* CDeviceProfileUI::TabOption(int index) {
  if (m_tabs[index] == nullptr) {
    if (CControlUI* c = FindNear(kTabNames[index]))
      m_tabs[index] = static_cast<COptionUI*>(c->GetInterface("Option"));
  }
  return m_tabs[index];
}

std::optional<std::array<COptionUI*, CDeviceProfileUI::kTabCount>> CDeviceProfileUI::TabOptions() {
  for (int i = 0; i < kTabCount; ++i) {
    if (TabOption(i) == nullptr) return std::nullopt;
  }
  return m_tabs;
}

int CDeviceProfileUI::SelectedIndex() {
  CComboUI* combo = Combo();
  if (combo == nullptr) return -1;
  if (combo->GetCurSel() < 0 && m_pendingSelect < combo->GetCount()) return m_pendingSelect;
  return combo->GetCurSel();
}

int CDeviceProfileUI::CurrentProfileIndex() {
  return SelectedIndex();
}

void CDeviceProfileUI::SetInternVisible(bool visible) {
  CHorizontalLayoutUI::SetInternVisible(visible);
  if (m_pendingSelect < 0 || !IsVisible()) return;
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  const int index = m_pendingSelect;
  m_pendingSelect = -1;
  if (combo->GetCurSel() < 0) combo->SelectItem(index, false, false);
}

std::string CDeviceProfileUI::ProfileNameText() {
  CControlUI* edit = NameEdit();
  return edit != nullptr ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetProfileNameText(const std::string& text) {
  if (CControlUI* edit = NameEdit()) edit->SetText(text);
}

void CDeviceProfileUI::SetProfileMenuVisible(bool visible) {
  if (CControlUI* menu = MenuLayout()) menu->SetVisible(visible);
}

bool CDeviceProfileUI::IsProfileMenuVisible() {
  CControlUI* menu = MenuLayout();
  return menu != nullptr && menu->IsVisible();
}

// ---- files ----

Json::Value CDeviceProfileUI::ReadList() const {
  Json::Value list = LoadJsonFile(ListPath());
  // Changing a list that is no list any more would throw or write nonsense: the loaded list stands
  // in for it.
  return IsListDocument(list) ? list : m_list;
}

void CDeviceProfileUI::WriteList(const Json::Value& list) {
  m_list = list;
  if (m_listWritable) SaveJsonFile(ListPath(), list);
}

CDeviceProfileUI::Entry CDeviceProfileUI::EntryAt(const Json::Value& list, int index) {
  const Json::Value* entries = storedjson::Array(list, kListKey);
  if (entries == nullptr || index < 0 || index >= static_cast<int>(entries->size())) return {};
  const Json::Value& entry = (*entries)[static_cast<Json::ArrayIndex>(index)];
  return {storedjson::String(entry, kNameKey).value_or(std::string()),
          storedjson::String(entry, kUuidKey).value_or(std::string())};
}

void CDeviceProfileUI::FillEntry(Json::Value& list, int index, const std::string& name,
                                 const std::string& uuid) {
  Json::Value entry(Json::objectValue);
  entry[kNameKey] = name;
  entry[kUuidKey] = uuid;
  entry["profileislink"] = 0;
  entry["profilelinkmame"] = "";
  list[kListKey][static_cast<Json::ArrayIndex>(index)] = entry;
}

std::optional<fs::path> CDeviceProfileUI::ProfileFile(const std::string& uuid) const {
  if (!profiles::IsPlainIdentifier(uuid)) {
    os::TraceF("profile identifier \"%s\" is not a plain name: its file is left alone",
               uuid.c_str());
    return std::nullopt;
  }
  return m_folder / (uuid + ".Json");
}

std::string CDeviceProfileUI::NewIdentifier(const Json::Value& list) const {
  const Json::Value* entries = storedjson::Array(list, kListKey);
  return profiles::TimeStampName([&](const std::string& candidate) {
    if (entries != nullptr) {
      for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
        if (storedjson::String((*entries)[i], kUuidKey) == candidate) return true;
      }
    }
    std::error_code error;
    return fs::exists(m_folder / (candidate + ".Json"), error);
  });
}

bool CDeviceProfileUI::NameTaken(const std::string& name, int except) {
  CComboUI* combo = Combo();
  for (int i = 0; combo != nullptr && i < combo->GetCount(); ++i) {
    if (i != except && EqualsNoCase(ItemText(combo, i), name)) return true;
  }
  return false;
}

bool CDeviceProfileUI::AppendEntry(const std::string& name, std::string& uuid) {
  CComboUI* combo = Combo();
  Json::Value list = ReadList();
  uuid = NewIdentifier(list);
  if (uuid.empty()) return false;
  AddItem(combo, name);
  FillEntry(list, combo->GetCount() - 1, name, uuid);
  m_list = std::move(list);
  return true;
}

void CDeviceProfileUI::WriteProfile(Json::Value document, const std::string& name,
                                    const std::string& uuid) {
  const auto file = ProfileFile(uuid);
  if (!file) return;
  Stamp(document, name, uuid);
  SaveJsonFile(*file, document);
}

Json::Value CDeviceProfileUI::RebuildList() const {
  std::vector<Entry> found;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(m_folder, error)) {
    const fs::path& path = item.path();
    // Profile files are written with exactly this extension; other JSON files of the folder
    // (exports, audio settings) are not profiles of the list.
    if (path.extension() != ".Json" || !item.is_regular_file(error)) continue;
    const std::string stem = path.stem().string();
    if (!profiles::IsPlainIdentifier(stem)) continue;
    const Json::Value document = LoadJsonFile(path);
    if (!document.isObject() || storedjson::String(document, kUuidKey) != stem) continue;
    std::string name = storedjson::String(document, kNameKey).value_or(std::string());
    if (IsBlank(name)) name = stem;
    found.push_back({std::move(name), stem});
  }
  // Identifiers are creation times: their order is the order the profiles were made in.
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.uuid < b.uuid; });
  Json::Value list(Json::objectValue);
  list[kListKey] = Json::Value(Json::arrayValue);
  for (std::size_t i = 0; i < found.size(); ++i)
    FillEntry(list, static_cast<int>(i), found[i].name, found[i].uuid);
  list[kSelectKey] = 0;
  return list;
}

// ---- the list ----

void CDeviceProfileUI::LoadProfileList() {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  std::error_code error;
  const bool existed = fs::exists(ListPath(), error);
  const UserJsonFile read = OpenUserJsonFile(ListPath(), IsListDocument);
  m_listWritable = read.mayWrite;
  Json::Value list = read.value;
  const Json::Value* entries = storedjson::Array(list, kListKey);
  if (entries == nullptr || entries->empty()) {
    // A list that was there but could not be read is rebuilt from the profiles it listed.
    list = existed && !read.usable ? RebuildList() : Json::Value();
    if (storedjson::Array(list, kListKey) == nullptr || list[kListKey].empty()) {
      list = Json::Value(Json::objectValue);
      list[kListKey] = Json::Value(Json::arrayValue);
      const std::string uuid = NewIdentifier(list);
      FillEntry(list, 0, kFirstName, uuid);
      list[kSelectKey] = 0;
      WriteList(list);
      WriteProfile(LoadJsonFile(m_defaultFile), kFirstName, uuid);
    } else {
      WriteList(list);
    }
  }
  m_list = list;

  combo->RemoveAll();
  const int count = static_cast<int>(list[kListKey].size());
  for (int i = 0; i < count; ++i) AddItem(combo, EntryAt(list, i).name);
  // A hand-edited index that names no entry selects the first one.
  const int stored = static_cast<int>(storedjson::Int(list, kSelectKey).value_or(0));
  SelectProfile(stored >= 0 && stored < count ? stored : 0, false);
  HideTabsByKind();
}

void CDeviceProfileUI::SelectProfile(int index, bool raise) {
  CComboUI* combo = Combo();
  if (combo == nullptr || index < 0 || index >= combo->GetCount()) return;
  // Items of a hidden combo refuse the selection (the window builds its pages hidden).
  m_pendingSelect = combo->SelectItem(index, false, raise) ? -1 : index;
  SetProfileNameText(ItemText(combo, index));
  Json::Value list = ReadList();
  list[kSelectKey] = index;
  const std::string uuid = EntryAt(list, index).uuid;
  // An identifier that cannot name a file leaves no current profile to load or save.
  m_current = profiles::IsPlainIdentifier(uuid) ? uuid : std::string();
  WriteList(list);
  // A profile file removed behind the program's back comes back as a new one would, with its name
  // and identifier, so that the list can be rebuilt from it and its export imported again.
  if (m_current.empty()) return;
  std::error_code error;
  if (const auto file = ProfileFile(m_current); file && !fs::exists(*file, error) && !error)
    WriteProfile(LoadJsonFile(m_defaultFile), EntryAt(list, index).name, m_current);
}

void CDeviceProfileUI::CreateProfile() {
  CComboUI* combo = Combo();
  if (combo == nullptr || combo->GetCount() >= kMaxCreated) return;
  std::string name;
  for (int n = 1;; ++n) {
    name = "profile" + std::to_string(n);
    if (!NameTaken(name)) break;
  }
  std::string uuid;
  if (!AppendEntry(name, uuid)) return;
  Json::Value list = m_list;
  // The new entry becomes current at the next start, not now.
  list[kSelectKey] = combo->GetCount() - 1;
  WriteList(list);
  WriteProfile(LoadJsonFile(m_defaultFile), name, uuid);
}

void CDeviceProfileUI::CopyProfile() {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  const int selected = SelectedIndex();
  if (selected < 0) return;
  const std::string source = ItemText(combo, selected);
  std::string name = source + " copy";
  while (NameTaken(name)) name += " copy";
  const std::string sourceUuid = EntryAt(ReadList(), selected).uuid;
  std::string uuid;
  if (!AppendEntry(name, uuid)) return;
  WriteList(m_list);
  Json::Value document;
  if (const auto file = ProfileFile(sourceUuid)) document = LoadJsonFile(*file);
  WriteProfile(std::move(document), name, uuid);
}

void CDeviceProfileUI::ImportProfile(const fs::path& source) {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  std::error_code error;
  const auto size = fs::file_size(source, error);
  if (error || size > kMaxImportBytes) return;
  Json::Value document = LoadJsonFile(source);
  if (!document.isObject() || storedjson::Member(document, kNameKey) == nullptr ||
      storedjson::Member(document, kUuidKey) == nullptr || document[kNameKey].isNull() ||
      document[kUuidKey].isNull())
    return;
  // The file's own name and identifier are not used: the identifier could name any path.
  std::string name = source.stem().string();
  // Appended in steps: GCC 12 at -O3 warns (falsely) about the temporary of "(" + string.
  for (int n = 1; NameTaken(name); ++n) {
    name += '(';
    name += std::to_string(n);
    name += ')';
  }
  std::string uuid;
  if (!AppendEntry(name, uuid)) return;
  WriteList(m_list);
  WriteProfile(std::move(document), name, uuid);
}

void CDeviceProfileUI::ExportProfile(const fs::path& destination) {
  CComboUI* combo = Combo();
  if (combo == nullptr || SelectedIndex() < 0) return;
  const Entry entry = EntryAt(ReadList(), SelectedIndex());
  const auto file = ProfileFile(entry.uuid);
  if (!file) return;
  SaveJsonFile(destination, LoadJsonFile(*file));
}

int CDeviceProfileUI::RenameProfile(const std::string& name) {
  if (IsBlank(name)) return 2;
  CComboUI* combo = Combo();
  if (combo == nullptr) return 0;
  const int selected = SelectedIndex();
  if (selected < 0 || NameTaken(name, selected)) return 0;
  if (CControlUI* item = combo->GetItemAt(selected)) {
    item->SetText(name);
    item->SetUserData(name);
  }
  SetProfileNameText(name);
  combo->Invalidate();

  Json::Value list = ReadList();
  const Entry entry = EntryAt(list, selected);
  if (storedjson::Array(list, kListKey) != nullptr &&
      selected < static_cast<int>(list[kListKey].size()) && list[kListKey][selected].isObject())
    list[kListKey][selected][kNameKey] = name;
  WriteList(list);
  if (const auto file = ProfileFile(entry.uuid)) {
    // A profile file that cannot be read is the page's to replace; a name alone is no profile.
    Json::Value document = LoadJsonFile(*file);
    if (document.isObject()) WriteProfile(std::move(document), name, entry.uuid);
  }
  return 1;
}

void CDeviceProfileUI::DeleteProfile() {
  CComboUI* combo = Combo();
  if (combo == nullptr) return;
  const int selected = SelectedIndex();
  if (selected < 0 || combo->GetCount() < 2) return;
  const int next = selected > 0 ? selected - 1 : 0;

  Json::Value list = ReadList();
  Json::Value removed;
  list[kListKey].removeIndex(static_cast<Json::ArrayIndex>(selected), &removed);
  const std::string removedUuid = storedjson::String(removed, kUuidKey).value_or("");
  // A hand-edited list may give another entry the same identifier: its file stays with it.
  bool shared = false;
  for (int i = 0; !shared && i < static_cast<int>(list[kListKey].size()); ++i)
    shared = EntryAt(list, i).uuid == removedUuid;
  if (const auto file = shared ? std::nullopt : ProfileFile(removedUuid)) {
    std::error_code error;
    fs::remove(*file, error);
  }
  list[kSelectKey] = next;
  WriteList(list);

  // The combo selects a neighbour itself and tells the window (which loads it after its delay);
  // the store makes the new entry current at once, so nothing saves into the deleted profile.
  combo->RemoveAt(selected);
  SelectProfile(next, false);
}

void CDeviceProfileUI::ResetProfile() {
  CComboUI* combo = Combo();
  if (combo == nullptr || SelectedIndex() < 0) return;
  const Entry entry = EntryAt(ReadList(), SelectedIndex());
  const auto file = ProfileFile(entry.uuid);
  if (!file) return;
  Json::Value document = LoadJsonFile(m_defaultFile);
  Stamp(document, entry.name, entry.uuid);
  if (m_kind == kHeadsetKind) {
    // The user's own equaliser curves and their names outlive a reset.
    const Json::Value old = LoadJsonFile(*file);
    const Json::Value* oldDevices = storedjson::Array(old, "Device");
    const Json::Value* oldProfile =
        oldDevices != nullptr && !oldDevices->empty() && (*oldDevices)[0].isObject()
            ? &(*oldDevices)[0]
            : nullptr;
    for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
      const Json::Value* member = oldProfile ? storedjson::Member(*oldProfile, key) : nullptr;
      if (member == nullptr) continue;
      if (storedjson::Array(document, "Device") == nullptr) document["Device"] = Json::arrayValue;
      if (!document["Device"][0].isObject()) document["Device"][0] = Json::objectValue;
      document["Device"][0][key] = *member;
    }
  }
  SaveJsonFile(*file, document);
}

int CDeviceProfileUI::ProfileCount() {
  const Json::Value list = LoadJsonFile(ListPath());
  m_scratch = IsListDocument(list) ? list : Json::Value();
  const Json::Value* entries = storedjson::Array(m_scratch, kListKey);
  return entries != nullptr ? static_cast<int>(entries->size()) : 0;
}

fs::path CDeviceProfileUI::ProfilePathAt(int index) const {
  const std::string uuid = EntryAt(m_scratch, index).uuid;
  if (!profiles::IsPlainIdentifier(uuid)) return {};
  return m_folder / (uuid + ".Json");
}

// ---- tabs ----

void CDeviceProfileUI::SelectTabOption(int number) {
  const auto tabs = TabOptions();
  if (!tabs) return;
  const int chosen = number >= 1 && number <= kTabCount ? number - 1 : -1;
  for (int i = 0; i < kTabCount; ++i) {
    if (i == chosen) continue;
    // For a number outside the table the last option is left as it is.
    if (chosen < 0 && i == kTabCount - 1) continue;
    (*tabs)[i]->Selected(false, false);
  }
  if (chosen >= 0) (*tabs)[chosen]->Selected(true, false);
}

void CDeviceProfileUI::HideTabsByKind() {
  std::vector<int> hidden;
  switch (m_kind) {
    case 1:
      hidden = {kCursorTab};
      break;
    case 3:
    case 5:
    case kHeadsetKind:
      hidden = {kCursorTab, kMacroTab, kSystemTab, kKeyTab};
      break;
    case 4:
      hidden = {kCursorTab, kMacroTab, kKeyTab};
      break;
    default:
      break;
  }
  for (int index : hidden) {
    if (COptionUI* tab = TabOption(index)) tab->SetVisible(false);
  }
  if (m_kind == kHeadsetKind) {
    for (int index : kHeadsetTabs) {
      if (COptionUI* tab = TabOption(index)) tab->SetVisible(true);
    }
  }
}
