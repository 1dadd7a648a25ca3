#pragma once
// The message bus's sockets: where the peers' sockets are, bounded writes and connects, and the two
// ends of a connection (the link this process keeps to a peer, a peer's connection to it).
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/os/Time.h"

namespace os::bus::net {

namespace fs = std::filesystem;

// The private folder of the user's bus sockets; empty when there is none.
fs::path BusFolder();
fs::path SocketOf(const fs::path& folder, int pid);
bool FillAddress(const fs::path& path, sockaddr_un* address);
// Time since a moment another thread may have stamped after `now` was read.
std::uint64_t Since(std::uint64_t now, std::uint64_t then);
std::int64_t Remaining(std::uint64_t deadline);
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t deadline);
int ConnectTo(const fs::path& path);
// Removes the socket of a process that is gone; a live process keeps its socket.
void RemoveIfStale(const fs::path& path);
std::vector<fs::path> PeerSockets(const fs::path& folder);

// One connection to a peer's socket, kept for later requests.
class PeerLink {
 public:
  explicit PeerLink(fs::path path) : path_(std::move(path)), lastUse_(TickCount64()) {}
  ~PeerLink() { Close(); }

  std::uint64_t LastUse() const { return lastUse_; }

  bool Post(const std::vector<std::uint8_t>& frame, std::chrono::milliseconds bound);

  // Sends a request and waits for the frame that answers it.
  std::optional<std::vector<std::uint8_t>> Request(const std::vector<std::uint8_t>& frame,
                                                   std::uint32_t request,
                                                   std::chrono::milliseconds bound);

 private:
  void Use();
  bool Open();
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
  }

  std::mutex mutex_;
  fs::path path_;
  std::atomic<std::uint64_t> lastUse_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
};

struct Connection {
  std::mutex mutex;  // writes and closing
  int fd = -1;
  int pid = 0;
  std::vector<std::uint8_t> buffer;
  std::uint64_t lastRead = 0;
  bool ended = false;  // the peer closed it
  // Activity (accept, frames in, replies out) and answers still owed keep it from idling out.
  std::atomic<std::uint64_t> lastActivity{0};
  std::atomic<int> repliesOwed{0};

  void Reply(const std::vector<std::uint8_t>& frame);
  bool Closed() {
    std::lock_guard lock(mutex);
    return fd < 0;
  }
  void Close() {
    std::lock_guard lock(mutex);
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace os::bus::net
