// The local date and time a file was last written.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace platform::rtl {

// False when the file does not exist or cannot be read.
bool FileAge(const std::string& fileName, TDateTime& fileDateTime);

}  // namespace platform::rtl
