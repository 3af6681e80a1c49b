// Writing a 990-item NF-e (the layout's maximum) with the XML writer, reading it, writing it back.
#include <benchmark/benchmark.h>

#include <string>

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

// The text of the 990-item document.
std::string Texto990Itens() {
  TNFe nfe;
  benchnfe::NFe990Itens(nfe);
  edoc::nfe::TNFeW writer(nfe);
  writer.GerarXml();
  return writer.Gerador().ArquivoFormatoXML;
}

// Reading the same document back into a model.
void BM_LerXml990Itens(benchmark::State& state) {
  const std::string texto = Texto990Itens();
  TNFe lida;
  edoc::nfe::TNFeR reader(lida);
  for (auto _ : state) {
    reader.Leitor().Arquivo = texto;
    benchmark::DoNotOptimize(reader.LerXml());
  }
}
BENCHMARK(BM_LerXml990Itens)->Unit(benchmark::kMillisecond);

// Writing back a document read from a text: every leaf compared with the text it was read with.
void BM_ReescreverXml990Itens(benchmark::State& state) {
  TNFe lida;
  edoc::nfe::TNFeR reader(lida);
  reader.Leitor().Arquivo = Texto990Itens();
  reader.LerXml();
  edoc::nfe::TNFeW deNovo(lida);
  for (auto _ : state) {
    benchmark::DoNotOptimize(deNovo.GerarXml());
    benchmark::DoNotOptimize(deNovo.Gerador().ArquivoFormatoXML.size());
  }
}
BENCHMARK(BM_ReescreverXml990Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
