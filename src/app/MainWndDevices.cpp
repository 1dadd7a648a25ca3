// The main window's side of devices coming and going: selector tabs, and the interface slots the
// detection thread reports.
#include "app/MainWnd.h"
#include "platform/os/Trace.h"
#include "windows/DeviceOption.h"

using namespace DuiLib;

namespace {
bool IsReceiverKind(std::uint16_t kind) {
  return kind == device::kKindMouseReceiver || kind == device::kKindKeyboardReceiver;
}
bool IsWirelessPair(std::uint16_t kind) {
  return kind == device::kKindKeyboard || kind == device::kKindKeyboardReceiver || kind == device::kKindMouse ||
         kind == device::kKindMouseReceiver;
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
    if (auto* pages = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_switch"))) pages->SelectItem(0);
    if (auto* power = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_power_switch"))) power->SelectItem(0);
  } else if (hint) {
    hint->SetVisible(false);
  }
  // Synchronised lighting needs two devices: with one left, nobody synchronises.
  int synchro = 0;
  for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i) synchro += t->IsTabVisible() && t->SynchroBox() && t->SynchroBox()->IsSelected();
  if (synchro <= 1)
    for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i)
      if (t->SynchroBox()) t->SynchroBox()->Selected(false, false);
  if (VisibleTabs() <= 1)
    for (const auto& list : m_pages)
      for (CTarnwellUSBDevice* page : list) page->SetLightSync(0);
}

void CMainWnd::HideDeviceTab(int index) {
  CDeviceOptionUI* tab = Tab(index);
  if (!tab) return;
  int other = -1;
  if (tab->IsTabVisible() && tab->SelectButton() && tab->SelectButton()->IsSelected()) {
    for (int i = 0; CDeviceOptionUI* t = Tab(i); ++i)
      if (i != index && t->IsTabVisible()) {
        other = i;
        break;
      }
  }
  ShowDeviceTab(index, false, false);
  if (other >= 0) ShowDeviceTab(other, true, true);
}

CTarnwellUSBDevice* CMainWnd::PageOf(const device::InterfaceEntry& identity) {
  const int type = device::PageTypeOfKind(identity.kind);
  if (type < 0) return nullptr;
  for (CTarnwellUSBDevice* page : m_pages[static_cast<std::size_t>(type)]) {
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

bool CMainWnd::PageExists(std::size_t slot) {
  device::InterfaceEntry r = m_slots.Get(slot);
  std::size_t row = slot;
  if (r.role == device::kRoleConsumer) {
    for (std::size_t i = 0; i < device::kInterfaceRows; ++i) {
      const device::InterfaceEntry c = m_slots.Get(i);
      if (c.ProductID == r.ProductID && c.VendorID == r.VendorID && c.kind == r.kind && c.role == device::kRoleCommand) {
        row = i;
        r = c;
        break;
      }
    }
    if (IsReceiverKind(r.kind) && r.hasPartner) r = m_slots.Get(row = r.partnerRow);
  } else if (IsReceiverKind(r.kind) && r.hasPartner && m_slots.Get(r.partnerRow).partnerRow == slot) {
    r = m_slots.Get(r.partnerRow);
  }
  return PageOf(r) != nullptr;
}

void CMainWnd::OnSlotConnected(std::size_t slot) {
  if (!m_slots.Valid(slot)) return;
  const device::InterfaceEntry s = m_slots.Get(slot);
  std::size_t model = slot;
  for (std::size_t i = 0; i < device::kInterfaceRows; ++i) {
    const device::InterfaceEntry& row = device::InterfaceTable()[i];
    if (row.VendorID == s.VendorID && row.ProductID == s.ProductID && row.kind == s.kind && row.role == device::kRoleCommand) {
      model = i;
      break;
    }
  }
  const bool exists = PageExists(slot);
  const int type = device::PageTypeOfKind(s.kind);
  os::Trace(type == 1 ? "添加一个鼠标设备" : type == 0 ? "添加一个键盘设备" : "添加一个鼠标垫设备");
  if (!exists) BuildPage(model, device::kRoleCommand);
  if (s.role == device::kRoleCommand) AttachCommandInterface(slot);
  ShowMainWindow();
}

void CMainWnd::AttachCommandInterface(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  const bool pair = IsWirelessPair(s.kind);
  if (pair && PartnerConnected(slot)) {
    // Cable and receiver both present: the page stays where it is until one goes.
    os::Trace("partner already attached");
    return;
  }
  const bool receiver = IsReceiverKind(s.kind);
  const device::InterfaceEntry identity = receiver && s.hasPartner ? device::InterfaceTable()[s.partnerRow] : s;
  CTarnwellUSBDevice* page = PageOf(identity);
  if (!page || page->Channel().IsOpen()) return;
  bool opened = false;
  {
    std::lock_guard lock(page->Channel().ExchangeLock());
    ::HidDevice& hid = receiver ? page->Channel().ReceiverInterface() : page->Channel().Wired();
    opened = hid.OpenHidDevice(s.path, true, true, true, false);
    if (opened) {
      page->Channel().SetOpen(true);
      page->Channel().SetConnection(receiver ? 2 : 1);
      page->SetInterfaceEntry(identity);
      page->Stream().ResetGiveUp();
    }
  }
  if (!opened) {
    // Let the next pass probe it again rather than keeping a slot that shows nothing.
    os::TraceF("slot %zu: interface could not be opened; released", slot);
    m_slots.Release(slot);
    return;
  }
  auto* tab = static_cast<CDeviceOptionUI*>(page->SelectorTab());
  if (!tab) return;
  tab->SetTimerHandler([this](CDeviceOptionUI& t, UINT id) { OnTabTimer(t, id); });
  const int index = static_cast<CContainerUI*>(m_pm.FindControl("device_select_layout"))->GetItemIndex(tab);
  if (!receiver) ShowDeviceTab(index, true, VisibleTabs() == 0);
  tab->StartTimer(CDeviceOptionUI::kTimerAttach, 500);
}

void CMainWnd::OnTabTimer(CDeviceOptionUI& tab, UINT id) {
  CTarnwellUSBDevice* page = tab.GetPage();
  if (!page) return;
  if (id == CDeviceOptionUI::kTimerAttach) {
    tab.StopTimer(id);
    page->OnAttached();
    tab.LinkFailures() = 0;
  }
}

void CMainWnd::OnSlotLost(std::size_t slot) {
  if (!m_slots.Valid(slot)) return;
  const device::InterfaceEntry s = m_slots.Get(slot);
  const int type = device::PageTypeOfKind(s.kind);
  os::Trace(type == 1 ? "删除一个鼠标设备" : type == 0 ? "删除一个键盘设备" : "删除一个鼠标垫设备");
  if (s.role == device::kRoleCommand) DetachCommandInterface(slot);
}

void CMainWnd::DetachCommandInterface(std::size_t slot) {
  const device::InterfaceEntry s = m_slots.Get(slot);
  if (IsWirelessPair(s.kind) && PartnerConnected(slot)) {
    os::Trace("partner still attached");
    return;
  }
  const device::InterfaceEntry identity =
      IsReceiverKind(s.kind) && s.hasPartner ? device::InterfaceTable()[s.partnerRow] : s;
  CTarnwellUSBDevice* page = PageOf(identity);
  if (!page) return;
  {
    // Every lock a transfer may hold, so no exchange runs on an interface being closed.
    std::scoped_lock locks(page->Channel().CommandLock(), page->Channel().LightLock(), page->Channel().ExchangeLock());
    page->Channel().SetOpen(false);
    page->Channel().Wired().CloseHidDevice();
    page->Channel().ReceiverInterface().CloseHidDevice();
  }
  if (auto* tab = static_cast<CDeviceOptionUI*>(page->SelectorTab())) {
    tab->StopTimer(CDeviceOptionUI::kTimerAttach);
    HideDeviceTab(static_cast<CContainerUI*>(m_pm.FindControl("device_select_layout"))->GetItemIndex(tab));
  }
}
