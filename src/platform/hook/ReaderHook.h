#pragma once
// A hook whose events come from a reader thread of its own. The thread sleeps in poll() on its
// sources and on a stop descriptor, so it costs nothing while no input arrives.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/hook/Delivery.h"
#include "platform/hook/InputHook.h"

namespace hook::detail {

class ReaderHook : public InputHook {
 public:
  ~ReaderHook() override;
  bool Start(os::WindowHandle target, Handlers handlers) final;
  void Stop() final;
  bool Running() const final;
  Unavailable Reason() const final { return reason_; }

 protected:
  using Ready = std::function<void(Unavailable)>;
  // Reader thread: sets up its sources, calls `ready` once (None when events can be read), and
  // then, only when ready with None, reads until `stopFd` becomes readable or the sources end.
  virtual void Read(int stopFd, Delivery& delivery, const Ready& ready) = 0;
  // Derived classes call this in their destructor: the thread uses their members.
  void StopReading();

 private:
  std::thread thread_;
  int stopFd_ = -1;
  std::shared_ptr<Delivery> delivery_;
  std::shared_ptr<std::atomic<bool>> reading_;  // false once the thread ended by itself
  Unavailable reason_ = Unavailable::None;
};

}  // namespace hook::detail
