// A 50-item CF-e sale through the SAT component and the emulated device's library: the
// application form written, sent, validated against the schema, completed, signed, recorded,
// answered, read back and kept, as a till with the usual settings keeps it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "edoc/sat/TVUDaSAT.h"

namespace {

using edoc::sat::TVUDaSAT;
using namespace edoc::sat::cfe;
using platform::rtl::Currency;

constexpr const char* kCodigo = "Ativ@123456";
constexpr const char* kSoftwareHouse = "16716114000172";
constexpr const char* kEmitente = "11222333000181";

// mkdtemp replaces the six X characters in place, so the template must be a writable std::string
// and not a literal. The returned path names a folder that already exists, and the caller removes
// it.
std::string PastaTemporaria() {
  std::string modelo = (std::filesystem::temp_directory_path() / "lvbench-sat-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return modelo;
}

// Fills the component's current CF-e with itens products and one payment. InicializaCFe comes
// before the first item because the benchmark reuses one component for every sale.
void Venda(TVUDaSAT& sat, int itens) {
  sat.InicializaCFe();
  TCFe& cfe = sat.CFe();
  Currency total;
  for (int n = 1; n <= itens; ++n) {
    TDetCollectionItem& d = *cfe.Det.New();
    d.nItem = n;
    d.Prod.cProd = "P" + std::to_string(n);
    d.Prod.cEAN = "7891000100103";
    d.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(n);
    d.Prod.NCM = "04012010";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = Currency(2);
    d.Prod.vUnCom = 1 + n / 100.0;
    d.Imposto.ICMS.CST = TdfCSTIcms::cst00;
    d.Imposto.ICMS.pICMS = Currency(18);
    d.Imposto.PIS.CST = TdfCstPis::pis01;
    d.Imposto.PIS.vBC = Currency(2);
    d.Imposto.PIS.pPIS = Currency::FromRaw(165);
    d.Imposto.COFINS.CST = TdfCstCofins::cof01;
    d.Imposto.COFINS.vBC = Currency(2);
    d.Imposto.COFINS.pCOFINS = Currency::FromRaw(760);
    total += Currency::FromDouble(2 * (1 + n / 100.0));
  }
  // One payment covers the whole sale with change left over. For 50 items the total is 100 + 2 *
  // 12.75 = 125.50, Trunc gives 125 and the payment is 126.
  cfe.Pagto.New()->vMP = Currency(static_cast<int>(total.Trunc()) + 1);
}

void BM_Venda50ItensPeloEmulador(benchmark::State& state) {
  const std::string pasta = PastaTemporaria();
  setenv("QUENRIVOSA_ROOT", (pasta + "/raiz").c_str(), 1);
  setenv("LUMIVENDO_SAT_EMULADOR", (pasta + "/sat").c_str(), 1);
  setenv("LUMIVENDO_SAT_EMULADOR_SCHEMAS", LV_SHARED_DIR "/schemas/cfe", 1);
  // A value inherited from the shell would otherwise reach the emulator and make runs differ
  // between machines.
  unsetenv("LUMIVENDO_SAT_EMULADOR_CERTIFICADO");
  TVUDaSAT sat;
  sat.SetModelo(edoc::sat::TVUDaSATModelo::satDinamico_cdecl);
  sat.SetNomeDLL(LV_SAT_EMULADOR);
  sat.ValidarNumeroSessaoResposta = true;
  sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = kCodigo; };
  // The same 344 characters are given to AssociarAssinatura below, so change both together.
  sat.OnGetsignAC = [](std::string& c) { c = std::string(340, 'S') + "SIG="; };
  sat.Config().ide_CNPJ = kSoftwareHouse;
  sat.Config().emit_CNPJ = kEmitente;
  sat.Config().emit_IE = "111072115110";
  sat.Config().emit_cRegTrib = TdfRegTrib::RTRegimeNormal;
  sat.Config().ide_numeroCaixa = 1;
  sat.Config().infCFe_versaoDadosEnt = 0.08;
  sat.Config().SetEhUTF8(true);
  sat.ArqLOG = pasta + "/LogSatMFe";
  auto& a = sat.ConfigArquivos();
  a.SalvarCFe = a.SalvarEnvio = a.SepararPorCNPJ = true;
  a.SetSepararPorMes(true);
  // Initialisation, activation and association happen once, ahead of the loop, so their cost stays
  // out of the measured time.
  sat.Inicializar();
  sat.AtivarSAT(1, kEmitente, 35);
  sat.AssociarAssinatura(std::string(kSoftwareHouse) + kEmitente, std::string(340, 'S') + "SIG=");
  for (auto _ : state) {
    Venda(sat, 50);
    sat.EnviarDadosVenda();
    // 6000 is the one answer taken as a completed sale. SkipWithError only marks the run as
    // failed, so the break is what ends the loop.
    if (sat.Resposta().codigoDeRetorno() != 6000) {
      state.SkipWithError(sat.RespostaComando().c_str());
      break;
    }
  }
  // The log and the emulator's folder lie under pasta, so the component is shut down before the
  // tree is deleted.
  sat.DesInicializar();
  std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_Venda50ItensPeloEmulador)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
