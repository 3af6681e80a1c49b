#include "tests/checkout/CFeTeste.h"

#include "checkout/AdmSAT.h"
#include "foundation/TfSh.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {

namespace uf = foundation::uFuncoes;

void CFeTeste::SetUpTestSuite() {
  VendaTeste::SetUpTestSuite();
  sh_ = new foundation::TfSh();
  foundation::fSh = sh_;
  checkout::CriaControlesSAT(*tela_);
}

void CFeTeste::TearDownTestSuite() {
  checkout::ControlesSAT = {};
  foundation::fSh = nullptr;
  delete sh_;
  sh_ = nullptr;
  VendaTeste::TearDownTestSuite();
}

void CFeTeste::SetUp() {
  VendaTeste::SetUp();
  uf::sEmissor = "SAT";
  uf::sNumeroTerminal = "7";
  uf::sAssinaturaAC = sattest::SignAC();
  uf::sCodigoAtivacao = sattest::kCodigoAtivacao;
  a_->loj_perfil107 = "1";
  auto& c = Sat().Config();
  c.ide_CNPJ = sattest::kCNPJSoftwareHouse;
  c.emit_CNPJ = sattest::kCNPJEmitente;
  c.emit_IE = "061234567";
  c.ide_numeroCaixa = 1;
  c.infCFe_versaoDadosEnt = 0.08;
  Sat().CFe().Clear();
  checkout::ControlesSAT.mVendaEnviar->Clear();
  tela_->mLog->Clear();
}

void CFeTeste::TearDown() { VendaTeste::TearDown(); }

edoc::sat::TVUDaSAT& CFeTeste::Sat() { return sh_->VUDaSAT1; }

std::string CFeTeste::XmlEnviar(const std::string& artefato) {
  const std::string xml = checkout::ControlesSAT.mVendaEnviar->Text();
  testsupport::SaveArtifact("checkout", artefato, xml);
  return xml;
}

std::string CFeTeste::ErrosEsquema(const std::string& xml, int versaoCentesimos) {
  return testsupport::SchemaErrors(
      xml, std::string(LV_SHARED_DIR) + "/schemas/cfe/emissao_cfe_000" + std::to_string(versaoCentesimos) + ".xsd");
}

}  // namespace checkouttest
