#include "platform/hid/NodeReader.h"

#include <algorithm>
#include <cstring>

namespace hid {
namespace {
// Reports taken from the node in one go before the reader looks at its own queue again, so that a
// flood of other collections' reports cannot keep it from its deadline.
constexpr std::size_t kDrainBatch = 128;
}  // namespace

NodeReader::NodeReader(std::unique_ptr<Port> port,
                       std::shared_ptr<const ReportDescriptor> descriptor, bool readable)
    : port_(std::move(port)), descriptor_(std::move(descriptor)), readable_(readable) {
  for (std::size_t id = 0; id < owner_.size(); ++id)
    owner_[id] = static_cast<std::int16_t>(
        descriptor_ ? descriptor_->CollectionOf(ReportType::Input, static_cast<std::uint8_t>(id))
                    : -1);
}

NodeReader::~NodeReader() = default;

void NodeReader::Attach(Queue& queue) {
  std::lock_guard lock(mutex_);
  queues_.push_back(&queue);
}

void NodeReader::Detach(Queue& queue) {
  std::lock_guard lock(mutex_);
  std::erase(queues_, &queue);
}

bool NodeReader::Gone() {
  std::lock_guard lock(mutex_);
  return gone_ || port_->Gone();
}

void NodeReader::MarkGoneLocked() {
  gone_ = true;
  for (Queue* q : queues_) {
    q->reports_.clear();
    q->wake_.Set();
  }
}

void NodeReader::RouteLocked(const Queue* self) {
  if (scratch_.empty()) return;
  const int collection = owner_[scratch_[0]];
  if (collection < 0) return;
  auto push = [self](Queue& q, std::vector<std::uint8_t>&& report) {
    const bool wasEmpty = q.reports_.empty();
    if (q.reports_.size() >= kQueueLength) q.reports_.pop_front();
    q.reports_.push_back(std::move(report));
    // Only an empty queue can have a waiter; the reader itself looks at its queue next anyway.
    if (wasEmpty && &q != self) q.wake_.Set();
  };
  Queue* last = nullptr;
  for (Queue* q : queues_) {
    if (q->collection_ != static_cast<std::size_t>(collection)) continue;
    if (last) push(*last, std::vector<std::uint8_t>(scratch_));
    last = q;
  }
  if (last) push(*last, std::move(scratch_));
}

PortStatus NodeReader::DrainLocked(const Queue* self) {
  if (!readable_) return PortStatus::Again;
  for (std::size_t n = 0; n < kDrainBatch; ++n) {
    const PortStatus s = port_->TryRead(scratch_);
    if (s != PortStatus::Ok) return s;
    RouteLocked(self);
  }
  return PortStatus::Ok;  // more may be waiting
}

void NodeReader::Drain() {
  std::lock_guard lock(mutex_);
  if (gone_) return;
  if (DrainLocked(nullptr) == PortStatus::Gone) MarkGoneLocked();
}

TransferResult NodeReader::Read(Queue& queue, std::span<std::uint8_t> buffer, std::uint32_t length,
                                const Deadline& deadline, AbortEvent* abort,
                                const EventFd& cancel) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (gone_) return {TransferStatus::Gone, 0};
      const PortStatus status = queue.reports_.empty() ? DrainLocked(&queue) : PortStatus::Ok;
      if (status == PortStatus::Gone) {
        MarkGoneLocked();
        return {TransferStatus::Gone, 0};
      }
      if (!queue.reports_.empty()) {
        const std::vector<std::uint8_t> report = std::move(queue.reports_.front());
        queue.reports_.pop_front();
        const std::size_t n = std::min<std::size_t>(report.size(), length);
        std::memcpy(buffer.data(), report.data(), n);
        std::memset(buffer.data() + n, 0, length - n);
        return {TransferStatus::Ok, static_cast<std::uint32_t>(n)};
      }
      if (status == PortStatus::Failed) return {TransferStatus::Failed, 0};
      if (deadline.Expired()) return {TransferStatus::TimedOut, 0};
      // Cleared under the lock: a report routed here from now on sets it again.
      queue.wake_.Reset();
    }
    const pollfd p = port_->ReadPoll();
    const WaitResult r = WaitFor(p.fd, p.events, &queue.wake_, abort, &cancel, deadline);
    if (r == WaitResult::Ready) continue;
    if (r == WaitResult::Hangup) {
      std::lock_guard lock(mutex_);
      MarkGoneLocked();
    }
    return WaitResultToTransfer(r);
  }
}

}  // namespace hid
