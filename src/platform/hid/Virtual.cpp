#include "platform/hid/Virtual.h"

#include <sys/prctl.h>

#include <algorithm>
#include <deque>
#include <queue>
#include <thread>

#include "platform/hid/InterfacePath.h"
#include "platform/hid/Wait.h"

namespace hid::virt {

namespace {
constexpr std::size_t kQueueLength = 64;  // hidraw's queue per open descriptor
constexpr const char* kInstancePrefix = "virtual&";
constexpr auto kSpinWindow = std::chrono::microseconds(150);
}  // namespace

// The input queue of one open descriptor, as hidraw keeps it: every report of the interface, new
// ones dropped while it is full.
struct Queue {
  std::mutex mutex;
  std::deque<std::vector<std::uint8_t>> reports;
  bool gone = false;
  bool readySet = false;  // mirrors `ready`, to spare the system calls
  EventFd ready;          // set while reports are queued or the device is gone
  EventFd goneEvent;      // set once the device is gone

  void SetReady() {
    if (!readySet) ready.Set();
    readySet = true;
  }
  void ClearReady() {
    if (readySet) ready.Reset();
    readySet = false;
  }
};

// One plug-in period of an interface: handles opened during it die with it.
struct Connection {
  std::mutex mutex;
  bool alive = true;
  std::vector<std::weak_ptr<Queue>> queues;
};

namespace {

class VirtualPort : public Port {
 public:
  VirtualPort(std::shared_ptr<Interface> iface, std::shared_ptr<Queue> queue)
      : iface_(std::move(iface)), queue_(std::move(queue)) {}

  pollfd ReadPoll() const override { return {queue_->ready.fd(), POLLIN, 0}; }
  pollfd WritePoll() const override { return {queue_->goneEvent.fd(), POLLIN, 0}; }

  PortStatus TryRead(std::vector<std::uint8_t>& report) override {
    std::lock_guard lock(queue_->mutex);
    if (queue_->gone) return PortStatus::Gone;
    if (queue_->reports.empty()) {
      queue_->ClearReady();
      return PortStatus::Again;
    }
    report = std::move(queue_->reports.front());
    queue_->reports.pop_front();
    if (queue_->reports.empty()) queue_->ClearReady();
    return PortStatus::Ok;
  }

  PortStatus TryWrite(std::span<const std::uint8_t> report) override {
    return Send(report, false, PortStatus::Again);
  }

  PortStatus SetOutputReport(std::span<const std::uint8_t> report) override {
    // The control pipe has no caller time-out to wait for: a stalled SET_REPORT fails.
    return Send(report, true, PortStatus::Failed);
  }

  bool Gone() const override {
    std::lock_guard lock(queue_->mutex);
    return queue_->gone;
  }

 private:
  PortStatus Send(std::span<const std::uint8_t> report, bool controlPipe, PortStatus onStall) {
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->gone) return PortStatus::Gone;
    }
    switch (iface_->device().OnOutputReport(*iface_, report, controlPipe)) {
      case OutputAnswer::Accept:
        return PortStatus::Ok;
      case OutputAnswer::Fail:
        return PortStatus::Failed;
      case OutputAnswer::Stall:
        break;
    }
    std::lock_guard lock(queue_->mutex);
    return queue_->gone ? PortStatus::Gone : onStall;
  }

  std::shared_ptr<Interface> iface_;
  std::shared_ptr<Queue> queue_;
};

void MarkGone(Connection& c) {
  std::lock_guard lock(c.mutex);
  c.alive = false;
  for (const auto& weak : c.queues) {
    if (auto q = weak.lock()) {
      std::lock_guard qlock(q->mutex);
      q->gone = true;
      q->SetReady();
      q->goneEvent.Set();
    }
  }
  c.queues.clear();
}

}  // namespace

// ---- Interface ----

Interface::Interface(std::uint64_t number, DeviceDescription description,
                     std::shared_ptr<const ReportDescriptor> descriptor,
                     std::shared_ptr<Device> device)
    : number_(number),
      description_(std::move(description)),
      descriptor_(std::move(descriptor)),
      device_(std::move(device)),
      connection_(std::make_shared<Connection>()) {}

Interface::~Interface() {
  if (connection_) MarkGone(*connection_);
}

std::string Interface::instance() const {
  return kInstancePrefix + std::to_string(number_);
}

std::vector<std::string> Interface::paths() const {
  std::vector<std::string> out;
  const std::size_t count = descriptor_->collections.size();
  for (std::size_t c = 0; c < count; ++c) {
    InterfacePathParts p;
    p.vendorId = description_.vendorId;
    p.productId = description_.productId;
    p.interfaceNumber =
        description_.interfaceNumber >= 0 ? (description_.interfaceNumber & 0xFF) : -1;
    p.collection = count > 1 ? static_cast<int>(c + 1) : 0;
    p.instance = instance();
    out.push_back(FormatInterfacePath(p));
  }
  return out;
}

std::shared_ptr<Connection> Interface::connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

bool Interface::plugged() const {
  return connection() != nullptr;
}

std::size_t Interface::openHandles() const {
  const auto c = connection();
  if (!c) return 0;
  std::lock_guard lock(c->mutex);
  return static_cast<std::size_t>(std::count_if(c->queues.begin(), c->queues.end(),
                                                [](const auto& w) { return !w.expired(); }));
}

void Interface::Deliver(const std::shared_ptr<Connection>& connection,
                        std::span<const std::uint8_t> report) {
  // The HID core drops reports of ids the descriptor does not declare before hidraw sees them.
  if (!connection || report.empty() || descriptor_->CollectionOf(ReportType::Input, report[0]) < 0)
    return;
  std::lock_guard lock(connection->mutex);
  if (!connection->alive) return;
  std::erase_if(connection->queues, [](const auto& w) { return w.expired(); });
  for (const auto& weak : connection->queues) {
    const auto q = weak.lock();
    if (!q) continue;
    std::lock_guard qlock(q->mutex);
    if (q->reports.size() >= kQueueLength) continue;
    q->reports.emplace_back(report.begin(), report.end());
    q->SetReady();
  }
}

// ---- Bus ----

struct Bus::Impl {
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::uint64_t sequence;
    std::weak_ptr<Interface> iface;
    std::weak_ptr<Connection> connection;
    std::vector<std::uint8_t> report;
    bool operator>(const Pending& o) const {
      return due != o.due ? due > o.due : sequence > o.sequence;
    }
  };

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Interface>> interfaces;
  std::uint64_t nextNumber = 1;
  std::shared_ptr<Backend> backend;

  // The wake-ups of the plug monitors, set at every plug and unplug.
  std::mutex watchMutex;
  std::vector<std::weak_ptr<EventFd>> watchers;

  void NotifyPlug() {
    std::lock_guard lock(watchMutex);
    std::erase_if(watchers, [](const auto& w) { return w.expired(); });
    for (const auto& weak : watchers)
      if (const auto watcher = weak.lock()) watcher->Set();
  }

  // Delayed reports, delivered by one timer thread started on first use.
  std::mutex timerMutex;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
  std::uint64_t sequence = 0;
  EventFd wake;
  bool stop = false;
  std::thread timer;

  void Schedule(std::shared_ptr<Interface> iface, std::shared_ptr<Connection> connection,
                std::span<const std::uint8_t> report, std::chrono::milliseconds delay) {
    std::lock_guard lock(timerMutex);
    if (stop) return;
    pending.push({std::chrono::steady_clock::now() + delay, sequence++, iface, connection,
                  std::vector<std::uint8_t>(report.begin(), report.end())});
    if (!timer.joinable()) timer = std::thread([this] { TimerLoop(); });
    wake.Set();
  }

  void TimerLoop() {
    // Emulated reply delays model a USB poll interval: wake on time, not 50 us late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (;;) {
      Deadline deadline = Deadline::Never();
      std::vector<Pending> due;
      bool spin = false;
      {
        std::lock_guard lock(timerMutex);
        if (stop) return;
        const auto now = std::chrono::steady_clock::now();
        while (!pending.empty() && pending.top().due <= now) {
          due.push_back(pending.top());
          pending.pop();
        }
        if (!pending.empty()) {
          // The last stretch before a due report is waited out without sleeping: a sleeping thread
          // wakes tens of microseconds late, which would stretch every emulated reply delay.
          const auto next = pending.top().due;
          spin = next - now <= kSpinWindow;
          deadline = Deadline::At(next - kSpinWindow);
        }
      }
      for (const Pending& p : due) {
        const auto iface = p.iface.lock();
        const auto connection = p.connection.lock();
        if (iface && connection) iface->Deliver(connection, p.report);
      }
      if (spin) std::this_thread::yield();
      if (!due.empty() || spin) continue;
      if (WaitFor(wake.fd(), POLLIN, nullptr, nullptr, deadline) == WaitResult::Ready) wake.Reset();
    }
  }

  ~Impl() {
    {
      std::lock_guard lock(timerMutex);
      stop = true;
      wake.Set();
    }
    if (timer.joinable()) timer.join();
  }
};

void Interface::Unplug() {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard lock(mutex_);
    c = std::move(connection_);
    connection_.reset();
  }
  if (!c) return;
  MarkGone(*c);
  Bus::Instance().impl_->NotifyPlug();
}

void Interface::Replug() {
  {
    std::lock_guard lock(mutex_);
    if (connection_) return;
    connection_ = std::make_shared<Connection>();
  }
  Bus::Instance().impl_->NotifyPlug();
}

void Interface::SendInput(std::span<const std::uint8_t> report, std::chrono::milliseconds delay) {
  const auto c = connection();
  if (!c) return;
  if (delay.count() <= 0) {
    Deliver(c, report);
    return;
  }
  Bus::Instance().impl_->Schedule(shared_from_this(), c, report, delay);
}

namespace {

// Each monitor has its own wake-up, so that one watcher consuming a change hides it from no other.
class VirtualPlugMonitor : public PlugMonitor {
 public:
  explicit VirtualPlugMonitor(std::shared_ptr<EventFd> wake) : wake_(std::move(wake)) {}
  int fd() const override { return wake_->fd(); }
  void Consume() override { wake_->Reset(); }

 private:
  std::shared_ptr<EventFd> wake_;
};

class VirtualBackend : public Backend {
 public:
  explicit VirtualBackend(Bus& bus) : bus_(bus) {}

  bool Enumerate(std::vector<InterfaceInfo>& out, std::string&) override {
    for (const auto& iface : bus_.interfaces()) {
      if (!iface->plugged()) continue;
      const auto paths = iface->paths();
      for (std::size_t c = 0; c < paths.size(); ++c) out.push_back(Info(*iface, paths, c));
    }
    return true;
  }

  bool Lookup(std::string_view path, InterfaceInfo& info, OpenError& error) override {
    error = OpenError::NotFound;
    const auto parts = ParseInterfacePath(path);
    if (!parts) return false;
    const std::string instance = LowerAscii(parts->instance);
    const std::string wanted = LowerAscii(path);
    for (const auto& iface : bus_.interfaces()) {
      if (iface->instance() != instance) continue;
      if (!iface->plugged()) return false;
      const auto paths = iface->paths();
      for (std::size_t c = 0; c < paths.size(); ++c) {
        if (paths[c] != wanted) continue;
        info = Info(*iface, paths, c);
        error = OpenError::None;
        return true;
      }
      return false;
    }
    return false;
  }

  std::unique_ptr<Port> OpenPort(const InterfaceInfo& info, unsigned access,
                                 OpenError& error) override {
    error = OpenError::NotFound;
    if (access == kAccessNone) return nullptr;
    for (const auto& iface : bus_.interfaces()) {
      if (iface->instance() != info.node) continue;
      const auto connection = iface->connection();
      if (!connection) return nullptr;  // unplugged
      if ((access & kAccessWrite) && !iface->writable()) {
        error = OpenError::AccessDenied;
        return nullptr;
      }
      auto queue = std::make_shared<Queue>();
      if (!queue->ready.valid() || !queue->goneEvent.valid()) {
        error = OpenError::Failed;  // out of descriptors
        return nullptr;
      }
      {
        std::lock_guard lock(connection->mutex);
        if (!connection->alive) return nullptr;
        connection->queues.push_back(queue);
      }
      error = OpenError::None;
      return std::make_unique<VirtualPort>(iface, std::move(queue));
    }
    return nullptr;
  }

  std::unique_ptr<PlugMonitor> MonitorPlugs() override { return bus_.MonitorPlugs(); }

 private:
  static InterfaceInfo Info(const Interface& iface, const std::vector<std::string>& paths,
                            std::size_t c) {
    InterfaceInfo i;
    i.path = paths[c];
    i.attributes = {iface.description().vendorId, iface.description().productId,
                    iface.description().versionNumber};
    i.interfaceNumber = iface.description().interfaceNumber;
    i.collection = c;
    i.descriptor = std::shared_ptr<const ReportDescriptor>(
        iface.shared_from_this(), &iface.descriptor());  // keeps the interface alive
    i.node = iface.instance();
    i.name = iface.description().name;
    return i;
  }

  Bus& bus_;
};

}  // namespace

Bus& Bus::Instance() {
  static Bus bus;
  return bus;
}

Bus::Bus() : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::make_shared<VirtualBackend>(*this);
}

Bus::~Bus() {
  RemoveAll();
}

std::shared_ptr<Interface> Bus::Plug(DeviceDescription description, std::shared_ptr<Device> device,
                                     std::string* error) {
  std::string reason;
  auto descriptor = ParseReportDescriptor(description.reportDescriptor, &reason);
  if (!descriptor || !device) {
    if (error) *error = device ? reason : "no device model";
    return nullptr;
  }
  std::lock_guard lock(impl_->mutex);
  auto iface = std::make_shared<Interface>(impl_->nextNumber++, std::move(description),
                                           std::move(descriptor), std::move(device));
  impl_->interfaces.push_back(iface);
  if (error) error->clear();
  impl_->NotifyPlug();
  return iface;
}

void Bus::Remove(const std::shared_ptr<Interface>& iface) {
  if (!iface) return;
  iface->Unplug();
  std::lock_guard lock(impl_->mutex);
  std::erase(impl_->interfaces, iface);
}

void Bus::RemoveAll() {
  std::vector<std::shared_ptr<Interface>> all;
  {
    std::lock_guard lock(impl_->mutex);
    all.swap(impl_->interfaces);
  }
  for (const auto& iface : all) iface->Unplug();
}

std::vector<std::shared_ptr<Interface>> Bus::interfaces() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->interfaces;
}

std::shared_ptr<Backend> Bus::backend() {
  return impl_->backend;
}

std::unique_ptr<PlugMonitor> Bus::MonitorPlugs() {
  auto wake = std::make_shared<EventFd>();
  if (!wake->valid()) return nullptr;  // out of descriptors
  std::lock_guard lock(impl_->watchMutex);
  impl_->watchers.push_back(wake);
  return std::make_unique<VirtualPlugMonitor>(std::move(wake));
}

}  // namespace hid::virt
