#pragma once
// Firmware model of one device's command interface: memories addressed by the commands, a traffic
// log of every request and reply, and faults injected into the next exchanges.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/Wire.h"

namespace emu {

struct TrafficRecord {
  std::uint64_t sequence = 0;
  bool request = true;  // false: a reply
  std::uint8_t command = 0;
  Report bytes{};
};

enum class FaultKind {
  NoReply,            // the request is taken, nothing comes back
  OtherCommand,       // the reply carries another command code
  StatusError,        // status 0xFF
  StatusRefused,      // status 0xFE
  Delay,              // the reply comes after the fault's delay
  UnplugMidTransfer,  // the request is taken, then the device goes away
};

struct Fault {
  FaultKind kind = FaultKind::NoReply;
  int exchanges = 1;  // how many of the next exchanges it hits
  std::chrono::milliseconds delay{0};
};

// What the device does with one output report.
struct Response {
  std::optional<Report> reply;
  std::chrono::milliseconds delay{0};
  bool unplug = false;
};

// How a model answered a request: a status, or silence, possibly late.
struct Outcome {
  std::uint8_t status = 0;
  bool silent = false;
  std::chrono::milliseconds delay{0};
};

// A memory the commands read or write.
struct Region {
  std::vector<std::uint8_t> bytes;
  bool readable = true;
  bool writable = true;
};

class Firmware {
 public:
  virtual ~Firmware() = default;

  Response Handle(std::span<const std::uint8_t> output);

  void InjectFault(const Fault& fault);
  void ClearFaults();
  // A delay before every reply (a full-speed USB poll interval is about 1 ms).
  void SetReplyDelay(std::chrono::milliseconds delay);

  std::vector<TrafficRecord> Traffic() const;
  void ClearTraffic();

  // The bytes of a memory by command code, for assertions and for seeding.
  std::vector<std::uint8_t> Memory(std::uint8_t command) const;
  bool SetMemory(std::uint8_t command, std::size_t address, std::span<const std::uint8_t> bytes);

  int ConfigBegins() const;
  int ConfigEnds() const;
  bool HostLightingOn() const;
  // Light frames whose last chunk arrived (a frame ends when a chunk reaches the frame's end).
  int FramesCompleted() const;
  std::vector<std::uint8_t> LastFrame() const;

 protected:
  // Maps read and write commands to their memories. Called by the models' constructors.
  void AddRegion(std::uint8_t readCommand, std::uint8_t writeCommand, Region region);
  // The memory behind ReadMemory (0x1A).
  void SetStatusMemory(std::vector<std::uint8_t> bytes);
  // Models may answer a command themselves; nothing falls through to the memories.
  virtual std::optional<Outcome> Special(const Report& request, Report& reply);
  mutable std::recursive_mutex mutex_;

 private:
  Outcome Execute(const Report& request, Report& reply);
  std::uint8_t Transfer(Region& region, bool write, const Report& request, Report& reply);
  void Log(bool request, const Report& bytes);

  std::map<std::uint8_t, std::uint8_t> regionOf_;  // command -> region key (its read command)
  std::map<std::uint8_t, bool> writes_;
  std::map<std::uint8_t, Region> regions_;
  Region status_;
  std::vector<Fault> faults_;
  std::chrono::milliseconds replyDelay_{0};
  std::vector<TrafficRecord> traffic_;
  std::uint64_t sequence_ = 0;
  int configBegins_ = 0, configEnds_ = 0;
  bool hostLighting_ = false;
  int framesCompleted_ = 0;
  std::vector<std::uint8_t> lastFrame_;
};

}  // namespace emu
