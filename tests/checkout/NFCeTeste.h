// The NFC-e suites' fixture: the sale screen on the demo store with the NF-e component set up for
// the store (NFC-e 4.00, Ceará homologation, the test company certificate, a CSC, the official
// schemas, the documents' folder of a private root), and sales written row by row by the test.
#pragma once

#include <string>
#include <vector>

#include <memory>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace checkouttest {

// One item row of a test sale; texts are SQL literals of the columns.
struct Item {
  std::string produto = "NF1";
  std::string qtde = "1";
  std::string total = "10";
  std::string desconto = "0";
  std::string acrescimo = "0";
  std::string cancelado = "N";
  int icm = 0;
  std::string percIcms = "18";
  int pis = 1;
  int cofins = 1;
  int cfop = 5102;
};

class NFCeTeste : public saletest::TelaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  edoc::nfe_services::TDUZaZIv& Componente() { return *tela_->DUZaZIv1; }
  std::string PastaNFe() const;

  // A sale of customer `cliente` with its items, totals summed from the non-cancelled ones, number
  // NFC-e `numeroNF` (none when 0); reopened in dmv->cdsSaia.
  static int Venda(const std::vector<Item>& itens, int cliente = 1, int numeroNF = 0);
  static void Totaliza(int venda);
  // A confirmed payment line and a TEF transaction of the sale; then the sale reopened.
  static void Pagamento(int venda, int forma, const std::string& valor, const std::string& nsu = "");
  static void Tef(int venda, int forma, const std::string& valor, const std::string& nsu,
                  const std::string& situacao = "A");
  // The consumer's typed document, name and the sale's note (empty: NULL); then the sale reopened.
  static void Consumidor(int venda, const std::string& documento, const std::string& nome,
                         const std::string& obs = "");
  // A cash line of the sale's net value.
  static void PagaEmDinheiro(int venda);
  static void Abre(int venda);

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
