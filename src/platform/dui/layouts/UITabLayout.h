#pragma once
// CTabLayoutUI: children shown one page at a time.
#include "platform/dui/core/UIContainer.h"

namespace DuiLib {

// Shows one child (page) at a time. The first visible child added becomes the current page;
// children added after it are hidden.
class CTabLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const { return m_iCurSel; }
  // Out of range: false. The current page: true and nothing else. Otherwise shows the page,
  // hides the others and sends "tabselect" (new, old).
  virtual bool SelectItem(int iIndex, bool bTriggerEvent = true);
  virtual bool SelectItem(CControlUI* pControl, bool bTriggerEvent = true);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;

 protected:
  int m_iCurSel = -1;
};

}  // namespace DuiLib
