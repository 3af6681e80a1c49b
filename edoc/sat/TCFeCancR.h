// Reads cancellation CF-e XML (the device's answer or a kept file) into a TCFeCanc, which then
// holds that document alone. Missing groups and fields read as zero or empty.
#pragma once

#include <memory>

#include "edoc/sat/TCFeCanc.h"

namespace edoc::frame {
class TLeitor;
}

namespace edoc::sat::cfecanc {

class TCFeCancR {
 public:
  explicit TCFeCancR(TCFeCanc& AOwner);
  ~TCFeCancR();
  TCFeCancR(const TCFeCancR&) = delete;
  TCFeCancR& operator=(const TCFeCancR&) = delete;

  frame::TLeitor& Leitor() { return *leitor_; }
  TCFeCanc& CFeCanc() { return canc_; }

  // Clears the model and reads Leitor().Arquivo into it. A date that is none raises
  // platform::rtl::EConvertError (TCFeCanc::SetXMLString puts the model back). Answers true.
  bool LerXml();

 private:
  TCFeCanc& canc_;
  std::unique_ptr<frame::TLeitor> leitor_;
};

}  // namespace edoc::sat::cfecanc

namespace edoc::sat {
using cfecanc::TCFeCancR;
}  // namespace edoc::sat
