#include "platform/os/Window.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/os/Trace.h"
#include "platform/os/WindowTable.h"

namespace os {
namespace {

using detail::Completion;
using detail::OwnedCopyData;
using detail::RemoteTarget;

constexpr auto kRemoteSendBound = std::chrono::milliseconds(5000);
// Windows never runs a timer faster than this; neither do we.
constexpr std::uint32_t kMinimumTimerMs = 10;

struct PendingSend {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::optional<LResult> result;

  void Complete(std::optional<LResult> value) {
    {
      std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      result = value;
    }
    cv.notify_all();
  }
};

class Receiver;

struct LocalWindow {
  WindowHandle handle = 0;
  MessageHandler handler;
  Receiver* receiver = nullptr;
  QThread* thread = nullptr;
  std::shared_ptr<std::atomic<long>> queued;  // messages queued on the owner thread

  std::mutex mutex;  // guards the fields below
  bool destroying = false;
  bool closing = false;  // refuses messages from other threads
  std::vector<std::shared_ptr<PendingSend>> pending;
  std::map<std::uintptr_t, std::uint64_t> timerGenerations;

  std::map<std::uintptr_t, QTimer*> timers;  // owner thread only
};

struct Entry {
  std::shared_ptr<LocalWindow> local;
  std::shared_ptr<RemoteTarget> remote;
};

struct Table {
  std::mutex mutex;
  WindowHandle next = 1;
  std::unordered_map<WindowHandle, Entry> entries;
  std::map<std::string, WindowHandle> remoteKeys;
  std::map<QThread*, std::shared_ptr<std::atomic<long>>> queuedPerThread;
  std::uint64_t nextTimerGeneration = 1;

  std::map<std::string, std::uint32_t> messageIds;  // folded name -> id
  std::map<std::uint32_t, std::string> messageNames;
};

Table& TheTable() {
  static Table* table = new Table;  // outlives every static destructor that may post
  return *table;
}

Entry Lookup(WindowHandle window) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const auto it = table.entries.find(window);
  return it == table.entries.end() ? Entry{} : it->second;
}

std::shared_ptr<LocalWindow> LookupLocal(WindowHandle window) {
  return Lookup(window).local;
}

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MessageEvent final : QEvent {
  MessageEvent(std::shared_ptr<std::atomic<long>> counter)
      : QEvent(kMessageEventType), queued(std::move(counter)) {
    ++*queued;
  }
  ~MessageEvent() override { --*queued; }

  WindowHandle window = 0;
  std::uint32_t msg = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::shared_ptr<PendingSend> pending;
  Completion completion;
  std::optional<OwnedCopyData> copy;
  std::function<void()> call;
  std::shared_ptr<std::atomic<long>> queued;
};

LResult CallHandler(const std::shared_ptr<LocalWindow>& window, std::uint32_t msg, WParam wParam,
                    LParam lParam) {
  try {
    return window->handler ? window->handler(msg, wParam, lParam) : 0;
  } catch (const std::exception& error) {
    TraceF("message 0x%04X: handler failed: %s", msg, error.what());
  } catch (...) {
    TraceF("message 0x%04X: handler failed", msg);
  }
  return 0;
}

bool Destroying(const std::shared_ptr<LocalWindow>& window) {
  std::lock_guard lock(window->mutex);
  return window->destroying;
}

class Receiver final : public QObject {
 public:
  // Calls into handlers are counted so that a handler may destroy its own window: the receiver
  // then goes once the outermost call has returned.
  int dispatching = 0;
  bool deleteWhenDone = false;

  void Enter() { ++dispatching; }
  void Leave() {
    if (--dispatching == 0 && deleteWhenDone) deleteLater();
  }

  bool event(QEvent* event) override {
    // Ordered after the post that queued it, for the thread checker (see PostLock).
    { std::lock_guard sync(PostLock()); }
    if (event->type() != kMessageEventType) return QObject::event(event);
    Enter();
    Dispatch(*static_cast<MessageEvent*>(event));
    Leave();
    return true;
  }

 private:
  static void Dispatch(MessageEvent& message) {
    const auto window = LookupLocal(message.window);
    std::optional<LResult> result;
    if (window && !Destroying(window)) {
      if (message.call) {
        try {
          message.call();
        } catch (...) {
          Trace("posted call failed");
        }
      } else if (message.copy) {
        const CopyData data{message.copy->id, message.copy->bytes, message.copy->sender,
                            message.copy->senderPid};
        result = CallHandler(window, kMsgCopyData, message.copy->sender,
                             reinterpret_cast<LParam>(&data));
      } else {
        result = CallHandler(window, message.msg, message.wParam, message.lParam);
      }
    }
    if (message.pending) message.pending->Complete(result);
    if (message.completion) message.completion(result);
  }
};

std::shared_ptr<std::atomic<long>> QueueCounterFor(QThread* thread) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto& counter = table.queuedPerThread[thread];
  if (!counter) counter = std::make_shared<std::atomic<long>>(0);
  return counter;
}

std::unique_ptr<MessageEvent> NewEvent(const LocalWindow& window, std::uint32_t msg, WParam wParam,
                                       LParam lParam) {
  auto event = std::make_unique<MessageEvent>(window.queued);
  event->window = window.handle;
  event->msg = msg;
  event->wParam = wParam;
  event->lParam = lParam;
  return event;
}

// Posts unless the window is being destroyed; the event is consumed either way.
bool Enqueue(const std::shared_ptr<LocalWindow>& window, std::unique_ptr<MessageEvent> event) {
  std::lock_guard lock(window->mutex);
  if (window->destroying) return false;
  if (window->closing && QThread::currentThread() != window->thread) return false;
  std::lock_guard post(PostLock());
  QCoreApplication::postEvent(window->receiver, event.release());
  return true;
}

std::optional<LResult> SendLocal(const std::shared_ptr<LocalWindow>& window,
                                 std::unique_ptr<MessageEvent> event,
                                 std::optional<std::chrono::milliseconds> timeout) {
  auto pending = std::make_shared<PendingSend>();
  event->pending = pending;
  {
    std::lock_guard lock(window->mutex);
    if (window->destroying || window->closing) return std::nullopt;
    window->pending.push_back(pending);
    std::lock_guard post(PostLock());
    QCoreApplication::postEvent(window->receiver, event.release());
  }
  {
    std::unique_lock lock(pending->mutex);
    if (timeout)
      pending->cv.wait_for(lock, *timeout, [&] { return pending->done; });
    else
      pending->cv.wait(lock, [&] { return pending->done; });
  }
  std::lock_guard lock(window->mutex);
  std::erase(window->pending, pending);
  std::lock_guard resultLock(pending->mutex);
  return pending->done ? pending->result : std::nullopt;
}

void FireTimer(const std::weak_ptr<LocalWindow>& weak, std::uintptr_t id) {
  const auto window = weak.lock();
  if (!window) return;
  {
    std::lock_guard lock(window->mutex);
    if (window->destroying || !window->timerGenerations.contains(id)) return;
  }
  Receiver* receiver = window->receiver;
  receiver->Enter();
  CallHandler(window, kMsgTimer, id, 0);
  receiver->Leave();
}

// Runs on the owner thread: starts, restarts or stops the QTimer of one id.
void ApplyTimer(const std::weak_ptr<LocalWindow>& weak, std::uintptr_t id, std::uint32_t ms,
                bool start) {
  const auto window = weak.lock();
  if (!window || Destroying(window)) return;  // its timers went with the receiver
  QTimer*& timer = window->timers[id];
  if (!start) {
    delete timer;
    window->timers.erase(id);
    return;
  }
  if (!timer) {
    timer = new QTimer(window->receiver);
    QObject::connect(timer, &QTimer::timeout, window->receiver,
                     [weak, id] { FireTimer(weak, id); });
  }
  timer->start(static_cast<int>(std::max(ms, kMinimumTimerMs)));
}

// Runs work on the window's thread: at once from that thread, else queued. Cross-thread work is
// queued under the window's lock while it is not being destroyed, so the receiver is alive.
bool RunOnOwner(const std::shared_ptr<LocalWindow>& window, std::function<void()> work) {
  if (QThread::currentThread() == window->thread) {
    work();
    return true;
  }
  std::lock_guard lock(window->mutex);
  if (window->destroying) return false;
  std::lock_guard post(PostLock());
  QMetaObject::invokeMethod(
      window->receiver,
      [work = std::move(work)] {
        { std::lock_guard sync(PostLock()); }
        work();
      },
      Qt::QueuedConnection);
  return true;
}

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

WindowHandle CreateWindowHandle(MessageHandler handler) {
  auto window = std::make_shared<LocalWindow>();
  window->handler = std::move(handler);
  window->thread = QThread::currentThread();
  window->receiver = new Receiver;
  window->queued = QueueCounterFor(window->thread);
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  window->handle = table.next++;
  table.entries[window->handle] = Entry{window, nullptr};
  return window->handle;
}

void DestroyWindowHandle(WindowHandle handle) {
  std::shared_ptr<LocalWindow> window;
  {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    if (it == table.entries.end() || !it->second.local) return;
    window = it->second.local;
    table.entries.erase(it);
  }
  std::vector<std::shared_ptr<PendingSend>> pending;
  {
    std::lock_guard lock(window->mutex);
    if (window->destroying) return;
    window->destroying = true;
    window->timerGenerations.clear();
    pending.swap(window->pending);
  }
  // Senders waiting on this window return 0 now, whatever its thread is doing.
  for (const auto& send : pending) send->Complete(std::nullopt);

  // The receiver takes its timers and queued messages with it.
  Receiver* receiver = window->receiver;
  if (QThread::currentThread() != window->thread)
    receiver->deleteLater();
  else if (receiver->dispatching > 0)
    receiver->deleteWhenDone = true;
  else
    delete receiver;
}

void CloseWindowHandle(WindowHandle handle) {
  const auto window = LookupLocal(handle);
  if (!window) return;
  std::vector<std::shared_ptr<PendingSend>> pending;
  {
    std::lock_guard lock(window->mutex);
    window->closing = true;
    pending.swap(window->pending);
  }
  for (const auto& send : pending) send->Complete(std::nullopt);
}

bool IsWindowHandle(WindowHandle window) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  return table.entries.contains(window);
}

bool IsOwnThread(WindowHandle handle) {
  const auto window = LookupLocal(handle);
  return window && window->thread == QThread::currentThread();
}

std::optional<LResult> SendMessageTimeout(WindowHandle handle, std::uint32_t msg, WParam wParam,
                                          LParam lParam, std::chrono::milliseconds timeout) {
  const Entry entry = Lookup(handle);
  if (entry.remote) {
    const std::string name = RegisteredMessageName(msg);
    if (name.empty()) return std::nullopt;  // only registered messages leave the process
    return entry.remote->Send(name, wParam, lParam, timeout);
  }
  if (!entry.local || Destroying(entry.local)) return std::nullopt;
  if (entry.local->thread == QThread::currentThread())
    return CallHandler(entry.local, msg, wParam, lParam);
  return SendLocal(entry.local, NewEvent(*entry.local, msg, wParam, lParam), timeout);
}

LResult SendMessage(WindowHandle handle, std::uint32_t msg, WParam wParam, LParam lParam) {
  const Entry entry = Lookup(handle);
  if (entry.remote)
    return SendMessageTimeout(handle, msg, wParam, lParam, kRemoteSendBound).value_or(0);
  if (!entry.local || Destroying(entry.local)) return 0;
  if (entry.local->thread == QThread::currentThread())
    return CallHandler(entry.local, msg, wParam, lParam);
  return SendLocal(entry.local, NewEvent(*entry.local, msg, wParam, lParam), std::nullopt)
      .value_or(0);
}

bool PostMessage(WindowHandle handle, std::uint32_t msg, WParam wParam, LParam lParam) {
  const Entry entry = Lookup(handle);
  if (entry.remote) {
    const std::string name = RegisteredMessageName(msg);
    return !name.empty() && entry.remote->Post(name, wParam, lParam);
  }
  if (!entry.local) return false;
  return Enqueue(entry.local, NewEvent(*entry.local, msg, wParam, lParam));
}

bool PostCall(WindowHandle handle, std::function<void()> call) {
  const auto window = LookupLocal(handle);
  if (!window || !call) return false;
  auto event = NewEvent(*window, 0, 0, 0);
  event->call = std::move(call);
  return Enqueue(window, std::move(event));
}

std::optional<LResult> SendCopyData(WindowHandle handle, WindowHandle sender, std::uintptr_t id,
                                    std::span<const std::uint8_t> bytes,
                                    std::chrono::milliseconds timeout) {
  const Entry entry = Lookup(handle);
  if (entry.remote) return entry.remote->SendCopyData(sender, id, bytes, timeout);
  if (!entry.local || Destroying(entry.local)) return std::nullopt;
  if (entry.local->thread == QThread::currentThread()) {
    const CopyData data{id, bytes, sender, static_cast<int>(::getpid())};
    return CallHandler(entry.local, kMsgCopyData, sender, reinterpret_cast<LParam>(&data));
  }
  auto event = NewEvent(*entry.local, kMsgCopyData, sender, 0);
  event->copy =
      OwnedCopyData{id, {bytes.begin(), bytes.end()}, sender, static_cast<int>(::getpid())};
  return SendLocal(entry.local, std::move(event), timeout);
}

bool SetTimer(WindowHandle handle, std::uintptr_t id, std::uint32_t milliseconds) {
  const auto window = LookupLocal(handle);
  if (!window) return false;
  {
    std::lock_guard lock(window->mutex);
    if (window->destroying) return false;
    std::lock_guard tableLock(TheTable().mutex);
    window->timerGenerations[id] = TheTable().nextTimerGeneration++;
  }
  std::weak_ptr<LocalWindow> weak = window;
  RunOnOwner(window, [weak, id, milliseconds] { ApplyTimer(weak, id, milliseconds, true); });
  return true;
}

bool KillTimer(WindowHandle handle, std::uintptr_t id) {
  const auto window = LookupLocal(handle);
  if (!window) return false;
  {
    std::lock_guard lock(window->mutex);
    if (window->timerGenerations.erase(id) == 0) return false;
  }
  std::weak_ptr<LocalWindow> weak = window;
  RunOnOwner(window, [weak, id] { ApplyTimer(weak, id, 0, false); });
  return true;
}

std::uint32_t RegisterMessage(std::string_view name) {
  if (name.empty()) return 0;
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const std::string key = Fold(name);
  if (const auto it = table.messageIds.find(key); it != table.messageIds.end()) return it->second;
  const std::uint32_t id =
      kFirstRegisteredMessage + static_cast<std::uint32_t>(table.messageIds.size());
  if (id > kLastRegisteredMessage) return 0;
  table.messageIds[key] = id;
  table.messageNames[id] = std::string(name);
  return id;
}

std::string RegisteredMessageName(std::uint32_t msg) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const auto it = table.messageNames.find(msg);
  return it == table.messageNames.end() ? std::string() : it->second;
}

std::mutex& PostLock() {
  static auto* lock = new std::mutex;  // outlives every static destructor that may post
  return *lock;
}

std::size_t PendingMessages() {
  const auto counter = QueueCounterFor(QThread::currentThread());
  return static_cast<std::size_t>(std::max<long>(0, counter->load()));
}

namespace detail {

WindowHandle AddRemoteWindow(const std::string& key, std::shared_ptr<RemoteTarget> target) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  if (const auto it = table.remoteKeys.find(key); it != table.remoteKeys.end()) {
    if (table.entries.contains(it->second)) return it->second;
  }
  const WindowHandle handle = table.next++;
  table.entries[handle] = Entry{nullptr, std::move(target)};
  table.remoteKeys[key] = handle;
  return handle;
}

void ForgetRemoteWindows(const std::string& keyPrefix) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  for (auto it = table.remoteKeys.lower_bound(keyPrefix);
       it != table.remoteKeys.end() && it->first.starts_with(keyPrefix);) {
    table.entries.erase(it->second);
    it = table.remoteKeys.erase(it);
  }
}

void DeliverAsync(WindowHandle handle, std::uint32_t msg, WParam wParam, LParam lParam,
                  Completion completion) {
  const auto window = LookupLocal(handle);
  if (!window) {
    if (completion) completion(std::nullopt);
    return;
  }
  auto event = NewEvent(*window, msg, wParam, lParam);
  event->completion = completion;
  if (!Enqueue(window, std::move(event)) && completion) completion(std::nullopt);
}

void DeliverCopyDataAsync(WindowHandle handle, OwnedCopyData data, Completion completion) {
  const auto window = LookupLocal(handle);
  if (!window) {
    if (completion) completion(std::nullopt);
    return;
  }
  auto event = NewEvent(*window, kMsgCopyData, data.sender, 0);
  event->copy = std::move(data);
  event->completion = completion;
  if (!Enqueue(window, std::move(event)) && completion) completion(std::nullopt);
}

}  // namespace detail
}  // namespace os
