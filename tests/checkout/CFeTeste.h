// The CF-e suites' fixture: the sale screen on the demo store with the devices module and its SAT
// component set up for the store's emitter and the software house (layout 0.08, the signature of
// the settings), the SAT pages made on the main screen, and sales written row by row by the test.
// Each test has its own emulated device (state folder and program root) and its receipt printer
// writing to a file there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "tests/checkout/VendaTeste.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/RunProgram.h"

namespace foundation {
class TfPrincipal;
class TfSh;
}

namespace checkouttest {

// The demo's software house, whose CNPJ every CF-e of the demo store carries.
inline constexpr const char* kCNPJSoftwareHouse = "22333444000181";

// The configuration tab as a SAT terminal of the demo store on the emulated device keeps it: the
// library, the codes, layout 0.08, every file kept below the program's folder of the moment.
void ConfiguraAbaSAT(foundation::TfPrincipal& tela);
// The configuration tab set up for the MF-e model on the Integrador's folders entrada and saida below
// `pasta`, its waits bounded by `timeout` seconds (not applied).
void ConfiguraAbaMFe(foundation::TfPrincipal& tela, const std::filesystem::path& pasta, int timeout);
// The device activated for the demo store and associated with the software house's signature (the
// component initialised).
void AtivaDispositivo(edoc::sat::TVUDaSAT& sat);

// A crash-test child's CF-e part: the main screen's SAT pages and the devices module's SAT component
// for the emitter ("SAT": the emulated device's library; "MFE": the Integrador on the folders below
// dir/integrador that DispositivoFilhos started), applied and initialised; the logged-in user and store 1.
void PreparaCFeFilho(foundation::TfPrincipal& tela, foundation::TfSh& sh, const std::filesystem::path& dir,
                     const std::string& emissor);

// A crash-test child's emitter: LV_QUEDA_EMISSOR, "NFCE" when unset.
std::string EmissorFilho();
// A crash-test child's document part for EmissorFilho(): the NFC-e for the parent's authority (the
// certificate LV_QUEDA_PFX with LV_QUEDA_SENHA, the authority's CA LV_QUEDA_CA, its addresses in
// dir/servicos.ini), installed; or PreparaCFeFilho (the devices module `sh` made for it).
void PreparaEmissorFilho(foundation::TfPrincipal& tela, foundation::TfSh* sh, const std::filesystem::path& dir);

// The crash tests' device, on the parent's side: an emulated device activated for the demo store and
// the program root made (the children inherit the environment); for "MFE", tools/integrador on the
// folders below dir/integrador answering from it.
class DispositivoFilhos {
 public:
  DispositivoFilhos(const std::filesystem::path& dir, const std::string& emissor);
  sattest::AmbienteSAT& Ambiente() { return ambiente_; }
  // The documents the device answered with that code, one per answer it holds ("06000" the sales it
  // issued, "07000" the cancellations it registered): the key (44 digits) and the document's XML.
  struct Documento {
    std::string chave, xml;
  };
  std::vector<Documento> Documentos(const std::string& codigo) const;
  // Their keys.
  std::vector<std::string> Chaves(const std::string& codigo) const;

 private:

  sattest::AmbienteSAT ambiente_;
  edoc::frame::TVUZuDezerarezi cliente_;
  std::unique_ptr<testsupport::BackgroundProgram> integrador_;
};

class CFeTeste : public VendaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static edoc::sat::TVUDaSAT& Sat();
  // The component on the emulated device's library, initialised, the device activated for the
  // store and associated with the software house's signature.
  void PreparaDispositivo();
  // The MF-e: tools/integrador answering from this test's emulated device (extra options as its
  // command line takes them; waits bounded by `timeout` seconds), the tab set up for the MF-e model
  // on its folders, applied, the component initialised and the device activated and associated.
  void PreparaMFe(const std::vector<std::string>& opcoes = {}, int timeout = 10);
  // The methods of the commands the Integrador took since the last call, in the order it took them.
  std::vector<std::string> MetodosIntegrador();
  // The bytes the receipt printer wrote so far.
  std::string Impresso() const;
  // The printer's bytes drawn on the virtual paper (left in artifacts under the name) and the codes
  // zbarimg reads from it.
  std::vector<std::string> CodigosImpressos(const std::string& nome) const;
  // The application form in the send memo, also left in artifacts under the name.
  static std::string XmlEnviar(const std::string& artefato);
  // Schema errors of an application form of layout 0.07 or 0.08 ("" when valid).
  static std::string ErrosEsquema(const std::string& xml, int versaoCentesimos);

  static inline foundation::TfSh* sh_ = nullptr;
  std::unique_ptr<sattest::AmbienteSAT> ambiente_;
  std::unique_ptr<testsupport::BackgroundProgram> integrador_;
  std::string raizAnterior_;
};

}  // namespace checkouttest
