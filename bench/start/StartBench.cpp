// Start-up to the main window ready, on a store database of the development schema: the modules
// created in order, the first show (settings, connection, server clock), offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "app/Inicio.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Forms.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TempDir.h"

namespace {

void BM_StartToMainWindowReady(benchmark::State& state) {
  testsupport::FixedClock clock(0);
  // Relogio points at a clock on this function's stack. It is set to null again before the return,
  // or it would dangle once the benchmark ends.
  foundation::TfPrincipal::Relogio = &clock;
  for (auto _ : state) {
    foundation::uFuncoes::ResetProgramVariables();
    app::CriaModulos();
    foundation::fPrincipal->Show();
    platform::vcl::Application->ProcessMessages();
    // Readiness is read only after ProcessMessages, once the events queued by Show have been
    // handled. A failed iteration still goes on to LiberaModulos, so the modules are released
    // either way.
    if (!foundation::fPrincipal->lItemLancado) state.SkipWithError("main window not ready");
    app::LiberaModulos();
  }
  foundation::TfPrincipal::Relogio = nullptr;
}
BENCHMARK(BM_StartToMainWindowReady)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform the caller has already chosen. It must be set before
  // QApplication is built, because the constructor picks the platform plugin.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  platform::vcl::InitApplication();
  testsupport::TempDir root;
  setenv("QUENRIVOSA_ROOT", root.Path().c_str(), 1);
  setenv("QUENRIVOSA_BASE", "LOJA", 1);
  testsupport::UsePrivateFirebirdEnvironment();
  std::filesystem::create_directories(root.Path() / "LOJA" / "exec");
  std::filesystem::create_directories(root.Path() / "LOJA" / "Dados");
  testsupport::CreateDatabase(root.Path() / "LOJA" / "Dados" / "DADOS.FDB");
  // The ini names the database by a Windows path, while the file itself was created under the
  // temporary root.
  testsupport::WriteFile(root.Path() / "LOJA" / "exec" / "Endereco.ini",
                         "[BD]\r\nCONEXAO1=c:\\Quenrivosa\\LOJA\\Dados\\DADOS.FDB\r\n"
                         "CONEXAO2=c:\\Quenrivosa\\LOJA\\Dados\\DADOS.FDB\r\n[PSW]\r\nATUALIZAPDV=SIM\r\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::vcl::DoneApplication();
  return 0;
}
