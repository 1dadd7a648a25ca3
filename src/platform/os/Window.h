#pragma once
// Window handles with a message queue on the Qt event loop: the part of the Windows message model
// the program relies on. A handle is an id in a process-wide table, so a stale handle is harmless:
// messages to it return 0 at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace os {

using WindowHandle = std::uint32_t;  // 0 = none
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

inline constexpr std::uint32_t kMsgCopyData = 0x004A;
inline constexpr std::uint32_t kMsgTimer = 0x0113;
inline constexpr std::uint32_t kMsgUser = 0x0400;
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;

// lParam of kMsgCopyData points at one of these for the duration of the call; wParam is the sender.
struct CopyData {
  std::uintptr_t id = 0;
  std::span<const std::uint8_t> bytes;
  WindowHandle sender = 0;  // a handle that can be answered, also for another process's window
  int senderPid = 0;        // from the kernel for another process; our own pid otherwise
};

using MessageHandler = std::function<LResult(std::uint32_t msg, WParam wParam, LParam lParam)>;

// A window handle whose messages run on the calling thread, which must run a Qt event loop.
WindowHandle CreateWindowHandle(MessageHandler handler);
// Ends the handle: pending sends to it return 0 at once, its timers stop, later messages fail.
// The handler is not called after this returns, except by a call already running.
void DestroyWindowHandle(WindowHandle window);
// The window is closing (its destroy handlers run next): sends waiting on it from other threads
// return 0 now, and messages from other threads are refused, so a worker sending to it cannot
// hold up the tear-down. Calls from its own thread still reach it.
void CloseWindowHandle(WindowHandle window);
bool IsWindowHandle(WindowHandle window);
// True when the handle's messages run on the calling thread.
bool IsOwnThread(WindowHandle window);

// Runs the handler on the window's thread and waits for its result; a direct call on that thread.
// 0 when the window is unknown or being destroyed (also while waiting). Windows of other processes
// are reached through the bus with a 5 s bound.
LResult SendMessage(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam);
// As SendMessage with a bound; nothing when the bound passed or the window is gone.
std::optional<LResult> SendMessageTimeout(WindowHandle window, std::uint32_t msg, WParam wParam,
                                          LParam lParam, std::chrono::milliseconds timeout);
// Queues the message; false when the window is unknown.
bool PostMessage(WindowHandle window, std::uint32_t msg, WParam wParam, LParam lParam);
// Queues a call to run on the window's thread, in order with its messages; dropped unrun when the
// window is destroyed first. Local windows only. False when the window is unknown or closing.
bool PostCall(WindowHandle window, std::function<void()> call);
// Copy-data: the bytes are copied; the receiver sees kMsgCopyData with a CopyData record.
std::optional<LResult> SendCopyData(WindowHandle window, WindowHandle sender, std::uintptr_t id,
                                    std::span<const std::uint8_t> bytes,
                                    std::chrono::milliseconds timeout);

// Window timers by (handle, id): kMsgTimer with wParam = id. Setting an existing id restarts it.
// A killed timer never fires afterwards.
bool SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// Same name, same id (0xC000-0xFFFF) within the process; 0 when the range is used up.
std::uint32_t RegisterMessage(std::string_view name);
// The name of a registered id; empty for other ids.
std::string RegisteredMessageName(std::uint32_t msg);

// Held around every post into Qt's event queues from this program. Qt's own queue lock is out of
// sight of the thread checker; one lock of ours makes the ordering it gives visible.
std::mutex& PostLock();

// Number of messages queued for windows of the calling thread and not yet handled.
std::size_t PendingMessages();

}  // namespace os
