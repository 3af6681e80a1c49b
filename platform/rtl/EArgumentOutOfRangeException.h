// Raised when a list is read or written at an index outside 0 .. Count-1.
#pragma once

#include "platform/rtl/Exception.h"

namespace platform::rtl {

class EArgumentOutOfRangeException : public Exception {
 public:
  EArgumentOutOfRangeException() : Exception("Argument out of range") {}
  using Exception::Exception;
};

}  // namespace platform::rtl
