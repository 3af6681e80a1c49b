// One NFC-e of 50 items generated, signed, schema-validated, sent synchronously to the loopback
// tax authority over HTTPS with a client certificate, and its answer processed into the saved
// nfeProc. The peer adds no delay of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace {

void EnviarNFCe50Itens(benchmark::State& state) {
  const auto& pki = testsupport::TestPki::Get();
  tools::sefazpeer::PeerOptions o;
  o.certFile = pki.serverCert;
  o.keyFile = pki.serverKey;
  o.caFile = pki.caCert;
  tools::sefazpeer::TaxAuthorityPeer peer(o);
  tools::sefazpeer::AddNFeServices(peer, std::make_shared<tools::sefazpeer::NFeScenarios>());
  peer.Start();
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "servicos.ini",
                         nfeservicostest::ServicosDoPar("https://127.0.0.1:" + std::to_string(peer.Port()) + "/ws/"));
  edoc::nfe_services::TDUZaZIv c;
  nfeservicostest::ConfigurarComponente(c, (dir / "docs").string(), (dir / "servicos.ini").string());
  int nNF = 0;
  for (auto _ : state) {
    c.NotasFiscais().Clear();
    nfeservicostest::VendaNFCe(c.NotasFiscais().Add()->NFe(), ++nNF, 50);
    if (!c.Enviar(std::to_string(nNF), false, true) || !c.NotasFiscais().Items(0)->Confirmada())
      state.SkipWithError("not authorised");
  }
  peer.Stop();
}
BENCHMARK(EnviarNFCe50Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
