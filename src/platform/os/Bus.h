#pragma once
// Messages between processes of the same user: the companion programs and the single-instance
// handover. Each process with registered windows listens on a socket in the private runtime folder;
// messages travel by their registered name with integer parameters, copy-data as bounded bytes.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os/Window.h"

namespace os::bus {

inline constexpr std::size_t kMaxFrameBytes = 1u << 20;
inline constexpr std::size_t kDefaultCopyDataLimit = 64u << 10;

// Connections other processes may hold open to this one, in all and from one process. A new
// connection beyond either cap closes the one that has been quiet longest, so that nobody can lock
// the others out by holding connections.
inline constexpr std::size_t kMaxConnections = 64;
inline constexpr std::size_t kMaxConnectionsPerProcess = 8;
// Connections this process keeps open to other processes for later messages; the least recently
// used goes first. A link to a process that has ended is dropped when that is seen.
inline constexpr std::size_t kMaxLinks = 32;
// A connection that owes no answer and has carried nothing for this long is closed.
inline constexpr std::chrono::milliseconds kDefaultIdleLimit{30000};

// Makes a window findable and reachable by other processes under a class name and a title.
bool RegisterTopLevel(WindowHandle window, std::string_view className, std::string_view title);
void UnregisterTopLevel(WindowHandle window);

// Only these registered messages may come from other processes; everything else is dropped there.
void AcceptFromOtherProcesses(std::string_view messageName);
// Copy-data from other processes up to this many bytes (larger blocks are dropped).
void SetCopyDataLimit(std::size_t bytes);
// How long a quiet connection from another process stays open (at least 50 ms).
void SetIdleLimit(std::chrono::milliseconds limit);

// A window of this or another process by class and title (empty matches any); 0 when none.
// Windows of other processes get handles that SendMessage, PostMessage and SendCopyData reach.
WindowHandle FindWindow(std::string_view className, std::string_view title);

// Posts a registered message to every registered window of every process, this one included.
// Returns the number of other processes reached. Sockets of processes that died are removed.
std::size_t Broadcast(std::string_view messageName, WParam wParam, LParam lParam);

// Stops listening and removes this process's socket (also done at exit).
void Shutdown();

}  // namespace os::bus
