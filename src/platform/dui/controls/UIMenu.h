#pragma once
// CMenuWnd: a popup menu built from menu XML (a Menu element of MenuElement items: name, text,
// userdata, icon, checkitem, line; nested items make a submenu), opened at a screen point with an
// alignment. Releasing the mouse over an item without a submenu (or Enter on it) posts
// WM_MENUCLICK to the main window with wParam = a MenuCmd record, then closes the menus; Esc and a
// click elsewhere close them too.
#include <map>
#include <memory>
#include <string>

#include "platform/dui/controls/UIList.h"
#include "platform/dui/core/UIBase.h"
#include "platform/dui/core/UIManager.h"

namespace DuiLib {

struct MenuCmd {
  std::string szName;
  std::string szUserData;
  std::string szText;
  bool bChecked = false;
};

// The record of a WM_MENUCLICK message, handed over to the receiver, who then owns it. Null when
// wParam is not a record a menu posted, or one taken already: nothing else is ever freed.
std::unique_ptr<MenuCmd> TakeMenuCmd(WPARAM wParam);

enum MenuAlignment {
  eMenuAlignment_Left = 1 << 1,    // the point is the menu's left edge
  eMenuAlignment_Top = 1 << 2,     // the point is the menu's top edge
  eMenuAlignment_Right = 1 << 3,   // the point is the menu's right edge
  eMenuAlignment_Bottom = 1 << 4,  // the point is the menu's bottom edge
};

class CMenuWnd;

class CMenuUI : public CListUI {
 public:
  CMenuUI();
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;
  // The size the menu needs: the widest item and all items' heights.
  SIZE EstimateSize(SIZE szAvailable) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
};

class CMenuElementUI : public CListContainerElementUI {
 public:
  CMenuElementUI();
  ~CMenuElementUI() override;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view pstrName) override;

  bool IsLine() const { return m_bLine; }
  void SetLine(bool bLine);
  bool GetCheckItem() const { return m_bCheckItem; }
  void SetCheckItem(bool bCheckItem) { m_bCheckItem = bCheckItem; }
  bool GetChecked() const { return m_bChecked; }
  void SetChecked(bool bChecked);
  void SetIcon(std::string_view pstrIcon);
  // Items nested in this one: its submenu.
  bool HasSubMenu() const;
  std::vector<CMenuElementUI*> SubItems() const;

  bool Activate() override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(std::string_view pstrName, std::string_view pstrValue) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr) override;
  bool PaintsOverChildren() const override { return true; }

 private:
  friend class CMenuWnd;
  void Choose();
  void OpenSubMenu();

  bool m_bLine = false;
  bool m_bCheckItem = false;
  bool m_bChecked = false;
  std::string m_sIcon;
  DWORD m_dwLineColor = 0xFF3A3F4B;
  CMenuWnd* m_pSubMenu = nullptr;
};

class CMenuWnd : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
 public:
  // A new menu window, shown; it deletes itself when it closes. pOwner is the item of a submenu
  // (null for a menu of its own); xml is menu XML text, a resource id or a file.
  static CMenuWnd* CreateMenu(CMenuElementUI* pOwner, std::string_view xml, POINT point,
                              CPaintManagerUI* pMainPaintManager,
                              std::map<std::string, bool>* pMenuCheckInfo = nullptr,
                              DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);
  // Closes every open menu (at the next turn of the event loop).
  static void DestroyMenu();
  // The open menus, outermost first.
  static std::vector<CMenuWnd*> OpenMenus();

  CMenuUI* GetMenuUI() const { return m_pLayout; }
  CPaintManagerUI* GetManager() { return &m_pm; }

  std::string_view GetWindowClassName() const override { return "MenuWnd"; }
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  CControlUI* CreateControl(std::string_view pstrClass) override;

 private:
  friend class CMenuElementUI;
  CMenuWnd() = default;
  ~CMenuWnd() override;
  bool Init(CMenuElementUI* pOwner, std::string_view xml, POINT point);
  void OnCreate();
  void Restore();
  void CloseSubMenu();

  CMenuElementUI* m_pOwner = nullptr;
  CPaintManagerUI* m_pMainManager = nullptr;
  std::map<std::string, bool>* m_pCheckInfo = nullptr;
  DWORD m_dwAlignment = 0;
  std::string m_sXml;
  CMenuUI* m_pLayout = nullptr;
  bool m_bRestored = false;
  CPaintManagerUI m_pm;
};

}  // namespace DuiLib
