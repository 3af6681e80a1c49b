// Writing a 990-item NF-e (the layout's maximum) with the XML writer.
#include <benchmark/benchmark.h>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/nfe/TNFeW.h"
#include "tests/edoc/nfe/NFe990Itens.h"

namespace {

using edoc::nfe::TNFe;

void BM_GerarXml990Itens(benchmark::State& state) {
  TNFe nfe;
  benchnfe::NFe990Itens(nfe);
  edoc::nfe::TNFeW writer(nfe);
  for (auto _ : state) {
    benchmark::DoNotOptimize(writer.GerarXml());
    benchmark::DoNotOptimize(writer.Gerador().ArquivoFormatoXML.size());
  }
}
BENCHMARK(BM_GerarXml990Itens)->Unit(benchmark::kMillisecond);

// Reading the same document back into a model.
void BM_LerXml990Itens(benchmark::State& state) {
  TNFe nfe;
  benchnfe::NFe990Itens(nfe);
  edoc::nfe::TNFeW writer(nfe);
  writer.GerarXml();
  TNFe lida;
  edoc::nfe::TNFeR reader(lida);
  for (auto _ : state) {
    reader.Leitor().Arquivo = writer.Gerador().ArquivoFormatoXML;
    benchmark::DoNotOptimize(reader.LerXml());
  }
}
BENCHMARK(BM_LerXml990Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
