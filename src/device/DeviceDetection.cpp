#include "device/DeviceDetection.h"

#include <algorithm>
#include <optional>

#include "platform/hid/Hid.h"
#include "platform/os/Trace.h"

namespace device {

namespace {
constexpr auto kPassPeriod = std::chrono::milliseconds(100);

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
  std::lock_guard lock(mutex);
  if (index >= table.size()) return;
  table[index].connected = 0;
  table[index].path.clear();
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

DeviceDetection::DeviceDetection(SharedSlots& shared, os::WindowHandle window,
                                 std::uint32_t productMessage)
    : slots_(shared), window_(window), productMessage_(productMessage) {}

void DeviceDetection::Run(os::Event& stop) {
  firstPass_ = true;
  do {
    Pass();
  } while (!stop.Wait(kPassPeriod));
  os::Trace("抓取设备线程设定退出");
}

void DeviceDetection::Pass() {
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
    if (probe_.lastOpenError() == hid::OpenError::BadDescriptor && rejected_.insert(path).second)
      os::TraceF("%s: report descriptor rejected; interface skipped", path.c_str());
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
  for (std::size_t s = 0; s < kInterfaceRows; ++s) {
    const InterfaceEntry slot = slots_.Get(s);
    if (!slot.connected) continue;
    if (hid::Open(slot.path, 0, hid::kShareRead | hid::kShareWrite)) continue;
    slots_.Release(s);
    os::SendMessage(window_, kMsgSlotLost, s, 0);
  }
}

}  // namespace device
