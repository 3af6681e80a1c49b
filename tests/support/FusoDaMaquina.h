// Runs the process in another time zone (TZ) for the life of the object, as a machine set to it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace testsupport {

class FusoDaMaquina {
 public:
  explicit FusoDaMaquina(const char* tz) {
    if (const char* v = std::getenv("TZ")) antes_ = v;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~FusoDaMaquina() {
    if (antes_)
      setenv("TZ", antes_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  FusoDaMaquina(const FusoDaMaquina&) = delete;
  FusoDaMaquina& operator=(const FusoDaMaquina&) = delete;

 private:
  std::optional<std::string> antes_;
};

// The machine's local time of a UTC instant, as its clock reads it in the process's zone now.
inline platform::rtl::TDateTime HoraDaMaquina(std::time_t instante) {
  std::tm local{};
  localtime_r(&instante, &local);
  return platform::rtl::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         platform::rtl::EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

}  // namespace testsupport
