// The keyboard page's threads: the calls they hand to the user-interface thread, how they all
// stop, and the listeners that take the keyboard's consumer-control reports.
#include "devices/KeyboardDevice.h"

#include <algorithm>

#include "platform/os/Trace.h"
#include "platform/os/Window.h"

namespace {

constexpr std::chrono::milliseconds kListenerStopBound{500};
constexpr std::chrono::milliseconds kLightingStopBound{1000};
constexpr std::chrono::milliseconds kListenerRetry{100};

}  // namespace

// ---- threads ----

void CTarnwellKeyboardDevice::OnUiThread(std::function<void()> call) {
  const std::weak_ptr<CTarnwellKeyboardDevice*> alive = m_alive;
  os::PostCall(m_mainWindow, [alive, call = std::move(call)] {
    if (const auto page = alive.lock(); page && *page) call();
  });
}

void CTarnwellKeyboardDevice::RequestStopThreads() {
  CTarnwellUSBDevice::RequestStopThreads();
  if (os::Event* stop = m_lightingThread.StopEvent()) stop->Set();
  m_lightingWake.Set();
  for (const bool receiver : {false, true}) {
    if (os::Event* stop = m_listeners[receiver].StopEvent()) stop->Set();
    // Ends the read the thread waits in; the interface closes once the thread has gone.
    m_link.Listener(receiver).CancelTransfers();
  }
}

bool CTarnwellKeyboardDevice::StopThreads(std::chrono::milliseconds bound) {
  RequestStopThreads();
  bool ended = m_lightingThread.Stop(std::min(bound, kLightingStopBound));
  for (const bool receiver : {false, true}) {
    const bool listenerEnded = m_listeners[receiver].Stop(std::min(bound, kListenerStopBound));
    if (listenerEnded) m_link.CloseListener(receiver);
    ended = listenerEnded && ended;
  }
  return CTarnwellUSBDevice::StopThreads(bound) && ended;
}

// ---- listeners ----

void CTarnwellKeyboardDevice::AttachListener(const std::string& path, bool receiver) {
  CTarnwellUSBDevice::AttachListener(path, receiver);
  StartListener(receiver);
}

void CTarnwellKeyboardDevice::DetachListener(bool receiver) {
  StopListener(receiver);
  CTarnwellUSBDevice::DetachListener(receiver);
}

void CTarnwellKeyboardDevice::StopListener(bool receiver) {
  os::WorkerThread& thread = m_listeners[receiver];
  if (os::Event* stop = thread.StopEvent()) stop->Set();
  // Cancelling ends the read the thread waits in. Closing frees the report buffers the thread
  // unpacks into, so it waits until the thread has gone.
  m_link.Listener(receiver).CancelTransfers();
  if (!thread.Stop(kListenerStopBound)) {
    os::Trace("线程退出：：对象处于非激发状态，超时\n");
    return;
  }
  m_link.CloseListener(receiver);
  os::Trace("线程退出：：对象处于激发状态\n");
}

void CTarnwellKeyboardDevice::StartListener(bool receiver) {
  StopListener(receiver);
  const std::string path = ListenerPath(receiver);
  if (path.empty() || !m_link.OpenListener(receiver, path)) return;
  m_listeners[receiver].Start([this, receiver](os::Event& stop) { ListenerLoop(receiver, stop); });
}

void CTarnwellKeyboardDevice::ListenerLoop(bool receiver, os::Event& stop) {
  HidDevice& device = m_link.Listener(receiver);
  while (!stop.IsSet()) {
    std::uint32_t transferred = 0;
    const bool read = device.ReadInputReport(&transferred, hid::kInfinite) != 0;
    if (stop.IsSet()) break;
    // Only a report that arrived counts; a failed read (closed, cancelled) waits a moment.
    if (!read || transferred == 0 || !device.UnpackInputReport(transferred)) {
      if (!read) stop.Wait(kListenerRetry);
      continue;
    }
    const HidData* data = device.inputData();
    if (!data || device.inputDataLength() == 0) continue;
    std::uint16_t usage = 0;
    if (data->isButton) {
      if (data->button.usages.empty()) continue;
      usage = data->button.usages.front();
    } else {
      usage = static_cast<std::uint16_t>(data->value.value);
    }
    if (usage != 0) OnListenerUsage(receiver, usage);
  }
  os::Trace("MS 设备同步线程设定退出");
}

void CTarnwellKeyboardDevice::OnListenerUsage(bool receiver, std::uint16_t usage) {
  if (usage == 0x0401 || (usage == 0x0402 && !receiver)) {
    os::Trace("接收到自动添加设备的同步信息要求");
    OnUiThread([this] {
      if (m_requestRefresh) m_requestRefresh();
    });
    return;
  }
  const std::uint16_t high = usage & 0xFF00;
  if (high != 0x1000 && high != 0x1100) return;
  if (!m_channel.IsOpen()) return;
  const std::uint8_t nn = usage & 0xFF;
  {
    std::lock_guard lock(m_pageLock);
    m_activeBlock = nn & 0x0F;
    m_block[0] = static_cast<std::uint8_t>(nn & 0x0F);
    if (high == 0x1100) m_block[26] = static_cast<std::uint8_t>((nn >> 4) & 0x0F);
  }
  // A burst of reports refreshes the page once: a refresh already on its way shows them all.
  if (!m_pageRefreshPosted.exchange(true))
    OnUiThread([this] {
      m_pageRefreshPosted = false;
      RefreshPage();
    });
}
