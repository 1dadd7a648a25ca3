// The main window's side of devices coming and going: selector tabs, and the interface slots the
// detection thread reports.
#include "app/MainWnd.h"

#include <optional>
#include <vector>

#include "app/AppIds.h"
#include "platform/hid/Handle.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"
#include "platform/os/Window.h"
#include "windows/DeviceOption.h"

using namespace DuiLib;

namespace {
bool IsReceiverKind(std::uint16_t kind) {
  return kind == device::kKindMouseReceiver || kind == device::kKindKeyboardReceiver;
}
bool IsWirelessPair(std::uint16_t kind) {
  return kind == device::kKindKeyboard || kind == device::kKindKeyboardReceiver ||
         kind == device::kKindMouse || kind == device::kKindMouseReceiver;
}
}  // namespace

CDeviceOptionUI* CMainWnd::Tab(int index) const {
  auto* tabs = static_cast<CContainerUI*>(m_pm.FindControl("device_select_layout"));
  if (!tabs || index < 0 || index >= tabs->GetCount()) return nullptr;
  return static_cast<CDeviceOptionUI*>(tabs->GetItemAt(index)->GetInterface("DeviceOption"));
}

int CMainWnd::VisibleTabs() const {
  int visible = 0;
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i) visible += tab->IsTabVisible();
  return visible;
}

void CMainWnd::ShowDeviceTab(int index, bool visible, bool select) {
  CDeviceOptionUI* tab = Tab(index);
  if (!tab) return;
  tab->SetVisible(visible);
  tab->SetTabVisible(visible);
  if (select) {
    if (auto* pages = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_switch")))
      pages->SelectItem(tab->GetPageIndex());
    if (auto* power = static_cast<CTabLayoutUI*>(m_pm.FindControl(tab->GetPowerSwitch()))) {
      if (tab->GetPowerIndex() < 0)
        power->SetVisible(false);
      else
        power->SelectItem(tab->GetPowerIndex());
    }
  }
  if (tab->SelectButton()) tab->SelectButton()->Selected(select, false);
  CControlUI* hint = m_pm.FindControl("No_device_Link");
  if (VisibleTabs() == 0) {
    if (hint) hint->SetVisible(true);
    if (auto* pages = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_switch")))
      pages->SelectItem(0);
    if (auto* power = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_power_switch")))
      power->SelectItem(0);
  } else if (hint) {
    hint->SetVisible(false);
  }
  SetMultiDevice(VisibleTabs() > 1);
  // Synchronised lighting needs two devices: with one left, nobody synchronises. The boxes are
  // cleared without a notification, so their pages' flags are cleared here.
  int synchro = 0;
  for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i)
    synchro += t->IsTabVisible() && t->SynchroBox() && t->SynchroBox()->IsSelected();
  if (synchro <= 1)
    for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i) {
      if (t->SynchroBox()) {
        t->SynchroBox()->Selected(false, false);
        t->UpdateTabImages();
      }
      if (CTarnwellUSBDevice* page = t->GetPage()) page->SetLightSync(0);
    }
}

void CMainWnd::HideDeviceTab(int index) {
  CDeviceOptionUI* tab = Tab(index);
  if (!tab) return;
  int other = -1;
  if (tab->IsTabVisible() && tab->SelectButton() && tab->SelectButton()->IsSelected()) {
    CloseChildWindows();
    // Recording holds the desktop's input: let it go before the page does. Called directly, not
    // through the hook message, which is not handled while the machine sleeps.
    StopMacroRecording();
    for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i)
      if (i != index && t->IsTabVisible()) {
        other = i;
        break;
      }
  }
  ShowDeviceTab(index, false, false);
  if (other >= 0) {
    ShowDeviceTab(other, true, true);
    // The view moved away without the user's choice: it comes back with the device.
    m_reselectPage = tab->GetPage();
  }
}

CTarnwellUSBDevice* CMainWnd::PageOf(const device::InterfaceEntry& identity) {
  const auto type = device::PageTypeOfKind(identity.kind);
  if (!type) return nullptr;
  for (CTarnwellUSBDevice* page : m_pages[device::Index(*type)]) {
    device::InterfaceEntry own = page->InterfaceEntry();
    if (own.EquivalentTo(identity)) return page;
  }
  return nullptr;
}

bool CMainWnd::PartnerConnected(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  if (!s.hasPartner) return false;
  const device::InterfaceEntry p = m_slots.Get(s.partnerRow);
  return p.hasPartner && p.partnerRow == slot && p.connected && !p.path.empty();
}

// A receiver row and a consumer-control row share the page of their cable's command row.
bool CMainWnd::PageExists(std::size_t slot) {
  return PageOfSlot(slot) != nullptr;
}

void CMainWnd::OnSlotConnected(std::size_t slot) {
  if (!m_slots.Valid(slot)) return;
  const device::InterfaceEntry s = m_slots.Get(slot);
  const std::size_t model =
      device::FindInterfaceRow({s.VendorID, s.ProductID, s.kind, device::kRoleCommand})
          .value_or(slot);
  const bool exists = PageExists(slot);
  const auto type = device::PageTypeOfKind(s.kind);
  os::Trace(type == device::PageType::Mouse      ? "添加一个鼠标设备"
            : type == device::PageType::Keyboard ? "添加一个键盘设备"
                                                 : "添加一个鼠标垫设备");
  if (!exists) BuildPage(model, device::kRoleCommand);
  if (s.role == device::kRoleCommand)
    AttachCommandInterface(slot);
  else
    AttachListener(slot);
  // A device that could not be opened (its slot released again) does not bring the window back:
  // it is retried with a growing delay, and the window said why once.
  if (s.role == device::kRoleCommand && !m_slots.Get(slot).connected) return;
  ShowMainWindow();
}

CTarnwellUSBDevice* CMainWnd::PageOfSlot(std::size_t slot) {
  if (!m_slots.Valid(slot)) return nullptr;
  device::InterfaceEntry s = m_slots.Get(slot);
  if (s.role == device::kRoleConsumer) {
    // The consumer-control interface belongs to the page of its device's command row.
    if (const auto row =
            device::FindInterfaceRow({s.VendorID, s.ProductID, s.kind, device::kRoleCommand}))
      s = device::InterfaceTable()[*row];
  }
  if (IsReceiverKind(s.kind) && s.hasPartner) return PageOf(device::InterfaceTable()[s.partnerRow]);
  return PageOf(s);
}

int CMainWnd::TabIndex(const CDeviceOptionUI* tab) const {
  auto* tabs = static_cast<CContainerUI*>(m_pm.FindControl("device_select_layout"));
  return tabs && tab ? tabs->GetItemIndex(const_cast<CDeviceOptionUI*>(tab)) : -1;
}

void CMainWnd::AttachCommandInterface(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  const bool receiver = IsReceiverKind(s.kind);
  if (IsWirelessPair(s.kind) && PartnerConnected(slot)) {
    // Cable and receiver both present: a cable takes over, a receiver waits for the cable to go.
    if (!receiver) SwitchConnection(slot);
    return;
  }
  const device::InterfaceEntry identity =
      receiver && s.hasPartner ? device::InterfaceTable()[s.partnerRow] : s;
  CTarnwellUSBDevice* page = PageOf(identity);
  if (!page || page->Channel().IsOpen()) return;
  if (!page->Link().Attach(s.path, receiver)) {
    OnAttachFailed(slot, *page);
    return;
  }
  m_slots.ClearBackoff(slot);
  page->SetInterfaceEntry(identity);
  // A consumer-control interface that came first reaches the listener now.
  for (std::size_t i = 0; i < device::kInterfaceRows; ++i) {
    const device::InterfaceEntry c = m_slots.Get(i);
    if (c.role == device::kRoleConsumer && c.connected && !c.path.empty() && PageOfSlot(i) == page)
      page->AttachListener(c.path, IsReceiverKind(c.kind));
  }
  // The tab follows when the connection's report arrives (OnConnectionEvent).
}

void CMainWnd::OnAttachFailed(std::size_t slot, CTarnwellUSBDevice& page) {
  // The next passes probe it again, later and later, rather than keeping a slot that shows
  // nothing or claiming it every 100 ms.
  const hid::OpenError error = page.Link().LastFailure();
  if (m_slots.ReleaseAfterFailure(slot) == 1)
    os::TraceF(
        "slot %zu: interface could not be opened (%s); released, retried with a growing delay",
        slot, hid::Describe(error));
  // The device is there (the probe read it) but cannot be written: say so once, with the fix.
  if (error == hid::OpenError::AccessDenied || error == hid::OpenError::Failed)
    ShowAccessNotice(page);
}

void CMainWnd::ShowAccessNotice(CTarnwellUSBDevice& page) {
  if (m_accessNoticeShown) return;
  m_accessNoticeShown = true;
  // The device by the name its tab shows, then what to do.
  static constexpr const char* kNameIds[] = {"kb_device_name_text", "ms_device_name_text",
                                             "hard_mp_device_name_text", "hd_device_name_text"};
  const auto type = device::PageTypeOfKind(page.InterfaceEntry().kind);
  CResourceManager* texts = CResourceManager::GetInstance();
  std::string text = texts->GetText("device_access_text");
  if (type) text = texts->GetText(kNameIds[device::Index(*type)]) + ": " + text;
  if (CControlUI* label = m_pm.FindControl("device_access_text")) label->SetText(text);
  if (CControlUI* notice = m_pm.FindControl("device_access_notice")) notice->SetVisible(true);
}

void CMainWnd::OnConnectionEvent(CTarnwellUSBDevice& page, device::ConnectionEvent event) {
  auto* tab = static_cast<CDeviceOptionUI*>(page.SelectorTab());
  if (!tab) return;
  const bool open = page.Channel().IsOpen();
  tab->SetTimerHandler([this](CDeviceOptionUI& t, UINT id) { OnTabTimer(t, id); });
  switch (event) {
    case device::ConnectionEvent::Attached:
      if (!open) return;  // closed again since
      page.Stream().ResetGiveUp();
      // Through the receiver the tab waits for the link check of the attach timer. On the cable
      // it shows now, and takes the view back if the device's going took it away.
      if (!page.OnReceiver()) SetTabOnline(TabIndex(tab), true);
      tab->StartTimer(app::timer::kTabAttach, app::tabdelay::kAttachMs);
      return;
    case device::ConnectionEvent::Switched:
      if (!open) return;
      page.Stream().ResetGiveUp();
      if (page.LightSync()) m_lightSyncWake.Set();
      if (page.OnReceiver()) {
        // The receiver's link comes up a moment after the cable goes; the page's thread waits for
        // it, never the window.
        tab->StopTimer(app::timer::kTabAttach);
        page.Worker().Post([p = &page](os::Event& stop) {
          p->Link().PollLink(stop);
          if (!stop.IsSet()) p->ReadWirelessStatus();
        });
        return;
      }
      // Now on the cable: a link check left from the receiver would hide a working device.
      tab->StopTimer(app::timer::kTabLinkCheck);
      tab->StartTimer(app::timer::kTabAttach, app::tabdelay::kAttachMs);
      SetTabOnline(TabIndex(tab), true);
      if (page.HasWireless()) PostWirelessStatus(page);
      return;
    case device::ConnectionEvent::Lost:
      if (open) return;  // attached again since
      page.Worker().SetTicking(false);
      StopTabTimers(*tab);
      HideDeviceTab(TabIndex(tab));
      // A side that is still plugged (a switch failed in a burst of plugs) is tried again.
      if (ReattachOffline(page) && !page.Channel().IsOpen())
        tab->StartTimer(app::timer::kTabLinkCheck, app::tabdelay::kLinkDownRetryMs);
      return;
    case device::ConnectionEvent::LinkUp:
    case device::ConnectionEvent::LinkDown:
      // After a switch to the receiver: the periodic link check takes over.
      if (open && page.OnReceiver())
        tab->StartTimer(app::timer::kTabLinkCheck, app::tabdelay::kFirstLinkCheckMs);
      return;
  }
}

void CMainWnd::AttachListener(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  CTarnwellUSBDevice* page = PageOfSlot(slot);
  // Without an open channel the page takes it when its command interface attaches.
  if (!page || !page->Channel().IsOpen() || s.path.empty()) return;
  page->AttachListener(s.path, IsReceiverKind(s.kind));
}

void CMainWnd::DetachListener(std::size_t slot) {
  if (CTarnwellUSBDevice* page = PageOfSlot(slot))
    page->DetachListener(IsReceiverKind(m_slots.Get(slot).kind));
}

void CMainWnd::SwitchConnection(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  if (!s.hasPartner || !m_slots.Valid(s.partnerRow)) return;
  CTarnwellUSBDevice* page = PageOfSlot(slot);
  if (!page) page = PageOfSlot(s.partnerRow);
  if (!page || !page->SelectorTab()) return;
  // A side that just came is the one to move to; a side that just went leaves its partner.
  const bool arriving = s.connected && !s.path.empty();
  const std::size_t target = arriving ? slot : s.partnerRow;
  const device::InterfaceEntry t = m_slots.Get(target);
  if (arriving && page->Channel().IsOpen()) {
    // A side that came but cannot be opened (no write access) must not cost the working side.
    ::HidDevice trial;
    if (!trial.OpenHidDevice(t.path, {.read = true, .write = true, .overlapped = true})) {
      os::TraceF("slot %zu: %s; the page stays where it is", slot,
                 hid::Describe(trial.lastOpenError()));
      OnAttachFailed(target, *page);
      return;
    }
  }
  // Frames wait until the other side is attached (the attach timer) or its link is up.
  page->Worker().SetTicking(false);
  if (page->Link().Switch(t.path, IsReceiverKind(t.kind))) {
    m_slots.ClearBackoff(target);
    return;  // the tab follows when the connection's report arrives (OnConnectionEvent)
  }
  os::TraceF("slot %zu: switch failed; page offline", slot);
  // A side that is there but cannot be opened is tried again later, like a failed attach, and the
  // other side, which may work, takes the page meanwhile (ReattachOffline, after the report).
  if (!t.path.empty() && page->Link().LastFailure() != hid::OpenError::NotFound)
    OnAttachFailed(target, *page);
}

void CMainWnd::PostWirelessStatus(CTarnwellUSBDevice& page) {
  page.Worker().Post([p = &page](os::Event&) { p->ReadWirelessStatus(); });
}

void CMainWnd::StopTabTimers(CDeviceOptionUI& tab) {
  for (UINT id : {app::timer::kTabFrame, app::timer::kTabAttach, app::timer::kTabRefresh,
                  app::timer::kTabReserved15, app::timer::kTabReserved16,
                  app::timer::kTabWirelessStatus, app::timer::kTabLinkCheck})
    tab.StopTimer(id);
}

void CMainWnd::CheckLink(CDeviceOptionUI& tab, bool attaching) {
  CTarnwellUSBDevice* page = tab.GetPage();
  if (tab.LinkCheckPending()) {
    // The previous check still waits on the device: try again later instead of queueing more.
    if (attaching) tab.StartTimer(app::timer::kTabAttach, app::tabdelay::kAttachMs);
    return;
  }
  tab.SetLinkCheckPending(true);
  const HWND window = GetHWND();
  page->Worker().Post([this, page, window, attaching](os::Event&) {
    const bool up = page->CheckWirelessLink() != 0;
    os::PostCall(window, [this, page, up, attaching] { OnLinkChecked(*page, up, attaching); });
  });
}

void CMainWnd::OnLinkChecked(CTarnwellUSBDevice& page, bool up, bool attaching) {
  auto* tab = static_cast<CDeviceOptionUI*>(page.SelectorTab());
  if (!tab) return;
  tab->SetLinkCheckPending(false);
  const int index = TabIndex(tab);
  if (!page.Channel().IsOpen()) return;
  if (!page.OnReceiver()) {
    // Moved to the cable meanwhile: the cable's own attach step runs.
    return;
  }
  // One missed or bad reply says little: the link counts as down after two checks in a row, and
  // the second comes soon after the first.
  const int failures = up ? 0 : ++tab->LinkFailures();
  if (attaching) {
    if (!up) {
      if (failures >= 20) tab->LinkFailures() = 1;
      page.Worker().SetTicking(false);
      if (failures >= 2 && tab->IsTabVisible()) SetTabOnline(index, false);
      tab->StartTimer(app::timer::kTabAttach,
                      failures >= 2 ? app::tabdelay::kLinkDownRetryMs : app::tabdelay::kAttachMs);
      return;
    }
    SetTabOnline(index, true);
    FinishAttach(*tab);
    return;
  }
  if (up) {
    tab->LinkFailures() = 0;
    page.Worker().SetTicking(true);
    if (!tab->IsTabVisible()) {
      os::Trace("2.4G link up: tab shown");
      SetTabOnline(index, true);
      if (page.HasWireless()) PostWirelessStatus(page);
    }
    return;
  }
  if (failures < 2) {
    tab->StartTimer(app::timer::kTabLinkCheck, app::tabdelay::kLinkRecheckMs);
    return;
  }
  page.Worker().SetTicking(false);
  if (tab->IsTabVisible()) {
    os::Trace("2.4G link down: tab hidden");
    SetTabOnline(index, false);
  }
}

bool CMainWnd::ReattachOffline(CTarnwellUSBDevice& page) {
  // The sides whose interfaces are still claimed, the cable first; the next when one fails.
  std::vector<std::size_t> sides;
  for (std::size_t i = 0; i < device::kInterfaceRows; ++i) {
    const device::InterfaceEntry c = m_slots.Get(i);
    if (c.role != device::kRoleCommand || !c.connected || c.path.empty() || PageOfSlot(i) != &page)
      continue;
    sides.insert(IsReceiverKind(c.kind) ? sides.end() : sides.begin(), i);
  }
  for (const std::size_t i : sides) {
    if (page.Channel().IsOpen()) break;
    const device::InterfaceEntry c = m_slots.Get(i);
    if (page.Link().Attach(c.path, IsReceiverKind(c.kind))) {
      m_slots.ClearBackoff(i);
      os::TraceF("slot %zu: offline page attached again", i);
    }
  }
  return !sides.empty();
}

void CMainWnd::FinishAttach(CDeviceOptionUI& tab) {
  CTarnwellUSBDevice* page = tab.GetPage();
  page->OnAttached();
  // Live frames start once the device is attached and answering.
  if (page->Channel().IsOpen()) page->Worker().SetTicking(true);
  tab.LinkFailures() = 0;
  // The lights repaint when their colours change, not on a clock: the page says when.
  const HWND window = GetHWND();
  page->SetLightsChangedHandler([this, window, page] {
    os::PostCall(window, [this, page] { ScheduleLightRefresh(*page); });
  });
  page->SetLightSyncJoinedHandler([this] { m_lightSyncWake.Set(); });
  if (page->LightSync()) m_lightSyncWake.Set();  // it takes part again
  page->RequestLightRefresh();
  tab.StartTimer(app::timer::kTabFrame, app::tabdelay::kFirstFrameMs);
  // The pad has no wireless mode but a power panel to fill.
  const bool status = page->HasWireless() || page->InterfaceEntry().kind == device::kKindMousePad;
  if (status && page->Channel().IsOpen())
    tab.StartTimer(app::timer::kTabWirelessStatus, app::tabdelay::kFirstStatusMs);
  if (page->OnReceiver())
    tab.StartTimer(app::timer::kTabLinkCheck, app::tabdelay::kFirstLinkCheckMs);
}

bool CMainWnd::LightsInSight(const CTarnwellUSBDevice& page) const {
  return IsWindowVisible(GetHWND()) && !IsIconic(GetHWND()) && page.IsVisible();
}

void CMainWnd::ScheduleLightRefresh(CTarnwellUSBDevice& page) {
  auto* tab = static_cast<CDeviceOptionUI*>(page.SelectorTab());
  // Hidden, minimised or out of sight: the colours wait (the page reports no further change until
  // a refresh takes them), so an animating device costs the window nothing; showing the window or
  // the page refreshes it.
  if (!tab || !page.Channel().IsOpen() || !LightsInSight(page)) return;
  // At most 20 repaints a second, as the frames come: a change after a quiet period shows at
  // once (one wake-up a frame for an effect slower than that), a faster one waits for the timer.
  const std::uint64_t since = os::TickCount64() - page.LastLightRefresh();
  if (since >= app::tabdelay::kFramePeriodMs) return page.RefreshLightButtons();
  tab->StartTimer(app::timer::kTabFrame,
                  app::tabdelay::kFramePeriodMs - static_cast<std::uint32_t>(since));
}

void CMainWnd::OnTabTimer(CDeviceOptionUI& tab, UINT id) {
  CTarnwellUSBDevice* page = tab.GetPage();
  if (!page) return;
  tab.StopTimer(id);  // one-shot unless re-armed below
  device::CommandChannel& channel = page->Channel();
  switch (id) {
    case app::timer::kTabAttach:
      if (page->OnReceiver() && channel.IsOpen())
        CheckLink(tab, true);
      else
        FinishAttach(tab);
      return;
    case app::timer::kTabFrame:
      // The page's thread sends the frames; the window only shows them, while they can be seen.
      // The timer runs on while the colours change (one wake-up a frame) and stops at the first
      // tick without a change: the next change arms it again. Unseen, the changes wait for the
      // window or the page to show.
      if (page->EndRefreshIfIdle() || !LightsInSight(*page)) return;
      page->RefreshLightButtons(true);
      tab.StartTimer(app::timer::kTabFrame, app::tabdelay::kFramePeriodMs);
      return;
    case app::timer::kTabRefresh:
      page->RefreshFromDevice();
      return;
    case app::timer::kTabReserved15:
      page->Reserved15();
      return;
    case app::timer::kTabReserved16:
      page->Reserved16();
      return;
    case app::timer::kTabWirelessStatus:
      if (!channel.IsOpen()) return;
      PostWirelessStatus(*page);
      tab.StartTimer(id, app::tabdelay::kStatusPeriodMs);
      return;
    case app::timer::kTabLinkCheck:
      if (!channel.IsOpen()) {
        // Offline after a failed switch while a side is still plugged: try it again until it opens.
        if (ReattachOffline(*page) && !channel.IsOpen())
          tab.StartTimer(id, app::tabdelay::kLinkDownRetryMs);
        return;
      }
      if (!page->OnReceiver()) return;
      CheckLink(tab, false);
      tab.StartTimer(id, app::tabdelay::kLinkCheckPeriodMs);
      return;
    default:
      return;
  }
}

void CMainWnd::OnSlotLost(std::size_t slot) {
  if (!m_slots.Valid(slot)) return;
  const device::InterfaceEntry s = m_slots.Get(slot);
  const auto type = device::PageTypeOfKind(s.kind);
  os::Trace(type == device::PageType::Mouse      ? "删除一个鼠标设备"
            : type == device::PageType::Keyboard ? "删除一个键盘设备"
                                                 : "删除一个鼠标垫设备");
  if (s.role == device::kRoleCommand)
    DetachCommandInterface(slot);
  else
    DetachListener(slot);
}

void CMainWnd::DetachCommandInterface(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  if (device::PageTypeOfKind(s.kind) == device::PageType::Mouse) os::Trace("鼠标设备丢失");
  if (IsWirelessPair(s.kind) && PartnerConnected(slot)) {
    // A cable that goes hands the page to the receiver; a receiver that goes changes nothing.
    if (!IsReceiverKind(s.kind)) SwitchConnection(slot);
    return;
  }
  CTarnwellUSBDevice* page = PageOfSlot(slot);
  if (!page) return;
  // A receiver that goes while the page runs on the cable leaves the page alone.
  if (IsReceiverKind(s.kind) != page->OnReceiver() && page->Channel().IsOpen()) return;
  page->Worker().SetTicking(false);
  // I/O in flight ends first, so a device that stopped answering cannot hold this up.
  page->Link().Detach();
  // The tab goes when the connection's report arrives (OnConnectionEvent); a page that was not
  // attached has no report to wait for.
  if (auto* tab = static_cast<CDeviceOptionUI*>(page->SelectorTab())) StopTabTimers(*tab);
}

void CMainWnd::SetTabOnline(int index, bool online) {
  CDeviceOptionUI* tab = Tab(index);
  if (!tab) return;
  if (!online) {
    HideDeviceTab(index);
    os::Trace("2.4gcesvdfherhue 1");
    return;
  }
  if (tab->IsTabVisible()) return;
  const bool reselect = m_reselectPage && m_reselectPage == tab->GetPage();
  if (reselect) m_reselectPage = nullptr;
  ShowDeviceTab(index, true, reselect || VisibleTabs() == 0);
}

bool CMainWnd::FirstVisibleTab(int& index, int& count) const {
  index = -1;
  count = 0;
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i) {
    if (!tab->IsTabVisible()) continue;
    if (index < 0) index = i;
    ++count;
  }
  return count > 0;
}

CTarnwellUSBDevice* CMainWnd::CurrentPage() const {
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i)
    if (tab->IsTabVisible() && tab->SelectButton() && tab->SelectButton()->IsSelected())
      return tab->GetPage();
  return nullptr;
}

void CMainWnd::SetMultiDevice(bool on) {
  // The tabs' synchro boxes choose who takes part; they are offered with a second device.
  for (int i = 0; CDeviceOptionUI* tab = Tab(i); ++i)
    if (tab->SynchroBox()) tab->SynchroBox()->SetVisible(on && tab->IsTabVisible());
  for (const device::PageType type : device::kAllPageTypes)
    for (CTarnwellUSBDevice* page : Pages(type)) {
      page->SetSyncAvailable(on);
      if (!on) page->SetLightSync(0);
    }
}
