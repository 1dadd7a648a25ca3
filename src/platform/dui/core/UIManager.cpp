// CPaintManagerUI: the control tree, notifications, focus, timers, finding, layout and painting.
#include "platform/dui/core/UIManager.h"
#include "platform/os/Window.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "platform/dui/controls/UIScrollBar.h"
#include "platform/dui/core/UIContainer.h"
#include "platform/dui/core/UIControl.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

// Control timer ids on the window lie far above the program's own window timer ids.
constexpr UINT_PTR kFirstControlTimerId = 0x00F00000;
UINT_PTR g_nextTimerId = kFirstControlTimerId;

CControlUI* FromPoint(CControlUI* pThis, void* pData) {
  return PtInRect(pThis->GetPos(), *static_cast<const POINT*>(pData)) ? pThis : nullptr;
}

CControlUI* FromNameNoCase(CControlUI* pThis, void* pData) {
  const auto& name = *static_cast<const std::string_view*>(pData);
  const std::string& own = pThis->GetName();
  return (!own.empty() && EqualsNoCase(own, name)) ? pThis : nullptr;
}

struct ClassSearch {
  std::string_view name;
  int index;
  std::vector<CControlUI*>* all;
};

CControlUI* FromClass(CControlUI* pThis, void* pData) {
  auto& search = *static_cast<ClassSearch*>(pData);
  if (!EqualsNoCase(pThis->GetClass(), search.name)) return nullptr;
  if (search.all != nullptr) {
    search.all->push_back(pThis);
    return nullptr;
  }
  return search.index-- == 0 ? pThis : nullptr;
}

CControlUI* RegisterName(CControlUI* pThis, void* pData) {
  auto& names = *static_cast<std::unordered_map<std::string, CControlUI*>*>(pData);
  if (!pThis->GetName().empty()) names[pThis->GetName()] = pThis;  // the last one wins
  return nullptr;
}

CControlUI* CollectAll(CControlUI* pThis, void* pData) {
  static_cast<std::vector<CControlUI*>*>(pData)->push_back(pThis);
  return nullptr;
}

struct TabSearch {
  CControlUI* focus = nullptr;
  CControlUI* last = nullptr;
  bool forward = true;
  bool nextIsIt = false;
};

CControlUI* FromTab(CControlUI* pThis, void* pData) {
  auto& info = *static_cast<TabSearch*>(pData);
  if (info.focus == pThis) {
    if (info.forward) info.nextIsIt = true;
    return info.forward ? nullptr : info.last;
  }
  if ((pThis->GetControlFlags() & UIFLAG_TABSTOP) == 0) return nullptr;
  info.last = pThis;
  if (info.nextIsIt) return pThis;
  if (info.focus == nullptr) return pThis;
  return nullptr;
}

// Visible controls waiting for layout; a control that waits is laid out with its subtree.
void CollectUpdates(CControlUI* control, std::vector<CControlUI*>& out) {
  if (!control->IsVisible()) return;
  if (control->IsUpdateNeeded()) {
    out.push_back(control);
    return;
  }
  if (auto* container = static_cast<IContainerUI*>(control->GetInterface("IContainer"))) {
    for (int i = 0; i < container->GetCount(); ++i) CollectUpdates(container->GetItemAt(i), out);
  }
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : d(std::make_unique<Impl>(this)) {
  d->waker = std::make_unique<QObject>();
  Shared().managers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
  auto& managers = Shared().managers;
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
  for (CPaintManagerUI* pm : managers)
    if (pm->d->parentResource == this) pm->d->parentResource = nullptr;
  d->destroying = true;
  RemoveAllTimers();
  if (HostWidget* host = FindHost(d->hwnd); host != nullptr && host->Manager() == this)
    host->SetManager(nullptr);
  CControlUI* root = d->root;
  d->root = nullptr;
  delete root;
  auto cleanup = std::move(d->delayedCleanup);
  for (CControlUI* control : cleanup) delete control;
  d->asyncNotify.clear();
  d->waker.reset();
}

void CPaintManagerUI::Init(HWND hWnd, std::string_view pstrName) {
  d->hwnd = hWnd;
  d->name = std::string(pstrName);
  HostWidget* host = FindHost(hWnd);
  d->host = host;
  if (host != nullptr) host->SetManager(this);
}

HWND CPaintManagerUI::GetPaintWindow() const {
  return d->hwnd;
}
const std::string& CPaintManagerUI::GetName() const {
  return d->name;
}

bool CPaintManagerUI::IsUpdateNeeded() const {
  return d->updateNeeded;
}

void CPaintManagerUI::NeedUpdate() {
  d->updateNeeded = true;
  if (QWidget* host = d->host.data(); host != nullptr && !d->painting) host->update();
}

void CPaintManagerUI::Invalidate() {
  if (QWidget* host = d->host.data(); host != nullptr && !d->painting) host->update();
}

void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  QWidget* host = d->host.data();
  if (host == nullptr || d->painting || IsRectEmpty(rcItem)) return;
  host->update(QRect(rcItem.left, rcItem.top, RectWidth(rcItem), RectHeight(rcItem)));
}

bool CPaintManagerUI::UpdateLayout() {
  return d->Layout(d->ClientRect());
}

bool CPaintManagerUI::SaveScreenshot(const std::string& file) {
  QImage image;
  if (QWidget* host = d->host.data()) {
    image = host->grab().toImage();
  } else {
    const RECT rc = d->ClientRect();
    image = QImage(std::max(1, RectWidth(rc)), std::max(1, RectHeight(rc)),
                   QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    d->Paint(painter, rc, rc);
  }
  return image.save(QString::fromStdString(file), "PNG");
}

POINT CPaintManagerUI::GetMousePos() const {
  return d->lastMousePos;
}

SIZE CPaintManagerUI::GetClientSize() const {
  const RECT rc = d->ClientRect();
  return SIZE{RectWidth(rc), RectHeight(rc)};
}

SIZE CPaintManagerUI::GetInitSize() const {
  return GetDPIObj()->Scale(d->initSize);
}
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  d->initSize = SIZE{cx, cy};
  if (QWidget* host = HostOf(this); host != nullptr) {
    const SIZE scaled = GetInitSize();
    host->resize(scaled.cx, scaled.cy);
  }
}
RECT CPaintManagerUI::GetSizeBox() const {
  return GetDPIObj()->Scale(d->sizeBox);
}
void CPaintManagerUI::SetSizeBox(const RECT& rcSizeBox) {
  d->sizeBox = rcSizeBox;
}
RECT CPaintManagerUI::GetCaptionRect() const {
  return GetDPIObj()->Scale(d->caption);
}
void CPaintManagerUI::SetCaptionRect(const RECT& rcCaption) {
  d->caption = rcCaption;
}
SIZE CPaintManagerUI::GetRoundCorner() const {
  return d->roundCorner;
}
void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
  d->roundCorner = SIZE{cx, cy};
}
SIZE CPaintManagerUI::GetMinInfo() const {
  return GetDPIObj()->Scale(d->minInfo);
}
void CPaintManagerUI::SetMinInfo(int cx, int cy) {
  d->minInfo = SIZE{cx, cy};
  if (QWidget* host = HostOf(this); host != nullptr)
    host->setMinimumSize(GetMinInfo().cx, GetMinInfo().cy);
}
SIZE CPaintManagerUI::GetMaxInfo() const {
  return GetDPIObj()->Scale(d->maxInfo);
}
void CPaintManagerUI::SetMaxInfo(int cx, int cy) {
  d->maxInfo = SIZE{cx, cy};
  if (QWidget* host = HostOf(this); host != nullptr && cx > 0 && cy > 0)
    host->setMaximumSize(GetMaxInfo().cx, GetMaxInfo().cy);
}
void CPaintManagerUI::SetTransparent(int nOpacity) {
  if (QWidget* host = HostOf(this); host != nullptr)
    host->setWindowOpacity(std::clamp(nOpacity, 0, 255) / 255.0);
}

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (pControl == nullptr) return false;
  if (d->root != nullptr) {
    d->postPaint.clear();
    AddDelayedCleanup(d->root);
  }
  d->root = pControl;
  d->updateNeeded = true;
  d->firstLayout = true;
  d->focusNeeded = true;
  InitControls(pControl);
  NeedUpdate();
  return true;
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (pControl == nullptr) return false;
  CControlUI* parent = pParent != nullptr ? pParent : pControl->GetParent();
  pControl->SetManager(this, parent, false);
  d->RegisterNames(pControl);
  pControl->SetManager(this, parent, true);
  return true;
}

void CPaintManagerUI::Impl::RegisterNames(CControlUI* subtree) {
  subtree->FindControl(RegisterName, &names, UIFIND_ALL);
}

void CPaintManagerUI::Impl::RenameControl(CControlUI* control, const std::string& oldName,
                                          const std::string& newName) {
  if (!oldName.empty()) {
    const auto it = names.find(oldName);
    if (it != names.end() && it->second == control) names.erase(it);
  }
  if (!newName.empty()) names[newName] = control;
}

void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (pControl == nullptr) return;
  if (pControl == d->eventKey) d->eventKey = nullptr;
  if (pControl == d->eventHover) d->eventHover = nullptr;
  if (pControl == d->eventClick) d->eventClick = nullptr;
  if (pControl == d->focus) d->focus = nullptr;
  if (pControl == d->pendingFocus) d->pendingFocus = nullptr;
  if (pControl == d->watchOld) d->watchOld = nullptr;
  KillTimer(pControl);
  if (const std::string& name = pControl->GetName(); !name.empty()) {
    const auto it = d->names.find(name);
    if (it != d->names.end() && it->second == pControl) d->names.erase(it);
  }
  for (auto& msg : d->asyncNotify)
    if (msg.pSender == pControl) msg.pSender = nullptr;
  for (auto& [group, members] : d->optionGroups)
    members.erase(std::remove(members.begin(), members.end(), pControl), members.end());
  d->postPaint.erase(std::remove(d->postPaint.begin(), d->postPaint.end(), pControl),
                     d->postPaint.end());
}

void CPaintManagerUI::Impl::ReapSubtree(CControlUI* subtree) {
  std::vector<CControlUI*> all;
  subtree->FindControl(CollectAll, &all, UIFIND_ALL);
  for (CControlUI* control : all) self->ReapObjects(control);
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (pControl == nullptr) return;
  d->ReapSubtree(pControl);
  // The control keeps its manager so that deleting it clears queued notifications it sent.
  pControl->SetManager(this, nullptr, false);
  d->delayedCleanup.push_back(pControl);
  d->PostWake();
}

void CPaintManagerUI::Impl::PostWake() {
  if (wakePosted || !waker) return;
  wakePosted = true;
  std::lock_guard post(os::PostLock());
  QMetaObject::invokeMethod(
      waker.get(),
      [this] {
        { std::lock_guard sync(os::PostLock()); }
        ProcessAsync();
      },
      Qt::QueuedConnection);
}

void CPaintManagerUI::Impl::ProcessAsync() {
  wakePosted = false;
  auto cleanup = std::move(delayedCleanup);
  delayedCleanup.clear();
  for (CControlUI* control : cleanup) delete control;
  const std::weak_ptr<bool> guard = alive;
  while (!asyncNotify.empty()) {
    TNotifyUI msg = std::move(asyncNotify.front());
    asyncNotify.pop_front();
    if (msg.pSender != nullptr && msg.pSender->OnNotify) msg.pSender->OnNotify(&msg);
    if (guard.expired()) return;
    for (std::size_t i = 0; i < notifiers.size(); ++i) {
      notifiers[i]->Notify(msg);
      if (guard.expired()) return;
    }
  }
}

CControlUI* CPaintManagerUI::GetRoot() const {
  return d->root;
}

bool CPaintManagerUI::AddOptionGroup(std::string_view pStrGroupName, CControlUI* pControl) {
  if (pStrGroupName.empty() || pControl == nullptr) return false;
  auto it = d->optionGroups.find(pStrGroupName);
  if (it == d->optionGroups.end())
    it = d->optionGroups.emplace(std::string(pStrGroupName), std::vector<CControlUI*>{}).first;
  auto& members = it->second;
  if (std::find(members.begin(), members.end(), pControl) != members.end()) return false;
  members.push_back(pControl);
  return true;
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(
    std::string_view pStrGroupName) const {
  const auto it = d->optionGroups.find(pStrGroupName);
  return it == d->optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(std::string_view pStrGroupName, CControlUI* pControl) {
  const auto it = d->optionGroups.find(pStrGroupName);
  if (it == d->optionGroups.end()) return;
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), pControl), members.end());
  if (members.empty()) d->optionGroups.erase(it);
}

void CPaintManagerUI::RemoveAllOptionGroups() {
  d->optionGroups.clear();
}

CControlUI* CPaintManagerUI::GetFocus() const {
  return d->focus;
}

void CPaintManagerUI::SetFocus(CControlUI* pControl, bool bFocusWnd) {
  if (QWidget* host = d->host.data(); bFocusWnd && host != nullptr) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != host && !host->isAncestorOf(focused))) host->setFocus();
  }
  if (pControl == d->focus) return;
  const std::weak_ptr<bool> guard = d->alive;
  d->pendingFocus = pControl;
  if (CControlUI* old = d->focus; old != nullptr) {
    d->focus = nullptr;
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = os::TickCount();
    d->watchOld = old;
    old->Event(event);
    if (guard.expired()) return;
    // The control may have gone while it handled the event.
    if (d->watchOld == old) SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    d->watchOld = nullptr;
    if (guard.expired()) return;
  }
  if (pControl == nullptr || d->pendingFocus != pControl) return;
  d->pendingFocus = nullptr;
  if (d->focus != nullptr) return;  // a handler moved the focus meanwhile
  if (pControl->GetManager() == this && pControl->IsVisible() && pControl->IsEnabled()) {
    d->focus = pControl;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = os::TickCount();
    pControl->Event(event);
    if (guard.expired() || d->focus != pControl) return;
    SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
  if (pControl == nullptr) return;
  SetFocus(nullptr);
  TabSearch info;
  info.focus = pControl;
  info.forward = false;
  if (d->root != nullptr)
    d->focus =
        d->root->FindControl(FromTab, &info, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  d->focusNeeded = true;
  if (d->root != nullptr) d->root->NeedUpdate();
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (d->root == nullptr) return false;
  // While the layout is being rebuilt the focus is found at the next paint.
  if (d->updateNeeded && bForward) {
    d->focusNeeded = true;
    Invalidate();
    return true;
  }
  TabSearch first;
  first.focus = d->focus;
  first.forward = bForward;
  CControlUI* next =
      d->root->FindControl(FromTab, &first, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  if (next == nullptr) {
    if (bForward) {
      TabSearch wrap;
      wrap.forward = true;
      next =
          d->root->FindControl(FromTab, &wrap, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    } else {
      next = first.last;
    }
  }
  d->focusNeeded = false;
  if (next != nullptr) SetFocus(next);
  return true;
}

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (pControl == nullptr) return false;
  for (const TimerInfo& timer : d->timers)
    if (timer.control == pControl && timer.localId == nTimerID) return false;  // already running
  if (d->hwnd == 0 && d->timerWindow == 0) {
    d->timerWindow =
        os::CreateWindowHandle([this](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
          LRESULT result = 0;
          MessageHandler(msg, wParam, lParam, result);
          return result;
        });
  }
  const HWND target = d->hwnd != 0 ? d->hwnd : d->timerWindow;
  const UINT_PTR id = g_nextTimerId++;
  if (!os::SetTimer(target, id, uElapse)) return false;
  d->timers.push_back(TimerInfo{pControl, nTimerID, id, false});
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  const HWND target = d->hwnd != 0 ? d->hwnd : d->timerWindow;
  for (auto it = d->timers.begin(); it != d->timers.end(); ++it) {
    if (it->control == pControl && it->localId == nTimerID) {
      os::KillTimer(target, it->winId);
      d->timers.erase(it);
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::HasTimer(CControlUI* pControl, UINT nTimerID) const {
  return std::any_of(d->timers.begin(), d->timers.end(), [&](const TimerInfo& timer) {
    return timer.control == pControl && timer.localId == nTimerID && !timer.killed;
  });
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  const HWND target = d->hwnd != 0 ? d->hwnd : d->timerWindow;
  for (auto it = d->timers.begin(); it != d->timers.end();) {
    if (it->control == pControl) {
      os::KillTimer(target, it->winId);
      it = d->timers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  const HWND target = d->hwnd != 0 ? d->hwnd : d->timerWindow;
  for (const TimerInfo& timer : d->timers) os::KillTimer(target, timer.winId);
  d->timers.clear();
  if (d->timerWindow != 0) {
    os::DestroyWindowHandle(d->timerWindow);
    d->timerWindow = 0;
  }
}

void CPaintManagerUI::SetCapture() {
  d->captured = true;
}
void CPaintManagerUI::ReleaseCapture() {
  d->captured = false;
}
bool CPaintManagerUI::IsCaptured() const {
  return d->captured;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier) {
  if (pNotifier == nullptr) return false;
  d->notifiers.push_back(pNotifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier) {
  const auto it = std::find(d->notifiers.begin(), d->notifiers.end(), pNotifier);
  if (it == d->notifiers.end()) return false;
  d->notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
  Msg.ptMouse = d->lastMousePos;
  Msg.dwTimestamp = os::TickCount();
  if (d->usedVirtualWnd && Msg.pSender != nullptr) Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
  if (bAsync) {
    d->asyncNotify.push_back(Msg);
    d->PostWake();
    return;
  }
  const std::weak_ptr<bool> guard = d->alive;
  if (Msg.pSender != nullptr && Msg.pSender->OnNotify) {
    Msg.pSender->OnNotify(&Msg);
    if (guard.expired()) return;
  }
  for (std::size_t i = 0; i < d->notifiers.size(); ++i) {
    d->notifiers[i]->Notify(Msg);
    if (guard.expired()) return;
  }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, std::string_view pstrMessage, WPARAM wParam,
                                 LPARAM lParam, bool bAsync) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = std::string(pstrMessage);
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, bAsync);
}

void CPaintManagerUI::UsedVirtualWnd(bool bUsed) {
  d->usedVirtualWnd = bUsed;
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) {
  if (pFilter == nullptr) return false;
  d->preFilters.push_back(pFilter);
  return true;
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
  const auto it = std::find(d->preFilters.begin(), d->preFilters.end(), pFilter);
  if (it == d->preFilters.end()) return false;
  d->preFilters.erase(it);
  return true;
}
bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) {
  if (pFilter == nullptr) return false;
  d->filters.push_back(pFilter);
  return true;
}
bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) {
  const auto it = std::find(d->filters.begin(), d->filters.end(), pFilter);
  if (it == d->filters.end()) return false;
  d->filters.erase(it);
  return true;
}

int CPaintManagerUI::GetPostPaintCount() const {
  return static_cast<int>(d->postPaint.size());
}
bool CPaintManagerUI::AddPostPaint(CControlUI* pControl) {
  if (pControl == nullptr ||
      std::find(d->postPaint.begin(), d->postPaint.end(), pControl) != d->postPaint.end())
    return false;
  d->postPaint.push_back(pControl);
  return true;
}
bool CPaintManagerUI::RemovePostPaint(CControlUI* pControl) {
  const auto it = std::find(d->postPaint.begin(), d->postPaint.end(), pControl);
  if (it == d->postPaint.end()) return false;
  d->postPaint.erase(it);
  return true;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (d->root == nullptr) return nullptr;
  return d->root->FindControl(FromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindControl(std::string_view pstrName) const {
  const auto it = d->names.find(std::string(pstrName));
  return it == d->names.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (pParent == nullptr) pParent = d->root;
  if (pParent == nullptr) return nullptr;
  return pParent->FindControl(FromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent,
                                                  std::string_view pstrName) const {
  if (pParent == nullptr) pParent = d->root;
  if (pParent == nullptr || pstrName.empty()) return nullptr;
  return pParent->FindControl(FromNameNoCase, &pstrName, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, std::string_view pstrClass,
                                                   int iIndex) {
  if (pParent == nullptr) pParent = d->root;
  if (pParent == nullptr || iIndex < 0) return nullptr;
  ClassSearch search{pstrClass, iIndex, nullptr};
  return pParent->FindControl(FromClass, &search, UIFIND_ALL);
}

std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent,
                                                                 std::string_view pstrClass) {
  std::vector<CControlUI*> found;
  if (pParent == nullptr) pParent = d->root;
  if (pParent == nullptr) return found;
  ClassSearch search{pstrClass, 0, &found};
  pParent->FindControl(FromClass, &search, UIFIND_ALL);
  return found;
}

RECT CPaintManagerUI::Impl::ClientRect() const {
  if (const QWidget* widget = host.data()) return RECT{0, 0, widget->width(), widget->height()};
  const SIZE size = self->GetInitSize();
  return RECT{0, 0, size.cx, size.cy};
}

bool CPaintManagerUI::Impl::Layout(const RECT& rcClient) {
  if (root == nullptr || IsRectEmpty(rcClient)) return false;
  const bool resized = !(root->GetPos() == rcClient);
  if (!updateNeeded && !resized && !root->IsUpdateNeeded()) return false;
  updateNeeded = false;
  if (resized || root->IsUpdateNeeded()) {
    root->SetPos(rcClient, true);
    return true;
  }
  std::vector<CControlUI*> waiting;
  CollectUpdates(root, waiting);
  for (CControlUI* control : waiting) {
    CControlUI* target = control;
    if (control->IsFloat() && control->GetParent() != nullptr) target = control->GetParent();
    target->SetPos(target->GetPos(), true);
  }
  return !waiting.empty();
}

namespace {
bool Contains(const RECT& outer, const RECT& inner) {
  RECT overlap;
  return IntersectRect(&overlap, outer, inner) && overlap == inner;
}
}  // namespace

// A small repaint (a few changing lights) inside a large page need not repaint the page: painting
// starts at the deepest container whose own opaque background covers the whole part, when nothing
// painted after it (a later sibling reaching into the part, a scroll bar, a container painting over
// its children) could show there. Without one, painting starts at the root.
CControlUI* CPaintManagerUI::Impl::PaintStart(CControlUI* root, const RECT& rcPaint) {
  CControlUI* start = nullptr;
  for (CControlUI* current = root; current != nullptr;) {
    auto* container = static_cast<CContainerUI*>(current->GetInterface("Container"));
    if (container == nullptr || !current->IsVisible()) break;
    if (current->HidesWhatIsUnder(rcPaint)) start = current;
    if (current->PaintsOverChildren()) break;
    RECT overlap;
    const bool scrollBars =
        (container->GetVerticalScrollBar() && container->GetVerticalScrollBar()->IsVisible() &&
         IntersectRect(&overlap, rcPaint, container->GetVerticalScrollBar()->GetPos())) ||
        (container->GetHorizontalScrollBar() && container->GetHorizontalScrollBar()->IsVisible() &&
         IntersectRect(&overlap, rcPaint, container->GetHorizontalScrollBar()->GetPos()));
    if (scrollBars) break;
    CControlUI* last = nullptr;
    for (int i = container->GetCount() - 1; i >= 0 && last == nullptr; --i) {
      CControlUI* item = container->GetItemAt(i);
      if (item->IsVisible() && IntersectRect(&overlap, rcPaint, item->GetPos())) last = item;
    }
    // Painted in the container's clip: the part must lie inside the child and inside that clip.
    if (last == nullptr || !Contains(last->GetPos(), rcPaint) ||
        (!last->IsFloat() && !Contains(container->ContentRect(), rcPaint)))
      break;
    current = last;
  }
  return start;
}

void CPaintManagerUI::Impl::Paint(QPainter& painter, const RECT& rcPaint, const RECT& rcClient) {
  const std::weak_ptr<bool> guard = alive;
  painting = true;
  bool laidOut = Layout(rcClient);
  if (root != nullptr && firstLayout && !IsRectEmpty(rcClient)) {
    firstLayout = false;
    painting = false;
    self->SendNotify(root, DUI_MSGTYPE_WINDOWINIT, 0, 0, false);
    if (guard.expired()) return;
    painting = true;
    laidOut = Layout(rcClient) || laidOut;
  }
  if (root != nullptr && focusNeeded) {
    painting = false;
    self->SetNextTabControl();
    if (guard.expired()) return;
    painting = true;
  }
  if (laidOut && root != nullptr) self->SendNotify(root, DUI_MSGTYPE_WINDOWSIZE, 0, 0, true);
  CControlUI* start = root != nullptr ? PaintStart(root, rcPaint) : nullptr;
  if (start == nullptr)
    painter.fillRect(QRect(rcPaint.left, rcPaint.top, RectWidth(rcPaint), RectHeight(rcPaint)),
                     Qt::black);
  if (root != nullptr) {
    UIPaintDC dc{&painter};
    (start != nullptr ? start : root)->DoPaint(&dc, rcPaint, nullptr);
    const auto post = postPaint;
    for (CControlUI* control : post) control->DoPostPaint(&dc, rcPaint);
  }
  painting = false;
}

QImage RenderToImage(CPaintManagerUI* pm, SIZE size) {
  QImage image(std::max(1, size.cx), std::max(1, size.cy), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  const RECT rc{0, 0, size.cx, size.cy};
  pm->GetImpl()->Paint(painter, rc, rc);
  return image;
}

}  // namespace DuiLib
