/*
 * Writes once per suite the till rows that the listing tests query, and gives each test a fresh
 * PDF printer, substitute programs and a restricted login. Suite setup inserts through the base
 * fixture's database, regenerates the terminal's files, then creates the shared data module and
 * installs the listings on the shared screen. A test then scripts its answers, runs a listing and
 * compares the output with golden text, or picks values out of the summary boxes. Base setup runs
 * first and base teardown last at both levels.
 */
#include "tests/till/ListagensTeste.h"

#include <filesystem>
#include <sstream>

#include "foundation/TdmBin.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "till/ApoioListagens.h"
#include "till/InstalaListagens.h"

namespace tilltest {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;

// Quotes the direction, kind and history but passes the day and value through as raw SQL, so
// "CURRENT_DATE - 3" is evaluated by the database. The history must hold no apostrophe, because
// nothing escapes it.
void ListagensTeste::M(int usuario, int loja, int forma, const std::string& dia, const char* tipo, const char* tipoDoc,
       const char* valor, const std::string& historico) {
  Mov m;
  m.usuario = usuario;
  m.loja = loja;
  m.forma = forma;
  m.data = dia;
  m.tipo = std::string("'") + tipo + "'";
  m.tipodoc = std::string("'") + tipoDoc + "'";
  m.valor = valor;
  m.historico = "'" + historico + "'";
  Movimento(m);
}

void ListagensTeste::SetUpTestSuite() {
  MovimentosTeste::SetUpTestSuite();
  Executa("insert into LOJAS (LOJ_CODIGO, LOJ_NOME, LOJ_FANTASIA, LOJ_NOMEABR, MUN_CODIGO, LOJ_UF, LOJ_CRT) "
          "values (2, 'Mercadinho São João Filial Ltda', 'São João Filial', 'FILIAL', 2304400, 'CE', '2')");
  const std::string hoje = "CURRENT_DATE", antes = "CURRENT_DATE - 3";
  // BEATRIZ (2) in store 1 today: sales (V, U), a receipt, a top-up, sangrias in cash and cheque, a
  // supply, a cash sale and its cancellation, a card sale and receipt, a sale of an inactive form.
  M(2, 1, 1, hoje, "C", "V", "100", "VENDA 101");
  // For user 2 in store 1, cash and cheque entries come to 100 + 30 + 10 + 50 + 20 + 40 = 250, and
  // debits to 25 + 20 + 5 = 50. Changing a row here shifts the totals that tests and golden texts
  // expect.
  M(2, 1, 1, hoje, "C", "U", "30", "VENDA 102");
  M(2, 1, 2, hoje, "C", "R", "40", "RECEBIMENTO 7");
  M(2, 1, 1, hoje, "C", "F", "10", "RECARGA");
  M(2, 1, 1, hoje, "D", "S", "25", "SANGRIA");
  M(2, 1, 1, hoje, "C", "E", "50", "SUPRIMENTO");
  M(2, 1, 1, hoje, "C", "V", "20", "VENDA 103");
  M(2, 1, 1, hoje, "D", "X", "20", "CANC-VENDA 103");
  M(2, 1, 3, hoje, "C", "V", "60", "VENDA 104");
  M(2, 1, 4, hoje, "C", "R", "15", "RECEBIMENTO 8");
  M(2, 1, 2, hoje, "D", "S", "5", "SANGRIA EM CHEQUE");
  M(2, 1, 9, hoje, "C", "V", "12", "VENDA 105");
  // Another user of store 1, and BEATRIZ in store 2, today.
  M(3, 1, 1, hoje, "C", "V", "70", "VENDA 201");
  M(2, 2, 1, hoje, "C", "V", "80", "VENDA 301");
  // Days before: the previous balance takes cash and cheque, never the card.
  M(2, 1, 1, antes, "C", "V", "200", "VENDA 90");
  // These earlier rows leave 200 - 50 + 30 = 180 for user 2 in store 1. Added to the day's 200,
  // that gives the 380,00 ResumoCaixaTest expects as current balance.
  M(2, 1, 1, antes, "D", "S", "50", "SANGRIA");
  M(2, 1, 2, antes, "C", "V", "30", "VENDA 91");
  M(2, 1, 3, antes, "C", "V", "300", "VENDA 92");
  M(3, 1, 1, antes, "C", "V", "1000", "VENDA 93");
  M(2, 2, 1, antes, "C", "V", "500", "VENDA 94");
  // The terminal's files again, with the second store.
  foundation::TdmBin bin;
  std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
  for (auto* t : bin.Auxiliares()) todas.push_back(t);
  bin.GeraArquivos(todas, uf::sPastaBase);
  // Owned by the suite through a raw static pointer, and shared by its tests until
  // TearDownTestSuite deletes it.
  rela_ = new till::TdmRela();
  till::InstalaListagens(*tela_);
}

void ListagensTeste::TearDownTestSuite() {
  delete rela_;
  rela_ = nullptr;
  MovimentosTeste::TearDownTestSuite();
}

void ListagensTeste::SetUp() {
  MovimentosTeste::SetUp();
  programas_ = std::make_unique<testsupport::TProgramasSubstitutos>();
  programas_->Antes();
  impressora_ = std::make_unique<testsupport::TImpressoraPDF>();
  // Static, so it would otherwise carry what an earlier test's preview left in it.
  vista_ = {};
  a_->Loj_Fantasia = "Mercadinho São João";
  a_->Loj_Nomeabr = "SÃO JOÃO";
  // Off by default; a test that wants the previous balance sets "S" after this setup.
  a_->loj_saldoanterior = "N";
  LogaRestrita();
}

void ListagensTeste::TearDown() {
  // The data module outlives the test, so its datasets are closed here to keep one test's rows
  // from the next.
  rela_->cdsCaix01.Close();
  rela_->cdsCaix03.Close();
  impressora_.reset();
  programas_.reset();
  MovimentosTeste::TearDown();
}

void ListagensTeste::LogaRestrita() {
  Loga(2);
  // BEATRIZ may open the listing screen (right 199); the release of 164 is the supervisor's.
  Direito(a_->cdsLogin, 2, 199, 'S');
}

void ListagensTeste::LogaLivre() { Loga(1); }

std::string ListagensTeste::Hoje() { return till::listagem::DataImpressa(uf::dDataServidor); }

// {HOJE} follows the server date and {RELOGIO} becomes the fixed 15/03/2027, so golden files stay
// valid whatever day the suite runs.
std::string ListagensTeste::Esperado(const std::string& arquivo) {
  std::string t = testsupport::ReadFile(fs::path(LV_SOURCE_DIR) / "tests" / "fixtures" / "till" / arquivo);
  t = platform::rtl::StringReplace(t, "{HOJE}", Hoje(), platform::rtl::rfReplaceAll);
  return platform::rtl::StringReplace(t, "{RELOGIO}", kHoje, platform::rtl::rfReplaceAll);
}

void ListagensTeste::RespondeVisualizacao(bool planilha) {
  // PdfAberto looks for the spreadsheet under this same temporary path; the two must change
  // together.
  testsupport::ResponderVisualizacao(vista_, true, planilha ? (fs::temp_directory_path() / "listagem.csv").string() : "");
}

std::string ListagensTeste::PdfAberto(const std::string& nome) {
  if (impressora_->Arquivos().empty()) return "";
  const fs::path copia = testsupport::ArtifactDir("till") / (nome + ".pdf");
  // Takes the last file printed, so after several prints only the newest is read.
  fs::copy_file(impressora_->Arquivos().back(), copia, fs::copy_options::overwrite_existing);
  const fs::path csv = fs::temp_directory_path() / "listagem.csv";
  if (fs::exists(csv)) fs::copy_file(csv, testsupport::ArtifactDir("till") / (nome + ".csv"), fs::copy_options::overwrite_existing);
  const fs::path texto = testsupport::ArtifactDir("till") / (nome + ".txt");
  testsupport::RunProgramOrThrow({"pdftotext", "-layout", copia.string(), texto.string()});
  return testsupport::ReadFile(texto);
}

// Pairs each value line with the line just before it. "RESUMO DO CAIXA", "TOTAL ENTRADAS:",
// "250,00" yields "RESUMO DO CAIXA|TOTAL ENTRADAS:" -> "250,00". A label repeated within a box
// keeps its last value.
std::map<std::string, std::string> ListagensTeste::Caixas(const std::string& texto) {
  std::map<std::string, std::string> r;
  std::istringstream in(texto);
  std::string linha, caixa;
  bool resumo = false;
  for (std::string anterior; std::getline(in, linha); anterior = linha) {
    if (linha.rfind("RESUMO ", 0) == 0 || linha == "MINI RESUMO FORMA PAGAMENTO") {
      caixa = linha;
      resumo = true;
      // The loop's step copies linha into anterior even after continue; clearing it keeps a box
      // title from being taken as a label.
      linha.clear();
      continue;
    }
    if (!resumo) continue;
    if (linha.rfind("GERENTE:", 0) == 0) break;
    // The cast matters because accented letters can be negative chars, which isdigit does not
    // accept.
    if (!anterior.empty() && !linha.empty() && (std::isdigit(static_cast<unsigned char>(linha[0])) || linha[0] == '-'))
      r[caixa + "|" + anterior] = linha;
  }
  return r;
}

}  // namespace tilltest
