#include "platform/os/Bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/BusFrame.h"
#include "platform/os/BusSocket.h"
#include "platform/os/Folders.h"
#include "platform/os/Time.h"
#include "platform/os/Trace.h"
#include "platform/os/WindowTable.h"

namespace os::bus {
namespace fs = std::filesystem;
using wire::Type;

using namespace net;

namespace {

constexpr auto kQueryBound = std::chrono::milliseconds(500);
constexpr auto kPostBound = std::chrono::milliseconds(500);
// A peer that leaves a frame half sent this long loses its connection.
constexpr std::uint64_t kStalledFrameMs = 5000;
// Without descriptors, new connections wait in the listen queue; the pause doubles up to the bound.
constexpr int kFirstAcceptPauseMs = 100;
constexpr int kMaxAcceptPauseMs = 1000;

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

struct Registration {
  std::string className;
  std::string title;
};

class Bus {
 public:
  static Bus& Instance() {
    static Bus* bus = new Bus;  // lives to the end; Shutdown runs at exit
    return *bus;
  }

  bool Register(WindowHandle window, std::string_view className, std::string_view title) {
    if (!IsWindowHandle(window)) return false;
    {
      std::lock_guard lock(mutex_);
      registrations_[window] = Registration{std::string(className), std::string(title)};
    }
    return StartServer();
  }

  void Unregister(WindowHandle window) {
    std::lock_guard lock(mutex_);
    registrations_.erase(window);
  }

  void Accept(std::string_view name) {
    std::lock_guard lock(mutex_);
    accepted_.insert(Fold(name));
  }

  void SetCopyLimit(std::size_t bytes) { copyLimit_ = std::min(bytes, kMaxFrameBytes - 64); }
  void SetIdle(std::chrono::milliseconds limit) {
    idleLimitMs_ = static_cast<std::uint64_t>(std::max<std::int64_t>(limit.count(), 50));
  }

  std::vector<WindowHandle> LocalMatches(std::string_view className, std::string_view title) {
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> found;
    for (const auto& [window, registration] : registrations_)
      if (Matches(registration, className, title)) found.push_back(window);
    return found;
  }

  WindowHandle Find(std::string_view className, std::string_view title) {
    if (auto local = LocalMatches(className, title); !local.empty()) return local.front();
    const fs::path folder = BusFolder();
    if (folder.empty()) return 0;
    const auto peers = PeerSockets(folder);
    KeepLinksTo(peers);
    for (const fs::path& peer : peers) {
      auto link = Link(peer);
      const std::uint32_t request = NextRequest();
      auto payload =
          link->Request(wire::Writer(Type::Query, request).Frame(), request, kQueryBound);
      if (!payload) continue;
      wire::Reader reader(*payload);
      reader.U8();
      reader.U32();
      const auto count = reader.U32();
      for (std::uint32_t i = 0; count && i < *count && i < 4096; ++i) {
        const auto window = reader.U32();
        auto peerClass = reader.Str();
        auto peerTitle = reader.Str();
        if (!window || !peerClass || !peerTitle) break;
        if (Matches(Registration{*peerClass, *peerTitle}, className, title))
          return RemoteHandle(peer, *window);
      }
    }
    return 0;
  }

  std::size_t Broadcast(std::string_view name, WParam wParam, LParam lParam) {
    const std::uint32_t msg = RegisterMessage(name);
    for (WindowHandle window : LocalMatches("", "")) PostMessage(window, msg, wParam, lParam);
    const fs::path folder = BusFolder();
    if (folder.empty()) return 0;
    const auto frame = wire::Writer(Type::Post, NextRequest())
                           .U32(0)
                           .Str(name)
                           .I64(static_cast<std::int64_t>(wParam))
                           .I64(lParam)
                           .Frame();
    std::size_t reached = 0;
    const auto peers = PeerSockets(folder);
    KeepLinksTo(peers);
    for (const fs::path& peer : peers)
      if (Link(peer)->Post(frame, kPostBound)) ++reached;
    return reached;
  }

  WindowHandle RemoteHandle(const fs::path& socket, std::uint32_t window);
  std::shared_ptr<PeerLink> Link(const fs::path& socket) {
    std::lock_guard lock(mutex_);
    auto& link = links_[socket.string()];
    if (link) return link;
    link = std::make_shared<PeerLink>(socket);
    auto result = link;
    if (links_.size() > kMaxLinks) {
      // The least recently used goes; a call still using it keeps it alive until it returns.
      auto oldest = links_.end();
      for (auto it = links_.begin(); it != links_.end(); ++it)
        if (it->second != result &&
            (oldest == links_.end() || it->second->LastUse() < oldest->second->LastUse()))
          oldest = it;
      if (oldest != links_.end()) links_.erase(oldest);
    }
    return result;
  }
  std::uint32_t NextRequest() { return ++nextRequest_; }

  void Shutdown() {
    std::thread server;
    {
      std::lock_guard lock(mutex_);
      if (!server_.joinable()) return;
      server = std::move(server_);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(wakeFd_, &one, sizeof one);
    server.join();
    for (auto& connection : connections_) connection->Close();
    connections_.clear();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    ::unlink(socketPath_.c_str());
    std::lock_guard lock(mutex_);
    links_.clear();
  }

 private:
  Bus() = default;

  // Links to sockets that are no longer there (their processes ended) are closed, and the handles
  // of the windows behind them end.
  void KeepLinksTo(const std::vector<fs::path>& peers) {
    std::set<std::string> present;
    for (const fs::path& peer : peers) present.insert(peer.string());
    std::vector<std::string> gone;
    {
      std::lock_guard lock(mutex_);
      for (auto it = links_.begin(); it != links_.end();) {
        if (present.contains(it->first)) {
          ++it;
          continue;
        }
        gone.push_back(it->first);
        it = links_.erase(it);
      }
    }
    for (const std::string& socket : gone) detail::ForgetRemoteWindows(socket + "#");
  }

  static bool Matches(const Registration& r, std::string_view className, std::string_view title) {
    return (className.empty() || Fold(r.className) == Fold(className)) &&
           (title.empty() || Fold(r.title) == Fold(title));
  }

  bool StartServer() {
    std::lock_guard lock(mutex_);
    if (server_.joinable()) return true;
    const fs::path folder = BusFolder();
    if (folder.empty()) {
      Trace("bus: no private runtime folder; other processes cannot reach this one");
      return false;
    }
    socketPath_ = SocketOf(folder, ::getpid());
    sockaddr_un address{};
    if (!FillAddress(socketPath_, &address)) return false;
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return false;
    ::unlink(socketPath_.c_str());  // left by an earlier process with our pid
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0) {
      TraceF("bus: cannot listen on %s", socketPath_.c_str());
      ::close(listenFd_);
      listenFd_ = -1;
      return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ >= 0) {
      acceptPausedUntil_ = 0;
      acceptPauseMs_ = 0;
      try {
        server_ = std::thread([this] { Serve(); });
      } catch (const std::system_error&) {
      }
    }
    if (!server_.joinable()) {
      // Out of descriptors or threads: this process stays unreachable rather than failing.
      Trace("bus: cannot start listening (out of resources)");
      if (wakeFd_ >= 0) ::close(wakeFd_);
      ::close(listenFd_);
      ::unlink(socketPath_.c_str());
      listenFd_ = wakeFd_ = -1;
      return false;
    }
    static const bool registered = [] {
      std::atexit([] { Bus::Instance().Shutdown(); });
      return true;
    }();
    (void)registered;
    return true;
  }

  void Serve() {
    while (true) {
      const std::uint64_t now = TickCount64();
      const bool accepting = now >= acceptPausedUntil_;
      // A listening socket left out of the poll set is not watched (fd -1).
      std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {accepting ? listenFd_ : -1, POLLIN, 0}};
      for (const auto& connection : connections_) fds.push_back({connection->fd, POLLIN, 0});
      const std::uint64_t idleLimit = idleLimitMs_;
      std::uint64_t wait = std::clamp<std::uint64_t>(idleLimit / 4, 10, 1000);
      if (!accepting) wait = std::min(wait, acceptPausedUntil_ - now);
      // With no connection nothing can time out: sleep until a peer comes or the bus stops.
      const int timeout = connections_.empty() && accepting ? -1 : static_cast<int>(wait);
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        // Out of memory for the poll set, say: wait a moment rather than spin or give up.
        pollfd wake{wakeFd_, POLLIN, 0};
        if (::poll(&wake, 1, 100) > 0) break;
        continue;
      }
      if (fds[0].revents) break;
      if (fds[1].revents & POLLIN) AcceptConnections();
      const std::uint64_t later = TickCount64();
      std::set<int> ended;
      for (std::size_t i = 2; i < fds.size(); ++i) {
        auto& connection = connections_[i - 2];
        if (fds[i].revents) ReadFrom(*connection);
        if (connection->Closed()) {
          if (connection->ended) ended.insert(connection->pid);
          continue;
        }
        if (!connection->buffer.empty() && Since(later, connection->lastRead) > kStalledFrameMs) {
          Trace("bus: truncated frame dropped");
          connection->Close();
        } else if (connection->repliesOwed == 0 &&
                   Since(later, connection->lastActivity) > idleLimit) {
          connection->Close();
        }
      }
      std::erase_if(connections_, [](const auto& c) { return c->Closed(); });
      for (const int pid : ended)
        if (std::none_of(connections_.begin(), connections_.end(),
                         [pid](const auto& c) { return c->pid == pid; }))
          ForgetPeer(pid);
    }
  }

  void AcceptConnections() {
    for (int i = 0; i < 16; ++i) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: the connection waits in the queue while others end.
          if (acceptPauseMs_ == 0) Trace("bus: out of descriptors; new connections wait");
          acceptPauseMs_ = acceptPauseMs_ == 0 ? kFirstAcceptPauseMs
                                               : std::min(acceptPauseMs_ * 2, kMaxAcceptPauseMs);
          acceptPausedUntil_ = TickCount64() + static_cast<std::uint64_t>(acceptPauseMs_);
        }
        return;
      }
      acceptPauseMs_ = 0;
      ucred credentials{};
      socklen_t length = sizeof credentials;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
          credentials.uid != ::getuid()) {
        Trace("bus: connection refused");
        ::close(fd);
        continue;
      }
      MakeRoomFor(credentials.pid);
      auto connection = std::make_shared<Connection>();
      connection->fd = fd;
      connection->pid = credentials.pid;
      connection->lastActivity = TickCount64();
      connections_.push_back(std::move(connection));
    }
  }

  // Over a cap, the connection quiet longest goes (one that owes no answer, when there is one).
  void MakeRoomFor(int pid) {
    const auto quietest = [&](bool samePeer) {
      std::shared_ptr<Connection> victim;
      for (const auto& c : connections_) {
        if (c->Closed() || (samePeer && c->pid != pid)) continue;
        const bool better = !victim || (c->repliesOwed == 0 && victim->repliesOwed != 0) ||
                            ((c->repliesOwed == 0) == (victim->repliesOwed == 0) &&
                             c->lastActivity < victim->lastActivity);
        if (better) victim = c;
      }
      return victim;
    };
    const auto open = [&](bool samePeer) {
      return static_cast<std::size_t>(std::count_if(
          connections_.begin(), connections_.end(),
          [&](const auto& c) { return !c->Closed() && (!samePeer || c->pid == pid); }));
    };
    std::shared_ptr<Connection> victim;
    if (open(true) >= kMaxConnectionsPerProcess)
      victim = quietest(true);
    else if (open(false) >= kMaxConnections)
      victim = quietest(false);
    if (!victim) return;
    TraceF("bus: too many connections; the quietest (from process %d) closed", victim->pid);
    victim->Close();
  }

  // A process whose connections have all ended: the link to it goes, and once its socket is gone
  // (or the process), the handles of its windows too, since nothing can answer them any more.
  void ForgetPeer(int pid) {
    const fs::path socket = SocketOf(socketPath_.parent_path(), pid);
    {
      std::lock_guard lock(mutex_);
      links_.erase(socket.string());
    }
    std::error_code error;
    const bool socketGone = !fs::exists(socket, error) && !error;
    if (socketGone || (::kill(pid, 0) != 0 && errno == ESRCH))
      detail::ForgetRemoteWindows(socket.string() + "#");
  }

  void ReadFrom(Connection& connection) {
    std::uint8_t chunk[16384];
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      connection.ended = n == 0;
      connection.Close();
      return;
    }
    connection.lastRead = TickCount64();
    connection.lastActivity = connection.lastRead;
    connection.buffer.insert(connection.buffer.end(), chunk, chunk + n);
    while (true) {
      std::size_t payloadLength = 0;
      const auto complete = wire::CompleteFrame(connection.buffer, kMaxFrameBytes, &payloadLength);
      if (!complete) {
        Trace("bus: malformed or oversized frame; connection dropped");
        connection.buffer.clear();
        connection.Close();
        return;
      }
      if (*complete == 0) return;
      const std::vector<std::uint8_t> payload(
          connection.buffer.begin() + wire::kHeaderBytes,
          connection.buffer.begin() + static_cast<long>(*complete));
      connection.buffer.erase(connection.buffer.begin(),
                              connection.buffer.begin() + static_cast<long>(*complete));
      Handle(connection, payload);
    }
  }

  // The connection stays alive while a reply is owed: the completion holds it.
  std::shared_ptr<Connection> Shared(const Connection& connection) {
    for (const auto& c : connections_)
      if (c.get() == &connection) return c;
    return nullptr;
  }

  void Handle(Connection& connection, const std::vector<std::uint8_t>& payload) {
    wire::Reader reader(payload);
    const auto type = reader.U8();
    const auto request = reader.U32();
    if (!type || !request) return Drop("short frame");
    switch (static_cast<Type>(*type)) {
      case Type::Query:
        return connection.Reply(ListFrame(*request));
      case Type::Post:
      case Type::Send:
        return HandleMessage(connection, reader, *request, static_cast<Type>(*type));
      case Type::CopyData:
        return HandleCopyData(connection, reader, *request);
      default:
        return Drop("unknown frame type");
    }
  }

  static void Drop(const char* why) { TraceF("bus: frame dropped (%s)", why); }

  static std::vector<std::uint8_t> ReplyFrame(std::uint32_t request,
                                              std::optional<LResult> result) {
    return wire::Writer(Type::Reply, request).U8(result ? 1 : 0).I64(result.value_or(0)).Frame();
  }

  std::vector<std::uint8_t> ListFrame(std::uint32_t request) {
    std::lock_guard lock(mutex_);
    wire::Writer writer(Type::List, request);
    writer.U32(static_cast<std::uint32_t>(registrations_.size()));
    for (const auto& [window, registration] : registrations_)
      writer.U32(window).Str(registration.className).Str(registration.title);
    return writer.Frame();
  }

  bool Registered(WindowHandle window) {
    std::lock_guard lock(mutex_);
    return registrations_.contains(window);
  }

  void HandleMessage(Connection& connection, wire::Reader& reader, std::uint32_t request,
                     Type type) {
    const auto target = reader.U32();
    const auto name = reader.Str();
    const auto wParam = reader.I64();
    const auto lParam = reader.I64();
    const bool wellFormed = target && name && wParam && lParam && reader.AtEnd();
    bool accepted = false;
    if (wellFormed) {
      std::lock_guard lock(mutex_);
      accepted = accepted_.contains(Fold(*name));
    }
    if (!wellFormed || !accepted || (*target != 0 && !Registered(*target))) {
      Drop(!wellFormed ? "malformed message"
           : !accepted ? "message not accepted from other processes"
                       : "unknown window");
      if (type == Type::Send) connection.Reply(ReplyFrame(request, std::nullopt));
      return;
    }
    const std::uint32_t msg = RegisterMessage(*name);
    const auto w = static_cast<WParam>(*wParam);
    const auto l = static_cast<LParam>(*lParam);
    if (type == Type::Post) {
      const auto targets = *target == 0 ? LocalMatches("", "") : std::vector<WindowHandle>{*target};
      for (WindowHandle window : targets) PostMessage(window, msg, w, l);
      return;
    }
    auto shared = Shared(connection);
    if (shared) ++shared->repliesOwed;
    detail::DeliverAsync(*target, msg, w, l, [shared, request](std::optional<LResult> result) {
      if (!shared) return;
      shared->Reply(ReplyFrame(request, result));
      --shared->repliesOwed;
    });
  }

  void HandleCopyData(Connection& connection, wire::Reader& reader, std::uint32_t request) {
    const auto target = reader.U32();
    const auto sender = reader.U32();
    const auto id = reader.U64();
    auto bytes = reader.Bytes(copyLimit_);
    if (!target || !sender || !id || !bytes || !reader.AtEnd() || !Registered(*target)) {
      Drop(!bytes ? "copy-data too large or malformed" : "malformed copy-data");
      connection.Reply(ReplyFrame(request, std::nullopt));
      return;
    }
    // The sender is known from the kernel's credentials: its pid names its socket.
    const fs::path folder = socketPath_.parent_path();
    detail::OwnedCopyData data{static_cast<std::uintptr_t>(*id), std::move(*bytes),
                               RemoteHandle(SocketOf(folder, connection.pid), *sender),
                               connection.pid};
    auto shared = Shared(connection);
    if (shared) ++shared->repliesOwed;
    detail::DeliverCopyDataAsync(*target, std::move(data),
                                 [shared, request](std::optional<LResult> r) {
                                   if (!shared) return;
                                   shared->Reply(ReplyFrame(request, r));
                                   --shared->repliesOwed;
                                 });
  }

  std::mutex mutex_;
  std::map<WindowHandle, Registration> registrations_;
  std::set<std::string> accepted_;
  std::map<std::string, std::shared_ptr<PeerLink>> links_;
  std::atomic<std::size_t> copyLimit_{kDefaultCopyDataLimit};
  std::atomic<std::uint32_t> nextRequest_{0};

  std::atomic<std::uint64_t> idleLimitMs_{static_cast<std::uint64_t>(kDefaultIdleLimit.count())};

  std::thread server_;
  fs::path socketPath_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  // Server thread only.
  std::vector<std::shared_ptr<Connection>> connections_;
  std::uint64_t acceptPausedUntil_ = 0;
  int acceptPauseMs_ = 0;
};

class RemoteWindow final : public detail::RemoteTarget {
 public:
  RemoteWindow(fs::path socket, std::uint32_t window)
      : socket_(std::move(socket)), window_(window) {}

  bool Post(const std::string& name, WParam wParam, LParam lParam) override {
    Bus& bus = Bus::Instance();
    return bus.Link(socket_)->Post(wire::Writer(Type::Post, bus.NextRequest())
                                       .U32(window_)
                                       .Str(name)
                                       .I64(static_cast<std::int64_t>(wParam))
                                       .I64(lParam)
                                       .Frame(),
                                   kPostBound);
  }

  std::optional<LResult> Send(const std::string& name, WParam wParam, LParam lParam,
                              std::chrono::milliseconds timeout) override {
    Bus& bus = Bus::Instance();
    const std::uint32_t request = bus.NextRequest();
    return Answer(bus.Link(socket_)->Request(wire::Writer(Type::Send, request)
                                                 .U32(window_)
                                                 .Str(name)
                                                 .I64(static_cast<std::int64_t>(wParam))
                                                 .I64(lParam)
                                                 .Frame(),
                                             request, timeout));
  }

  std::optional<LResult> SendCopyData(WindowHandle sender, std::uintptr_t id,
                                      std::span<const std::uint8_t> bytes,
                                      std::chrono::milliseconds timeout) override {
    if (bytes.size() > kMaxFrameBytes - 64) return std::nullopt;
    Bus& bus = Bus::Instance();
    const std::uint32_t request = bus.NextRequest();
    return Answer(bus.Link(socket_)->Request(
        wire::Writer(Type::CopyData, request).U32(window_).U32(sender).U64(id).Bytes(bytes).Frame(),
        request, timeout));
  }

 private:
  static std::optional<LResult> Answer(const std::optional<std::vector<std::uint8_t>>& payload) {
    if (!payload) return std::nullopt;
    wire::Reader reader(*payload);
    const auto type = reader.U8();
    reader.U32();
    const auto delivered = reader.U8();
    const auto result = reader.I64();
    if (type != static_cast<std::uint8_t>(Type::Reply) || !delivered || !result || *delivered == 0)
      return std::nullopt;
    return static_cast<LResult>(*result);
  }

  fs::path socket_;
  std::uint32_t window_;
};

WindowHandle Bus::RemoteHandle(const fs::path& socket, std::uint32_t window) {
  return detail::AddRemoteWindow(socket.string() + "#" + std::to_string(window),
                                 std::make_shared<RemoteWindow>(socket, window));
}

}  // namespace

bool RegisterTopLevel(WindowHandle window, std::string_view className, std::string_view title) {
  return Bus::Instance().Register(window, className, title);
}
void UnregisterTopLevel(WindowHandle window) {
  Bus::Instance().Unregister(window);
}
void AcceptFromOtherProcesses(std::string_view messageName) {
  Bus::Instance().Accept(messageName);
}
void SetCopyDataLimit(std::size_t bytes) {
  Bus::Instance().SetCopyLimit(bytes);
}
void SetIdleLimit(std::chrono::milliseconds limit) {
  Bus::Instance().SetIdle(limit);
}
WindowHandle FindWindow(std::string_view className, std::string_view title) {
  return Bus::Instance().Find(className, title);
}
std::size_t Broadcast(std::string_view messageName, WParam wParam, LParam lParam) {
  return Bus::Instance().Broadcast(messageName, wParam, lParam);
}
void Shutdown() {
  Bus::Instance().Shutdown();
}

}  // namespace os::bus
