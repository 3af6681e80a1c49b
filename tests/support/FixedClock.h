// A clock for tests: Now() is what the test set; SetLocalTime records instead of touching the
// machine, and can be made to fail.
#pragma once

#include <string>

#include "platform/os/Clock.h"

namespace testsupport {

class FixedClock : public platform::os::Clock {
 public:
  explicit FixedClock(platform::rtl::TDateTime now) : now_(now) {}
  platform::rtl::TDateTime Now() override { return now_; }
  bool SetLocalTime(platform::rtl::TDateTime localTime, std::string& error) override {
    ++setCalls;
    if (!allowSet) {
      error = "Não foi possível acertar o relógio: Operation not permitted";
      return false;
    }
    now_ = localTime;
    return true;
  }
  void Set(platform::rtl::TDateTime now) { now_ = now; }

  bool allowSet = true;
  int setCalls = 0;

 private:
  platform::rtl::TDateTime now_;
};

}  // namespace testsupport
