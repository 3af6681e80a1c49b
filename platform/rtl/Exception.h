// Base of every exception the program raises: a UTF-8 message, as Delphi's Exception.
#pragma once

#include <stdexcept>
#include <string>

namespace platform::rtl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  // The text shown to the operator (UTF-8).
  std::string Message() const { return what(); }
};

// The silent exception: it ends what was running and nobody is told (Delphi's Abort); the screens'
// error handler drops it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

// Raised on a text that is not a number or a date where one is needed.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform::rtl
