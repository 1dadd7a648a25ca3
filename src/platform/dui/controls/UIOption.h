#pragma once
// COptionUI: a button that stays selected; options of one group (per window) exclude each other.
#include <string>

#include "platform/dui/controls/UIButton.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;

  const std::string& GetGroup() const { return m_sGroupName; }
  void SetGroup(std::string_view pStrGroupName);
  bool IsSelected() const { return m_bSelected; }
  // Nothing when unchanged. Selecting deselects the group's other options (with the same trigger
  // flag); "selectchanged" goes out when bTriggerEvent. Sends no click, switches no tab.
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  const std::string& GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedImage(std::string_view pStrImage);
  void SetSelectedHotImage(std::string_view pStrImage);
  void SetSelectedTextColor(DWORD dwTextColor);
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedBkColor(DWORD dwBkColor);
  DWORD GetSelectBkColor() const { return m_dwSelectedBkColor; }

  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  bool m_bSelected = false;
  std::string m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  std::string m_sSelectedImage;
  std::string m_sSelectedHotImage;
  std::string m_sSelectedForeImage;
};

}  // namespace DuiLib
