// The error of every electronic-document unit (settings, writers, readers, services, signing,
// printed documents): it carries the message text only (UTF-8).
#pragma once

#include <string>

#include "platform/rtl/Exception.h"

namespace edoc::frame {

class EROReVIzException : public platform::rtl::Exception {
 public:
  explicit EROReVIzException(const std::string& message) : platform::rtl::Exception(message) {}

  // Both make the exception with the message as given.
  static EROReVIzException Create(const std::string& message) { return EROReVIzException(message); }
  static EROReVIzException CreateDef(const std::string& message) { return EROReVIzException(message); }
};

}  // namespace edoc::frame
