#pragma once
// Internal to the os layer: how the bus plugs windows of other processes into the handle table
// and delivers what arrives from them.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Window.h"

namespace os::detail {

class RemoteTarget {
 public:
  virtual ~RemoteTarget() = default;
  virtual bool Post(const std::string& messageName, WParam wParam, LParam lParam) = 0;
  virtual std::optional<LResult> Send(const std::string& messageName, WParam wParam, LParam lParam,
                                      std::chrono::milliseconds timeout) = 0;
  virtual std::optional<LResult> SendCopyData(WindowHandle sender, std::uintptr_t id,
                                              std::span<const std::uint8_t> bytes,
                                              std::chrono::milliseconds timeout) = 0;
};

// One handle per key: finding the same remote window twice gives the same handle.
WindowHandle AddRemoteWindow(const std::string& key, std::shared_ptr<RemoteTarget> target);
// Ends the handles whose key starts with the prefix (the windows of a process that has gone).
void ForgetRemoteWindows(const std::string& keyPrefix);

using Completion = std::function<void(std::optional<LResult>)>;

struct OwnedCopyData {
  std::uintptr_t id = 0;
  std::vector<std::uint8_t> bytes;
  WindowHandle sender = 0;
  int senderPid = 0;
};

// Queues a message for a local window without waiting; the completion runs on the window's thread
// with the handler's result, or at once with nothing when the window is unknown or gone.
void DeliverAsync(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam,
                  Completion completion);
void DeliverCopyDataAsync(WindowHandle window, OwnedCopyData data, Completion completion);

}  // namespace os::detail
