/*
 * Runs a test in a child process, kills it at a chosen step and checks what a restart makes of the
 * remains. The parent's CadaPasso first has a run record its steps, then repeats it once per step
 * with a kill and a restart. The child is this same executable started again with a filter; it
 * opens its modules through ModulosFilho and arms the kill with InstalaQueda. Parent and child
 * share files below one folder, environment variables and the exit status.
 */
#include "tests/checkout/Filho.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "checkout/EmiteCFe.h"
#include "foundation/TdmBin.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/PassoTeste.h"

namespace checkouttest {

// The connection is published in dmCon and opened before the other modules are built, so it is
// ready for whatever they do while being constructed.
ModulosFilho::ModulosFilho(const std::filesystem::path& dir) {
  con = std::make_unique<foundation::TdmCon>();
  foundation::dmCon = con.get();
  foundation::TdmCon::ConectaBanco(con->sqlCon, (dir / "LUMIVENDO.FDB").string(), "");
  p = std::make_unique<foundation::Tdmp>();
  foundation::dmp = p.get();
  b = std::make_unique<foundation::Tdmb>();
  c = std::make_unique<foundation::Tdmc>();
  v = std::make_unique<sale::Tdmv>();
  a = std::make_unique<foundation::Tdma>();
}

// The destructor's body runs before the members are destroyed, so the globals never point at a
// module that is already gone.
ModulosFilho::~ModulosFilho() {
  foundation::dmp = nullptr;
  foundation::dmCon = nullptr;
}

// The local files are generated from the database before cdsLogin is opened on them, hence the
// order. The folder path ends in a slash because file names are appended to it.
void ModulosFilho::LogaSupervisor(const std::filesystem::path& dir) {
  namespace uf = foundation::uFuncoes;
  uf::sPastaBase = (dir / "Lumivendo").string() + "/";
  foundation::TdmBin bin;
  std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
  for (auto* t : bin.Auxiliares()) todas.push_back(t);
  bin.GeraArquivos(todas, uf::sPastaBase);
  a->AtribuiArquivos(uf::sPastaBase);
  a->cdsLogin.Open();
  // Leaves user 1 as the current record, which stands for the login.
  a->cdsLogin.Locate("USU_CODIGO", platform::data::Variant(int64_t{1}));
}

void ModulosFilho::Executa(const std::string& sql) { con->sqlCon.ExecuteDirect(sql); }

// Gives the first column of the first row, or an empty text when the query returns none.
std::string ModulosFilho::Valor(const std::string& sql) {
  platform::data::TSQLQuery q(con->sqlCon);
  q.SetSQL(sql);
  q.Open();
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

// Writes a sale already paid: one item of 24, a total of 24 and a payment of 24, so the three
// tables agree. The number comes from the database's generator, which lets repeated calls on one
// database add further sales.
int ModulosFilho::NovaVendaEmDinheiro() {
  const int venda = std::stoi(Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE"));
  // Inside this method v is the number as text and hides the member v, the sale module.
  const std::string v = std::to_string(venda);
  Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
          "SDA_HORA, NAF_CFOP, SDA_ESPECIE, SDA_PRAZO, SDA_TOTAL, SDA_LIQUIDO) values (" + v +
          ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '9', '0', 24, 24)");
  Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
          "ISA_LIQUIDO, ISA_PERCICMS, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (" + v +
          ", gen_id(GEN_NUMEROISA, 1), '1301', 1, 24, 24, 24, 18, 1, 5102, 0, 1, 1)");
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, "
          "FIN_VALORPAGO, FIN_STATUS) values (" + v + ", gen_id(GEN_NUMEROFSD, 1), 1, 1, 24, 24, 'S')");
  return venda;
}

// Only paths and settings are assigned; the folders have to exist already.
void TefDiscadoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir) {
  const std::filesystem::path pasta = dir / "dial";
  tef.TEFDial.ArqReq = (pasta / "req/intpos.001").string();
  tef.TEFDial.ArqTemp = (pasta / "req/intpos.tmp").string();
  tef.TEFDial.ArqResp = (pasta / "resp/intpos.001").string();
  tef.TEFDial.ArqSTS = (pasta / "resp/intpos.sts").string();
  tef.EsperaSTS = 20;
  tef.PathBackup = (dir / "pendentes").string();
  foundation::uFuncoes::sModeloTef = "1";
  foundation::uFuncoes::sUsaTef = "S";
}

void TefEmProcessoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir,
                        const std::string& biblioteca) {
  tef.TEFCliSiTef.NomeBiblioteca = biblioteca;
  tef.TEFCliSiTef.ArqRoteiro = (dir / "roteiro.txt").string();
  tef.TEFCliSiTef.ArqDiario = (dir / "dial" / "diario.txt").string();
  // Pending transactions are kept below dir, so a restarted child given the same folder finds
  // those of the run that was killed.
  tef.PathBackup = (dir / "pendentes").string();
  foundation::uFuncoes::sModeloTef = "4";
  foundation::uFuncoes::sUsaTef = "S";
}

// Without a hook installed this does nothing.
void TerminaInicio(foundation::TfPrincipal& tela) {
  if (tela.Ganchos.PendenciasAoIniciar) tela.Ganchos.PendenciasAoIniciar();
}

// The space after the number is part of the comparison: sale 12 does not pick up the lines of sale
// 123. A file that does not exist adds no line.
std::vector<std::string> MarcasDaVenda(const std::string& venda) {
  std::vector<std::string> r;
  for (const std::string& arquivo : {checkout::ArquivoEnvioCFe(), checkout::ArquivoCancelamentoCFe()}) {
    std::ifstream f(arquivo);
    for (std::string l; std::getline(f, l);)
      if (l.rfind(venda + " ", 0) == 0) r.push_back(std::filesystem::path(arquivo).filename().string() + ": " + l);
  }
  return r;
}

// An unset variable and an empty one both give an empty text.
std::string Ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

pid_t IniciaFilho(const std::string& teste, const std::vector<std::pair<std::string, std::string>>& ambiente) {
  // The link names the running executable, so the child runs the very same build whatever the
  // current directory.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filtro = "--gtest_filter=" + teste;
  pid_t pid = ::fork();
  // The child changes its environment and then replaces itself with a fresh program, keeping none
  // of the parent's objects or threads. Disabled tests are enabled, so a test meant for the child
  // can stay out of ordinary runs. If the exec fails, _exit ends the child with 127 without
  // running the parent's exit handlers.
  if (pid == 0) {
    for (const auto& [nome, valor] : ambiente) ::setenv(nome.c_str(), valor.c_str(), 1);
    ::execl(exe.c_str(), exe.c_str(), "--gtest_also_run_disabled_tests", filtro.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Returns the raw status, to be read with WIFEXITED, WIFSIGNALED and the like. A wait broken off
// by a signal is taken up again.
int EsperaFilho(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// SIGKILL cannot be caught: no destructor runs and no buffer is flushed, as when the process is
// lost without warning.
void Cai() {
  ::kill(::getpid(), SIGKILL);
  std::abort();
}

void InstalaQueda(const std::filesystem::path& dir) {
  const std::string passo = Ambiente("LV_QUEDA_PASSO");
  if (passo == "grava") {
    const std::string arquivo = (dir / "passos").string();
    // The hook appends, so the list of an earlier run has to go first.
    std::filesystem::remove(arquivo);
    platform::rtl::TEST_AoPasso = [arquivo](const std::string& p) {
      // Written at once, unbuffered: the step list survives whatever the run does next.
      const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd < 0) return;
      const std::string linha = p + "\n";
      if (::write(fd, linha.data(), linha.size()) < 0) {
      }
      ::close(fd);
    };
    return;
  }
  char* fim = nullptr;
  // The whole text must be a positive number. "3" arms the third step, while "reinicio", "0", "3x"
  // or an unset variable remove the hook and let the run finish.
  const long alvo = std::strtol(passo.c_str(), &fim, 10);
  if (passo.empty() || *fim != '\0' || alvo <= 0) {
    platform::rtl::TEST_AoPasso = nullptr;
    return;
  }
  // The counter lives inside the hook and begins at zero with each installation. With a target of
  // 3, two steps pass and the third call kills the process.
  platform::rtl::TEST_AoPasso = [alvo, vistos = 0L](const std::string&) mutable {
    if (++vistos == alvo) Cai();
  };
}

std::vector<std::string> PassosGravados(const std::filesystem::path& dir) {
  std::vector<std::string> r;
  std::ifstream f(dir / "passos");
  for (std::string l; std::getline(f, l);)
    if (!l.empty()) r.push_back(l);
  return r;
}

// For n steps roda is called 1 + 2n times: three steps make seven runs. The argument tells it
// which run this is, and confere checks the outcome after the complete run and after each restart.
std::vector<std::string> CadaPasso(const std::filesystem::path& dir, const std::function<int(const std::string&)>& roda,
                                   const std::function<void(const std::string&)>& confere) {
  int status = roda("grava");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run to the end: " << status;
  // The expectation above does not stop the function, and an incomplete step list would leave
  // later steps untested, so it ends here with an empty result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const std::vector<std::string> passos = PassosGravados(dir);
  std::string lista;
  for (const std::string& p : passos) lista += " " + p;
  std::fprintf(stderr, "harness: %zu steps:%s\n", passos.size(), lista.c_str());
  // Nothing of the sale left marked as sent to the device once its flow is finished.
  auto semMarcas = [&dir] {
    std::ifstream f(dir / "venda");
    std::string venda;
    if (!(f >> venda)) return;
    EXPECT_EQ(MarcasDaVenda(venda), std::vector<std::string>{}) << "the CF-e marks of sale " << venda;
  };
  confere("run to its end");
  semMarcas();
  // Steps count from 1, as the hook does, so the name of step i is at i - 1.
  for (std::size_t i = 1; i <= passos.size(); ++i) {
    const std::string descricao = "killed at step " + std::to_string(i) + " \"" + passos[i - 1] + "\"";
    SCOPED_TRACE(descricao);
    status = roda(std::to_string(i));
    // A run that ends by itself here has passed fewer steps than the recorded one, so the steps
    // are not repeatable.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed at its step: " << status;
    // "reinicio" is not a number, so no kill is armed and the restart must finish normally.
    status = roda("reinicio");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the restart: " << status;
    confere(descricao);
    semMarcas();
  }
  return passos;
}

}  // namespace checkouttest
