#include "device/CommandChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/os/Trace.h"

namespace device {

namespace {
constexpr std::uint8_t kWiredChunk = 56;
constexpr std::uint8_t kReceiverChunk = 24;

// Counts an exchange in progress for the light stream's drop rule.
class BusyScope {
 public:
  explicit BusyScope(std::atomic<int>& busy) : busy_(busy) { ++busy_; }
  ~BusyScope() { --busy_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::atomic<int>& busy_;
};
}  // namespace

CommandChannel::CommandChannel() = default;

CommandChannel::~CommandChannel() {
  open_ = false;
  std::lock_guard lock(exchangeLock_);
  receiverDevice_.CloseHidDevice();
  wired_.CloseHidDevice();
}

void CommandChannel::SetConnection(int kind) {
  receiver_ = kind == 2;
  chunkSize_ = kind == 2 ? kReceiverChunk : kWiredChunk;
}

bool CommandChannel::SetBlockSize(std::uint32_t n) {
  const auto size = static_cast<std::uint16_t>(n);  // taken as 16-bit, as the device field is
  if (size > kMaxBlockSize) return false;
  blockSize_ = size;
  return true;
}

int CommandChannel::Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                             std::size_t* replyCount) {
  return DoExchange(request, reply, replyCount, kReceiverTimeoutMs);
}

int CommandChannel::ExchangeFast(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                                 std::size_t* replyCount) {
  return DoExchange(request, reply, replyCount, kReceiverFastTimeoutMs);
}

int CommandChannel::DoExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                               std::size_t* replyCount, std::uint32_t receiverTimeout) {
  BusyScope busy(busy_);
  if (replyCount) *replyCount = 0;
  if (!open_) return kResultNoReply;

  std::array<std::uint8_t, CommandPacket::kSize> packet{};
  std::memcpy(packet.data(), request.data(), std::min(request.size(), packet.size()));

  // One lock across the write and the read of the packet: a late reply cannot be taken by another
  // exchange of this channel.
  std::lock_guard lock(exchangeLock_);
  const bool throughReceiver = receiver_;
  HidDevice& device = throughReceiver ? receiverDevice_ : wired_;
  const std::uint32_t timeout = throughReceiver ? receiverTimeout : kWiredTimeoutMs;

  std::uint32_t written = 0;
  if (!device.WriteReport(packet.data(), static_cast<std::uint32_t>(packet.size()), &written, timeout))
    return kResultWriteFailed;

  for (int attempt = 0; attempt < 2; ++attempt) {
    std::fill(reply.begin(), reply.end(), 0);
    std::uint32_t count = 0;
    const bool read = device.ReadReport(reply.data(), static_cast<std::uint32_t>(reply.size()), &count, timeout);
    if (replyCount) *replyCount = read ? count : 0;
    if (!read || count <= CommandPacket::Command) continue;
    if (reply[CommandPacket::Command] == packet[CommandPacket::Command]) return kResultOk;
    if (throughReceiver && reply[CommandPacket::Command] == cmd::QueryWirelessLink) return kResultUnreachable;
  }
  // Two reads without the echo: nothing answered this request.
  return kResultNoReply;
}

int CommandChannel::StatusResult(const CommandPacket& reply) {
  switch (reply.bytes[CommandPacket::Status]) {
    case 0xFF: return kResultStatusFF;
    case 0xFE: return kResultStatusFE;
    default: return kResultOk;
  }
}

int CommandChannel::Single(CommandPacket& packet, CommandPacket& reply) {
  packet.Seal();
  std::lock_guard lock(commandLock_);
  std::size_t count = 0;
  const int result = Exchange(packet.bytes, reply.bytes, &count);
  if (result != kResultOk) return result;
  return StatusResult(reply);
}

int CommandChannel::Chunked(const Transfer& t) {
  const std::size_t chunk = t.chunk ? t.chunk : chunkSize_.load();
  CommandPacket packet = CommandPacket::Request(t.command);
  for (std::size_t offset = 0; offset < t.total; offset += chunk) {
    const std::size_t n = offset + chunk < t.total ? chunk : t.total - offset;
    packet.SetLength(static_cast<std::uint8_t>(n));
    packet.SetAddress(static_cast<std::uint16_t>(t.base + offset));
    if (t.data) std::memcpy(packet.Data().data(), t.data + offset, n);
    packet.Seal();

    CommandPacket reply;
    std::size_t count = 0;
    int result = kResultOk;
    {
      // Locks in one order everywhere: command or light lock, then the exchange lock.
      std::unique_lock<std::recursive_mutex> lock;
      if (t.lock == Lock::Command) lock = std::unique_lock(commandLock_);
      if (t.lock == Lock::Light) lock = std::unique_lock(lightLock_);
      if (t.dropWhenBusy) {
        // Light frames are dropped, not queued, while another exchange runs.
        std::unique_lock exchange(exchangeLock_, std::try_to_lock);
        if (!exchange.owns_lock() || busy_ > 0) {
          os::Trace("放弃灯光数据");
          continue;
        }
        result = ExchangeFast(packet.bytes, reply.bytes, &count);
      } else {
        result = t.fast ? ExchangeFast(packet.bytes, reply.bytes, &count)
                        : Exchange(packet.bytes, reply.bytes, &count);
      }
    }
    if (result != kResultOk) return result;
    if (const int status = StatusResult(reply); status != kResultOk) return status;
    if (t.out) {
      if (count < CommandPacket::kData + n) return kResultNoReply;  // a short reply carries no data
      std::memcpy(t.out + offset, reply.Data().data(), n);
    }
  }
  return kResultOk;
}

int CommandChannel::ConfigBegin() {
  CommandPacket packet = CommandPacket::Request(cmd::ConfigBegin), reply;
  return Single(packet, reply);
}

int CommandChannel::ConfigEnd() {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the device needs a moment first
  CommandPacket packet = CommandPacket::Request(cmd::ConfigEnd), reply;
  return Single(packet, reply);
}

int CommandChannel::ReadDeviceInfo(DeviceInfo& info) {
  std::array<std::uint8_t, DeviceInfo::kSize> collected{};
  const int result = Chunked({cmd::ReadDeviceInfo, DeviceInfo::kSize, nullptr, collected.data()});
  if (result == kResultOk) info.bytes = collected;
  return result;
}

int CommandChannel::ReadSettings(std::span<std::uint8_t> out, std::uint16_t start) {
  return Chunked({cmd::ReadSettings, out.size(), nullptr, out.data(), start});
}

int CommandChannel::WriteSettings(std::span<const std::uint8_t> data, std::uint16_t start) {
  return Chunked({cmd::WriteSettings, data.size(), data.data(), nullptr, start});
}

int CommandChannel::ReadKeyMap(std::span<std::uint8_t> out) {
  if (out.size() < blockSize_) return kResultNoReply;
  return Chunked({cmd::ReadKeyMap, blockSize_, nullptr, out.data()});
}

int CommandChannel::WriteKeyMap(std::span<const std::uint8_t> data, int page) {
  if (page != 0) return kResultBadPage;
  if (data.size() < blockSize_) return kResultWriteFailed;
  return Chunked({cmd::WriteKeyMap, blockSize_, data.data(), nullptr, static_cast<std::uint32_t>(page) * 512});
}

int CommandChannel::WriteKeyColours(std::span<const std::uint8_t> data, int slot, int stride) {
  const auto base = static_cast<std::uint32_t>(std::max(slot, 0)) * static_cast<std::uint32_t>(std::max(stride, 0));
  return Chunked({cmd::WriteKeyColours, data.size(), data.data(), nullptr, base, 0, Lock::Light});
}

int CommandChannel::StreamLightFrame(std::span<const std::uint8_t> data) {
  return Chunked({cmd::StreamLightFrame, data.size(), data.data(), nullptr, 0, 0, Lock::Light, true, true});
}

int CommandChannel::WriteMacroImage(std::span<const std::uint8_t> image) {
  return Chunked({cmd::WriteMacroImage, image.size(), image.data(), nullptr});
}

int CommandChannel::WriteMacroImageFixed(std::span<const std::uint8_t> image) {
  return Chunked({cmd::WriteMacroImageFixed, image.size(), image.data(), nullptr, 0, CommandPacket::kMaxData, Lock::None});
}

int CommandChannel::ReadMemory(std::span<std::uint8_t> out, std::uint16_t address) {
  const std::size_t length = std::min(out.size(), CommandPacket::kMaxData);
  CommandPacket packet = CommandPacket::Request(cmd::ReadMemory), reply;
  packet.SetLength(static_cast<std::uint8_t>(length));
  packet.SetAddress(address);
  const int result = Single(packet, reply);
  if (result == kResultOk) std::memcpy(out.data(), reply.Data().data(), length);
  return result;
}

int CommandChannel::ReadLedMap(std::span<std::uint8_t> out) {
  const std::size_t total = blockSize_ / 3;
  if (out.size() < total) return kResultNoReply;
  return Chunked({cmd::ReadLedMap, total, nullptr, out.data()});
}

int CommandChannel::HostLightingOn() {
  CommandPacket packet = CommandPacket::Request(cmd::HostLightingOn), reply;
  return Single(packet, reply);
}

bool CommandChannel::QueryWirelessLink() {
  if (!receiver_) return true;
  CommandPacket packet = CommandPacket::Request(cmd::QueryWirelessLink), reply;
  packet.Seal();
  std::lock_guard lock(commandLock_);
  std::size_t count = 0;
  if (Exchange(packet.bytes, reply.bytes, &count) != kResultOk) return false;
  const std::uint8_t status = reply.bytes[CommandPacket::Status];
  return status != 0xFF && status != 0xFE && count > CommandPacket::kData &&
         reply.bytes[CommandPacket::kData] == 0xFF;
}

}  // namespace device
