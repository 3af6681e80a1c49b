// Waits of the program's one thread keep the screens alive: a call that blocks (a web service, a
// device, the Integrador) opens a TWait and steps it at least every 50 ms while it waits. The screens
// install the handler: it serves their events, shows the progress on the operator line and tells
// whether the operator cancelled. Without a handler a wait goes on until its own time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Exception.h"

namespace platform::rtl {

// Raised by a blocking call whose wait the operator cancelled.
class EWaitCancelled : public Exception {
 public:
  EWaitCancelled() : Exception("Operação cancelada pelo operador") {}
};

struct TWaitProgress {
  std::string What;          // what is waited for (a service's address, a device)
  int64_t ElapsedMs = 0;     // since the wait began
  int64_t Done = 0;          // bytes sent and received so far, when known
  bool Finished = false;     // the last call of a wait: it ended (done, failed or cancelled)
};

// Called at every step of every wait, and once with Finished when it ends; returns false to cancel.
// An exception it raises leaves the blocking call (which then cleans up and lets it go on).
using TWaitHandler = std::function<bool(const TWaitProgress&)>;
void SetWaitHandler(TWaitHandler handler);
bool HasWaitHandler();
// Waits open now (a wait's handler may run another one).
int ActiveWaits();

class TWait {
 public:
  explicit TWait(std::string what);
  ~TWait();
  TWait(const TWait&) = delete;
  TWait& operator=(const TWait&) = delete;

  // Tells the handler how far the wait got; false when the operator cancelled (the wait stays
  // cancelled: every later step is false too).
  bool Step(int64_t done = 0);
  // Step, raising EWaitCancelled when cancelled.
  void StepOrCancel(int64_t done = 0);
  // Waits ms milliseconds in steps; raises EWaitCancelled when cancelled.
  void Sleep(int ms);
  bool Cancelled() const { return cancelled_; }

 private:
  TWaitProgress progress_;
  std::chrono::steady_clock::time_point start_;
  bool cancelled_ = false;
};

}  // namespace platform::rtl
