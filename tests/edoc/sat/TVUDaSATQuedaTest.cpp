// A till that dies in the middle of a sale: a child process sends the sale and is killed at one
// step; started again, the program consults the sale's session before sending it again. The
// device ends holding exactly one CF-e, and the program exactly one kept file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "edoc/sat/TVUDaSAT.h"
#include "tests/edoc/sat/SatTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace edoc::sat;
using sattest::AmbienteSAT;

constexpr int kSessaoDaVenda = 4321;

// The program as a store runs it: the sale's own session number on every command.
void Programa(TVUDaSAT& sat) {
  sattest::Configurar(sat);
  sat.OnGetNumeroSessao = [](int& n) { n = kSessaoDaVenda; };
  sat.Inicializar();
  sattest::MontarVenda(sat);
}

// How the child ended: the signal that killed it, or 0.
int Filho(const std::function<void()>& f) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      f();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

void Morrer() { std::raise(SIGKILL); }

struct Etapa {
  const char* nome;
  const char* controle;      // the device stops itself there
  const char* linhaDoLog;    // the program stops itself on this log line
};

TEST(TVUDaSATQueda, KilledAtEachStepOfASaleAndRestartedGivesExactlyOneCFe) {
  const Etapa etapas[] = {
      {"before the call", "", "  Inicio do Envio"},
      {"after numbering", "morrer apos-numeracao", ""},
      {"after the device recorded it", "morrer apos-registro", ""},
      {"before the kept file", "", "Resposta:"},
  };
  for (const Etapa& etapa : etapas) {
    SCOPED_TRACE(etapa.nome);
    AmbienteSAT amb;
    {
      TVUDaSAT sat;
      sattest::Preparar(sat);
    }
    if (*etapa.controle != '\0') amb.Controle({etapa.controle});
    const int fim = Filho([&] {
      TVUDaSAT sat;
      Programa(sat);
      const std::string linha = etapa.linhaDoLog;
      sat.OnGravarLog = [&](const std::string& l, bool&) {
        if (!linha.empty() && l.find(linha) != std::string::npos) Morrer();
      };
      sat.EnviarDadosVenda();
    });
    ASSERT_EQ(fim, SIGKILL);

    // Started again: consult the sale's session, send only when the device does not know it.
    TVUDaSAT sat;
    Programa(sat);
    sat.ConsultarNumeroSessao(kSessaoDaVenda);
    if (sat.Resposta().codigoDeRetorno() != 6000) {
      EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 11003) << sat.RespostaComando();
      sat.EnviarDadosVenda();
    }
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
    EXPECT_EQ(sat.CFe().ide.nCFe, 1);
    EXPECT_EQ(amb.VendasEmitidas(), 1);
    EXPECT_EQ(amb.ValorEstado("nCFe"), "1");
    EXPECT_EQ(amb.ValorEstado("emCurso"), "");
    int guardados = 0;
    for (const auto& e : fs::recursive_directory_iterator(amb.Raiz() / "Lumivendo/exec/Vendas"))
      if (e.is_regular_file()) ++guardados;
    EXPECT_EQ(guardados, 1);

    // Sent once more, nothing new is issued.
    sattest::MontarVenda(sat);
    sat.EnviarDadosVenda();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_EQ(amb.VendasEmitidas(), 1);
  }
}

}  // namespace
