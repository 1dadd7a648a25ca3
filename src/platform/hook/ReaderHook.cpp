#include "platform/hook/ReaderHook.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <future>

namespace hook::detail {

ReaderHook::~ReaderHook() {
  StopReading();
}

bool ReaderHook::Start(os::WindowHandle target, Handlers handlers) {
  StopReading();
  if (!os::IsWindowHandle(target)) return false;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return false;
  delivery_ = std::make_shared<Delivery>(target, std::move(handlers));
  reading_ = std::make_shared<std::atomic<bool>>(true);

  std::promise<Unavailable> ready;
  auto outcome = ready.get_future();
  thread_ = std::thread([this, delivery = delivery_, reading = reading_, stopFd = stopFd_,
                         ready = std::move(ready)]() mutable {
    bool told = false;
    Read(stopFd, *delivery, [&](Unavailable reason) {
      if (told) return;
      told = true;
      ready.set_value(reason);
    });
    if (!told) ready.set_value(Unavailable::NoInputAccess);
    *reading = false;
  });
  reason_ = outcome.get();
  if (reason_ == Unavailable::None) return true;
  StopReading();
  return false;
}

void ReaderHook::StopReading() {
  if (!thread_.joinable()) return;
  delivery_->End();
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
  thread_.join();
  close(stopFd_);
  stopFd_ = -1;
  delivery_.reset();
  reading_.reset();
}

void ReaderHook::Stop() {
  StopReading();
}

bool ReaderHook::Running() const {
  return reading_ && *reading_;
}

}  // namespace hook::detail
