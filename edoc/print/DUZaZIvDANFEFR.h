// The DANFE through a report template (the FastReport layout): the settings the main screen gives it
// are kept. Its layouts are not part of this program yet: every print operation raises the base's
// "<operation> não implementado em: TDUZaZIvDANFEFR".
#pragma once

#include <string>

#include "edoc/nfe/DUZaZIvDANFEClass.h"

namespace edoc::print {

class TDUZaZIvDANFEFR : public nfe::TDUZaZIvDANFEClass {
 public:
  std::string ClassName() const override { return "TDUZaZIvDANFEFR"; }

  // The template file, kept as given.
  const std::string& FastFile() const { return fastFile_; }
  void SetFastFile(const std::string& v) { fastFile_ = v; }

 private:
  std::string fastFile_;
};

}  // namespace edoc::print
