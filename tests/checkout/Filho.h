// Programs killed on purpose: this test executable run again as a child that runs one disabled test,
// with its environment, and the child killing itself.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "sale/Tdmv.h"

namespace platform::devices {
class TVUDaTEFD;
}
namespace foundation {
class TfPrincipal;
}

namespace checkouttest {

// The child program's data modules on the database dir/LUMIVENDO.FDB.
struct ModulosFilho {
  explicit ModulosFilho(const std::filesystem::path& dir);
  ~ModulosFilho();
  ModulosFilho(const ModulosFilho&) = delete;
  ModulosFilho& operator=(const ModulosFilho&) = delete;
  // The local files of the database's tables under dir/Lumivendo (the base folder), and the supervisor
  // (user 1) logged in on them. Called once the main screen is made: making it sets the base folder.
  void LogaSupervisor(const std::filesystem::path& dir);
  void Executa(const std::string& sql);
  // First column of the first row, "" when none.
  std::string Valor(const std::string& sql);
  // A new pending sale of one item 1301 at 24,00 with a cash line for all of it; its number.
  int NovaVendaEmDinheiro();

  std::unique_ptr<foundation::TdmCon> con;
  std::unique_ptr<foundation::Tdmp> p;
  std::unique_ptr<foundation::Tdmb> b;
  std::unique_ptr<foundation::Tdmc> c;
  std::unique_ptr<sale::Tdmv> v;
  std::unique_ptr<foundation::Tdma> a;
};

// A child's TEF component on the file exchange of dir/dial with tools/tef-manager (manager "1"), its
// pending responses in dir/pendentes.
void TefDiscadoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir);
// A child's TEF component on the in-process client (manager "4") over the manager library, playing
// the script dir/roteiro.txt with its journal in dir/dial/diario.txt, its pending responses in
// dir/pendentes.
void TefEmProcessoFilho(platform::devices::TVUDaTEFD& tef, const std::filesystem::path& dir,
                        const std::string& biblioteca);

// What the program's start runs last on its main screen once the database is open (the hooks set
// there: the CF-e marks of sales that hold their outcome dropped), as a restarted child must.
void TerminaInicio(foundation::TfPrincipal& tela);
// The lines of the terminal's CF-e send and cancellation marks naming the sale, each with its file.
std::vector<std::string> MarcasDaVenda(const std::string& venda);

// A variable of the environment, "" when unset.
std::string Ambiente(const char* nome);

// Starts this executable running the (disabled) test `teste` ("Suite.DISABLED_Name") with the
// variables set; its pid.
pid_t IniciaFilho(const std::string& teste, const std::vector<std::pair<std::string, std::string>>& ambiente);
// Waits for the child; its wait status.
int EsperaFilho(pid_t pid);
// The running program killed at once, as a power cut would.
[[noreturn]] void Cai();

// The crash harness. Every flow names its steps through platform::rtl::TEST_AoPasso; in the child,
// InstalaQueda reads LV_QUEDA_PASSO: "grava" writes each step named to dir/passos, one a line, as the
// run goes; a number n kills the program at the n-th step it names; anything else lets it run.
void InstalaQueda(const std::filesystem::path& dir);
// The steps a "grava" run named, in order.
std::vector<std::string> PassosGravados(const std::filesystem::path& dir);

// One flow under the harness: `roda(passo)` runs the child with LV_QUEDA_PASSO = passo and gives its
// wait status; `confere(descricao)` checks what a killed run and its restart left. The flow is run
// once to its end recording its steps (checked too), then killed at each recorded step in turn and
// restarted ("reinicio"); a run that is not killed at its step fails. After each check, a flow that
// keeps its sale's number in dir/venda must leave no CF-e send or cancellation mark of that sale.
// The steps, or empty when the recording run failed.
std::vector<std::string> CadaPasso(const std::filesystem::path& dir, const std::function<int(const std::string&)>& roda,
                                   const std::function<void(const std::string&)>& confere);

}  // namespace checkouttest
