#include "device/DeviceDetection.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

#include "platform/hid/Hid.h"
#include "platform/os/Trace.h"

namespace device {

namespace {

bool SameInterface(const InterfaceEntry& a, const InterfaceEntry& b) {
  return a.VendorID == b.VendorID && a.ProductID == b.ProductID &&
         a.collectionNumber == b.collectionNumber && a.interfaceNumber == b.interfaceNumber;
}
}  // namespace

InterfaceEntry SharedSlots::Get(std::size_t index) const {
  std::lock_guard lock(mutex);
  return index < table.size() ? table[index] : InterfaceEntry{};
}

void SharedSlots::Release(std::size_t index) {
  {
    std::lock_guard lock(mutex);
    if (index >= table.size()) return;
    table[index].connected = 0;
    table[index].path.clear();
  }
  released.Set();
}

int SharedSlots::ReleaseAfterFailure(std::size_t index) {
  std::lock_guard lock(mutex);
  if (index >= table.size()) return 0;
  table[index].connected = 0;
  table[index].path.clear();
  const int failures = ++failures_[index];
  auto delay = kFirstBackoff;
  for (int i = 1; i < failures && delay < kMaxBackoff; ++i) delay *= 2;
  notBefore_[index] = std::chrono::steady_clock::now() + std::min(delay, kMaxBackoff);
  released.Set();
  return failures;
}

void SharedSlots::ClearBackoff(std::size_t index) {
  std::lock_guard lock(mutex);
  if (index >= table.size()) return;
  failures_[index] = 0;
  notBefore_[index] = {};
}

bool SharedSlots::BackingOff(std::size_t index, std::chrono::steady_clock::time_point now) const {
  return index < table.size() && now < notBefore_[index];
}

std::optional<std::chrono::steady_clock::time_point> SharedSlots::NextRetry(
    std::chrono::steady_clock::time_point now) const {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (std::size_t s = 0; s < table.size(); ++s)
    if (table[s].Free() && now < notBefore_[s] && (!next || notBefore_[s] < *next))
      next = notBefore_[s];
  return next;
}

DeviceDetection::DeviceDetection(SharedSlots& shared, os::WindowHandle window,
                                 std::uint32_t productMessage)
    : slots_(shared), window_(window), productMessage_(productMessage) {}

void DeviceDetection::Run(os::Event& stop) {
  std::unique_ptr<hid::PlugMonitor> monitor = hid::MonitorPlugs();
  if (!monitor) os::Trace("device events cannot be watched: looking for devices on a timer");
  // The stop event is no descriptor: a helper that sleeps until it is set turns it into one, so
  // that one poll() waits for both.
  hid::EventFd stopping;
  std::thread relay([&] {
    stop.Wait();
    stopping.Set();
  });
  // Named after the relay is made, which would take the name: benchmarks count this one's wake-ups.
  pthread_setname_np(pthread_self(), "halvex-detect");
  firstPass_ = true;
  for (;;) {
    // Taken before the pass: what changes during it wakes the next wait.
    if (monitor) monitor->Consume();
    slots_.released.Reset();
    Pass();
    // Without a descriptor for the stop or the release, only the timed pass sees them.
    const auto wait = NextWait(monitor != nullptr && stopping.valid() && slots_.released.valid());
    pollfd fds[] = {{stopping.fd(), POLLIN, 0},
                    {slots_.released.fd(), POLLIN, 0},
                    {monitor ? monitor->fd() : -1, POLLIN, 0}};
    int ready = 0;
    do {
      ready = poll(fds, 3, wait ? static_cast<int>(wait->count()) : -1);
    } while (ready < 0 && errno == EINTR);
    ++wakeups_;
    if (stop.IsSet() || (fds[0].revents & POLLIN)) break;
    if (fds[2].revents & (POLLNVAL | POLLHUP)) {
      // A monitor that broke would wake the thread without end: the timer takes over.
      os::Trace("device events lost: looking for devices on a timer");
      monitor.reset();
    }
  }
  relay.join();
  os::Trace("抓取设备线程设定退出");
}

std::optional<std::chrono::milliseconds> DeviceDetection::NextWait(bool watching) const {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  std::optional<milliseconds> wait;
  // Without device events, or after a pass that could not read everything, look again later.
  if (!watching || retry_) wait = kSafetyPeriod;
  std::lock_guard lock(slots_.mutex);
  if (const auto retry = slots_.NextRetry(now)) {
    // Rounded up, so that the pass that wakes finds the back-off over.
    const auto until = ceil<milliseconds>(*retry - now);
    if (!wait || until < *wait) wait = until;
  }
  return wait;
}

void DeviceDetection::Pass() {
  retry_ = false;
  bool missing = false;
  {
    std::lock_guard lock(slots_.mutex);
    for (const InterfaceEntry& slot : slots_.table) missing = missing || slot.Free();
  }
  if (missing) Scan();
  CheckPresence();
  ++passes_;
}

void DeviceDetection::Scan() {
  // A failed enumeration is an ordinary hot-plug race: this pass sees nothing, the next one
  // retries.
  if (probe_.EnumerateHidPaths()) {
    std::set<std::string> present;
    while (const std::string* path = probe_.NextHidPath()) {
      present.insert(*path);
      Probe(*path);
    }
    // A rejected interface that went away is traced again if it comes back.
    std::erase_if(rejected_, [&](const std::string& p) { return !present.contains(p); });
  } else {
    os::Trace("设备枚举失败");
    retry_ = true;
  }
  if (firstPass_) {
    firstPass_ = false;
    os::PostMessage(window_, productMessage_, 0, 0);
  }
  probe_.FreeHidPaths();
}

void DeviceDetection::Probe(const std::string& path) {
  InterfaceEntry candidate;
  candidate.VendorID = ParsePathId(path, "vid_");
  candidate.ProductID = ParsePathId(path, "pid_");
  candidate.collectionNumber = ParsePathId(path, "&col");
  candidate.interfaceNumber = ParsePathId(path, "&mi_");
  const auto now = std::chrono::steady_clock::now();
  {
    // Only paths that could fill a free slot are opened.
    std::lock_guard lock(slots_.mutex);
    bool wanted = false;
    for (std::size_t s = 0; s < slots_.table.size(); ++s)
      wanted = wanted || (slots_.table[s].Free() && !slots_.BackingOff(s, now) &&
                          SameInterface(slots_.table[s], candidate));
    if (!wanted) return;
  }
  if (!probe_.OpenHidDevice(path, {.read = true, .overlapped = true})) {
    // A descriptor the parser cannot read stays unreadable: say so once, not at every pass.
    if (probe_.lastOpenError() == hid::OpenError::BadDescriptor) {
      if (rejected_.insert(path).second)
        os::TraceF("%s: report descriptor rejected; interface skipped", path.c_str());
    } else {
      retry_ = true;  // gone meanwhile, or not openable yet: looked at again after a while
    }
    return;
  }
  candidate.VendorID = probe_.attributes().vendorId;
  candidate.ProductID = probe_.attributes().productId;
  candidate.usagePage = probe_.caps().usagePage;
  candidate.usage = probe_.caps().usage;
  probe_.CloseHidDevice();

  std::optional<std::size_t> claimed;
  {
    std::lock_guard lock(slots_.mutex);
    const InterfaceEntry* row = nullptr;
    for (const InterfaceEntry& r : InterfaceTable()) {
      if (SameInterface(r, candidate) && r.usagePage == candidate.usagePage &&
          r.usage == candidate.usage) {
        row = &r;
        break;
      }
    }
    if (!row) return;
    for (std::size_t s = 0; s < slots_.table.size(); ++s) {
      InterfaceEntry& slot = slots_.table[s];
      if (slot.Free() && !slots_.BackingOff(s, now) && SameInterface(slot, candidate) &&
          slot.usagePage == candidate.usagePage && slot.usage == candidate.usage &&
          slot.kind == row->kind && slot.role == row->role) {
        slot.connected = 1;
        slot.path = path;
        claimed = s;
        break;
      }
    }
  }
  // The lock is not held while the main window handles the report.
  if (claimed) os::SendMessage(window_, kMsgSlotConnected, *claimed, 0);
}

void DeviceDetection::CheckPresence() {
  // Runs after a device event: the path is looked up, nothing is opened.
  for (std::size_t s = 0; s < kInterfaceRows; ++s) {
    const InterfaceEntry slot = slots_.Get(s);
    if (!slot.connected) continue;
    if (hid::InterfacePresent(slot.path)) continue;
    {
      // Released without waking this thread: it is the one that noticed.
      std::lock_guard lock(slots_.mutex);
      slots_.table[s].connected = 0;
      slots_.table[s].path.clear();
    }
    os::SendMessage(window_, kMsgSlotLost, s, 0);
  }
}

}  // namespace device
