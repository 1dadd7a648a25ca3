// Round trips of a send: to a window on another thread of this process, and to a window of
// another process over the bus.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdlib>

#include "platform/os/Bus.h"
#include "platform/os/Event.h"
#include "platform/os/Window.h"

namespace {

// A thread with an event loop that owns one window answering wParam + lParam.
class WindowThread {
 public:
  WindowThread() {
    thread_.reset(QThread::create([this] {
      handle_ = os::CreateWindowHandle([](std::uint32_t, os::WParam w, os::LParam l) {
        return static_cast<os::LResult>(w) + l;
      });
      ready_.Set();
      QEventLoop loop;
      loop_ = &loop;
      loop.exec();
      os::DestroyWindowHandle(handle_);
    }));
    thread_->start();
    ready_.Wait();
  }
  ~WindowThread() {
    while (!loop_) QThread::yieldCurrentThread();
    QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
    thread_->wait();
  }
  os::WindowHandle Handle() const { return handle_; }

 private:
  std::unique_ptr<QThread> thread_;
  os::Event ready_;
  std::atomic<QEventLoop*> loop_{nullptr};
  os::WindowHandle handle_ = 0;
};

void CrossThreadSend(benchmark::State& state) {
  WindowThread owner;
  os::LResult sum = 0;
  for (auto _ : state) sum += os::SendMessage(owner.Handle(), os::kMsgUser, 1, 2);
  benchmark::DoNotOptimize(sum);
  if (sum != 3 * static_cast<os::LResult>(state.iterations())) state.SkipWithError("wrong result");
}
BENCHMARK(CrossThreadSend)->Unit(benchmark::kMicrosecond);

void CrossProcessSend(benchmark::State& state) {
  QTemporaryDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
  QProcess peer;
  peer.start(BUS_PEER, {"serve", "BenchPeer", "bench"});
  if (!peer.waitForReadyRead(10000)) {
    state.SkipWithError("peer did not start");
    return;
  }
  const os::WindowHandle window = os::bus::FindWindow("BenchPeer", "bench");
  const auto ping = os::RegisterMessage("Test_Ping");
  os::LResult sum = 0;
  for (auto _ : state) sum += os::SendMessage(window, ping, 1, 2);
  if (sum != 3 * static_cast<os::LResult>(state.iterations())) state.SkipWithError("wrong result");
  peer.kill();
  peer.waitForFinished(2000);
}
BENCHMARK(CrossProcessSend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
