// From the model to the signed, schema-checked document: an NFC-e of 50 items (with its QR code)
// and an NF-e of 990 items, written, signed with a test certificate made by openssl and validated
// as the sale's closing does it. Also the reading of a lot result with 1,600 protocols.
// Each iteration goes through one named function, so that callgrind can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*UmaNota*' bench_nfe_documentos --benchmark_filter=...
#include <benchmark/benchmark.h>

#include <string>

#include "edoc/nfe-services/NFeMensagens.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/edoc/nfe/NFe990Itens.h"
#include "tests/support/TempDir.h"

namespace {

using edoc::nfe_services::NotaFiscal;

[[gnu::noinline]] void UmaNota(NotaFiscal& nota) {
  nota.Assinar();
  nota.Validar();
}

void GerarAssinarValidar(benchmark::State& state, bool nfce) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "servicos.ini", nfeservicostest::ServicosDoPar("https://127.0.0.1:1/ws/"));
  edoc::nfe_services::TDUZaZIv c;
  nfeservicostest::ConfigurarComponente(c, (dir / "docs").string(), (dir / "servicos.ini").string());
  if (!nfce) c.Configuracoes().Geral().SetModeloDF(edoc::nfe::TdfModeloDF::moNFe);
  // The document, not the disk: the signed file is not saved at every round.
  c.Configuracoes().Arquivos().SetSalvar(false);
  NotaFiscal& nota = *c.NotasFiscais().Add();
  if (nfce)
    nfeservicostest::VendaNFCe(nota.NFe(), 1, 50);
  else
    benchnfe::NFe990Itens(nota.NFe());
  // Certificate loaded and schema compiled once, as in the program.
  nota.Assinar();
  nota.Validar();
  for (auto _ : state) UmaNota(nota);
  state.SetLabel(std::to_string(nota.XMLAssinado().size() / 1024) + " KiB");
}

void BM_NFCe50ItensGerarAssinarValidar(benchmark::State& state) { GerarAssinarValidar(state, true); }
void BM_NFe990ItensGerarAssinarValidar(benchmark::State& state) { GerarAssinarValidar(state, false); }
BENCHMARK(BM_NFCe50ItensGerarAssinarValidar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NFe990ItensGerarAssinarValidar)->Unit(benchmark::kMillisecond);

// A lot result as the authority answers it, with `n` authorised protocols.
std::string RetConsReciNFe(int n) {
  std::string t =
      "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL009_V4</verAplic><nRec>351000000012345</nRec><cStat>104</cStat>"
      "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T10:11:12-03:00</dhRecbto>";
  for (int i = 1; i <= n; ++i) {
    const std::string numero = std::to_string(100000000 + i);
    t += "<protNFe versao=\"4.00\"><infProt Id=\"ID1352600" + numero + "\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>352612112223330001815500100" + numero +
         "10000000</chNFe><dhRecbto>2026-12-21T10:11:12-03:00</dhRecbto><nProt>13526" + numero +
         "00</nProt><digVal>Y0a2Fi1p4vPz8fT1J6eA6Zq9xQw=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
  }
  return t + "</retConsReciNFe>";
}

[[gnu::noinline]] bool UmaLeitura(edoc::nfe_services::TRetConsReciDFe& ret) { return ret.LerXML(); }

void BM_LerRetConsReciNFe1600Protocolos(benchmark::State& state) {
  const std::string texto = RetConsReciNFe(1600);
  edoc::nfe_services::TRetConsReciDFe ret("NFe");
  ret.Leitor().Arquivo = texto;
  for (auto _ : state) {
    if (!UmaLeitura(ret) || ret.ProtDFe.Count() != 1600) state.SkipWithError("not read");
  }
  state.SetLabel(std::to_string(texto.size() / 1024) + " KiB");
}
BENCHMARK(BM_LerRetConsReciNFe1600Protocolos)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
