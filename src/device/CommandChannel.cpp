#include "device/CommandChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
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

// Hex of a report for the byte-level trace.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Read failures other than a plain time-out say something about the device or the host.
bool WorthTracing(hid::TransferStatus status) {
  return status != hid::TransferStatus::Ok && status != hid::TransferStatus::TimedOut &&
         status != hid::TransferStatus::Cancelled && status != hid::TransferStatus::Aborted;
}

std::uint16_t AddressOf(std::span<const std::uint8_t> packet) {
  return static_cast<std::uint16_t>(packet[CommandPacket::AddressLow] |
                                    packet[CommandPacket::AddressHigh] << 8);
}
}  // namespace

CommandChannel::CommandChannel() = default;

CommandChannel::~CommandChannel() {
  open_ = false;
  // End what waits on the device before taking the lock it holds.
  receiverDevice_.CancelTransfers();
  wired_.CancelTransfers();
  std::lock_guard lock(exchangeLock_);
  receiverDevice_.CloseHidDevice();
  wired_.CloseHidDevice();
}

void CommandChannel::SetConnection(int kind) {
  ++generation_;
  receiver_ = kind == 2;
  chunkSize_ = kind == 2 ? kReceiverChunk : kWiredChunk;
}

bool CommandChannel::SetBlockSize(std::uint32_t n) {
  const auto size = static_cast<std::uint16_t>(n);  // taken as 16-bit, as the device field is
  if (size > kMaxBlockSize) return false;
  blockSize_ = size;
  return true;
}

std::string CommandChannel::InterfacePath() const {
  const HidDevice& device = receiver_ ? receiverDevice_ : wired_;
  return device.devicePath();
}

int CommandChannel::Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                             std::size_t* replyCount) {
  return DoExchange(request, reply, replyCount, kReceiverTimeoutMs, false);
}

int CommandChannel::ExchangeFast(std::span<const std::uint8_t> request,
                                 std::span<std::uint8_t> reply, std::size_t* replyCount) {
  return DoExchange(request, reply, replyCount, kReceiverFastTimeoutMs, false);
}

int CommandChannel::DoExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                               std::size_t* replyCount, std::uint32_t receiverTimeout,
                               bool checkAddress, std::uint32_t generation) {
  BusyScope busy(busy_);
  if (replyCount) *replyCount = 0;
  if (!open_) return kResultNoReply;

  std::array<std::uint8_t, CommandPacket::kSize> packet{};
  std::memcpy(packet.data(), request.data(), std::min(request.size(), packet.size()));
  const std::uint8_t command = packet[CommandPacket::Command];

  // One lock across the write and the read of the packet: a late reply cannot be taken by another
  // exchange of this channel.
  std::lock_guard lock(exchangeLock_);
  if (!open_) return kResultNoReply;  // closed while this exchange waited for the lock
  // A transfer that began on the other side (a switch between two of its chunks) ends here: its
  // chunks were cut for that side.
  if (generation != 0 && generation != generation_) return kResultNoReply;
  const bool throughReceiver = receiver_;
  HidDevice& device = throughReceiver ? receiverDevice_ : wired_;
  const std::uint32_t timeout = throughReceiver ? receiverTimeout : kWiredTimeoutMs;

  // A reply that came after its exchange gave up waits in the queue; it answers nothing now.
  std::array<std::uint8_t, CommandPacket::kSize> stale{};
  for (int dropped = 0; dropped < 64; ++dropped) {
    std::uint32_t count = 0;
    if (!device.ReadReport(stale.data(), static_cast<std::uint32_t>(stale.size()), &count, 0))
      break;
    if (os::TraceLevel() >= 2)
      os::TraceF("stale input dropped: %s", Hex(std::span(stale).first(count)).c_str());
  }

  if (os::TraceLevel() >= 2) os::TraceF("> %s", Hex(packet).c_str());
  std::uint32_t written = 0;
  if (!device.WriteReport(packet.data(), static_cast<std::uint32_t>(packet.size()), &written,
                          timeout)) {
    if (WorthTracing(device.lastWriteStatus()) ||
        device.lastWriteStatus() == hid::TransferStatus::TimedOut)
      os::TraceF("command 0x%02X on %s: write failed (%s)", command, device.devicePath().c_str(),
                 hid::Describe(device.lastWriteStatus()));
    return kResultWriteFailed;
  }

  const std::uint16_t address = AddressOf(packet);
  int missed = 0, late = 0;
  while (missed < 2) {
    std::fill(reply.begin(), reply.end(), 0);
    std::uint32_t count = 0;
    const bool read =
        device.ReadReport(reply.data(), static_cast<std::uint32_t>(reply.size()), &count, timeout);
    if (replyCount) *replyCount = read ? count : 0;
    if (!read) {
      if (WorthTracing(device.lastReadStatus()))
        os::TraceF("command 0x%02X on %s: read failed (%s)", command, device.devicePath().c_str(),
                   hid::Describe(device.lastReadStatus()));
      if (device.lastReadStatus() != hid::TransferStatus::TimedOut) return kResultNoReply;
      ++missed;
      continue;
    }
    if (os::TraceLevel() >= 2) os::TraceF("< %s", Hex(reply.first(count)).c_str());
    if (count <= CommandPacket::Command) {
      os::TraceF("command 0x%02X on %s: short reply (%u bytes)", command,
                 device.devicePath().c_str(), count);
      ++missed;
      continue;
    }
    if (reply[CommandPacket::Command] == command) {
      // A late reply to an earlier request of the same command carries that request's address.
      if (checkAddress && AddressOf(reply) != address) {
        os::TraceF("command 0x%02X on %s: reply for address 0x%04X, not 0x%04X; skipped", command,
                   device.devicePath().c_str(), AddressOf(reply), address);
        if (++late > 8) return kResultNoReply;
        continue;
      }
      return kResultOk;
    }
    if (throughReceiver && reply[CommandPacket::Command] == cmd::QueryWirelessLink)
      return kResultUnreachable;
    os::TraceF("command 0x%02X on %s: reply echoes 0x%02X", command, device.devicePath().c_str(),
               reply[CommandPacket::Command]);
    ++missed;
  }
  // Two reads without the echo: nothing answered this request.
  return kResultNoReply;
}

int CommandChannel::StatusResult(const CommandPacket& reply) {
  switch (reply.bytes[CommandPacket::Status]) {
    case 0xFF:
      return kResultStatusFF;
    case 0xFE:
      return kResultStatusFE;
    default:
      return kResultOk;
  }
}

int CommandChannel::Single(CommandPacket& packet, CommandPacket& reply) {
  packet.Seal();
  std::lock_guard lock(commandLock_);
  std::size_t count = 0;
  const int result = Exchange(packet.bytes, reply.bytes, &count);
  if (result != kResultOk) return result;
  const int status = StatusResult(reply);
  if (status != kResultOk)
    os::TraceF("command 0x%02X on %s: status 0x%02X", packet.bytes[CommandPacket::Command],
               InterfacePath().c_str(), reply.bytes[CommandPacket::Status]);
  return status;
}

int CommandChannel::Chunked(const Transfer& t) {
  const std::uint32_t generation = generation_;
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
        result = DoExchange(packet.bytes, reply.bytes, &count, kReceiverFastTimeoutMs,
                            t.out != nullptr, generation);
      } else {
        result = DoExchange(packet.bytes, reply.bytes, &count,
                            t.fast ? kReceiverFastTimeoutMs : kReceiverTimeoutMs, t.out != nullptr,
                            generation);
      }
    }
    if (result != kResultOk) return result;
    if (const int status = StatusResult(reply); status != kResultOk) {
      os::TraceF("command 0x%02X at 0x%04zX on %s: status 0x%02X", t.command, t.base + offset,
                 InterfacePath().c_str(), reply.bytes[CommandPacket::Status]);
      return status;
    }
    if (t.out) {
      if (count < CommandPacket::kData + n) {
        // A short reply carries no data.
        os::TraceF("command 0x%02X at 0x%04zX on %s: short reply (%zu of %zu bytes)", t.command,
                   t.base + offset, InterfacePath().c_str(), count, CommandPacket::kData + n);
        return kResultNoReply;
      }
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
  const int result = Chunked(
      {.command = cmd::ReadDeviceInfo, .total = DeviceInfo::kSize, .out = collected.data()});
  if (result == kResultOk) info.bytes = collected;
  return result;
}

int CommandChannel::ReadSettings(std::span<std::uint8_t> out, std::uint16_t start) {
  return Chunked(
      {.command = cmd::ReadSettings, .total = out.size(), .out = out.data(), .base = start});
}

int CommandChannel::WriteSettings(std::span<const std::uint8_t> data, std::uint16_t start) {
  return Chunked(
      {.command = cmd::WriteSettings, .total = data.size(), .data = data.data(), .base = start});
}

int CommandChannel::ReadKeyMap(std::span<std::uint8_t> out) {
  if (out.size() < blockSize_) return kResultNoReply;
  return Chunked({.command = cmd::ReadKeyMap, .total = blockSize_, .out = out.data()});
}

int CommandChannel::WriteKeyMap(std::span<const std::uint8_t> data, int page) {
  if (page != 0) return kResultBadPage;
  if (data.size() < blockSize_) return kResultWriteFailed;
  return Chunked({.command = cmd::WriteKeyMap,
                  .total = blockSize_,
                  .data = data.data(),
                  .base = static_cast<std::uint32_t>(page) * 512});
}

int CommandChannel::WriteKeyColours(std::span<const std::uint8_t> data, int slot, int stride) {
  const auto base = static_cast<std::uint32_t>(std::max(slot, 0)) *
                    static_cast<std::uint32_t>(std::max(stride, 0));
  return Chunked({.command = cmd::WriteKeyColours,
                  .total = data.size(),
                  .data = data.data(),
                  .base = base,
                  .lock = Lock::Light});
}

int CommandChannel::StreamLightFrame(std::span<const std::uint8_t> data) {
  return Chunked({.command = cmd::StreamLightFrame,
                  .total = data.size(),
                  .data = data.data(),
                  .lock = Lock::Light,
                  .fast = true,
                  .dropWhenBusy = true});
}

int CommandChannel::WriteMacroImage(std::span<const std::uint8_t> image) {
  return Chunked({.command = cmd::WriteMacroImage, .total = image.size(), .data = image.data()});
}

int CommandChannel::WriteMacroImageFixed(std::span<const std::uint8_t> image) {
  return Chunked({.command = cmd::WriteMacroImageFixed,
                  .total = image.size(),
                  .data = image.data(),
                  .chunk = CommandPacket::kMaxData,
                  .lock = Lock::None});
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
  return Chunked({.command = cmd::ReadLedMap, .total = total, .out = out.data()});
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
  if (ExchangeFast(packet.bytes, reply.bytes, &count) != kResultOk) return false;
  const std::uint8_t status = reply.bytes[CommandPacket::Status];
  if (status == 0xFF || status == 0xFE)
    os::TraceF("link query on %s: status 0x%02X", InterfacePath().c_str(), status);
  return status != 0xFF && status != 0xFE && count > CommandPacket::kData &&
         reply.bytes[CommandPacket::kData] == 0xFF;
}

}  // namespace device
