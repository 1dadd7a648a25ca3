#pragma once
// Termination requests from outside (SIGTERM at logout or from kill, SIGINT from a terminal),
// turned into an ordinary call on the user-interface thread, so they take the same tear-down as
// the program's own exit.
#include <functional>
#include <memory>

namespace os {

class TerminationSignals {
 public:
  // Installs the handlers; `onRequest` runs on the creating thread's event loop for each signal.
  // When they cannot be installed the default action stays (traced).
  explicit TerminationSignals(std::function<void()> onRequest);
  // Puts the default action back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool Installed() const { return installed_; }

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
  bool installed_ = false;
};

}  // namespace os
