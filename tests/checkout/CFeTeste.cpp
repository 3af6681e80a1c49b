#include "tests/checkout/CFeTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "checkout/AdmSAT.h"
#include "foundation/TfSh.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {

namespace uf = foundation::uFuncoes;

void ConfiguraAbaSAT(foundation::TfPrincipal& tela) {
  tela.cbxModelo->SetItemIndex(static_cast<int>(edoc::sat::TVUDaSATModelo::satDinamico_cdecl));
  tela.edNomeDLL->SetText(sattest::Emulador());
  tela.edtCodigoAtivacao->SetText(sattest::kCodigoAtivacao);
  tela.edtSwHAssinatura->SetText(sattest::SignAC());
  tela.edtCNPJSoftwareHouse->SetText(kCNPJSoftwareHouse);
  tela.sfeVersaoEnt->SetValue(0.08);
  tela.cbxFormatXMLSAT->SetChecked(true);
  tela.cbxRemoverAcentos->SetChecked(false);
  tela.cbxUTF8SAT->SetChecked(true);
  for (auto* caixa : {tela.cbxSalvarCFeSAT, tela.cbxSalvarCFeCancSAT, tela.cbxSalvarEnvioSAT,
                      tela.cbxSepararPorCNPJSAT, tela.cbxSepararPorMESSAT})
    caixa->SetChecked(true);
  // The folders of this test's program root.
  const std::string exec = platform::rtl::ExecFolder(platform::rtl::ParamStr0());
  tela.edtArquivosXMLVendasCFE->SetText(exec + "Vendas");
  tela.edtArquivosXMLCancelamentosCFE->SetText(exec + "Cancelamentos");
  tela.edtArquivosXMLEnvioCFE->SetText(exec + "Enviado");
}

void AtivaDispositivo(edoc::sat::TVUDaSAT& sat) {
  sat.AtivarSAT(1, sattest::kCNPJEmitente, sattest::kUF);
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 4000) << sat.RespostaComando();
  sat.AssociarAssinatura(std::string(kCNPJSoftwareHouse) + sattest::kCNPJEmitente, sattest::SignAC());
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 13000) << sat.RespostaComando();
}

void CFeTeste::SetUpTestSuite() {
  VendaTeste::SetUpTestSuite();
  sh_ = new foundation::TfSh();
  foundation::fSh = sh_;
  checkout::InstalaSAT(*tela_);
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
  const char* raiz = std::getenv("QUENRIVOSA_ROOT");
  raizAnterior_ = raiz != nullptr ? raiz : "";
  ambiente_ = std::make_unique<sattest::AmbienteSAT>();
  std::filesystem::create_directories(platform::rtl::ExecFolder(platform::rtl::ParamStr0()));
  tela_->cbxModeloPosPrinter->SetItemIndex(1);  // ESC/POS
  tela_->cbxPagCodigo->SetItemIndex(2);         // 850
  tela_->cbxPorta->SetText("FILE:" + (ambiente_->Raiz() / "impressora.prn").string());
  uf::sEmissor = "SAT";
  uf::sNumeroTerminal = "7";
  uf::sAssinaturaAC = sattest::SignAC();
  uf::sCodigoAtivacao = sattest::kCodigoAtivacao;
  a_->loj_perfil107 = "1";
  ConfiguraAbaSAT(*tela_);
  Sat().CFe().Clear();
  checkout::ControlesSAT.mVendaEnviar->Clear();
  tela_->mLog->Clear();
}

void CFeTeste::TearDown() {
  Sat().DesInicializar();
  integrador_.reset();
  tela_->VUDaPosPrinter1->Desativar();
  ambiente_.reset();
  if (raizAnterior_.empty())
    unsetenv("QUENRIVOSA_ROOT");
  else
    setenv("QUENRIVOSA_ROOT", raizAnterior_.c_str(), 1);
  VendaTeste::TearDown();
}

void CFeTeste::PreparaDispositivo() {
  edoc::sat::TVUDaSAT& sat = Sat();
  tela_->AplicaConfiguracaoSat();
  sat.Inicializar();
  AtivaDispositivo(sat);
}

void ConfiguraAbaMFe(foundation::TfPrincipal& tela, const std::filesystem::path& pasta, int timeout) {
  uf::sEmissor = "MFE";
  tela.cbxModelo->SetItemIndex(static_cast<int>(edoc::sat::TVUDaSATModelo::mfe_Integrador_XML));
  tela.edMFEInput->SetText((pasta / "entrada").string());
  tela.edMFEOutput->SetText((pasta / "saida").string());
  tela.edMFETimeout->SetText(std::to_string(timeout));
}

void CFeTeste::PreparaMFe(const std::vector<std::string>& opcoes, int timeout) {
  const std::filesystem::path pasta = ambiente_->Raiz() / "integrador";
  std::vector<std::string> argumentos = {"--estado", ambiente_->Estado().string()};
  argumentos.insert(argumentos.end(), opcoes.begin(), opcoes.end());
  integrador_ = IniciaIntegrador(pasta, argumentos, sh_->VUZuDezerarezi1, timeout);
  ConfiguraAbaMFe(*tela_, pasta, timeout);
  tela_->AplicaConfiguracaoSat();
  Sat().Inicializar();
  AtivaDispositivo(Sat());
  MetodosIntegrador();  // what the preparation sent
}

std::vector<std::string> CFeTeste::MetodosIntegrador() {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> achados;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ambiente_->Raiz() / "integrador" / "recebidos", ec)) {
    const std::string texto = testsupport::ReadFile(e.path());
    const std::size_t i = texto.find("<Metodo Nome=\"");
    if (i == std::string::npos) continue;
    const std::size_t inicio = i + 14;
    achados.emplace_back(std::filesystem::last_write_time(e.path()), texto.substr(inicio, texto.find('"', inicio) - inicio));
    std::filesystem::remove(e.path(), ec);
  }
  std::sort(achados.begin(), achados.end());
  std::vector<std::string> metodos;
  for (const auto& [quando, metodo] : achados) metodos.push_back(metodo);
  return metodos;
}

std::string CFeTeste::Impresso() const {
  std::string bytes;
  const auto arquivo = ambiente_->Raiz() / "impressora.prn";
  if (std::filesystem::exists(arquivo)) bytes = testsupport::ReadFile(arquivo);
  return bytes;
}

std::vector<std::string> CFeTeste::CodigosImpressos(const std::string& nome) const {
  const testsupport::TPapelImpresso papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", nome);
  return testsupport::LerCodigosComZbarimg(papel.png);
}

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
