// The NFC-e suites' fixture: the sale screen on the demo store with the NF-e component set up for
// the store (NFC-e 4.00, Ceará homologation, the test company certificate, a CSC, the official
// schemas, the documents' folder of a private root) and the loopback tax authority.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/checkout/VendaTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace checkouttest {

// The NF-e component and the main screen's settings for the store's NFC-e: documents, exchanges and the
// receipt printer's file under raiz, signing with the PFX (and its password) and trusting the CA, the
// services list of the file `servicos`.
void PreparaNFCe(foundation::TfPrincipal& tela, const std::filesystem::path& raiz, const std::string& pfx,
                 const std::string& senha, const std::string& ca, const std::string& servicos);

// The state's tax authority (Ceará, homologation) on loopback with the test certificates, started,
// answering with the scenarios (and the events and voidings with a book of their own); its services
// list written to the file `servicos`.
std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> SefazNFCe(std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios,
                                                              const std::filesystem::path& servicos);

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

  // The bytes the receipt printer wrote since the test began.
  std::string Impresso() const;

  static inline testsupport::TempDir* raiz_ = nullptr;
  // The loopback tax authority of the suite, and what it answers (reset for each test).
  static inline std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> sefaz_;
  static inline std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_;
  static inline std::shared_ptr<tools::sefazpeer::EventosBook> eventos_;
  testsupport::FakeNetwork rede_;
};

}  // namespace checkouttest
