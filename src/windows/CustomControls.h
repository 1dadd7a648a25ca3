#pragma once
// Controls of the program that only draw: a circular progress, a bar chart, image buttons, the
// recording button, list items and a placeholder host.
#include <vector>

#include "platform/dui/UIlib.h"

// A progress value drawn as an arc around its centre, the value in the middle.
class CCircleProgressUI : public DuiLib::CProgressUI {
 public:
  DECLARE_DUICONTROL(CCircleProgressUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  void PaintStatusImage(DuiLib::HDC hDC) override;
  void PaintText(DuiLib::HDC hDC) override;
};

// Vertical bars, one per value (0-100), side by side.
class CChartViewUI : public DuiLib::CControlUI {
 public:
  DECLARE_DUICONTROL(CChartViewUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  void SetValues(std::vector<int> values);
  const std::vector<int>& GetValues() const { return values_; }
  void SetAttribute(std::string_view name, std::string_view value) override;
  void PaintStatusImage(DuiLib::HDC hDC) override;

 private:
  std::vector<int> values_;
  DuiLib::DWORD barColor_ = 0xFF22C7E8;
};

// A place in a layout that another window's content can fill; draws nothing of its own.
class CWndUI : public DuiLib::CControlUI {
 public:
  DECLARE_DUICONTROL(CWndUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
};

// A button that shows the hand cursor over it.
class CHandImgButtonUI : public DuiLib::CButtonUI {
 public:
  DECLARE_DUICONTROL(CHandImgButtonUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
};

// An option that shows the hand cursor over it.
class CHandImgSelectButtonUI : public DuiLib::COptionUI {
 public:
  DECLARE_DUICONTROL(CHandImgSelectButtonUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
};

// The radio button of a macro row: an option drawn as a ring, filled when selected.
class CRedioMacroButtonUI : public DuiLib::COptionUI {
 public:
  DECLARE_DUICONTROL(CRedioMacroButtonUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  void PaintStatusImage(DuiLib::HDC hDC) override;
};

// The recording button: a round button with a dot, red while recording (selected).
class CAudioRecordUI : public DuiLib::COptionUI {
 public:
  DECLARE_DUICONTROL(CAudioRecordUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  void PaintStatusImage(DuiLib::HDC hDC) override;
};

// A row of the shared-profile list.
class CCloudShareListItemUI : public DuiLib::CListContainerElementUI {
 public:
  DECLARE_DUICONTROL(CCloudShareListItemUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
};

// A row of the update information list.
class CUpdateInfoListItemUI : public DuiLib::CListContainerElementUI {
 public:
  DECLARE_DUICONTROL(CUpdateInfoListItemUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
};
