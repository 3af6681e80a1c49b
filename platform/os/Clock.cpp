/*
 * Sets the system clock from a local time: the value is split into calendar fields, mktime turns
 * them into seconds since 1970, and clock_settime takes those plus the milliseconds.
 */
#include "platform/os/Clock.h"

#include <cerrno>
#include <ctime>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace platform::os {

namespace {

class SystemClock : public Clock {
 public:
  rtl::TDateTime Now() override { return rtl::Now(); }

  bool SetLocalTime(rtl::TDateTime localTime, std::string& error) override {
    try {
      int y, mo, d, h, n, s, ms;
      rtl::DecodeDateTime(localTime, y, mo, d, h, n, s, ms);
      std::tm tm{};
      // tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
      tm.tm_year = y - 1900;
      tm.tm_mon = mo - 1;
      tm.tm_mday = d;
      tm.tm_hour = h;
      tm.tm_min = n;
      tm.tm_sec = s;
      tm.tm_isdst = -1;  // the zone's rules decide
      std::time_t t = std::mktime(&tm);
      // -1 is also the second just before 1970 (UTC), so that instant is refused too.
      if (t == static_cast<std::time_t>(-1)) {
        error = "Data e hora inválidas para o relógio";
        return false;
      }
      timespec ts{t, static_cast<long>(ms) * 1000000L};
      if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        error = "Não foi possível acertar o relógio: " + rtl::SysErrorMessage(errno);
        return false;
      }
      return true;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }
};

}  // namespace

Clock* Clock::Default() {
  static SystemClock clock;
  return &clock;
}

}  // namespace platform::os
