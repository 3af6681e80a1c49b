// The CF-e suites' fixture: the sale screen on the demo store with the devices module and its SAT
// component set up for the store's emitter and the software house (layout 0.08, the signature of
// the settings), the SAT pages made on the main screen, and sales written row by row by the test.
#pragma once

#include <string>

#include "edoc/sat/TVUDaSAT.h"
#include "tests/checkout/VendaTeste.h"

namespace foundation {
class TfSh;
}

namespace checkouttest {

class CFeTeste : public VendaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static edoc::sat::TVUDaSAT& Sat();
  // The application form in the send memo, also left in artifacts under the name.
  static std::string XmlEnviar(const std::string& artefato);
  // Schema errors of an application form of layout 0.07 or 0.08 ("" when valid).
  static std::string ErrosEsquema(const std::string& xml, int versaoCentesimos);

  static inline foundation::TfSh* sh_ = nullptr;
};

}  // namespace checkouttest
