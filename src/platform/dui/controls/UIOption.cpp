#include "platform/dui/controls/UIOption.h"

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"

namespace DuiLib {
namespace {

std::weak_ptr<bool> AliveToken(CPaintManagerUI* pm) {
  return pm->GetImpl()->alive;
}

}  // namespace

std::string_view COptionUI::GetClass() const {
  return "OptionUI";
}

void* COptionUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Option") return this;
  return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CButtonUI::SetManager(pManager, pParent, bInit);
  if (bInit && !m_sGroupName.empty() && m_pManager != nullptr)
    m_pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(std::string_view pStrGroupName) {
  if (m_sGroupName == pStrGroupName) return;
  if (!m_sGroupName.empty() && m_pManager != nullptr)
    m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = pStrGroupName;
  if (!m_sGroupName.empty() && m_pManager != nullptr)
    m_pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_pManager != nullptr) {
    const auto guard = AliveToken(m_pManager);
    if (m_bSelected && !m_sGroupName.empty()) {
      if (const auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
        const std::vector<CControlUI*> members = *group;
        for (CControlUI* member : members) {
          if (member == this) continue;
          if (auto* option = dynamic_cast<COptionUI*>(member))
            option->Selected(false, bTriggerEvent);
          if (guard.expired()) return;
        }
      }
    }
    if (bTriggerEvent) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    if (guard.expired()) return;
  }
  Invalidate();
}

bool COptionUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager != nullptr) {
    const auto guard = AliveToken(m_pManager);
    if (!CButtonUI::Activate() || guard.expired()) return true;
    if (!m_sGroupName.empty())
      Selected(true);
    else
      Selected(!m_bSelected);
    return true;
  }
  if (!m_sGroupName.empty())
    Selected(true);
  else
    Selected(!m_bSelected);
  return true;
}

void COptionUI::SetEnabled(bool bEnable) {
  CButtonUI::SetEnabled(bEnable);
}

void COptionUI::SetSelectedImage(std::string_view s) {
  m_sSelectedImage = s;
  Invalidate();
}
void COptionUI::SetSelectedHotImage(std::string_view s) {
  m_sSelectedHotImage = s;
  Invalidate();
}
void COptionUI::SetSelectedTextColor(DWORD c) {
  m_dwSelectedTextColor = c;
  Invalidate();
}
void COptionUI::SetSelectedBkColor(DWORD c) {
  m_dwSelectedBkColor = c;
  Invalidate();
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("group")) {
    SetGroup(value);
  } else if (is("selected")) {
    // Layout state: applied quietly, before anyone listens.
    Selected(ParseBool(value), false);
  } else if (is("selectedimage")) {
    SetSelectedImage(value);
  } else if (is("selectedhotimage")) {
    SetSelectedHotImage(value);
  } else if (is("selectedforeimage")) {
    m_sSelectedForeImage = value;
  } else if (is("selectedbkcolor")) {
    if (const auto c = ParseColor(value)) SetSelectedBkColor(*c);
  } else if (is("selectedtextcolor")) {
    if (const auto c = ParseColor(value)) SetSelectedTextColor(*c);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sSelectedHotImage.empty() &&
        DrawImage(hDC, m_sSelectedHotImage)) {
    } else if (!m_sSelectedImage.empty() && DrawImage(hDC, m_sSelectedImage)) {
    } else if (m_dwSelectedBkColor != 0) {
      PaintStateColor(hDC, m_dwSelectedBkColor);
    } else {
      CButtonUI::PaintStatusImage(hDC);
      return;
    }
    if (!m_sSelectedForeImage.empty())
      DrawImage(hDC, m_sSelectedForeImage);
    else
      PaintForeImage(hDC);
    return;
  }
  CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::PaintText(HDC hDC) {
  if (!m_bSelected || m_dwSelectedTextColor == 0 || !IsEnabled()) {
    CButtonUI::PaintText(hDC);
    return;
  }
  const std::string text = GetText();
  if (text.empty()) return;
  RECT rc = m_rcItem;
  const RECT pad = GetTextPadding();
  rc.left += pad.left;
  rc.right -= pad.right;
  rc.top += pad.top;
  rc.bottom -= pad.bottom;
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, m_dwSelectedTextColor, m_iFont, m_uTextStyle);
}

}  // namespace DuiLib
