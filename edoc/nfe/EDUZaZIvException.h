// The exception of the NF-e side of the e-document engine; it carries a Portuguese reason text.
#pragma once

#include <string>

#include "edoc/frame/EROReVIzException.h"

namespace edoc::nfe {

class EDUZaZIvException : public edoc::frame::EROReVIzException {
 public:
  explicit EDUZaZIvException(const std::string& message) : edoc::frame::EROReVIzException(message) {}
};

}  // namespace edoc::nfe
