/*
 * Builds the surroundings of the CF-e tests: an emulated SAT device, the configuration tab filled
 * for it, a receipt printer writing to a file and, for MF-e, the Integrador answering from the
 * same device. Every preparation keeps one order: fill the tab, apply it with
 * AplicaConfiguracaoSat, initialise the component, and then activate the device unless that was
 * done before. CFeTeste does this inside one process, while DispositivoFilhos activates the device
 * for child processes that call PreparaEmissorFilho. Both depend on the program root in the
 * environment, from which the folders are derived.
 */
#include "tests/checkout/CFeTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteNFCe.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/Artifacts.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {

namespace uf = foundation::uFuncoes;

void ConfiguraAbaSAT(foundation::TfPrincipal& tela) {
  // The enumeration's value is used as the position in the list, so the list's items must stand in
  // the order of the enumeration.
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
  // The path is worked out at the time of the call, so the test's program root must already be in
  // the environment.
  tela.edtArquivosXMLVendasCFE->SetText(exec + "Vendas");
  tela.edtArquivosXMLCancelamentosCFE->SetText(exec + "Cancelamentos");
  tela.edtArquivosXMLEnvioCFE->SetText(exec + "Enviado");
}

// The device has to answer 4000 to the activation before the signature is associated, which must
// answer 13000. A failed ASSERT leaves this function only; the caller goes on, with the failure
// recorded.
void AtivaDispositivo(edoc::sat::TVUDaSAT& sat) {
  sat.AtivarSAT(1, sattest::kCNPJEmitente, sattest::kUF);
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 4000) << sat.RespostaComando();
  // The signature is associated with both CNPJs joined in one text, the software house first and
  // the store's emitter second.
  sat.AssociarAssinatura(std::string(kCNPJSoftwareHouse) + sattest::kCNPJEmitente, sattest::SignAC());
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 13000) << sat.RespostaComando();
}

void PreparaCFeFilho(foundation::TfPrincipal& tela, foundation::TfSh& sh, const std::filesystem::path& dir,
                     const std::string& emissor) {
  foundation::Tdma& a = *foundation::dma;
  a.cdsUsua.Open();
  a.Usu_CodigoI = a.Loj_CodigoI = 1;
  a.loj_perfil107 = "1";
  checkout::InstalaSAT(tela);
  testsupport::ImpressoraDeRecibos(tela, "FILE:" + (dir / "impressora.prn").string());
  uf::sNumeroTerminal = "1";
  uf::sEmissor = emissor;
  ConfiguraAbaSAT(tela);
  if (emissor == "MFE") {
    // Must follow ConfiguraAbaSAT, which selects the library model; this call replaces that choice
    // with the Integrador's.
    ConfiguraAbaMFe(tela, dir / "integrador", 10);
    edoc::frame::TTemposIntegrador& t = sh.VUZuDezerarezi1.ComandoIntegrador().Tempos;
    // Shortens the waits for the Integrador's answers, with no minimum wait and 5 ms between
    // looks, so that a child process does not spend its time idle.
    t.EsperaMinimaMs = 0;
    t.IntervaloMs = 5;
    t.PausaListagemMs = 1;
  }
  tela.AplicaConfiguracaoSat();
  // The device is not activated here: DispositivoFilhos did that in the parent, and the state is
  // kept in the device's folder.
  sh.VUDaSAT1.Inicializar();
}

std::string EmissorFilho() {
  const char* e = std::getenv("LV_QUEDA_EMISSOR");
  // A variable that is set but empty counts as unset, so both cases give "NFCE".
  return e != nullptr && *e != '\0' ? e : "NFCE";
}

void PreparaEmissorFilho(foundation::TfPrincipal& tela, foundation::TfSh* sh, const std::filesystem::path& dir) {
  const std::string emissor = EmissorFilho();
  // The devices module is dereferenced on this path alone, so a null `sh` is accepted for "NFCE"
  // and for no other emitter.
  if (emissor != "NFCE") return PreparaCFeFilho(tela, *sh, dir, emissor);
  uf::sEmissor = "NFCE";
  auto ambiente = [](const char* nome) {
    const char* v = std::getenv(nome);
    return std::string(v != nullptr ? v : "");
  };
  PreparaNFCe(tela, dir, ambiente("LV_QUEDA_PFX"), ambiente("LV_QUEDA_SENHA"), ambiente("LV_QUEDA_CA"),
              (dir / "servicos.ini").string());
  checkout::InstalaNFCe(tela);
}

DispositivoFilhos::DispositivoFilhos(const std::filesystem::path& dir, const std::string& emissor) {
  std::filesystem::create_directories(platform::rtl::ExecFolder(platform::rtl::ParamStr0()));
  {
    // The block ends the component's life once the device is active, before the Integrador starts
    // on the same state folder. The activation outlasts it because the device keeps its state on
    // disk.
    edoc::sat::TVUDaSAT sat;
    sattest::Configurar(sat);
    sat.Inicializar();
    AtivaDispositivo(sat);
  }
  if (emissor == "MFE")
    integrador_ = IniciaIntegrador(dir / "integrador", {"--estado", ambiente_.Estado().string()}, cliente_, 10);
}

// Reads one session file per answer, in whatever order the directory gives them, so callers must
// not take the result as chronological.
std::vector<DispositivoFilhos::Documento> DispositivoFilhos::Documentos(const std::string& codigo) const {
  std::vector<Documento> r;
  for (const auto& e : std::filesystem::directory_iterator(ambiente_.Estado() / "sessoes")) {
    // "session|code|...|base64 of the document|time stamp|CFe<key>|..."
    std::vector<std::string> campos;
    std::stringstream texto(testsupport::ReadFile(e.path()));
    for (std::string campo; std::getline(texto, campo, '|');) campos.push_back(campo);
    // The field count is tested first so that short answers are skipped without reading past the
    // end. Counting from zero, field 1 is the code, field 6 the document and field 8 the key,
    // whose 47 characters are "CFe" and 44 digits.
    if (campos.size() < 9 || campos[1] != codigo || campos[8].size() != 47) continue;
    r.push_back({campos[8].substr(3), platform::dfe::DecodeBase64(campos[6])});
  }
  return r;
}

std::vector<std::string> DispositivoFilhos::Chaves(const std::string& codigo) const {
  std::vector<std::string> r;
  for (const Documento& d : Documentos(codigo)) r.push_back(d.chave);
  return r;
}

void CFeTeste::SetUpTestSuite() {
  VendaTeste::SetUpTestSuite();
  sh_ = new foundation::TfSh();
  foundation::fSh = sh_;
  // Needs the main screen that VendaTeste has just made, and the devices module already published
  // in fSh.
  checkout::InstalaSAT(*tela_);
}

void CFeTeste::TearDownTestSuite() {
  // Undone in the reverse order: the references to the SAT controls and the global pointer are
  // cleared before the module and the screen they point to are destroyed.
  checkout::ControlesSAT = {};
  foundation::fSh = nullptr;
  delete sh_;
  sh_ = nullptr;
  VendaTeste::TearDownTestSuite();
}

void CFeTeste::SetUp() {
  VendaTeste::SetUp();
  const char* raiz = std::getenv("QUENRIVOSA_ROOT");
  // The root is saved before AmbienteSAT is created, as that object puts its own in the
  // environment. It is copied to a string because the pointer from getenv may not survive a later
  // change.
  raizAnterior_ = raiz != nullptr ? raiz : "";
  ambiente_ = std::make_unique<sattest::AmbienteSAT>();
  std::filesystem::create_directories(platform::rtl::ExecFolder(platform::rtl::ParamStr0()));
  testsupport::ImpressoraDeRecibos(*tela_, "FILE:" + (ambiente_->Raiz() / "impressora.prn").string());
  tela_->cbxPagCodigo->SetItemIndex(2);  // 850
  uf::sEmissor = "SAT";
  uf::sNumeroTerminal = "7";
  uf::sAssinaturaAC = sattest::SignAC();
  uf::sCodigoAtivacao = sattest::kCodigoAtivacao;
  a_->loj_perfil107 = "1";
  ConfiguraAbaSAT(*tela_);
  Sat().CFe().Clear();
  checkout::ControlesSAT.mVendaEnviar->Clear();
  // Tests count the commands sent to the device by searching this log, so entries of an earlier
  // test would be counted too.
  tela_->mLog->Clear();
}

void CFeTeste::TearDown() {
  // The component is closed first, then the Integrador, and the device's folders go last, because
  // each of them works on what is released after it.
  Sat().DesInicializar();
  integrador_.reset();
  tela_->VUDaPosPrinter1->Desativar();
  ambiente_.reset();
  // An empty saved value stands for a variable that was not set, so it is removed and not set to
  // an empty text.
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
  // The Integrador is started before the component is initialised, since the activation that
  // follows is already sent through its folders.
  integrador_ = IniciaIntegrador(pasta, argumentos, sh_->VUZuDezerarezi1, timeout);
  ConfiguraAbaMFe(*tela_, pasta, timeout);
  tela_->AplicaConfiguracaoSat();
  Sat().Inicializar();
  AtivaDispositivo(Sat());
  // The result is dropped on purpose: reading the commands also removes them, so the test's first
  // call sees its own commands and not those of the activation.
  MetodosIntegrador();  // what the preparation sent
}

std::vector<std::string> CFeTeste::MetodosIntegrador() {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> achados;
  std::error_code ec;
  // With the error code given, a folder that does not exist yields an empty list instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(ambiente_->Raiz() / "integrador" / "recebidos", ec)) {
    const std::string texto = testsupport::ReadFile(e.path());
    const std::size_t i = texto.find("<Metodo Nome=\"");
    if (i == std::string::npos) continue;
    // The text searched for has 14 characters, so the name starts right after its opening quote
    // and runs to the next one.
    const std::size_t inicio = i + 14;
    achados.emplace_back(std::filesystem::last_write_time(e.path()), texto.substr(inicio, texto.find('"', inicio) - inicio));
    // Removing the file is what makes each call return the commands taken since the previous one.
    std::filesystem::remove(e.path(), ec);
  }
  // Sorts by the time of writing, and by the method's name when two files have the same time.
  std::sort(achados.begin(), achados.end());
  std::vector<std::string> metodos;
  for (const auto& [quando, metodo] : achados) metodos.push_back(metodo);
  return metodos;
}

std::string CFeTeste::Impresso() const {
  std::string bytes;
  const auto arquivo = ambiente_->Raiz() / "impressora.prn";
  // Before anything is printed there is no file, and the result is an empty text.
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
  // The version's single digit completes the file name: 8 gives emissao_cfe_0008.xsd and 7 gives
  // emissao_cfe_0007.xsd.
  return testsupport::SchemaErrors(
      xml, std::string(LV_SHARED_DIR) + "/schemas/cfe/emissao_cfe_000" + std::to_string(versaoCentesimos) + ".xsd");
}

}  // namespace checkouttest
