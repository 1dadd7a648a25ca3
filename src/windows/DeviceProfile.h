#pragma once
// The profile store panel of a device page: the device's list of named profiles ("ProfileList.ini"
// in the device's data folder), which of them is current, and the profile files behind them. It
// copies and stamps profile documents but never interprets them.
#include <json/json.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dui/UIlib.h"

class CDeviceProfileUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DECLARE_DUICONTROL(CDeviceProfileUI)
  static constexpr int kMaxCreated = 50;  // CreateProfile stops here; copy and import do not
  static constexpr int kTabCount = 8;

  std::string_view GetClass() const override { return "DeviceProfile"; }
  void* GetInterface(std::string_view name) override;
  // A combo on a hidden page cannot take a selection: the panel gives it once it is shown.
  void SetInternVisible(bool visible = true) override;

  void SetDeviceKind(int kind) { m_kind = kind; }
  int DeviceKind() const { return m_kind; }
  void SetProfilePaths(std::filesystem::path folder, std::filesystem::path defaultFile);

  // Reads (or makes) the list, fills the combo, selects the stored current profile and hides the
  // tabs the device kind has no use for.
  void LoadProfileList();
  void SelectProfile(int index, bool raise);
  int CurrentProfileIndex();
  std::string ProfileNameText();
  void SetProfileNameText(const std::string& text);
  // Empty when the current entry's identifier cannot name a file.
  const std::string& CurrentProfileUuid() const { return m_current; }

  void CreateProfile();
  void DeleteProfile();
  void CopyProfile();
  void ResetProfile();
  // 1 done, 0 the name belongs to another entry, 2 the name is blank.
  int RenameProfile(const std::string& name);
  void ImportProfile(const std::filesystem::path& source);
  void ExportProfile(const std::filesystem::path& destination);

  // Every profile file of the device, read from the list file without touching the loaded list.
  int ProfileCount();
  // Empty for an index out of range or an entry whose identifier cannot name a file.
  std::filesystem::path ProfilePathAt(int index) const;

  void SelectTabOption(int number);
  void SetProfileMenuVisible(bool visible);
  bool IsProfileMenuVisible();

  std::filesystem::path ListPath() const { return m_folder / "ProfileList.ini"; }

 private:
  struct Entry {
    std::string name, uuid;
  };

  DuiLib::CComboUI* Combo();
  // The combo's selection, or the one it is to take when shown; -1 for none.
  int SelectedIndex();
  DuiLib::CControlUI* NameEdit();
  DuiLib::CControlUI* MenuLayout();
  // The eight tab options of the page, or nothing while one is missing.
  std::optional<std::array<DuiLib::COptionUI*, kTabCount>> TabOptions();
  DuiLib::COptionUI* TabOption(int index);
  // The named control nearest to the panel: inside it first, then in each ancestor in turn, so
  // that on a window with several pages each panel finds its own page's controls.
  DuiLib::CControlUI* FindNear(std::string_view name);

  // The list file as it is now; when it does not hold a list any more, the loaded list.
  Json::Value ReadList() const;
  void WriteList(const Json::Value& list);
  static Entry EntryAt(const Json::Value& list, int index);
  static void FillEntry(Json::Value& list, int index, const std::string& name,
                        const std::string& uuid);
  // The file of an identifier; nothing when the identifier is not a plain file name.
  std::optional<std::filesystem::path> ProfileFile(const std::string& uuid) const;
  // A fresh identifier that no entry and no file of the folder uses; empty when none was found.
  std::string NewIdentifier(const Json::Value& list) const;
  bool NameTaken(const std::string& name, int except = -1);
  // Appends an entry to the combo and the list file; false (and nothing changed) without a free
  // identifier. The new identifier goes to uuid.
  bool AppendEntry(const std::string& name, std::string& uuid);
  // Writes document, stamped with name and identifier, as the profile's file.
  void WriteProfile(Json::Value document, const std::string& name, const std::string& uuid);
  // The entries of a list that was lost, from the profile files still in the folder.
  Json::Value RebuildList() const;
  void HideTabsByKind();

  int m_kind = 0;
  std::filesystem::path m_folder, m_defaultFile;
  std::string m_current;
  Json::Value m_list, m_scratch;
  int m_pendingSelect = -1;    // selected while the panel was hidden
  bool m_listWritable = true;  // false when an unusable list could not be moved aside
  DuiLib::CComboUI* m_combo = nullptr;
  DuiLib::CControlUI* m_nameEdit = nullptr;
  DuiLib::CControlUI* m_menu = nullptr;
  std::array<DuiLib::COptionUI*, kTabCount> m_tabs{};
};
