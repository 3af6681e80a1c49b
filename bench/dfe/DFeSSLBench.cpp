// Signing and schema-validating an NFC-e of 50 items and an NF-e of 990 items (the layout's
// maximum) in-process, with a test certificate made by openssl.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "platform/dfe/TDFeSSL.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace {

// Used to find the fixture file by name.
const char* kChave = "35261211222333000181650010000001231123456783";

// The fixture NFC-e with its item repeated up to `itens`; as a model-55 NF-e when asked.
std::string Documento(int itens, bool nfe) {
  std::string xml = testsupport::ReadFile(std::string(LV_SOURCE_DIR) + "/tests/fixtures/dfe/nfce-" + kChave + ".xml");
  // The range from the first item to the totals is what gets replaced, so the result has exactly
  // the items asked for, however many the fixture holds. The totals stay as in the fixture.
  const auto ini = xml.find("<det nItem=\"1\">");
  const auto fim = xml.find("<total>");
  // Copies the first item alone; the 6 is the length of its closing tag, which the copy must
  // include.
  const std::string det = xml.substr(ini, xml.find("</det>", ini) + 6 - ini);
  std::string dets;
  for (int i = 1; i <= itens; ++i) {
    std::string d = det;
    // Each copy gets its own number, from 1 to the count, in place of the fixture's 1.
    d.replace(0, std::string("<det nItem=\"1\">").size(), "<det nItem=\"" + std::to_string(i) + "\">");
    dets += d;
  }
  xml.replace(ini, fim - ini, dets);
  if (nfe) {
    auto p = xml.find("<mod>65</mod>");
    // The 13 is the length of the tag with its value, and 16 plays the same part below. If the
    // fixture lacks the text, find returns npos and replace throws std::out_of_range, so no
    // half-converted document is measured.
    xml.replace(p, 13, "<mod>55</mod>");
    p = xml.find("<tpImp>4</tpImp>");
    xml.replace(p, 16, "<tpImp>1</tpImp>");
    p = xml.find("<infNFeSupl>");
    // The supplement with the QR code belongs to model 65, so it is removed whole, closing tag
    // included.
    xml.erase(p, xml.find("</infNFeSupl>") + 13 - p);
  }
  return xml;
}

const std::string kSchema = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/nfe_v4.00.xsd";

void ComCertificado(platform::dfe::TDFeSSL& ssl) {
  const auto& pki = testsupport::TestPki::Get();
  ssl.SetArquivoPFX(pki.clientPfx);
  ssl.SetSenha(pki.clientPassword);
}

void AssinarEValidar(benchmark::State& state, int itens, bool nfe) {
  platform::dfe::TDFeSSL ssl;
  ComCertificado(ssl);
  const std::string xml = Documento(itens, nfe);
  const std::string& schema = kSchema;
  std::string msg;
  // Certificate loaded and schema compiled once, as in the program.
  if (!ssl.Validar(ssl.Assinar(xml, "NFe", "infNFe"), schema, msg)) throw std::runtime_error(msg);
  // Every pass signs the same unsigned text, so signatures do not pile up and the passes are
  // comparable.
  for (auto _ : state) {
    const std::string assinado = ssl.Assinar(xml, "NFe", "infNFe");
    if (!ssl.Validar(assinado, schema, msg)) state.SkipWithError(msg.c_str());
    benchmark::DoNotOptimize(assinado);
  }
  // The size of the unsigned document, rounded down: 10,000 bytes show as 9 KiB.
  state.SetLabel(std::to_string(xml.size() / 1024) + " KiB");
}

void BM_NFCe50Itens(benchmark::State& state) { AssinarEValidar(state, 50, false); }
void BM_NFe990Itens(benchmark::State& state) { AssinarEValidar(state, 990, true); }
// The parts, to see where the time goes.
void BM_AssinarNFe990Itens(benchmark::State& state) {
  // Nothing is signed before this loop, so any first-use cost of the certificate falls in the
  // first pass, unlike in AssinarEValidar.
  platform::dfe::TDFeSSL ssl;
  ComCertificado(ssl);
  const std::string xml = Documento(990, true);
  for (auto _ : state) benchmark::DoNotOptimize(ssl.Assinar(xml, "NFe", "infNFe"));
}
void BM_ValidarNFe990Itens(benchmark::State& state) {
  platform::dfe::TDFeSSL ssl;
  ComCertificado(ssl);
  // Signed once outside the loop, which leaves validation alone in the measured time.
  const std::string assinado = ssl.Assinar(Documento(990, true), "NFe", "infNFe");
  std::string msg;
  for (auto _ : state)
    if (!ssl.Validar(assinado, kSchema, msg)) state.SkipWithError(msg.c_str());
}
void BM_VerificarNFe990Itens(benchmark::State& state) {
  platform::dfe::TDFeSSL ssl;
  ComCertificado(ssl);
  // The signature is likewise made beforehand, so the loop times just its verification.
  const std::string assinado = ssl.Assinar(Documento(990, true), "NFe", "infNFe");
  std::string msg;
  for (auto _ : state)
    if (!ssl.VerificarAssinatura(assinado, msg, "infNFe")) state.SkipWithError(msg.c_str());
}

BENCHMARK(BM_NFCe50Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NFe990Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssinarNFe990Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidarNFe990Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerificarNFe990Itens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
