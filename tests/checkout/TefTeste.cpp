/*
 * Prepares the sale screen for card payment tests and reads back what a payment left behind. The
 * suite set-up installs the TEF part once on a shared screen; each test then gets its own
 * component, folder and printer file. A test picks a manager with EmProcesso or Discado, adds the
 * line to be paid, and afterwards checks the diary, the pending files or the printed bytes. The
 * two manager choices set the same global model code and diary path, so the last call wins.
 */
#include "tests/checkout/TefTeste.h"

#include <cstdlib>
#include <filesystem>

#include "checkout/AdmTEF.h"
#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "till/core/Tdmr.h"

namespace checkouttest {

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;

int Conta(const Diario& d, const std::string& evento) {
  int n = 0;
  // An entry's first field is its event name. Empty entries are skipped before e[0] is read, which
  // would be undefined on an empty vector.
  for (const auto& e : d)
    if (!e.empty() && e[0] == evento) ++n;
  return n;
}

void TefTeste::SetUpTestSuite() {
  // Files "beside the program" (SELVINT.INI, the manager's script) live below this root.
  raiz_ = new testsupport::TempDir();
  // Set before the base set-up so that code run there already finds the temporary root. Tear-down
  // follows the reverse order: the variable is unset before the folder is deleted.
  setenv("QUENRIVOSA_ROOT", raiz_->Path().c_str(), 1);
  TelaTeste::SetUpTestSuite();
  r_ = new till::core::Tdmr();
  till::core::dmr = r_;
  checkout::InstalaTEF(*tela_);
  checkout::TempoDestaqueViaMs = 0;
}

void TefTeste::TearDownTestSuite() {
  foundation::TfPrincipal::IniciadorTEF = nullptr;
  delete r_;
  r_ = nullptr;
  till::core::dmr = nullptr;
  TelaTeste::TearDownTestSuite();
  unsetenv("QUENRIVOSA_ROOT");
  delete raiz_;
  raiz_ = nullptr;
}

void TefTeste::SetUp() {
  TelaTeste::SetUp();
  dirTef_ = std::make_unique<testsupport::TempDir>();
  // A component of its own for each test, set up as the screen's.
  tela_->VUDaTEFD1 = std::make_unique<dev::TVUDaTEFD>();
  // Taken only after the component was replaced, because a reference obtained earlier would point
  // at the destroyed one.
  dev::TVUDaTEFD& tef = Tef();
  tef.MultiplosCartoes = true;
  tef.PathBackup = (*dirTef_ / "pendentes").string();
  checkout::LigaEventosTEF(tef);
  // These globals and the shared screen outlive a single test, so what the previous one left is
  // reset here.
  checkout::OrigemTEF = "V";
  checkout::CancelarRespostaTEF = false;
  checkout::ReciboQuitado = nullptr;
  checkout::ControlesTEF.MemoCupomTEF->Clear();
  checkout::ControlesTEF.bCancelarResp->Hide();
  checkout::ControlesTEF.pQRCode->Hide();
  tela_->TeclouEsc = false;
  uf::sUsaTef = "S";
  uf::iFormaPagTef = 3;
  testsupport::ImpressoraDeRecibos(*tela_, "FILE:" + (*dirTef_ / "impressora.prn").string());
  tela_->cbxPagCodigo->SetItemIndex(2);  // 850
}

void TefTeste::TearDown() {
  // The external manager is released while its folders still exist, as dirTef_ lives until the
  // fixture object is destroyed.
  gerenciador_.reset();
  tela_->VUDaPosPrinter1->Desativar();
  TelaTeste::TearDown();
}

void TefTeste::EmProcesso(const std::string& roteiro) {
  fs::path arq = *dirTef_ / "roteiro.txt";
  testsupport::WriteFile(arq, roteiro);
  diario_ = (*dirTef_ / "diario.txt").string();
  Tef().TEFCliSiTef.NomeBiblioteca = LV_TEF_BIBLIOTECA;
  Tef().TEFCliSiTef.ArqRoteiro = arq.string();
  Tef().TEFCliSiTef.ArqDiario = diario_;
  Tef().TEFCliSiTef.Restricoes = "{DevolveStringQRCode=1}";
  Tef().SetGPAtual(dev::TVUDaTEFDTipo::gpCliSiTef);
  uf::sModeloTef = "4";
}

void TefTeste::Discado(const std::string& roteiro) {
  fs::path arq = *dirTef_ / "roteiro.txt";
  testsupport::WriteFile(arq, roteiro);
  fs::path pasta = *dirTef_ / "dial";
  // Both folders exist before the manager starts and before the component is pointed at them.
  fs::create_directories(pasta / "req");
  fs::create_directories(pasta / "resp");
  diario_ = (pasta / "diario.txt").string();
  gerenciador_ = std::make_unique<testsupport::BackgroundProgram>(
      std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", arq.string(), "--pasta", pasta.string()}, "");
  dev::TVUDaTEFD& tef = Tef();
  tef.TEFDial.ArqReq = (pasta / "req/intpos.001").string();
  tef.TEFDial.ArqTemp = (pasta / "req/intpos.tmp").string();
  tef.TEFDial.ArqResp = (pasta / "resp/intpos.001").string();
  tef.TEFDial.ArqSTS = (pasta / "resp/intpos.sts").string();
  tef.EsperaSTS = 10;
  tef.SetGPAtual(dev::TVUDaTEFDTipo::gpTefDial);
  uf::sModeloTef = "1";
}

int TefTeste::Pendentes() const {
  int n = 0;
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty iteration and a count of 0
  // instead of an exception.
  for (const auto& e : fs::directory_iterator(*dirTef_ / "pendentes", ec)) n += e.path().extension() == ".tef";
  return n;
}

void TefTeste::LinhaPagamento(int forma, const std::string& valor, const std::string& status) {
  auto& fisa = v_->cdsFisa;
  fisa.Append();
  fisa.FieldByName("PLP_CODIGO").SetAsInteger(1);
  fisa.FieldByName("FPG_CODIGO").SetAsInteger(forma);
  platform::rtl::TFormatSettings virgula = platform::rtl::FormatSettings;
  // Changes a local copy only, so "12,50" is read as 12.50 whatever the global settings are.
  virgula.DecimalSeparator = ',';
  fisa.FieldByName("FIN_VALORFPG").SetAsCurrency(platform::rtl::StrToCurr(valor, virgula));
  fisa.FieldByName("FIN_STATUS").SetAsString(status);
  fisa.Post();
  // A failure here leaves only this helper, not the calling test, and the cursor is then not
  // moved.
  ASSERT_EQ(fisa.ApplyUpdates(0), 0);
  fisa.Last();  // the line being paid
}

std::string TefTeste::Impresso() const {
  std::string bytes;
  std::error_code ec;
  if (fs::exists(*dirTef_ / "impressora.prn", ec)) bytes = testsupport::ReadFile(*dirTef_ / "impressora.prn");
  return bytes;
}

}  // namespace checkouttest
