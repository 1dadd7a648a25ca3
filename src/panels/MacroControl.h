#pragma once
// The macro panel of a keyboard or mouse page: the device's macro list ("macro.config" and one
// ".mac" file per macro in the device's folder), the events of the selected macro as rows of an
// action list, and their recording from the desktop.
#include <json/json.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dui/UIlib.h"
#include "platform/hook/InputHook.h"
#include "profiles/MacroFiles.h"

class CMacroControlUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CMacroControlUI)
  static constexpr int kMaxMacros = 50;
  static constexpr int kMaxRecordedRows = 4000;
  static constexpr DuiLib::UINT kScrollTimer = 4101;

  // Hook modes: what the recorder does with an event.
  static constexpr int kModeSingleKey = 1;
  static constexpr int kModeAppend = 4;
  static constexpr int kModeBefore = 8;
  static constexpr int kModeAfter = 16;
  static constexpr int kModeReplace = 32;
  // Delay modes of a recording.
  static constexpr int kDelayMeasured = 1;
  static constexpr int kDelayConstant = 2;
  static constexpr int kDelayNone = 3;

  // Results of the list operations that the user must hear about.
  enum class Refusal { None, Full, ListBroken, NotAMacro, WriteFailed };

  CMacroControlUI();
  std::string_view GetClass() const override { return "MacroControl"; }
  void* GetInterface(std::string_view name) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // ---- the list and the files ----
  void SetMacroFolder(std::filesystem::path folder);
  const std::filesystem::path& MacroFolder() const { return m_folder; }
  void LoadMacroList();
  std::vector<std::string> MacroNameList() const { return m_names; }
  int CurrentMacroIndex();
  std::string CreateMacro();
  std::pair<std::string, int> RenameMacro();
  int DeleteMacroEntry();
  std::string ImportMacro(const std::filesystem::path& source);
  int ExportMacro(const std::filesystem::path& destination);
  int SaveMacro();
  void LoadMacroEvents();
  // Why the last create, import, export or save did nothing.
  Refusal LastRefusal() const { return m_refusal; }

  // ---- the action list ----
  int RowCount();
  int SelectedRow();
  void SelectRow(int index);
  // The event of a row as stored in its user data, with the delay its edit shows.
  Json::Value RowEvent(int index);
  std::string RowDelayText(int index);
  // "macro_btn_up", "macro_btn_down", "macro_btn_uptop", "macro_btn_downbottom".
  bool MoveRow(std::string_view button);
  bool DeleteRow();
  void DeleteAllRows();
  // A mouse button from the menu ("left_down" ... "back_click"); false for an unknown command.
  bool InsertMouseButton(std::string_view command);
  // A pointer move from "macro_inset_move<dir>key_btn".
  bool InsertMouseMove(std::string_view button);

  // ---- recording ----
  void StartRecording(int hookMode, int delayMode);
  void StopRecording();
  bool IsRecording() const { return m_recording; }
  int RecordingMode() const { return m_hookMode; }
  bool ConstantTimeChecked();
  void OnHookKey(int hookMode, const hook::KeyEvent& event);
  void OnHookButton(int hookMode, const hook::ButtonEvent& event);
  // Tells the user why recording cannot hear the desktop (nothing shown for Unavailable::None).
  void ShowHookProblem(hook::Unavailable reason);
  // The clock of the measured delays (milliseconds); tests replace it.
  void SetTickSource(std::function<std::uint32_t()> tick) { m_tick = std::move(tick); }

 private:
  struct Recorded {
    int type = 0;
    int button = 0;
    bool down = false;
    std::string textKey;
    bool keyboard = false;
  };

  void BindControls();
  DuiLib::CListUI* NameList();
  DuiLib::CListUI* ActionList();
  DuiLib::CControlUI* Find(std::string_view name);
  void SetEditing(bool enabled);
  void ClearRows();
  DuiLib::CControlUI* BuildRow(const Json::Value& event);
  void SetRowDelay(DuiLib::CControlUI* row, const Json::Value& delay);
  void SetRowKey(DuiLib::CControlUI* row, const Recorded& what);
  void ApplyStyle(DuiLib::CControlUI* control, const char* style);
  std::uint16_t NextDelay();
  int SlotOf(int hookMode) const;
  void Record(int hookMode, const Recorded& what);
  void InsertByHand(const Json::Value& event);
  void ScrollToSelectionSoon();
  void LockForRecording(bool recording);
  int ReadConstantDelayEdit();
  std::filesystem::path MacroPath(int index);
  // The list as it is on disk; nothing (and the refusal noted) when it cannot be read.
  std::optional<profiles::MacroList> UsableList();

  DuiLib::CListUI* m_nameList = nullptr;
  DuiLib::CListUI* m_actionList = nullptr;
  DuiLib::CControlUI* m_stopButton = nullptr;
  std::filesystem::path m_folder;
  std::vector<std::string> m_names;
  Refusal m_refusal = Refusal::None;

  bool m_recording = false;
  int m_hookMode = 0;
  int m_delayMode = kDelayMeasured;
  int m_constantDelay = 50;
  std::uint32_t m_lastTick = 0;
  std::array<std::optional<std::pair<std::uint16_t, bool>>, 4> m_lastKey;
  std::array<std::optional<std::pair<hook::MouseButton, bool>>, 4> m_lastMouse;
  std::function<std::uint32_t()> m_tick;
};
