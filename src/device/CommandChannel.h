#pragma once
// Request/reply traffic with one device over 64-byte command reports, on its own (wired) interface
// or through its 2.4 GHz receiver.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "device/CommandPacket.h"
#include "device/HidDevice.h"

namespace device {

// Command results.
enum CommandResult : int {
  kResultOk = 1,
  kResultNoReply = 0,  // channel closed, or no answering reply in time
  kResultWriteFailed = -1,
  kResultUnreachable = -101,  // the receiver answered 0xAA: the wireless device is out of reach
  kResultStatusFF = -102,
  kResultStatusFE = -103,
  kResultBadPage = -201,
};

namespace cmd {
inline constexpr std::uint8_t ConfigBegin = 0x01, ConfigEnd = 0x02, ReadDeviceInfo = 0x03,
                              ReadSettings = 0x05, WriteSettings = 0x06, ReadKeyMap = 0x07,
                              WriteKeyMap = 0x09, WriteKeyColours = 0x0B, StreamLightFrame = 0x12,
                              WriteMacroImage = 0x15, WriteMacroImageFixed = 0x17,
                              ReadMemory = 0x1A, ReadLedMap = 0x1B, HostLightingOn = 0x1C,
                              QueryWirelessLink = 0xAA;
}

// The 34-byte block of ReadDeviceInfo, with the bytes the pages use.
struct DeviceInfo {
  static constexpr std::size_t kSize = 34;
  std::array<std::uint8_t, kSize> bytes{};

  std::uint8_t KeyCount() const { return bytes[5]; }
  std::uint8_t MacroUnits() const { return bytes[6]; }  // units of 128 bytes
  std::uint16_t SensorModel() const {
    return static_cast<std::uint16_t>(bytes[9] | (bytes[10] << 8));
  }
  std::uint8_t ResolutionStep() const { return bytes[11]; }
  std::uint8_t ResolutionSteps() const { return bytes[12]; }
  std::uint16_t BaseResolution() const {
    return static_cast<std::uint16_t>(bytes[14] | (bytes[15] << 8));
  }
};

class Connection;

class CommandChannel {
 public:
  static constexpr std::uint32_t kWiredTimeoutMs = 1000;
  static constexpr std::uint32_t kReceiverTimeoutMs = 5000;
  static constexpr std::uint32_t kReceiverFastTimeoutMs = 500;
  static constexpr std::uint16_t kMaxBlockSize = 512;

  CommandChannel();
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // One packet out, the answering reply in. The reply count is 0 at entry and the byte count of
  // the last read at the end.
  int Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
               std::size_t* replyCount);
  // The same with 500 ms timeouts through the receiver.
  int ExchangeFast(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                   std::size_t* replyCount);

  bool SetBlockSize(std::uint32_t n);
  std::uint16_t BlockSize() const { return blockSize_; }
  std::uint8_t ChunkSize() const { return chunkSize_; }
  bool ThroughReceiver() const { return receiver_; }

  int ConfigBegin();
  int ConfigEnd();
  int ReadDeviceInfo(DeviceInfo& info);
  int ReadSettings(std::span<std::uint8_t> out, std::uint16_t start);
  int WriteSettings(std::span<const std::uint8_t> data, std::uint16_t start);
  // Block-size bytes; the buffer must hold them.
  int ReadKeyMap(std::span<std::uint8_t> out);
  int WriteKeyMap(std::span<const std::uint8_t> data, int page);
  int WriteKeyColours(std::span<const std::uint8_t> data, int slot, int stride);
  int StreamLightFrame(std::span<const std::uint8_t> data);
  int WriteMacroImage(std::span<const std::uint8_t> image);
  int WriteMacroImageFixed(std::span<const std::uint8_t> image);
  int ReadMemory(std::span<std::uint8_t> out, std::uint16_t address);
  // Block size / 3 bytes: one LED slot per key.
  int ReadLedMap(std::span<std::uint8_t> out);
  int HostLightingOn();
  // Through the receiver: whether the wireless device answers (500 ms time-outs, so a silent
  // receiver costs at most a second). On the cable: true.
  bool QueryWirelessLink();

  bool IsOpen() const { return open_; }
  bool Busy() const { return busy_ > 0; }
  // The interface the channel talks through now, for traces.
  std::string InterfacePath() const;

 private:
  // Opening, closing and switching belong to the connection, which takes the locks below in
  // their one order.
  friend class Connection;

  // 2: through the receiver, chunks of 24 bytes; anything else: wired, chunks of 56 bytes.
  void SetConnection(int kind);
  void SetOpen(bool open) { open_ = open; }
  HidDevice& Wired() { return wired_; }
  HidDevice& ReceiverInterface() { return receiverDevice_; }

  enum class Lock { Command, Light, None };
  struct Transfer {
    std::uint8_t command = 0;
    std::size_t total = 0;
    const std::uint8_t* data = nullptr;  // writes
    std::uint8_t* out = nullptr;         // reads
    std::uint32_t base = 0;              // address of offset 0
    std::size_t chunk = 0;               // 0: the channel's chunk size
    Lock lock = Lock::Command;
    bool fast = false;
    bool dropWhenBusy = false;
  };

  // `generation`: the side the transfer began on (0: any); a transfer does not go on on the other.
  int DoExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                 std::size_t* replyCount, std::uint32_t receiverTimeout, bool checkAddress,
                 std::uint32_t generation = 0);
  int Chunked(const Transfer& transfer);
  int Single(CommandPacket& packet, CommandPacket& reply);
  static int StatusResult(const CommandPacket& reply);

  std::uint16_t blockSize_ = kMaxBlockSize;
  std::atomic<int> busy_{0};  // exchanges in progress, on any thread
  std::atomic<bool> open_{false};
  HidDevice wired_;
  HidDevice receiverDevice_;
  std::recursive_mutex exchangeLock_;
  std::recursive_mutex listenerLock_;
  std::recursive_mutex commandLock_;
  std::recursive_mutex lightLock_;
  std::atomic<bool> receiver_{false};
  std::atomic<std::uint8_t> chunkSize_{24};
  std::atomic<std::uint32_t> generation_{1};  // counts SetConnection calls
};

}  // namespace device
