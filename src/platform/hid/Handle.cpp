#include "platform/hid/Handle.h"

#include <algorithm>
#include <cstring>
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
               std::shared_ptr<const PreparsedData> preparsed, std::unique_ptr<Port> port,
               std::unique_ptr<ShareTicket> ticket)
    : path_(std::move(path)),
      access_(access),
      attributes_(attributes),
      preparsed_(std::move(preparsed)),
      port_(std::move(port)),
      ticket_(std::move(ticket)) {}

Handle::~Handle() = default;

TransferResult Handle::WaitResultToTransfer(WaitResult r) const {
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

TransferResult Handle::Read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs,
                            AbortEvent* abort) {
  if (!(access_ & kAccessRead) || !port_) return {TransferStatus::AccessDenied, 0};
  const std::uint32_t length = preparsed_->caps().inputReportByteLength;
  if (length == 0 || buffer.size() < length) return {TransferStatus::InvalidBuffer, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  const Deadline deadline = Deadline::FromTimeout(timeoutMs);
  std::vector<std::uint8_t> report;
  for (;;) {
    switch (port_->TryRead(report)) {
      case PortStatus::Ok:
        if (!report.empty() && preparsed_->HasReport(ReportType::Input, report[0])) {
          const std::size_t n = std::min<std::size_t>(report.size(), length);
          std::memcpy(buffer.data(), report.data(), n);
          std::memset(buffer.data() + n, 0, length - n);
          return {TransferStatus::Ok, length};
        }
        // A report of another collection (or an unknown id): not ours.
        if (deadline.Expired()) return {TransferStatus::TimedOut, 0};
        continue;
      case PortStatus::Gone:
        return {TransferStatus::Gone, 0};
      case PortStatus::Failed:
        return {TransferStatus::Failed, 0};
      case PortStatus::Again:
        break;
    }
    const pollfd p = port_->ReadPoll();
    const WaitResult r = WaitFor(p.fd, p.events, abort, &cancel_, deadline);
    if (r != WaitResult::Ready) return WaitResultToTransfer(r);
  }
}

TransferResult Handle::Write(std::span<const std::uint8_t> report, std::uint32_t timeoutMs,
                             AbortEvent* abort) {
  if (!(access_ & kAccessWrite) || !port_) return {TransferStatus::AccessDenied, 0};
  const std::uint32_t length = preparsed_->caps().outputReportByteLength;
  if (length == 0 || report.size() != length) return {TransferStatus::InvalidBuffer, 0};
  if (!preparsed_->HasReport(ReportType::Output, report[0]))
    return {TransferStatus::InvalidReportId, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  const Deadline deadline = Deadline::FromTimeout(timeoutMs);
  for (;;) {
    switch (port_->TryWrite(report)) {
      case PortStatus::Ok:
        return {TransferStatus::Ok, length};
      case PortStatus::Gone:
        return {TransferStatus::Gone, 0};
      case PortStatus::Failed:
        return {TransferStatus::Failed, 0};
      case PortStatus::Again:
        break;
    }
    const pollfd p = port_->WritePoll();
    const WaitResult r = WaitFor(p.fd, p.events, abort, &cancel_, deadline);
    if (r != WaitResult::Ready) return WaitResultToTransfer(r);
  }
}

TransferResult Handle::SetOutputReport(std::span<const std::uint8_t> report) {
  if (!port_) return {TransferStatus::AccessDenied, 0};
  if (report.empty()) return {TransferStatus::InvalidBuffer, 0};
  const std::uint32_t own = preparsed_->ReportLength(ReportType::Output, report[0]);
  if (own == 0) return {TransferStatus::InvalidReportId, 0};
  if (report.size() < own || report.size() > preparsed_->caps().outputReportByteLength)
    return {TransferStatus::InvalidBuffer, 0};
  if (cancel_.IsSet()) return {TransferStatus::Cancelled, 0};
  switch (port_->SetOutputReport(report)) {
    case PortStatus::Ok:
      return {TransferStatus::Ok, static_cast<std::uint32_t>(report.size())};
    case PortStatus::Gone:
      return {TransferStatus::Gone, 0};
    default:
      return {TransferStatus::Failed, 0};
  }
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
