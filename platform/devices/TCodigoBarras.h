// Linear bar codes (CODE-128, EAN-13, EAN-8) as a row of modules, for the printer's raster fallback and
// the virtual paper.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace platform::devices {

class ECodigoBarrasException : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

enum class TTipoCodigoBarras { bcCode128, bcEAN13, bcEAN8 };

struct TCodigoBarras {
  std::vector<bool> Modulos;  // left to right, true = bar; no quiet zone
  std::string Texto;          // human-readable text (EAN with its check digit)
};

// Raises ECodigoBarrasException on data the symbology cannot hold (EAN: 7/8 or 12/13 digits with a
// right check digit).
TCodigoBarras GerarCodigoBarras(TTipoCodigoBarras tipo, const std::string& dados);

}  // namespace platform::devices
