// The machine's clock: local time, and setting it from the server at start.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace platform::os {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual rtl::TDateTime Now() = 0;
  // Sets the machine's clock to this local time. Without the privilege (or on any failure)
  // returns false with the reason in error; never raises.
  virtual bool SetLocalTime(rtl::TDateTime localTime, std::string& error) = 0;

  static Clock* Default();
};

class ClockWrapper : public Clock {
 public:
  explicit ClockWrapper(Clock* target) : target_(target) {}
  rtl::TDateTime Now() override { return target_->Now(); }
  bool SetLocalTime(rtl::TDateTime localTime, std::string& error) override {
    return target_->SetLocalTime(localTime, error);
  }

 private:
  Clock* target_;
};

}  // namespace platform::os
