#pragma once
// A device page's link to its device: the command channel on the cable or through the receiver,
// the consumer-control interfaces the page listens on, and the steps that open, close and switch
// them. The channel's locks are taken here only, in one order, and I/O in flight is cancelled
// before they are taken, so closing never waits on a device that does not answer.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "device/CommandChannel.h"
#include "platform/hid/Handle.h"
#include "platform/os/Event.h"

namespace device {

enum class ConnectionEvent {
  Attached,  // the command interface opened; see OnReceiver()
  Switched,  // it moved to the other side (cable or receiver)
  Lost,      // the connection closed (detach, a failed switch)
  LinkUp,    // through the receiver: the wireless device answers
  LinkDown,  // through the receiver: it does not
};

class Connection {
 public:
  using Notify = std::function<void(ConnectionEvent)>;

  static constexpr int kLinkPollTries = 26;
  static constexpr std::chrono::milliseconds kLinkPollGap{50};
  // All tries together, whatever the receiver does (each try waits at most 500 ms).
  static constexpr std::chrono::milliseconds kLinkPollBound{3000};

  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  CommandChannel& Channel() { return channel_; }
  const CommandChannel& Channel() const { return channel_; }
  // Its wired and receiver records serve as the consumer-control interfaces.
  CommandChannel& ListenerChannel() { return listener_; }

  // Called on the thread where the event happens; the owner hands it on to its window.
  void SetNotify(Notify notify);

  // Opens the command interface at `path`, on the cable or through the receiver. False when the
  // connection is open already or the open failed (LastFailure says why).
  bool Attach(const std::string& path, bool receiver);
  // Moves to the given side, whose interface is at `path`. When that cannot be opened the
  // connection is closed.
  bool Switch(const std::string& path, bool toReceiver);
  // Closes both sides.
  void Detach();
  // The page stops: I/O in flight ends at once, and the connection stays closed.
  void Abort();

  bool IsOpen() const { return channel_.IsOpen(); }
  bool OnReceiver() const { return channel_.ThroughReceiver(); }
  // Why the last attach or switch failed; None after one that worked.
  hid::OpenError LastFailure() const;

  // After a switch to the receiver the wireless link comes up a moment later: queries it until it
  // answers (kLinkPollTries, kLinkPollGap apart, within kLinkPollBound); `stop` ends it early.
  // Notifies LinkUp or LinkDown unless stopped. On the cable: true at once.
  bool PollLink(os::Event& stop);

  // The consumer-control interface of each side, handed over by the window.
  void SetListenerPath(bool receiver, std::string path);
  std::string ListenerPath(bool receiver) const;
  // Opens a side's consumer-control interface (read and write, shared) under that side's lock, for
  // the page's listener thread; closing ends a read waiting on it at once.
  bool OpenListener(bool receiver, const std::string& path);
  void CloseListener(bool receiver);
  HidDevice& Listener(bool receiver) {
    return receiver ? listener_.receiverDevice_ : listener_.wired_;
  }

 private:
  void Emit(ConnectionEvent event);
  // Cancels what waits on either interface, so the locks below come free at once.
  void CancelInFlight();

  CommandChannel channel_;
  CommandChannel listener_;
  mutable std::mutex mutex_;  // notify_, failure_, listenerPaths_
  Notify notify_;
  hid::OpenError failure_ = hid::OpenError::None;
  std::string listenerPaths_[2];
};

}  // namespace device
