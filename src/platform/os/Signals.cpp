#include "platform/os/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "platform/os/Trace.h"

namespace os {

namespace {
// The handler may only write to a pipe; the event loop reads the other end. One watch at a time.
int g_signalPipe[2] = {-1, -1};

void Handler(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}
}  // namespace

struct TerminationSignals::Watch {
  std::unique_ptr<QSocketNotifier> notifier;
};

TerminationSignals::TerminationSignals(std::function<void()> onRequest)
    : watch_(std::make_unique<Watch>()) {
  if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Trace("termination signals: not watched; the default action stays");
    return;
  }
  watch_->notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated,
                   [call = std::move(onRequest)] {
                     std::array<char, 64> drained{};
                     while (::read(g_signalPipe[0], drained.data(), drained.size()) > 0) {
                     }
                     Trace("termination requested by a signal");
                     if (call) call();
                   });
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed_ =
      ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

TerminationSignals::~TerminationSignals() {
  if (!watch_->notifier) return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  watch_->notifier.reset();
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace os
