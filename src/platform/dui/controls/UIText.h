#pragma once
// CTextUI: text that wraps over several lines.
#include "platform/dui/controls/UILabel.h"

namespace DuiLib {

// Without a fixed height it is as tall as its text.
class CTextUI : public CLabelUI {
 public:
  CTextUI();
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

}  // namespace DuiLib
