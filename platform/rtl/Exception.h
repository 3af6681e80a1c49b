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

// Raised on a text that is not a number or a date where one is needed.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform::rtl
