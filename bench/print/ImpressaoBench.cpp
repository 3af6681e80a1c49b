// A 50-item DANFE NFC-e and a 50-item CF-e extract composed into the receipt printer's bytes (sent to
// a file port on /dev/null), logo and QR code beside the text at 48 columns; the same documents drawn
// by the report layouts into PDF files, and the DANFE NFC-e through the project's template.
#include <benchmark/benchmark.h>

#include "edoc/print/DUZaZIvDANFCeFortes.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/print/NFCeTeste.h"
#include "tests/support/TempDir.h"

namespace {

namespace rtl = platform::rtl;
using rtl::Currency;

// Prepares fixed 50-item documents and times how long the print classes take to turn them into
// printer bytes or PDF files. Each benchmark fills its document and sets up its output class
// before the loop, then prints the same document again on every iteration. The ESC/POS cases share
// the printer set-up here, which chooses model, columns and port before activating it. The PDF
// cases write to a temporary directory that outlives the class using it.
void Impressora(platform::devices::TVUDaPosPrinter& p) {
  p.SetModelo(platform::devices::TVUDaPosPrinterModelo::ppEscPos);
  p.SetColunasFonteNormal(48);
  p.SetPorta("FILE:/dev/null");
  p.Ativar();
}

// Tops up the authorised note by copying its own items. Count() already includes the new entry
// when the source is chosen: the fourth item copies index 4 % 3 = 1. The number is assigned after
// the copy, so the source item's number cannot remain.
void NFCe50Itens(edoc::nfe::TNFe& nfe) {
  printtest::NFCeAutorizada(nfe);
  while (nfe.Det.Count() < 50) {
    auto* d = nfe.Det.New();
    d->Assign(*nfe.Det.Items(nfe.Det.Count() % 3));
    d->Prod.nItem = nfe.Det.Count();
  }
}

void BM_DANFeNFCe50Itens(benchmark::State& state) {
  edoc::nfe::TNFe nfe;
  NFCe50Itens(nfe);
  // Declared before danfe, which is handed its address, so the printer is destroyed after it.
  platform::devices::TVUDaPosPrinter p;
  Impressora(p);
  edoc::print::TDUZaZIvDANFeESCPOS danfe;
  danfe.SetPosPrinter(&p);
  danfe.ImprimeQRCodeLateral = true;
  danfe.ImprimeLogoLateral = true;
  for (auto _ : state) danfe.ImprimirDANFE(&nfe);
}
BENCHMARK(BM_DANFeNFCe50Itens)->Unit(benchmark::kMillisecond);

// Fills the extract by hand, and nothing here sums the items. The totals, payment and change are
// literals that have to be changed together with the loop below.
void CFe50Itens(edoc::sat::TCFe& cfe) {
  using namespace edoc::sat::cfe;
  cfe.infCFe.ID = "35240311222333000181599000000010000012345678";
  cfe.ide.cUF = 35;
  cfe.ide.nCFe = 1234;
  cfe.ide.nserieSAT = 900000001;
  cfe.ide.SetDataHoraEmissao(rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 30, 0, 0));
  cfe.ide.assinaturaQRCODE = std::string(344, 'Q');
  cfe.Emit.CNPJ = "11222333000181";
  cfe.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  cfe.Emit.xFant = "PADARIA SÃO JOSÉ";
  cfe.Emit.IE = "111072115110";
  cfe.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
  cfe.Emit.EnderEmit.nro = "1000";
  cfe.Emit.EnderEmit.xBairro = "BELA VISTA";
  cfe.Emit.EnderEmit.xMun = "SAO PAULO";
  cfe.Emit.EnderEmit.CEP = 1310100;
  cfe.Dest.CNPJCPF = "12345678909";
  for (int i = 1; i <= 50; ++i) {
    auto& d = *cfe.Det.New();
    d.nItem = i;
    d.Prod.cProd = "P" + std::to_string(i);
    d.Prod.xProd = "PRODUTO DE TESTE NÚMERO " + std::to_string(i);
    d.Prod.uCom = "UN";
    // Two units at 5.00 make the 10.00 of vProd, so 50 items give the 500.00 in the totals.
    d.Prod.qCom = Currency(2);
    d.Prod.vUnCom = 5;
    d.Prod.vProd = Currency(10);
    // Items 5, 10 and so on up to 50 get a discount of 1.00, ten in all, matching the total
    // discount of 10.00.
    d.Prod.vDesc = i % 5 == 0 ? Currency(1) : Currency();
    d.Imposto.vItem12741 = Currency::FromRaw(5000);
  }
  cfe.Total.ICMSTot.vProd = Currency(500);
  cfe.Total.ICMSTot.vDesc = Currency(10);
  // 500.00 of products less 10.00 of discount.
  cfe.Total.vCFe = Currency(490);
  cfe.Total.vCFeLei12741 = Currency(25);
  auto& mp = *cfe.Pagto.New();
  mp.vMP = Currency(500);
  // A payment of 500.00 against 490.00 leaves 10.00 of change.
  cfe.Pagto.vTroco = Currency(10);
  cfe.InfAdic.infCpl = "Volte sempre";
}

// The extract is filled and the printer activated once, so the loop times only composing the bytes
// and writing them to the port.
void BM_ExtratoCFe50Itens(benchmark::State& state) {
  edoc::sat::TCFe cfe;
  CFe50Itens(cfe);
  platform::devices::TVUDaPosPrinter p;
  Impressora(p);
  edoc::print::TVUDaSATExtratoESCPOS extrato;
  extrato.SetPosPrinter(&p);
  for (auto _ : state) extrato.ImprimirExtrato(&cfe);
}
BENCHMARK(BM_ExtratoCFe50Itens)->Unit(benchmark::kMillisecond);

void BM_ExtratoCFe50ItensPDF(benchmark::State& state) {
  edoc::sat::TCFe cfe;
  CFe50Itens(cfe);
  testsupport::TempDir dir;
  edoc::print::TVUDaSATExtratoFortes extrato;
  extrato.SetPathPDF(dir.Path().string() + "/");
  // ImprimirExtrato is the same call as in the printer case; this filter selects PDF output.
  extrato.Filtro = edoc::sat::TVUDaSATExtratoFiltro::fiPDF;
  for (auto _ : state) extrato.ImprimirExtrato(&cfe);
}
BENCHMARK(BM_ExtratoCFe50ItensPDF)->Unit(benchmark::kMillisecond);

// Here the PDF is chosen by the method called, ImprimirDANFEPDF, and not by a filter as for the
// CF-e extract.
void BM_DANFCeNFCe50ItensPDF(benchmark::State& state) {
  edoc::nfe::TNFe nfe;
  NFCe50Itens(nfe);
  testsupport::TempDir dir;
  edoc::print::TDUZaZIvDANFCeFortes danfe;
  danfe.SetPathPDF(dir.Path().string() + "/");
  for (auto _ : state) danfe.ImprimirDANFEPDF(&nfe);
}
BENCHMARK(BM_DANFCeNFCe50ItensPDF)->Unit(benchmark::kMillisecond);

// Template loaded, eighteen tables filled, pages laid out and the PDF written, each time.
void BM_DANFEModeloNFCe50ItensPDF(benchmark::State& state) {
  edoc::nfe::TNFe nfe;
  NFCe50Itens(nfe);
  testsupport::TempDir dir;
  edoc::print::TDUZaZIvDANFEFR danfe;
  danfe.SetPathPDF(dir.Path().string() + "/");
  danfe.SetFastFile(LV_MODELO_DANFE_NFCE);
  danfe.ExibeCampoDePagamento = edoc::nfe::TdfInformacoesDePagamento::eipQuadro;
  // All four margins are set to zero before the loop, so every iteration lays out its pages with
  // the same settings.
  danfe.SetMargemSuperior(0);
  danfe.SetMargemInferior(0);
  danfe.SetMargemEsquerda(0);
  danfe.SetMargemDireita(0);
  for (auto _ : state) danfe.ImprimirDANFEPDF(&nfe);
}
BENCHMARK(BM_DANFEModeloNFCe50ItensPDF)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
