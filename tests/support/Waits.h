#pragma once
// Waiting for what a test waits for, not for a length of time. Every wait here is bounded
// generously (the machine is shared and may be slow); a wait that runs out returns false, and the
// test fails on that rather than on a guess about how long something takes.
#include <atomic>
#include <chrono>
#include <functional>

namespace testsupport {

inline constexpr std::chrono::milliseconds kWaitBound{10000};

// Checks the predicate until it holds or the bound passes; returns its last value. For things that
// offer no signal of their own (a flag another thread sets, a count the emulator keeps).
bool WaitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds bound = kWaitBound);

// The kernel's id of the calling thread.
int CurrentThreadId();

// What a thread can be asleep in.
enum class Blocked {
  InPoll,   // poll()/ppoll(): a HID transfer waiting for its descriptor, abort or cancel
  InFutex,  // a condition variable or mutex: os::Event, a send waiting for its answer
};

// Waits until thread `tid` of this process is asleep in that kind of system call, i.e. has reached
// the wait the test wants to end. `tid` is 0 until the thread has stored its CurrentThreadId().
bool WaitUntilBlocked(const std::atomic<int>& tid, Blocked in,
                      std::chrono::milliseconds bound = kWaitBound);

// True when every thread of process `pid` is asleep (state S): it has handled what it was given.
bool ProcessAsleep(long long pid);

}  // namespace testsupport
