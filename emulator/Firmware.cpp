#include "emulator/Firmware.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {
constexpr std::size_t kTrafficLimit = 100000;  // a long stream must not eat memory
}

void Firmware::AddRegion(std::uint8_t readCommand, std::uint8_t writeCommand, Region region) {
  std::lock_guard lock(mutex_);
  const std::uint8_t key = readCommand ? readCommand : writeCommand;
  if (readCommand) {
    regionOf_[readCommand] = key;
    writes_[readCommand] = false;
  }
  if (writeCommand) {
    regionOf_[writeCommand] = key;
    writes_[writeCommand] = true;
  }
  region.readable = readCommand != 0;
  region.writable = writeCommand != 0;
  regions_[key] = std::move(region);
}

void Firmware::SetStatusMemory(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  status_.bytes = std::move(bytes);
}

std::optional<Outcome> Firmware::Special(const Report&, Report&) {
  return std::nullopt;
}

void Firmware::Log(bool request, const Report& bytes) {
  if (traffic_.size() >= kTrafficLimit)
    traffic_.erase(traffic_.begin(), traffic_.begin() + kTrafficLimit / 2);
  traffic_.push_back(TrafficRecord{++sequence_, request, bytes[3], bytes});
}

Response Firmware::Handle(std::span<const std::uint8_t> output) {
  std::lock_guard lock(mutex_);
  Report request{};
  std::memcpy(request.data(), output.data(), std::min(output.size(), kReportBytes));
  Log(true, request);
  if (request[0] != kReportId) return {};  // not a command report: no answer

  Response response;
  response.delay = replyDelay_;
  std::optional<Fault> fault;
  if (!faults_.empty()) {
    fault = faults_.front();
    if (--faults_.front().exchanges <= 0) faults_.erase(faults_.begin());
  }
  if (fault && fault->kind == FaultKind::NoReply) return response;
  if (fault && fault->kind == FaultKind::UnplugMidTransfer) {
    response.unplug = true;
    return response;
  }

  Report reply{};
  reply[0] = kReportId;
  reply[3] = request[3];
  reply[4] = request[4];
  reply[5] = request[5];
  reply[6] = request[6];
  const Outcome outcome = Execute(request, reply);
  if (outcome.silent) return response;
  reply[7] = outcome.status;
  response.delay += outcome.delay;
  if (fault) {
    switch (fault->kind) {
      case FaultKind::OtherCommand:
        reply[3] = static_cast<std::uint8_t>(request[3] ^ 0x40);
        break;
      case FaultKind::StatusError:
        reply[7] = status::Error;
        break;
      case FaultKind::StatusRefused:
        reply[7] = status::Refused;
        break;
      case FaultKind::Delay:
        response.delay += fault->delay;
        break;
      default:
        break;
    }
  }
  const std::uint16_t sum = Checksum(reply);
  reply[1] = static_cast<std::uint8_t>(sum);
  reply[2] = static_cast<std::uint8_t>(sum >> 8);
  Log(false, reply);
  response.reply = reply;
  return response;
}

Outcome Firmware::Execute(const Report& request, Report& reply) {
  // The firmware checks what it is sent and refuses anything it does not model.
  const std::uint16_t sum = Checksum(request);
  if (request[1] != static_cast<std::uint8_t>(sum) ||
      request[2] != static_cast<std::uint8_t>(sum >> 8))
    return {status::Refused};
  if (request[7] != 0) return {status::Refused};
  if (const auto special = Special(request, reply)) return *special;

  const std::uint8_t code = request[3];
  switch (code) {
    case command::ConfigBegin:
      ++configBegins_;
      return {status::Ok};
    case command::ConfigEnd:
      ++configEnds_;
      return {status::Ok};
    case command::HostLighting:
      hostLighting_ = true;
      return {status::Ok};
    case command::ReadMemory:
      return {Transfer(status_, false, request, reply)};
    default:
      break;
  }
  const auto it = regionOf_.find(code);
  if (it == regionOf_.end()) return {status::Error};
  const bool write = writes_[code];
  Region& region = regions_[it->second];
  const std::uint8_t result = Transfer(region, write, request, reply);
  if (code == command::LightFrame && result == status::Ok &&
      static_cast<std::size_t>(Address(request)) + request[4] >= region.bytes.size()) {
    ++framesCompleted_;
    lastFrame_ = region.bytes;
  }
  return {result};
}

std::uint8_t Firmware::Transfer(Region& region, bool write, const Report& request, Report& reply) {
  const std::size_t length = request[4];
  const std::size_t address = Address(request);
  if (length > kMaxData || address + length > region.bytes.size()) return status::Error;
  if (write) {
    if (!region.writable) return status::Error;
    std::copy_n(request.begin() + kDataOffset, length,
                region.bytes.begin() + static_cast<long>(address));
  } else {
    if (!region.readable) return status::Error;
    std::copy_n(region.bytes.begin() + static_cast<long>(address), length,
                reply.begin() + kDataOffset);
  }
  return status::Ok;
}

void Firmware::InjectFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  if (fault.exchanges > 0) faults_.push_back(fault);
}

void Firmware::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void Firmware::SetReplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  replyDelay_ = delay;
}

std::vector<TrafficRecord> Firmware::Traffic() const {
  std::lock_guard lock(mutex_);
  return traffic_;
}

void Firmware::ClearTraffic() {
  std::lock_guard lock(mutex_);
  traffic_.clear();
}

std::vector<std::uint8_t> Firmware::Memory(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  if (code == command::ReadMemory) return status_.bytes;
  const auto it = regionOf_.find(code);
  return it == regionOf_.end() ? std::vector<std::uint8_t>{} : regions_.at(it->second).bytes;
}

bool Firmware::SetMemory(std::uint8_t code, std::size_t address,
                         std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  Region* region = nullptr;
  if (code == command::ReadMemory) {
    region = &status_;
  } else if (const auto it = regionOf_.find(code); it != regionOf_.end()) {
    region = &regions_[it->second];
  }
  if (!region || address + bytes.size() > region->bytes.size()) return false;
  std::copy(bytes.begin(), bytes.end(), region->bytes.begin() + static_cast<long>(address));
  return true;
}

int Firmware::ConfigBegins() const {
  std::lock_guard lock(mutex_);
  return configBegins_;
}
int Firmware::ConfigEnds() const {
  std::lock_guard lock(mutex_);
  return configEnds_;
}
bool Firmware::HostLightingOn() const {
  std::lock_guard lock(mutex_);
  return hostLighting_;
}
int Firmware::FramesCompleted() const {
  std::lock_guard lock(mutex_);
  return framesCompleted_;
}
std::vector<std::uint8_t> Firmware::LastFrame() const {
  std::lock_guard lock(mutex_);
  return lastFrame_;
}

}  // namespace emu
