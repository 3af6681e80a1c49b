// File times in local time, as the design's FileAge.
#include "platform/rtl/FileAge.h"

#include <sys/stat.h>

#include <ctime>

namespace platform::rtl {

bool FileAge(const std::string& fileName, TDateTime& fileDateTime) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return false;
  std::tm local{};
  time_t seconds = st.st_mtime;
  if (::localtime_r(&seconds, &local) == nullptr) return false;
  fileDateTime = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                 EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
  return true;
}

}  // namespace platform::rtl
