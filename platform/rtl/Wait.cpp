/*
 * Reports the progress of blocking calls to one handler shared by the whole program. A TWait
 * counts as open from constructor to destructor; Step passes on the elapsed time and remembers a
 * refusal. Sleep is built on the same steps, so it can be cancelled as well.
 */
#include "platform/rtl/Wait.h"

#include <algorithm>
#include <thread>

namespace platform::rtl {

namespace {
TWaitHandler& Handler() {
  static TWaitHandler handler;
  return handler;
}
constexpr int kStepMs = 50;
int active = 0;
}  // namespace

int ActiveWaits() { return active; }

void SetWaitHandler(TWaitHandler handler) { Handler() = std::move(handler); }
bool HasWaitHandler() { return static_cast<bool>(Handler()); }

TWait::TWait(std::string what) : start_(std::chrono::steady_clock::now()) {
  progress_.What = std::move(what);
  ++active;
}

// The count drops before the last call, so the handler no longer sees this wait as open.
// Exceptions stop here because one leaving a destructor would end the program.
TWait::~TWait() {
  --active;
  if (!Handler()) return;
  progress_.Finished = true;
  try {
    Handler()(progress_);
  } catch (...) {
    // A wait that ends says so for the screen's sake only.
  }
}

bool TWait::Step(int64_t done) {
  if (cancelled_) return false;
  if (!Handler()) return true;
  progress_.ElapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  progress_.Done = done;
  cancelled_ = !Handler()(progress_);
  return !cancelled_;
}

void TWait::StepOrCancel(int64_t done) {
  if (!Step(done)) throw EWaitCancelled();
}

void TWait::Sleep(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    // Passing the last Done again keeps the shown progress. Stepping before the time check means
    // even Sleep(0) calls the handler once.
    StepOrCancel(progress_.Done);
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(kStepMs)));
  }
}

}  // namespace platform::rtl
