// Closing a 50-item sale paid in cash with F6, offscreen: the payment screen's line for the whole
// balance saved, the line confirmed, the NFC-e numbered, built, signed, validated, kept, sent to the
// loopback tax authority over HTTPS and recorded, and its DANFE written to the receipt printer's
// "FILE:" port. The time reported leaves out the exchange with the authority (from the document
// kept to its answer read), which the counters show apart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "checkout/EmiteNFCe.h"
#include "checkout/FinalizaVenda.h"
#include "checkout/TfFinanceVendas.h"
#include "foundation/TdmBin.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "till/core/Tdmr.h"

namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using Relogio = std::chrono::steady_clock;

// The store the benchmark sells in: it adds the till module, the main screen and a fake network to
// the base fixture's modules, and publishes them through the program's global pointers. Those
// pointers do not own anything; the members here do, so the destructor has to clear the pointers.
// One instance serves all iterations, and Venda gives each a fresh sale.
struct Loja : checkouttest::ModulosFilho {
  explicit Loja(const fs::path& dir) : ModulosFilho(dir) {
    r = std::make_unique<till::core::Tdmr>();
    till::core::dmr = r.get();
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    // Removed before Show below, so the main screen's own start-up handler does not run in the
    // bench.
    tela->OnShow = nullptr;
    // Set after the main screen is constructed, because its constructor puts the default folder
    // here.
    uf::sPastaBase = (dir / "Lumivendo").string() + "/";
    foundation::TdmBin bin;
    std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
    for (auto* t : bin.Auxiliares()) todas.push_back(t);
    // The local table files must be written before AtribuiArquivos points the datasets at them and
    // cdsLogin is opened.
    bin.GeraArquivos(todas, uf::sPastaBase);
    a->AtribuiArquivos(uf::sPastaBase);
    a->cdsLogin.Open();
    a->cdsLogin.Locate("USU_CODIGO", platform::data::Variant(int64_t{1}));
    uf::dDataServidor = con->DataServidor();
    uf::sEmissor = "NFCE";
    uf::sUsaTef = "N";
    // A static pointer to a member of this object, which is why the destructor resets it.
    foundation::TfPrincipal::Rede = &rede;
    const auto& pki = testsupport::TestPki::Get();
    checkouttest::PreparaNFCe(*tela, dir, pki.clientPfx, pki.clientPassword, pki.caCert, (dir / "servicos.ini").string());
    checkout::InstalaNFCe(*tela);
    checkout::InstalaFinalizacao(*tela);
    tela->Show();
  }
  ~Loja() {
    foundation::TfPrincipal::Rede = nullptr;
    // Cleared before the screen is deleted, so code run by its destructor finds a null main screen
    // and not a half-destroyed one.
    foundation::fPrincipal = nullptr;
    tela.reset();
    till::core::dmr = nullptr;
  }
  // A pending sale of 50 items.
  int Venda() {
    // The number comes from the database generator, so every iteration works on a new sale in the
    // same database.
    const int venda = std::stoi(Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE"));
    const std::string v = std::to_string(venda);
    Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, SDA_HORA, "
            "NAF_CFOP, SDA_ESPECIE, SDA_PRAZO) values (" + v + ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '9', '0')");
    // One block inserts all the items in a single request. Each is 2 x 28.24 = 56.48, so the 50
    // items add up to 2,824.00.
    Executa("execute block as declare i integer = 1; begin while (i <= 50) do begin "
            "insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
            "ISA_PERCICMS, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (" + v +
            ", gen_id(GEN_NUMEROISA, 1), '1301', 2, 28.24, 56.48, 56.48, 18, :i, 5102, 0, 1, 1); i = i + 1; end end");
    // FinalizaVenda takes no argument, so the sale has to be open in the sale dataset first. The
    // this-> is needed because the local string v hides the member.
    uf::AbreCdsParametro(this->v->cdsSaia, v, "SDA_NUMERO", "I");
    return venda;
  }

  // Declared before the screen, so it is destroyed after it.
  testsupport::FakeNetwork rede;
  std::unique_ptr<till::core::Tdmr> r;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

void FecharVendaDe50ItensEmDinheiro(benchmark::State& state) {
  testsupport::TempDir dir;
  testsupport::CreateDatabase(dir / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  auto cenarios = std::make_shared<tools::sefazpeer::NFeScenarios>();
  auto sefaz = checkouttest::SefazNFCe(cenarios, dir / "servicos.ini");
  Loja loja(dir.Path());
  Relogio::time_point guardado, respondido;
  // The callback holds references to this function's locals and must be removed before they go out
  // of scope.
  platform::rtl::TEST_AoPasso = [&](const std::string& p) {
    if (p == "nfce-guardado") guardado = Relogio::now();
    if (p == "nfce-respondido") respondido = Relogio::now();
  };
  double total = 0, troca = 0;
  for (auto _ : state) {
    const int venda = loja.Venda();
    // The operator takes the proposed cash line for the balance: Enter in the observation.
    vcl::test::AnswerNextModal([](vcl::TForm& f) {
      // The cast is to a reference, so a different dialog appearing first throws std::bad_cast
      // instead of being answered by mistake.
      auto& tela = dynamic_cast<checkout::TfFinanceVendas&>(f);
      while (QApplication::activeWindow() != tela.Widget()) vcl::Application->ProcessMessages();
      // Focus is given once the screen is the active window; the loop above pumps messages until
      // then.
      tela.edtObs->SetFocus();
      vcl::test::PressKey(tela, vcl::VK_RETURN);
    });
    // The clock starts after the sale is inserted and the answer is prepared, so neither is
    // counted.
    const auto inicio = Relogio::now();
    checkout::FinalizaVenda();
    const auto fim = Relogio::now();
    // Success is read from the database: the sale was inserted with status 1 and must now have 2.
    if (loja.Valor("select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)) != "2") {
      state.SkipWithError("sale not issued");
      // Leaves the loop rather than the function, so the step callback is still removed below.
      break;
    }
    const double t = std::chrono::duration<double>(fim - inicio).count();
    const double e = std::chrono::duration<double>(respondido - guardado).count();
    total += t;
    troca += e;
    // For example, 180 ms in all with 60 ms of exchange reports 120 ms.
    state.SetIterationTime(t - e);
  }
  platform::rtl::TEST_AoPasso = nullptr;
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    // Seconds summed over the run become a mean in milliseconds: 5.4 s over 30 sales gives 180.
    state.counters["total_ms"] = total / n * 1000;
    state.counters["troca_autoridade_ms"] = troca / n * 1000;
  }
}
// Manual time makes the library use the value given to SetIterationTime; its own clock would also
// count the insertion and the status query.
BENCHMARK(FecharVendaDe50ItensEmDinheiro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which reads it when constructed. The final 0 keeps a value
  // already in the environment, so the screens can be shown on a real display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  platform::vcl::InitApplication();
  testsupport::UsePrivateFirebirdEnvironment();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::vcl::DoneApplication();
  return 0;
}
