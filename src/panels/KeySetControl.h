#pragma once
// The key assignment panel of a keyboard or mouse page: shows the function of the chosen key,
// lets the user pick another one by category, and gives the new assignment back to the page.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dui/UIlib.h"
#include "platform/hook/InputHook.h"
#include "profiles/ProfileData.h"

class CKeySetControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CKeySetControlUI)
  static constexpr int kCategoryCount = 12;
  static constexpr int kCategoryDefault = 0;
  static constexpr int kCategoryDpi = 4;
  static constexpr int kCategoryKeyboard = 6;
  static constexpr int kCategoryMacro = 9;
  static constexpr int kCategoryGunKey = 10;

  std::string_view GetClass() const override { return "KeySetControl"; }
  void* GetInterface(std::string_view name) override;

  void BindControls();
  void SetPanelDeviceKind(int kind);
  int PanelDeviceKind() const { return m_kind; }
  void ShowEditor(bool show);
  bool EditorShown();
  void SetMacroNames(const std::vector<std::string>& names);
  void AddMacroName(const std::string& name);
  void RemoveMacroName(int index);
  void RenameMacroName(int index, const std::string& name);

  void LoadKey(const KeyAssignment& current, const KeyAssignment& defaults);
  void ShowDefault();
  void ShowCurrent();
  void SetCurrent(const KeyAssignment& a) { m_current = a; }
  const KeyAssignment& Current() const { return m_current; }
  const KeyAssignment& Default() const { return m_default; }
  void ShowAssignment(const KeyAssignment& a);
  KeyAssignment BuildAssignment();
  void SelectModifier(int k);
  int SelectedModifier();
  void SetKeyText(std::string_view textKey);
  void SetCommitButtonsEnabled(bool enabled);
  int CategoryItemIndex(int category);
  // The category of the selected "keyset_function_combo" item; -1 when none.
  int SelectedCategory();

  // "keyset_function_combo" chose a category: its page shows (the keyboard section starts empty).
  void OnCategoryChosen();
  // "keyset_macro_over_combo" chose a repeat mode.
  void OnMacroOverChosen();
  // A key from the desktop hook while the key field has the focus; true when the panel now shows
  // a new assignment to commit.
  bool CaptureKey(const hook::KeyEvent& event);

 private:
  DuiLib::CControlUI* Find(std::string_view name);
  DuiLib::CComboUI* Combo(std::string_view name);
  void SelectSilently(DuiLib::CComboUI* combo, int index);
  void SetNumber(std::string_view edit, int value);
  int Number(std::string_view edit);
  void ShowCategoryPage(int category);
  // The category that shows an assignment; -1 for none.
  int CategoryOf(const KeyAssignment& a) const;

  KeyAssignment m_current;
  KeyAssignment m_default;
  int m_kind = 0;
  std::vector<std::string> m_macroNames;
};
