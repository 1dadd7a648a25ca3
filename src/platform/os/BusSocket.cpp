#include "platform/os/BusSocket.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/os/Bus.h"
#include "platform/os/BusFrame.h"
#include "platform/os/Folders.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"

namespace os::bus::net {

namespace {
// A link unused this long is opened afresh before it carries a message: well within the idle limit
// of the other side, so that a message never meets a connection the other side is closing.
constexpr std::uint64_t kLinkReuseMs = 10000;
}  // namespace

fs::path BusFolder() {
  const fs::path runtime = RuntimeFolder();
  if (runtime.empty()) return {};
  const fs::path folder = runtime / "bus";
  return EnsurePrivateFolder(folder) ? folder : fs::path();
}

fs::path SocketOf(const fs::path& folder, int pid) {
  return folder / (std::to_string(pid) + ".sock");
}

bool FillAddress(const fs::path& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

std::uint64_t Since(std::uint64_t now, std::uint64_t then) {
  return now > then ? now - then : 0;
}

std::int64_t Remaining(std::uint64_t deadline) {
  const std::uint64_t now = TickCount64();
  return now >= deadline ? 0 : static_cast<std::int64_t>(deadline - now);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const auto wait = Remaining(deadline);
      if (wait == 0 || ::poll(&p, 1, static_cast<int>(wait)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

int ConnectTo(const fs::path& path) {
  sockaddr_un address{};
  if (!FillAddress(path, &address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Same user only: the folder is private, and the listener must be ours.
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      credentials.uid != ::getuid()) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

void RemoveIfStale(const fs::path& path) {
  int pid = 0;
  try {
    pid = std::stoi(path.stem().string());
  } catch (...) {
    return;
  }
  if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
    ::unlink(path.c_str());
    TraceF("bus: removed the socket of ended process %d", pid);
  }
}

std::vector<fs::path> PeerSockets(const fs::path& folder) {
  std::vector<fs::path> peers;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".sock") continue;
    if (path.filename() == SocketOf(folder, ::getpid()).filename()) continue;
    peers.push_back(path);
  }
  return peers;
}

bool PeerLink::Post(const std::vector<std::uint8_t>& frame, std::chrono::milliseconds bound) {
  std::lock_guard lock(mutex_);
  Use();
  const std::uint64_t deadline = TickCount64() + static_cast<std::uint64_t>(bound.count());
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Open()) return false;
    if (WriteAll(fd_, frame, deadline)) return true;
    Close();  // a stale connection: try a new one once
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> PeerLink::Request(const std::vector<std::uint8_t>& frame,
                                                           std::uint32_t request,
                                                           std::chrono::milliseconds bound) {
  std::lock_guard lock(mutex_);
  Use();
  const std::uint64_t deadline = TickCount64() + static_cast<std::uint64_t>(bound.count());
  bool written = false;
  for (int attempt = 0; attempt < 2 && !written; ++attempt) {
    if (!Open()) return std::nullopt;
    written = WriteAll(fd_, frame, deadline);
    if (!written) Close();
  }
  if (!written) return std::nullopt;
  while (true) {
    std::size_t payloadLength = 0;
    const auto complete = wire::CompleteFrame(buffer_, kMaxFrameBytes, &payloadLength);
    if (!complete) break;
    if (*complete > 0) {
      std::vector<std::uint8_t> payload(buffer_.begin() + wire::kHeaderBytes,
                                        buffer_.begin() + static_cast<long>(*complete));
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(*complete));
      wire::Reader reader(payload);
      reader.U8();
      if (reader.U32() == request) return payload;
      continue;  // an answer to a request that timed out earlier
    }
    pollfd p{fd_, POLLIN, 0};
    const auto wait = Remaining(deadline);
    if (wait == 0 || ::poll(&p, 1, static_cast<int>(wait)) <= 0) break;
    std::uint8_t chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    buffer_.insert(buffer_.end(), chunk, chunk + n);
  }
  Close();  // timed out or broken: start clean next time
  return std::nullopt;
}

void PeerLink::Use() {
  const std::uint64_t now = TickCount64();
  if (fd_ >= 0 && now - lastUse_ > kLinkReuseMs) Close();
  lastUse_ = now;
}

bool PeerLink::Open() {
  if (fd_ >= 0) return true;
  fd_ = ConnectTo(path_);
  if (fd_ < 0 && errno == ECONNREFUSED) RemoveIfStale(path_);
  buffer_.clear();
  return fd_ >= 0;
}

void Connection::Reply(const std::vector<std::uint8_t>& frame) {
  std::lock_guard lock(mutex);
  if (fd < 0) return;
  lastActivity = TickCount64();
  // Replies are small; a peer that does not read them loses them rather than stalling us.
  if (!WriteAll(fd, frame, TickCount64())) Trace("bus: reply dropped");
}

}  // namespace os::bus::net
