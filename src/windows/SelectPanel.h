#pragma once
// The panel under a device picture: dragging a rectangle over it selects the key buttons the
// rectangle touches and reports "click_select_end" when the drag ends.
#include "platform/dui/UIlib.h"

class CSelectPanelUI : public DuiLib::CVerticalLayoutUI {
 public:
  DECLARE_DUICONTROL(CSelectPanelUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;

  void DoEvent(DuiLib::TEventUI& event) override;
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;
  bool PaintsOverChildren() const override { return true; }

  bool IsDragging() const { return dragging_; }
  // Between the press point and the pointer, whichever way the drag went.
  const DuiLib::RECT& GetSelectionRect() const { return selection_; }

 private:
  void SelectTouchedButtons();

  bool armed_ = false;
  bool dragging_ = false;
  DuiLib::POINT start_{};
  DuiLib::POINT current_{};
  DuiLib::RECT selection_{};
};
