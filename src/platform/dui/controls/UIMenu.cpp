#include "platform/dui/controls/UIMenu.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/dui/core/UIDlgBuilder.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIRender.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

constexpr int kItemHeight = 30;
constexpr int kLineHeight = 9;
constexpr int kIconArea = 32;   // icon or check mark on the left
constexpr int kArrowArea = 28;  // submenu arrow on the right

// Records posted with WM_MENUCLICK and not yet taken by their receiver.
std::map<MenuCmd*, std::unique_ptr<MenuCmd>>& PostedRecords() {
  static std::map<MenuCmd*, std::unique_ptr<MenuCmd>> records;
  return records;
}

std::vector<CMenuWnd*>& Menus() {
  static std::vector<CMenuWnd*> menus;
  return menus;
}

// Menus are plain top-level windows, not grabbing popups, so that the pointer can move between a
// menu and its submenus; a press anywhere else, or leaving the application, closes them all.
class MenuCloser final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationDeactivate) {
      CMenuWnd::DestroyMenu();
    } else if (event->type() == QEvent::MouseButtonPress) {
      if (auto* widget = qobject_cast<QWidget*>(watched)) {
        const QWidget* top = widget->window();
        bool inMenu = false;
        for (CMenuWnd* menu : Menus()) inMenu = inMenu || FindHost(menu->GetHWND()) == top;
        if (!inMenu) CMenuWnd::DestroyMenu();
      }
    }
    return false;
  }
};

void WatchMenus(bool watch) {
  static MenuCloser* closer = nullptr;
  if (watch && closer == nullptr && QCoreApplication::instance() != nullptr) {
    closer = new MenuCloser;
    QCoreApplication::instance()->installEventFilter(closer);
  } else if (!watch && closer != nullptr) {
    QCoreApplication::instance()->removeEventFilter(closer);
    delete closer;
    closer = nullptr;
  }
}

RECT WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect r = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

std::unique_ptr<MenuCmd> TakeMenuCmd(WPARAM wParam) {
  auto& records = PostedRecords();
  const auto it = records.find(reinterpret_cast<MenuCmd*>(wParam));
  if (it == records.end()) return nullptr;
  std::unique_ptr<MenuCmd> record = std::move(it->second);
  records.erase(it);
  return record;
}

// ---- CMenuUI ----

CMenuUI::CMenuUI() {
  SetBkColor(0xFF1E2128);
  SetBorderColor(0xFF3A3F4B);
  SetBorderSize(1);
  SetInset(RECT{1, 4, 1, 4});
  TListInfoUI* info = GetListInfo();
  info->dwTextColor = 0xFFE8EAED;
  info->dwHotBkColor = 0xFF343945;
  info->dwDisabledTextColor = 0xFF9AA0A6;
}

std::string_view CMenuUI::GetClass() const {
  return "MenuUI";
}

void* CMenuUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "Menu") return this;
  return CListUI::GetInterface(pstrName);
}

bool CMenuUI::Add(CControlUI* pControl) {
  return CMenuUI::AddAt(pControl, GetCount());
}

bool CMenuUI::AddAt(CControlUI* pControl, int iIndex) {
  if (pControl == nullptr || pControl->GetInterface("MenuElement") == nullptr) return false;
  return CListUI::AddAt(pControl, iIndex);
}

SIZE CMenuUI::EstimateSize(SIZE szAvailable) {
  SIZE size{0, 0};
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible()) continue;
    const SIZE itemSize = item->EstimateSize(szAvailable);
    size.cx = std::max(size.cx, itemSize.cx);
    size.cy += itemSize.cy;
  }
  const RECT inset = GetInset();
  size.cx = std::max(size.cx, Scale(120)) + inset.left + inset.right;
  size.cy += inset.top + inset.bottom;
  if (GetFixedWidth() > 0) size.cx = GetFixedWidth();
  return size;
}

// ---- CMenuElementUI ----

CMenuElementUI::CMenuElementUI() = default;

CMenuElementUI::~CMenuElementUI() {
  if (m_pSubMenu != nullptr) {
    CMenuWnd* sub = m_pSubMenu;
    m_pSubMenu = nullptr;
    sub->m_pOwner = nullptr;  // nothing to give back to
    DestroyWindow(sub->GetHWND());
  }
}

std::string_view CMenuElementUI::GetClass() const {
  return "MenuElementUI";
}

void* CMenuElementUI::GetInterface(std::string_view pstrName) {
  if (pstrName == "MenuElement") return this;
  return CListContainerElementUI::GetInterface(pstrName);
}

void CMenuElementUI::SetLine(bool bLine) {
  m_bLine = bLine;
  if (bLine) SetEnabled(false);
  NeedParentUpdate();
}

void CMenuElementUI::SetChecked(bool bChecked) {
  m_bChecked = bChecked;
  Invalidate();
}

void CMenuElementUI::SetIcon(std::string_view pstrIcon) {
  m_sIcon = pstrIcon;
  Invalidate();
}

std::vector<CMenuElementUI*> CMenuElementUI::SubItems() const {
  std::vector<CMenuElementUI*> items;
  for (CControlUI* child : m_items)
    if (auto* item = static_cast<CMenuElementUI*>(child->GetInterface("MenuElement")))
      items.push_back(item);
  return items;
}

bool CMenuElementUI::HasSubMenu() const {
  return !SubItems().empty();
}

void CMenuElementUI::Choose() {
  CMenuWnd* window = nullptr;
  for (CMenuWnd* menu : Menus())
    if (menu->GetManager() == m_pManager) window = menu;
  if (m_bCheckItem) {
    m_bChecked = !m_bChecked;
    if (window != nullptr && window->m_pCheckInfo != nullptr)
      (*window->m_pCheckInfo)[m_sName] = m_bChecked;
    Invalidate();
  }
  auto record = std::make_unique<MenuCmd>();
  record->szName = m_sName;
  record->szUserData = m_sUserData;
  record->szText = GetText();
  record->bChecked = m_bChecked;
  MenuCmd* raw = record.get();
  PostedRecords()[raw] = std::move(record);
  const HWND target = (window != nullptr && window->m_pMainManager != nullptr)
                          ? window->m_pMainManager->GetPaintWindow()
                          : 0;
  if (!os::PostMessage(target, WM_MENUCLICK, reinterpret_cast<WPARAM>(raw), 0)) {
    PostedRecords().erase(raw);
    os::Trace("dui: menu choice had no window to go to");
  }
  CMenuWnd::DestroyMenu();
}

void CMenuElementUI::OpenSubMenu() {
  if (m_pSubMenu != nullptr || !HasSubMenu()) return;
  CMenuWnd* window = nullptr;
  for (CMenuWnd* menu : Menus())
    if (menu->GetManager() == m_pManager) window = menu;
  if (window == nullptr) return;
  window->CloseSubMenu();
  POINT corner{m_rcItem.right, m_rcItem.top};
  ClientToScreen(window->GetHWND(), &corner);
  m_pSubMenu = CMenuWnd::CreateMenu(this, {}, corner, window->m_pMainManager, window->m_pCheckInfo,
                                    eMenuAlignment_Left | eMenuAlignment_Top);
}

bool CMenuElementUI::Activate() {
  if (!CControlUI::Activate() || m_bLine) return false;
  if (HasSubMenu())
    OpenSubMenu();
  else
    Choose();
  return true;
}

void CMenuElementUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Nested items belong to the submenu, not to this row.
  CControlUI::SetPos(rc, bNeedInvalidate);
}

SIZE CMenuElementUI::EstimateSize(SIZE) {
  SIZE size{GetFixedWidth(), GetFixedHeight()};
  if (size.cy == 0) size.cy = Scale(m_bLine ? kLineHeight : kItemHeight);
  if (size.cx == 0 && !m_bLine) {
    const int font = m_pOwner != nullptr ? m_pOwner->GetListInfo()->nFont : -1;
    size.cx = CRenderEngine::GetTextSize(nullptr, m_pManager, GetText(), font, DT_SINGLELINE).cx +
              Scale(kIconArea + kArrowArea);
  }
  return size;
}

void CMenuElementUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
        if (HasSubMenu()) {
          OpenSubMenu();
        } else {
          for (CMenuWnd* menu : Menus())
            if (menu->GetManager() == m_pManager) menu->CloseSubMenu();
        }
      }
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled() && HasSubMenu()) OpenSubMenu();
      return;
    case UIEVENT_BUTTONUP:
      if (IsEnabled() && !m_bLine && !HasSubMenu() && PtInRect(m_rcItem, event.ptMouse)) Choose();
      return;
    default:
      break;
  }
  CListContainerElementUI::DoEvent(event);
}

void CMenuElementUI::SetAttribute(std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  if (is("icon"))
    SetIcon(value);
  else if (is("checkitem"))
    SetCheckItem(ParseBool(value));
  else if (is("checked") || is("ischeck"))
    SetChecked(ParseBool(value));
  else if (is("line") || is("linetype"))
    SetLine(ParseBool(value) || EqualsAsciiNoCase(value, "separator"));
  else if (is("linecolor")) {
    if (const auto c = ParseColor(value)) m_dwLineColor = *c;
  } else
    CListContainerElementUI::SetAttribute(name, value);
}

CControlUI* CMenuElementUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
  // On screen a row is one piece; by name its nested items are found too.
  if ((uFlags & UIFIND_HITTEST) != 0) return CControlUI::FindControl(Proc, pData, uFlags);
  return CListContainerElementUI::FindControl(Proc, pData, uFlags);
}

bool CMenuElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (pStopControl == this) return false;
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
  if (m_bLine) {
    const int y = (m_rcItem.top + m_rcItem.bottom) / 2;
    CRenderEngine::DrawColor(
        hDC, RECT{m_rcItem.left + Scale(8), y, m_rcItem.right - Scale(8), y + 1}, m_dwLineColor);
    return true;
  }
  DrawItemBk(hDC, m_rcItem);
  const TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
  DWORD color = info != nullptr ? info->dwTextColor : 0xFFE8EAED;
  if (!IsEnabled() && info != nullptr && info->dwDisabledTextColor != 0)
    color = info->dwDisabledTextColor;
  if ((m_uButtonState & UISTATE_HOT) != 0 && info != nullptr && info->dwHotTextColor != 0)
    color = info->dwHotTextColor;
  const int iconArea = Scale(kIconArea);
  const int height = RectHeight(m_rcItem);
  const int glyph = std::min(Scale(16), height);
  const RECT glyphRect{m_rcItem.left + (iconArea - glyph) / 2, m_rcItem.top + (height - glyph) / 2,
                       m_rcItem.left + (iconArea + glyph) / 2, m_rcItem.top + (height + glyph) / 2};
  if (!m_sIcon.empty()) {
    TDrawInfo icon = TDrawInfo::Parse(m_sIcon);
    icon.bDest = true;
    icon.bDestPixels = true;
    icon.rcDest = RECT{glyphRect.left - m_rcItem.left, glyphRect.top - m_rcItem.top,
                       glyphRect.right - m_rcItem.left, glyphRect.bottom - m_rcItem.top};
    CRenderEngine::DrawImageInfo(hDC, m_pManager, m_rcItem, m_rcPaint, icon);
  } else if (m_bChecked) {
    const int x = glyphRect.left, y = glyphRect.top, s = glyph;
    CRenderEngine::DrawLine(hDC, RECT{x + s / 6, y + s / 2, x + s * 5 / 12, y + s * 3 / 4}, 2,
                            color);
    CRenderEngine::DrawLine(hDC, RECT{x + s * 5 / 12, y + s * 3 / 4, x + s * 5 / 6, y + s / 4}, 2,
                            color);
  }
  RECT text{m_rcItem.left + iconArea, m_rcItem.top, m_rcItem.right - Scale(kArrowArea),
            m_rcItem.bottom};
  CRenderEngine::DrawText(hDC, m_pManager, text, GetText(), color,
                          info != nullptr ? info->nFont : -1,
                          DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
  if (HasSubMenu()) {
    const int x = m_rcItem.right - Scale(kArrowArea) / 2, y = (m_rcItem.top + m_rcItem.bottom) / 2,
              s = Scale(4);
    CRenderEngine::DrawLine(hDC, RECT{x - s / 2, y - s, x + s / 2, y}, 1, color);
    CRenderEngine::DrawLine(hDC, RECT{x + s / 2, y, x - s / 2, y + s}, 1, color);
  }
  return true;
}

// ---- CMenuWnd ----

CMenuWnd* CMenuWnd::CreateMenu(CMenuElementUI* pOwner, std::string_view xml, POINT point,
                               CPaintManagerUI* pMainPaintManager,
                               std::map<std::string, bool>* pMenuCheckInfo, DWORD dwAlignment) {
  auto* menu = new CMenuWnd;
  menu->m_pMainManager = pMainPaintManager;
  menu->m_pCheckInfo = pMenuCheckInfo;
  menu->m_dwAlignment = dwAlignment;
  if (!menu->Init(pOwner, xml, point)) {
    if (menu->GetHWND() == 0) delete menu;  // a window that came up deletes itself
    return nullptr;
  }
  return menu;
}

void CMenuWnd::DestroyMenu() {
  for (CMenuWnd* menu : Menus()) menu->Close();
}

std::vector<CMenuWnd*> CMenuWnd::OpenMenus() {
  return Menus();
}

CMenuWnd::~CMenuWnd() {
  auto& menus = Menus();
  menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
  if (menus.empty()) WatchMenus(false);
}

CControlUI* CMenuWnd::CreateControl(std::string_view pstrClass) {
  if (EqualsAsciiNoCase(pstrClass, "Menu")) return new CMenuUI;
  if (EqualsAsciiNoCase(pstrClass, "MenuElement")) return new CMenuElementUI;
  return nullptr;
}

bool CMenuWnd::Init(CMenuElementUI* pOwner, std::string_view xml, POINT point) {
  m_pOwner = pOwner;
  m_pm.UseParentResource(m_pMainManager);
  if (pOwner != nullptr) {
    // A submenu lists its item's nested items, looking like the menu it came from.
    m_pLayout = new CMenuUI;
    if (pOwner->m_pOwner != nullptr) *m_pLayout->GetListInfo() = *pOwner->m_pOwner->GetListInfo();
    if (auto* parentMenu = dynamic_cast<CMenuUI*>(
            pOwner->GetParent() != nullptr ? pOwner->GetParent()->GetParent() : nullptr)) {
      m_pLayout->SetBkColor(parentMenu->GetBkColor());
      m_pLayout->SetBorderColor(parentMenu->GetBorderColor());
    }
    m_pLayout->GetList()->SetAutoDestroy(false);
    for (CMenuElementUI* item : pOwner->SubItems()) m_pLayout->Add(item);
  } else {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(xml, {}, this, &m_pm);
    m_pLayout = dynamic_cast<CMenuUI*>(root);
    if (m_pLayout == nullptr) {
      os::Trace("dui: menu layout has no Menu element");
      delete root;
      return false;
    }
  }
  m_pm.AttachDialog(m_pLayout);
  if (m_pCheckInfo != nullptr) {
    for (int i = 0; i < m_pLayout->GetCount(); ++i) {
      auto* item =
          static_cast<CMenuElementUI*>(m_pLayout->GetItemAt(i)->GetInterface("MenuElement"));
      if (item == nullptr || !item->GetCheckItem()) continue;
      const auto it = m_pCheckInfo->find(item->GetName());
      if (it != m_pCheckInfo->end()) item->SetChecked(it->second);
    }
  }

  const SIZE size = m_pLayout->EstimateSize(SIZE{0, 0});
  RECT rc{point.x, point.y, point.x + size.cx, point.y + size.cy};
  if ((m_dwAlignment & eMenuAlignment_Right) != 0)
    rc = RECT{point.x - size.cx, rc.top, point.x, rc.bottom};
  if ((m_dwAlignment & eMenuAlignment_Bottom) != 0)
    rc = RECT{rc.left, point.y - size.cy, rc.right, point.y};
  // Keep it on the screen: open the other way when there is no room, then push it inside.
  const RECT work = WorkArea();
  if (rc.right > work.right) {
    int left = point.x - size.cx;
    if (pOwner != nullptr)
      left = pOwner->GetPos().left - size.cx + (point.x - pOwner->GetPos().right);
    OffsetRect(&rc, left - rc.left, 0);
  }
  if (rc.bottom > work.bottom) OffsetRect(&rc, 0, (point.y - size.cy) - rc.top);
  if (rc.left < work.left) OffsetRect(&rc, work.left - rc.left, 0);
  if (rc.top < work.top) OffsetRect(&rc, 0, work.top - rc.top);
  if (rc.right > work.right) OffsetRect(&rc, work.right - rc.right, 0);
  if (rc.bottom > work.bottom) OffsetRect(&rc, 0, work.bottom - rc.bottom);

  Menus().push_back(this);
  WatchMenus(true);
  const HWND owner = m_pMainManager != nullptr ? m_pMainManager->GetPaintWindow() : 0;
  if (Create(owner, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, rc) == 0) return false;
  ShowWindow(true, true);
  return true;
}

void CMenuWnd::OnCreate() {
  m_pm.Init(m_hWnd);
  m_pm.AddNotifier(this);
  m_pm.SetFocus(m_pLayout, false);
}

void CMenuWnd::CloseSubMenu() {
  if (m_pLayout == nullptr) return;
  for (int i = 0; i < m_pLayout->GetCount(); ++i) {
    auto* item = static_cast<CMenuElementUI*>(m_pLayout->GetItemAt(i)->GetInterface("MenuElement"));
    if (item != nullptr && item->m_pSubMenu != nullptr) DestroyWindow(item->m_pSubMenu->GetHWND());
  }
}

void CMenuWnd::Restore() {
  if (m_bRestored) return;
  m_bRestored = true;
  CloseSubMenu();
  if (m_pOwner == nullptr || m_pLayout == nullptr) return;
  m_pLayout->GetList()->RemoveAll();
  m_pOwner->SetManager(m_pOwner->GetManager(), m_pOwner->GetParent(), false);
  for (CMenuElementUI* item : m_pOwner->SubItems()) {
    item->SetOwner(nullptr);
    item->SetPos(RECT{}, false);
  }
}

void CMenuWnd::OnFinalMessage(HWND) {
  Restore();
  if (m_pOwner != nullptr && m_pOwner->m_pSubMenu == this) m_pOwner->m_pSubMenu = nullptr;
  delete this;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  // Buttons inside items report to the main window, with themselves as sender.
  if (msg.sType == DUI_MSGTYPE_CLICK && m_pMainManager != nullptr)
    m_pMainManager->SendNotify(msg.pSender, DUI_MSGTYPE_CLICK, 0, 0);
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        DestroyMenu();
        return 0;
      }
      break;
    case WM_CLOSE:
    case WM_DESTROY:
      Restore();
      break;
    default:
      break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
