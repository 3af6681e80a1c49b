/*
 * Runs the till's operations against a receipt printer that writes to a file in a temporary
 * directory, so tests can read back exactly what was printed. The suite shares one movements data
 * module, while directory, printer port and clock are set for each test. Movimento inserts the
 * rows that the operations then read.
 */
#include "tests/till/MovimentosTeste.h"

#include <filesystem>

#include "foundation/TfPrincipal.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/EscPosDecoder.h"
#include "till/InstalaMovimentos.h"

namespace tilltest {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;

void MovimentosTeste::SetUpTestSuite() {
  TelaTeste::SetUpTestSuite();
  r_ = new till::core::Tdmr();
  till::InstalaMovimentos(*tela_);
}

void MovimentosTeste::TearDownTestSuite() {
  delete r_;
  r_ = nullptr;
  TelaTeste::TearDownTestSuite();
}

void MovimentosTeste::SetUp() {
  TelaTeste::SetUp();
  pasta_ = std::make_unique<testsupport::TempDir>();
  testsupport::ImpressoraDeRecibos(*tela_, "FILE:" + (pasta_->Path() / "impressora.prn").string());
  tela_->cbxPagCodigo->SetItemIndex(2);  // 850
  // Points a static at a member of this test object, so TearDown must clear it before the object
  // goes.
  foundation::TfPrincipal::Relogio = &relogio_;
  r_->cdsCaix.Close();
  p_->cdsPesqCaix.Close();
  a_->cdsLoja.Open();
  a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1}));
}

void MovimentosTeste::TearDown() {
  // The printer is released before pasta_ removes the directory holding its output file.
  tela_->VUDaPosPrinter1->Desativar();
  foundation::TfPrincipal::Relogio = nullptr;
  r_->cdsCaix.Close();
  p_->cdsPesqCaix.Close();
  TelaTeste::TearDown();
  pasta_.reset();
}

std::string MovimentosTeste::Impresso() const {
  fs::path arquivo = pasta_->Path() / "impressora.prn";
  std::error_code ec;
  // No file yet means nothing was printed, hence an empty string; the error_code overload reports
  // failure without throwing.
  return fs::exists(arquivo, ec) ? testsupport::ReadFile(arquivo) : std::string();
}

std::string MovimentosTeste::Papel(const std::string& nome) const {
  return testsupport::ImprimirPapelVirtual(Impresso(), 576, "till", nome).decodificado.transcricao;
}

// Fields are pasted into the SQL as they stand, so text must bring its own quotes and a missing
// value is "NULL". The one date also serves as due date, and the one value as amount paid.
int MovimentosTeste::Movimento(const Mov& m) {
  // Drawn before the insert because the document needs it too: 42 gives 'C42'.
  int numero = std::stoi(Valor("select gen_id(GEN_NUMEROCXA, 1) from RDB$DATABASE"));
  Executa("insert into CAIXAS (CXA_NUMERO, VEN_NUMERO, USU_CODIGO, FPG_CODIGO, LOJ_CODIGO, CXA_DOC, CXA_DOC_ANT, CXA_DATA, "
          "CXA_DATAVENC, CXA_TIPO, CXA_TIPODOC, CXA_VALORDOC, CXA_VALORPAGO, CXA_HORA, CXA_HISTORICO, CXA_DESTINO, "
          "CXA_VLRTROCO, CXA_VLRRECEBIDO, CXA_LOTE, CLI_CODIGO, CXA_VLRDEVEDORATUAL) values (" +
          std::to_string(numero) + ", " + m.venda + ", " + std::to_string(m.usuario) + ", " + std::to_string(m.forma) +
          ", " + std::to_string(m.loja) + ", 'C" + std::to_string(numero) + "', " + m.docAnt + ", " + m.data + ", " +
          m.data + ", " + m.tipo + ", " + m.tipodoc + ", " + m.valor + ", " + m.valor + ", " + m.hora + ", " +
          m.historico + ", 'T', " + m.troco + ", " + m.recebido + ", " + m.lote + ", " + m.cliente + ", " + m.devedor +
          ")");
  return numero;
}

std::string Linhas(std::initializer_list<std::string> linhas) {
  std::string r;
  for (const std::string& l : linhas) r += l + "\n";
  return r;
}

}  // namespace tilltest
