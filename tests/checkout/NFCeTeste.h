// The NFC-e suites' fixture: the sale screen on the demo store with the NF-e component set up for
// the store (NFC-e 4.00, Ceará homologation, the test company certificate, a CSC, the official
// schemas, the documents' folder of a private root).
#pragma once

#include <string>
#include <vector>

#include <memory>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/checkout/VendaTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace checkouttest {

class NFCeTeste : public VendaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  edoc::nfe_services::TDUZaZIv& Componente() { return *tela_->DUZaZIv1; }
  std::string PastaNFe() const;

  // The built document written, signed and its schema errors ("" when valid); also left in artifacts.
  std::string AssinaEValida(const std::string& artefato);

  // The services list of the state's NFC-e (homologation) on a tax authority at urlBase.
  static std::string Servicos(const std::string& urlBase);
  // The bytes the receipt printer wrote since the test began.
  std::string Impresso() const;

  static inline testsupport::TempDir* raiz_ = nullptr;
  // The loopback tax authority of the suite, and what it answers (reset for each test).
  static inline tools::sefazpeer::TaxAuthorityPeer* sefaz_ = nullptr;
  static inline std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_;
  testsupport::FakeNetwork rede_;
};

}  // namespace checkouttest
