#include "panels/KeySetControl.h"

#include <algorithm>
#include <optional>

#include "panels/KeyTables.h"

using namespace DuiLib;

IMPLEMENT_DUICONTROL(CKeySetControlUI)

namespace {

constexpr int kKindKeyboard = 1;
constexpr const char* kModifierPrefix = "key_ComBox_check_";

const KeyAssignment& Code(const panels::NamedRow& row) {
  return row.code;
}
const KeyAssignment& Code(const KeyAssignment& row) {
  return row;
}

template <typename Table>
std::optional<int> RowOf(const Table& table, const KeyAssignment& a) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (panels::SameFunction(Code(table[i]), a)) return static_cast<int>(i);
  return std::nullopt;
}

// The row of a table at a combo's selection, as an assignment (the key index is the row's).
template <typename Table>
std::optional<KeyAssignment> RowAt(const Table& table, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::nullopt;
  return Code(table[static_cast<std::size_t>(index)]);
}

// Option k of the modifier group for a modifier row: Ctrl, Shift, Alt, Windows on either side.
int OptionOfModifierRow(int row) {
  return (row + 1) % 5 + (row + 1) / 5;
}

// A category number as a combo item's user data holds it: decimal digits only.
int CategoryNumber(const std::string& data) {
  if (data.empty()) return -1;
  int value = 0;
  for (const char ch : data) {
    if (ch < '0' || ch > '9') return -1;
    value = std::min(value * 10 + (ch - '0'), 1'000'000);
  }
  return value;
}

}  // namespace

void* CKeySetControlUI::GetInterface(std::string_view name) {
  if (name == "KeySetControl") return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

CControlUI* CKeySetControlUI::Find(std::string_view name) {
  return m_pManager ? m_pManager->FindSubControlByName(this, name) : nullptr;
}

CComboUI* CKeySetControlUI::Combo(std::string_view name) {
  CControlUI* c = Find(name);
  return c ? static_cast<CComboUI*>(c->GetInterface("Combo")) : nullptr;
}

void CKeySetControlUI::SelectSilently(CComboUI* combo, int index) {
  if (combo) combo->SelectItem(index, false, false);
}

void CKeySetControlUI::SetNumber(std::string_view edit, int value) {
  if (CControlUI* c = Find(edit)) c->SetText(std::to_string(value));
}

int CKeySetControlUI::Number(std::string_view edit) {
  CControlUI* c = Find(edit);
  if (!c) return 0;
  const std::string text = c->GetText();
  long value = 0;
  bool any = false;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      if (ch == ' ' && !any) continue;
      break;
    }
    any = true;
    value = std::min<long>(value * 10 + (ch - '0'), 1'000'000);
  }
  return any ? static_cast<int>(value) : 0;
}

void CKeySetControlUI::BindControls() {
  // Controls are looked up by name where they are used; nothing to keep.
}

void CKeySetControlUI::SetPanelDeviceKind(int kind) {
  m_kind = kind;
  if (kind != kKindKeyboard) return;
  CComboUI* combo = Combo("keyset_function_combo");
  for (const int category : {kCategoryDpi, kCategoryGunKey})
    if (const int i = CategoryItemIndex(category); combo && i >= 0)
      combo->GetItemAt(i)->SetVisible(false);
}

void CKeySetControlUI::ShowEditor(bool show) {
  if (CControlUI* c = Find("keyset_layout")) c->SetVisible(show);
}

bool CKeySetControlUI::EditorShown() {
  CControlUI* c = Find("keyset_layout");
  return c && c->IsVisible();
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) AddMacroName(name);
  SelectSilently(Combo("keyset_macro_combo"), -1);
}

void CKeySetControlUI::AddMacroName(const std::string& name) {
  m_macroNames.push_back(name);
  CComboUI* combo = Combo("keyset_macro_combo");
  if (!combo) return;
  auto* item = new CListLabelElementUI;
  item->SetFixedHeight(30);
  item->SetText(name);
  combo->Add(item);
}

void CKeySetControlUI::RemoveMacroName(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_macroNames.size()) return;
  m_macroNames.erase(m_macroNames.begin() + index);
  if (CComboUI* combo = Combo("keyset_macro_combo"); combo && index < combo->GetCount())
    combo->RemoveAt(index);
}

void CKeySetControlUI::RenameMacroName(int index, const std::string& name) {
  if (index < 0 || name.empty() || static_cast<std::size_t>(index) >= m_macroNames.size()) return;
  m_macroNames[static_cast<std::size_t>(index)] = name;
  if (CComboUI* combo = Combo("keyset_macro_combo"); combo && index < combo->GetCount())
    combo->GetItemAt(index)->SetText(name);
}

void CKeySetControlUI::LoadKey(const KeyAssignment& current, const KeyAssignment& defaults) {
  m_current = current;
  m_default = defaults;
  ShowAssignment(current);
}

void CKeySetControlUI::ShowDefault() {
  ShowAssignment(m_default);
}

void CKeySetControlUI::ShowCurrent() {
  ShowAssignment(m_current);
}

void CKeySetControlUI::SelectModifier(int k) {
  for (int i = 0; i < 5; ++i) {
    CControlUI* c = Find(kModifierPrefix + std::to_string(i));
    auto* option = c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    if (option) option->Selected(i == k, false);
  }
}

int CKeySetControlUI::SelectedModifier() {
  for (int i = 0; i < 5; ++i) {
    CControlUI* c = Find(kModifierPrefix + std::to_string(i));
    auto* option = c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
    if (option && option->IsSelected()) return i;
  }
  return -1;
}

void CKeySetControlUI::SetKeyText(std::string_view textKey) {
  std::string text;
  if (CControlUI* probe = Find("text_test")) {
    probe->SetResourceText(true);
    probe->SetText(textKey);
    text = probe->GetText();
  } else {
    text = CResourceManager::GetInstance()->GetText(textKey);
  }
  if (CControlUI* edit = Find("keyset_keyboard_text_edit")) edit->SetText(text);
}

void CKeySetControlUI::SetCommitButtonsEnabled(bool enabled) {
  for (const char* name : {"key_butt_keysave", "key_butt_keycancel", "key_butt_prosave"})
    if (CControlUI* c = Find(name)) c->SetEnabled(enabled);
}

int CKeySetControlUI::CategoryItemIndex(int category) {
  CComboUI* combo = Combo("keyset_function_combo");
  if (!combo || category < 0) return -1;
  for (int i = 0; i < combo->GetCount(); ++i)
    if (CategoryNumber(combo->GetItemAt(i)->GetUserData()) == category) return i;
  return -1;
}

int CKeySetControlUI::SelectedCategory() {
  CComboUI* combo = Combo("keyset_function_combo");
  if (!combo || combo->GetCurSel() < 0) return -1;
  return CategoryNumber(combo->GetItemAt(combo->GetCurSel())->GetUserData());
}

void CKeySetControlUI::ShowCategoryPage(int category) {
  CControlUI* c = Find("function_switch_tablayout");
  auto* tabs = c ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
  if (tabs && category >= 0 && category < tabs->GetCount()) tabs->SelectItem(category);
}

int CKeySetControlUI::CategoryOf(const KeyAssignment& a) const {
  if (panels::SameFunction(a, m_default)) return kCategoryDefault;
  switch (a.type) {
    case panels::kTypeMouseButton:
      return 1;
    case panels::kTypeMouseSwing:
      return 2;
    case panels::kTypeMouseWheel:
      return 3;
    case panels::kTypeDpi:
      return kCategoryDpi;
    case panels::kTypeRapidFire:
      return 5;
    case panels::kTypeKey:
      return a.param1 > 128 ? 11 : kCategoryKeyboard;
    case panels::kTypeMedia:
      return 7;
    case panels::kTypeSystem:
      return 8;
    case panels::kTypeMacro:
    case panels::kTypeMacroRepeated:
      return kCategoryMacro;
    case panels::kTypeGunKey:
      return kCategoryGunKey;
    case panels::kTypeCombination:
      return 11;
    default:
      return -1;
  }
}

void CKeySetControlUI::ShowAssignment(const KeyAssignment& a) {
  const int category = CategoryOf(a);
  const int i = CategoryItemIndex(category);
  if (i < 0) {
    ShowEditor(false);
    return;
  }
  // The section's page shows first: a combo on a hidden page takes no selection.
  ShowEditor(true);
  SelectSilently(Combo("keyset_function_combo"), i);
  ShowCategoryPage(category);
  if (category != kCategoryDefault) {
    switch (a.type) {
      case panels::kTypeMouseButton:
        if (const auto row = RowOf(panels::MouseButtonTable, a))
          SelectSilently(Combo("keyset_mousekey_combo"), *row);
        break;
      case panels::kTypeMouseSwing:
        SetNumber("keyset_mouseswing_delay_edit", a.param1 >> 4);
        SetNumber("keyset_mouseswing_speed_edit", a.param1 & 0x0F);
        SetNumber("keyset_mouseswing_num_edit", a.param2 & 0x7F);
        SelectSilently(Combo("keyset_mouseswing_combo"), (a.param2 & 0x80) ? 1 : 0);
        break;
      case panels::kTypeMouseWheel:
        SetNumber("keyset_mousewheel_delay_edit", a.param1 >> 4);
        SetNumber("keyset_mousewheel_speed_edit", a.param1 & 0x0F);
        if (a.param2 & 0x80) {
          SetNumber("keyset_mousewheel_num_edit", 128 - (a.param2 & 0x7F));
          SelectSilently(Combo("keyset_mousewheel_combo"), 1);
        } else {
          SetNumber("keyset_mousewheel_num_edit", a.param2);
          SelectSilently(Combo("keyset_mousewheel_combo"), 0);
        }
        break;
      case panels::kTypeDpi:
        if (const auto row = RowOf(panels::DpiFunctionTable, a))
          SelectSilently(Combo("keyset_mousedpi_combo"), *row);
        break;
      case panels::kTypeRapidFire:
        SetNumber("keyset_mousefire_interval_edit", a.param1);
        SetNumber("keyset_mousefire_num_edit", a.param2);
        break;
      case panels::kTypeKey:
        if (a.param1 == 0) {
          if (const auto row = panels::KeyRowOfUsage(a.param2); row && a.param2 != 0) {
            SelectModifier(0);
            SetKeyText(panels::KeyCodeTable[static_cast<std::size_t>(*row)].textKey);
          } else {
            SelectModifier(-1);
            if (CControlUI* edit = Find("keyset_keyboard_text_edit")) edit->SetText("");
            m_current.param1 = 0;
            m_current.param2 = 0;
          }
        } else if (a.param1 <= 128) {
          int option = 0;
          for (int r = 0; r < 8; ++r)
            if (panels::KeyCodeTable[static_cast<std::size_t>(r)].code.param1 == a.param1)
              option = OptionOfModifierRow(r);
          SelectModifier(option);
          if (a.param2 == 0) {
            // A modifier alone: no key beside it.
            if (CControlUI* edit = Find("keyset_keyboard_text_edit")) edit->SetText("");
          } else if (const auto row = panels::KeyRowOfUsage(a.param2)) {
            SetKeyText(panels::KeyCodeTable[static_cast<std::size_t>(*row)].textKey);
          }
        } else {
          if (const auto row = RowOf(panels::CombinationKeyTable, a))
            SelectSilently(Combo("keyset_combokey_combo"), *row);
        }
        break;
      case panels::kTypeMedia:
        if (const auto row = RowOf(panels::MediaKeyTable, a))
          SelectSilently(Combo("keyset_media_combo"), *row);
        break;
      case panels::kTypeSystem:
        if (const auto row = RowOf(panels::SystemKeyTable, a))
          SelectSilently(Combo("keyset_system_combo"), *row);
        break;
      case panels::kTypeMacro: {
        CComboUI* macros = Combo("keyset_macro_combo");
        CComboUI* over = Combo("keyset_macro_over_combo");
        if (macros && a.param1 < macros->GetCount()) {
          SelectSilently(macros, a.param1);
          // A combo takes an index past its end as its last item: modes 0-3 only.
          SelectSilently(over, a.param2 <= 3 ? a.param2 : -1);
        } else {
          SelectSilently(macros, -1);
          SelectSilently(over, -1);
        }
        if (CControlUI* cycle = Find("keyset_macro_cycle_layout")) cycle->SetVisible(false);
        break;
      }
      case panels::kTypeMacroRepeated: {
        CComboUI* macros = Combo("keyset_macro_combo");
        const bool valid = macros && a.param1 < macros->GetCount();
        SelectSilently(macros, valid ? a.param1 : -1);
        if (CControlUI* cycle = Find("keyset_macro_cycle_layout")) cycle->SetVisible(valid);
        SetNumber("keyset_macro_cycle_edit", a.param2);
        SelectSilently(Combo("keyset_macro_over_combo"), 4);
        break;
      }
      case panels::kTypeGunKey:
        if (CComboUI* gun = Combo("keyset_gunkey_combo"))
          SelectSilently(gun, a.param1 < gun->GetCount() ? a.param1 : -1);
        break;
      case panels::kTypeCombination:
        break;
      default:
        break;
    }
  }
}

KeyAssignment CKeySetControlUI::BuildAssignment() {
  KeyAssignment a = m_current;
  const auto fromTable = [&](auto& table, std::string_view comboName) {
    CComboUI* combo = Combo(comboName);
    // A section never chosen for this key starts at its first item.
    if (combo && combo->GetCurSel() < 0 && combo->GetCount() > 0) SelectSilently(combo, 0);
    if (const auto row = RowAt(table, combo ? combo->GetCurSel() : -1)) {
      a.type = row->type;
      a.param1 = row->param1;
      a.param2 = row->param2;
    }
  };
  const auto direction = [&](std::string_view comboName) {
    CComboUI* combo = Combo(comboName);
    if (combo && combo->GetCurSel() < 0 && combo->GetCount() > 0) SelectSilently(combo, 0);
    return combo ? combo->GetCurSel() : 0;
  };
  switch (SelectedCategory()) {
    case 1:
      fromTable(panels::MouseButtonTable, "keyset_mousekey_combo");
      break;
    case kCategoryDpi:
      fromTable(panels::DpiFunctionTable, "keyset_mousedpi_combo");
      break;
    case 7:
      fromTable(panels::MediaKeyTable, "keyset_media_combo");
      break;
    case 8:
      fromTable(panels::SystemKeyTable, "keyset_system_combo");
      break;
    case 11:
      fromTable(panels::CombinationKeyTable, "keyset_combokey_combo");
      break;
    case 2: {
      a.type = panels::kTypeMouseSwing;
      a.param1 = static_cast<std::uint8_t>((Number("keyset_mouseswing_delay_edit") & 0x0F) << 4 |
                                           (Number("keyset_mouseswing_speed_edit") & 0x0F));
      const int count = Number("keyset_mouseswing_num_edit") & 0x7F;
      a.param2 =
          static_cast<std::uint8_t>(count | (direction("keyset_mouseswing_combo") == 1 ? 0x80 : 0));
      break;
    }
    case 3: {
      a.type = panels::kTypeMouseWheel;
      a.param1 = static_cast<std::uint8_t>((Number("keyset_mousewheel_delay_edit") & 0x0F) << 4 |
                                           (Number("keyset_mousewheel_speed_edit") & 0x0F));
      const int count = Number("keyset_mousewheel_num_edit");
      a.param2 = direction("keyset_mousewheel_combo") == 1
                     ? static_cast<std::uint8_t>((128 - count) | 0x80)
                     : static_cast<std::uint8_t>(count & 0x7F);
      break;
    }
    case 5:
      a.type = panels::kTypeRapidFire;
      a.param1 = static_cast<std::uint8_t>(Number("keyset_mousefire_interval_edit"));
      a.param2 = static_cast<std::uint8_t>(Number("keyset_mousefire_num_edit"));
      break;
    case kCategoryKeyboard: {
      a.type = panels::kTypeKey;
      const int k = SelectedModifier();
      a.param1 = k >= 1 && k <= 4 ? static_cast<std::uint8_t>(1 << (k - 1)) : 0;
      CControlUI* edit = Find("keyset_keyboard_text_edit");
      if (!edit || edit->GetText().empty()) a.param2 = 0;
      break;
    }
    case kCategoryMacro: {
      CComboUI* macros = Combo("keyset_macro_combo");
      const int r = macros ? macros->GetCurSel() : -1;
      const int n = macros ? macros->GetCount() : 0;
      if (r < 0 || n == 0) break;
      a.param1 = static_cast<std::uint8_t>(r);
      CComboUI* over = Combo("keyset_macro_over_combo");
      const int m = over ? over->GetCurSel() : -1;
      if (m == 4) {
        a.type = panels::kTypeMacroRepeated;
        a.param2 = static_cast<std::uint8_t>(Number("keyset_macro_cycle_edit"));
      } else {
        a.type = panels::kTypeMacro;
        a.param2 = static_cast<std::uint8_t>(std::max(m, 0));
      }
      break;
    }
    case kCategoryGunKey: {
      CComboUI* gun = Combo("keyset_gunkey_combo");
      a.type = panels::kTypeGunKey;
      a.param1 = static_cast<std::uint8_t>(std::max(gun ? gun->GetCurSel() : 0, 0));
      a.param2 = 0;
      break;
    }
    default:
      a.type = m_default.type;
      a.param1 = m_default.param1;
      a.param2 = m_default.param2;
      break;
  }
  m_current = a;
  return a;
}

void CKeySetControlUI::OnCategoryChosen() {
  const int c = SelectedCategory();
  ShowCategoryPage(c);
  if (c == kCategoryKeyboard) {
    if (CControlUI* edit = Find("keyset_keyboard_text_edit")) edit->SetText("");
    SelectModifier(-1);
  }
}

void CKeySetControlUI::OnMacroOverChosen() {
  CComboUI* over = Combo("keyset_macro_over_combo");
  if (CControlUI* cycle = Find("keyset_macro_cycle_layout"))
    cycle->SetVisible(over && over->GetCurSel() == 4);
}

bool CKeySetControlUI::CaptureKey(const hook::KeyEvent& event) {
  if (event.scanCode > 0xFF) return false;
  const auto row =
      panels::KeyRowOfScanCode(static_cast<std::uint8_t>(event.scanCode), event.extended);
  if (!row) return false;
  const KeyAssignment& code = panels::KeyCodeTable[*row].code;
  if (code.type != panels::kTypeKey) return false;
  if (*row < 8) {
    SelectModifier(OptionOfModifierRow(static_cast<int>(*row)));
    if (CControlUI* edit = Find("keyset_keyboard_text_edit")) edit->SetText("");
    m_current.type = panels::kTypeKey;
    m_current.param1 = code.param1;
    m_current.param2 = 0;
    return true;
  }
  if (SelectedModifier() < 0) SelectModifier(0);
  SetKeyText(panels::KeyCodeTable[*row].textKey);
  const int k = SelectedModifier();
  m_current.type = panels::kTypeKey;
  m_current.param1 = k >= 1 && k <= 4 ? static_cast<std::uint8_t>(1 << (k - 1)) : 0;
  m_current.param2 = code.param2;
  return true;
}
