#include "platform/hid/Handle.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/hid/InterfacePath.h"

namespace hid {

const char* Describe(OpenError error) {
  switch (error) {
    case OpenError::None:
      return "no error";
    case OpenError::NotFound:
      return "interface not found";
    case OpenError::AccessDenied:
      return "access denied (install udev/70-halvex.rules, then replug the device)";
    case OpenError::SharingViolation:
      return "sharing violation";
    case OpenError::BadDescriptor:
      return "report descriptor rejected";
    case OpenError::Failed:
      return "open failed";
  }
  return "unknown";
}

const char* Describe(TransferStatus status) {
  switch (status) {
    case TransferStatus::Ok:
      return "ok";
    case TransferStatus::TimedOut:
      return "timed out";
    case TransferStatus::Aborted:
      return "aborted";
    case TransferStatus::Cancelled:
      return "handle closed";
    case TransferStatus::Gone:
      return "device removed";
    case TransferStatus::InvalidBuffer:
      return "invalid buffer length";
    case TransferStatus::InvalidReportId:
      return "invalid report id";
    case TransferStatus::AccessDenied:
      return "access denied";
    case TransferStatus::Failed:
      return "I/O error";
  }
  return "unknown";
}

Handle::Handle(std::string path, unsigned access, Attributes attributes,
               std::shared_ptr<const PreparsedData> preparsed, std::shared_ptr<NodeReader> node,
               std::unique_ptr<ShareTicket> ticket)
    : path_(std::move(path)),
      access_(access),
      attributes_(attributes),
      preparsed_(std::move(preparsed)),
      node_(std::move(node)),
      ticket_(std::move(ticket)) {
  if (node_ && (access_ & kAccessRead)) {
    queue_ = std::make_unique<NodeReader::Queue>(preparsed_->collectionIndex());
    node_->Attach(*queue_);
  }
}

Handle::~Handle() {
  if (queue_) node_->Detach(*queue_);
}

bool Handle::usable() const {
  return cancel_.valid() && (!queue_ || queue_->valid());
}

TransferResult WaitResultToTransfer(WaitResult r) {
  switch (r) {
    case WaitResult::Hangup:
      return {TransferStatus::Gone, 0};
    case WaitResult::Aborted:
      return {TransferStatus::Aborted, 0};
    case WaitResult::Cancelled:
      return {TransferStatus::Cancelled, 0};
    case WaitResult::TimedOut:
      return {TransferStatus::TimedOut, 0};
    case WaitResult::Failed:
      return {TransferStatus::Failed, 0};
    case WaitResult::Ready:
      break;
  }
  return {TransferStatus::Failed, 0};
}

namespace {
// A finished port call as the transfer's result; Again is the caller's to wait on, a failure here.
TransferResult PortStatusToTransfer(PortStatus status, std::uint32_t length) {
  switch (status) {
    case PortStatus::Ok:
      return {TransferStatus::Ok, length};
    case PortStatus::Gone:
      return {TransferStatus::Gone, 0};
    case PortStatus::Failed:
    case PortStatus::Again:
      break;
  }
  return {TransferStatus::Failed, 0};
}
}  // namespace

TransferResult Handle::Read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs,
                            AbortEvent* abort) {
  if (!(access_ & kAccessRead) || !queue_) return {TransferStatus::AccessDenied, 0};
  const std::uint32_t length = preparsed_->caps().inputReportByteLength;
  if (length == 0 || buffer.size() < length) return {TransferStatus::InvalidBuffer, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  return node_->Read(*queue_, buffer, length, Deadline::FromTimeout(timeoutMs), abort, cancel_);
}

TransferResult Handle::Write(std::span<const std::uint8_t> report, std::uint32_t timeoutMs,
                             AbortEvent* abort) {
  if (!(access_ & kAccessWrite) || !node_) return {TransferStatus::AccessDenied, 0};
  const std::uint32_t length = preparsed_->caps().outputReportByteLength;
  if (length == 0 || report.size() != length) return {TransferStatus::InvalidBuffer, 0};
  if (!preparsed_->HasReport(ReportType::Output, report[0]))
    return {TransferStatus::InvalidReportId, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  const Deadline deadline = Deadline::FromTimeout(timeoutMs);
  node_->Drain();
  Port& port = node_->port();
  for (;;) {
    const PortStatus status = port.TryWrite(report);
    if (status != PortStatus::Again) return PortStatusToTransfer(status, length);
    const pollfd p = port.WritePoll();
    const WaitResult r = WaitFor(p.fd, p.events, abort, &cancel_, deadline);
    if (r != WaitResult::Ready) return WaitResultToTransfer(r);
  }
}

TransferResult Handle::SetOutputReport(std::span<const std::uint8_t> report) {
  if (!node_) return {TransferStatus::AccessDenied, 0};
  if (report.empty()) return {TransferStatus::InvalidBuffer, 0};
  const std::uint32_t own = preparsed_->ReportLength(ReportType::Output, report[0]);
  if (own == 0) return {TransferStatus::InvalidReportId, 0};
  if (report.size() < own || report.size() > preparsed_->caps().outputReportByteLength)
    return {TransferStatus::InvalidBuffer, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  node_->Drain();
  return PortStatusToTransfer(node_->port().SetOutputReport(report),
                              static_cast<std::uint32_t>(report.size()));
}

// ---- share modes ----

namespace {
struct ShareEntry {
  std::uint64_t id;
  unsigned access;
  unsigned share;
};
std::mutex g_shareMutex;
std::map<std::string, std::vector<ShareEntry>>& ShareTable() {
  static std::map<std::string, std::vector<ShareEntry>> table;
  return table;
}
std::uint64_t g_nextTicket = 1;
}  // namespace

std::unique_ptr<ShareTicket> ShareTicket::Acquire(const std::string& path, unsigned access,
                                                  unsigned share) {
  std::string key = LowerAscii(path);
  std::lock_guard lock(g_shareMutex);
  auto& entries = ShareTable()[key];
  for (const ShareEntry& e : entries) {
    if ((access & ~e.share & (kAccessRead | kAccessWrite)) != 0) return nullptr;
    if ((e.access & ~share & (kAccessRead | kAccessWrite)) != 0) return nullptr;
  }
  const std::uint64_t id = g_nextTicket++;
  entries.push_back({id, access, share});
  return std::unique_ptr<ShareTicket>(new ShareTicket(std::move(key), id));
}

ShareTicket::~ShareTicket() {
  std::lock_guard lock(g_shareMutex);
  auto& table = ShareTable();
  const auto it = table.find(key_);
  if (it == table.end()) return;
  std::erase_if(it->second, [this](const ShareEntry& e) { return e.id == id_; });
  if (it->second.empty()) table.erase(it);
}

}  // namespace hid
