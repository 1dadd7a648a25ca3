#include "device/Connection.h"

#include "platform/os/Time.h"
#include "platform/os/Trace.h"

namespace device {

namespace {
constexpr int kCable = 1, kReceiver = 2;
}

Connection::~Connection() {
  Abort();
  std::scoped_lock locks(channel_.commandLock_, channel_.lightLock_, channel_.exchangeLock_);
  channel_.wired_.CloseHidDevice();
  channel_.receiverDevice_.CloseHidDevice();
}

void Connection::SetNotify(Notify notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

void Connection::Emit(ConnectionEvent event) {
  Notify notify;
  {
    std::lock_guard lock(mutex_);
    notify = notify_;
  }
  if (notify) notify(event);
}

hid::OpenError Connection::LastFailure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void Connection::CancelInFlight() {
  channel_.wired_.CancelTransfers();
  channel_.receiverDevice_.CancelTransfers();
}

bool Connection::Attach(const std::string& path, bool receiver) {
  bool opened = false;
  hid::OpenError error = hid::OpenError::None;
  {
    std::scoped_lock locks(channel_.commandLock_, channel_.lightLock_, channel_.exchangeLock_);
    if (channel_.IsOpen()) return false;
    HidDevice& hid = receiver ? channel_.receiverDevice_ : channel_.wired_;
    opened = hid.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true});
    if (opened) {
      channel_.SetConnection(receiver ? kReceiver : kCable);
      channel_.SetOpen(true);
    } else {
      error = hid.lastOpenError();
    }
  }
  {
    std::lock_guard lock(mutex_);
    failure_ = error;
  }
  if (!opened) {
    os::TraceF("attach %s: %s", path.c_str(), hid::Describe(error));
    return false;
  }
  Emit(ConnectionEvent::Attached);
  return true;
}

bool Connection::Switch(const std::string& path, bool toReceiver) {
  // Nothing may go on waiting on the side that is going away.
  channel_.SetOpen(false);
  CancelInFlight();
  bool opened = false;
  hid::OpenError error = hid::OpenError::None;
  {
    std::scoped_lock locks(channel_.commandLock_, channel_.lightLock_, channel_.exchangeLock_);
    channel_.SetOpen(false);
    channel_.wired_.CloseHidDevice();
    channel_.receiverDevice_.CloseHidDevice();
    HidDevice& next = toReceiver ? channel_.receiverDevice_ : channel_.wired_;
    opened = !path.empty() &&
             next.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true});
    if (opened) {
      channel_.SetConnection(toReceiver ? kReceiver : kCable);
      channel_.SetOpen(true);
    } else {
      error = path.empty() ? hid::OpenError::NotFound : next.lastOpenError();
    }
  }
  {
    std::lock_guard lock(mutex_);
    failure_ = error;
  }
  if (!opened) {
    os::TraceF("switch to the %s at %s failed: %s", toReceiver ? "receiver" : "cable", path.c_str(),
               hid::Describe(error));
    Emit(ConnectionEvent::Lost);
    return false;
  }
  Emit(ConnectionEvent::Switched);
  return true;
}

void Connection::Detach() {
  const bool wasOpen = channel_.IsOpen();
  channel_.SetOpen(false);
  CancelInFlight();
  {
    std::scoped_lock locks(channel_.commandLock_, channel_.lightLock_, channel_.exchangeLock_);
    channel_.SetOpen(false);
    channel_.wired_.CloseHidDevice();
    channel_.receiverDevice_.CloseHidDevice();
  }
  if (wasOpen) Emit(ConnectionEvent::Lost);
}

void Connection::Abort() {
  channel_.SetOpen(false);
  CancelInFlight();
  listener_.SetOpen(false);
  listener_.wired_.CancelTransfers();
  listener_.receiverDevice_.CancelTransfers();
}

bool Connection::PollLink(os::Event& stop) {
  if (!channel_.ThroughReceiver()) return true;
  const auto deadline = std::chrono::steady_clock::now() + kLinkPollBound;
  bool up = false;
  for (int attempt = 1; attempt <= kLinkPollTries && !stop.IsSet() && channel_.IsOpen();
       ++attempt) {
    if (channel_.QueryWirelessLink()) {
      up = true;
      break;
    }
    if (attempt == kLinkPollTries || std::chrono::steady_clock::now() + kLinkPollGap >= deadline)
      break;
    os::Trace("获取2.4G模式失败");
    if (stop.Wait(kLinkPollGap)) break;
  }
  // A stopped page reports nothing: its window may be gone.
  if (stop.IsSet()) return up;
  os::Trace(up ? "获取2" : "获取2 (no link)");
  Emit(up ? ConnectionEvent::LinkUp : ConnectionEvent::LinkDown);
  return up;
}

void Connection::SetListenerPath(bool receiver, std::string path) {
  std::lock_guard lock(mutex_);
  listenerPaths_[receiver] = std::move(path);
}

std::string Connection::ListenerPath(bool receiver) const {
  std::lock_guard lock(mutex_);
  return listenerPaths_[receiver];
}

bool Connection::OpenListener(bool receiver, const std::string& path) {
  HidDevice& device = Listener(receiver);
  device.CancelTransfers();
  std::lock_guard lock(receiver ? listener_.listenerLock_ : listener_.exchangeLock_);
  device.CloseHidDevice();
  return device.OpenHidDevice(path, {.read = true, .write = true, .overlapped = true});
}

void Connection::CloseListener(bool receiver) {
  HidDevice& device = Listener(receiver);
  device.CancelTransfers();
  std::lock_guard lock(receiver ? listener_.listenerLock_ : listener_.exchangeLock_);
  device.CloseHidDevice();
}

}  // namespace device
