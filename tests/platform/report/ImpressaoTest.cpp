// The preview window and printing: paged through and printed to the tests' PDF printer, the print
// dialog only when asked, pages placed on sheets, copies, and the printers that cannot print.
#include "platform/report/Impressao.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "platform/report/Relatorio.h"
#include "platform/rtl/Exception.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/Visualizacao.h"

namespace {

using namespace platform::report;
namespace fs = std::filesystem;

// Seven records, three to an A6 page: three pages.
struct TRegistros {
  TRelatorio r{"registros"};
  TRegistros() {
    r.LarguraPapelMm = 105;
    r.AlturaPapelMm = 148;
    r.Titulo = "Registros";
    r.OnDataRecord = [](int rec) { return rec <= 7; };
    auto* det = r.CriarBanda("det", TTipoBanda::btDetalhe);
    det->Height = 150;
    auto* rotulo = det->Criar<TRotulo>("rotulo");
    rotulo->AutoSize = true;
    rotulo->Font.Altura = 16;
    det->BeforePrint = [this, rotulo](TControle&, bool&) { rotulo->Caption = "Registro " + std::to_string(++n); };
  }
  int n = 0;
};

bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

TEST(Impressao, PreviewPagesThroughAndPrintsToThePrinterAsked) {
  testsupport::TImpressoraPDF impressora;
  TRegistros a;
  a.r.Impressora.Nome = "Laser";
  a.r.Impressora.Copias = 2;
  a.r.Zoom = TZoomVisualizacao::zvLarguraPagina;
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista);
  EXPECT_TRUE(a.r.Visualizar());
  EXPECT_EQ(testsupport::RespostasPendentes(), 0);

  EXPECT_EQ(vista.caption, "Registros");
  EXPECT_TRUE(vista.maximizada);
  EXPECT_EQ(vista.zoom, 1);  // page width
  EXPECT_EQ(vista.paginas, 3);
  EXPECT_EQ(vista.paginasVistas, (std::vector<int>{1, 2, 3, 3, 2, 3}));

  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  EXPECT_EQ(impressora.Impressoras(), std::vector<std::string>{"Laser"});
  // The tests' printer makes no copies of its own: both are in the file, in order.
  const auto paginas = testsupport::TextoPaginasPDF(impressora.Arquivos()[0]);
  ASSERT_EQ(paginas.size(), 6u);
  for (int copia = 0; copia < 2; ++copia) {
    EXPECT_TRUE(Contem(paginas[copia * 3 + 0], "Registro 1") && Contem(paginas[copia * 3 + 0], "Registro 3"));
    EXPECT_FALSE(Contem(paginas[copia * 3 + 0], "Registro 4"));
    EXPECT_TRUE(Contem(paginas[copia * 3 + 1], "Registro 4"));
    EXPECT_TRUE(Contem(paginas[copia * 3 + 2], "Registro 7"));
  }
}

TEST(Impressao, PreviewClosedWithoutPrintingPrintsNothing) {
  testsupport::TImpressoraPDF impressora;
  TRegistros a;
  a.r.Zoom = TZoomVisualizacao::zvPercentual;
  a.r.ZoomPercentual = 90;
  a.r.VisualizacaoMaximizada = false;
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista, false);
  EXPECT_FALSE(a.r.Visualizar());
  EXPECT_FALSE(vista.maximizada);
  EXPECT_EQ(vista.zoom, 0);
  EXPECT_NEAR(vista.fatorZoom, 0.9, 0.001);
  EXPECT_TRUE(impressora.Arquivos().empty());
}

TEST(Impressao, ThePrintDialogShowsOnlyWhenAskedAndCancelPrintsNothing) {
  testsupport::TImpressoraPDF impressora;
  TRegistros a;
  // Strict modal screens: a dialog nobody asked for would fail here.
  ASSERT_TRUE(a.r.Imprimir());
  ASSERT_EQ(impressora.Arquivos().size(), 1u);

  a.r.MostrarDialogoImpressao = true;
  bool mostrado = false;
  testsupport::ResponderDialogoImpressao(false, 0, &mostrado);
  EXPECT_FALSE(a.r.Imprimir());
  EXPECT_TRUE(mostrado);
  EXPECT_EQ(impressora.Arquivos().size(), 1u);

  testsupport::ResponderDialogoImpressao(true, 3);
  EXPECT_TRUE(a.r.Imprimir());
  ASSERT_EQ(impressora.Arquivos().size(), 2u);
  EXPECT_EQ(impressora.Copias()[1], 3);
  EXPECT_EQ(testsupport::PaginasPDF(impressora.Arquivos()[1]), 9);

  // From the preview the dialog comes before the print too.
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista);
  testsupport::ResponderDialogoImpressao(true);
  EXPECT_TRUE(a.r.Visualizar());
  EXPECT_EQ(impressora.Arquivos().size(), 3u);
}

TEST(Impressao, PagesGoOntoTheSheetsAsTheModeSays) {
  testsupport::TImpressoraPDF impressora;
  TRegistros a;
  ASSERT_TRUE(a.r.Preparar());
  struct Caso {
    TModoFolhas modo;
    int porFolha;
    int folhas;
    std::vector<std::string> primeiraFolha;
  } casos[] = {
      {TModoFolhas::mfPagina, 1, 3, {"Registro 1"}},
      {TModoFolhas::mfEscala, 2, 2, {"Registro 1", "Registro 4"}},
      {TModoFolhas::mfEscala, 4, 1, {"Registro 1", "Registro 4", "Registro 7"}},
      // Two A6 pages fit one below another on an A4 sheet.
      {TModoFolhas::mfJuntar, 1, 2, {"Registro 1", "Registro 4"}},
      {TModoFolhas::mfDividir, 1, 3, {"Registro 1"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.modo) * 10 + c.porFolha);
    TOpcoesImpressao o;
    o.Folhas = c.modo;
    o.PaginasPorFolha = c.porFolha;
    o.Titulo = "folhas";
    ASSERT_TRUE(ImprimirPaginas(a.r.Paginas(), o));
    const auto paginas = testsupport::TextoPaginasPDF(impressora.Arquivos().back());
    ASSERT_EQ(static_cast<int>(paginas.size()), c.folhas);
    for (const auto& t : c.primeiraFolha) EXPECT_TRUE(Contem(paginas[0], t)) << paginas[0];
  }
  // A page taller than the sheet is cut in sheet-sized pieces.
  TPaginas alta(1);
  alta[0].LarguraMm = 210;
  alta[0].AlturaMm = 500;
  TOpcoesImpressao o;
  o.Folhas = TModoFolhas::mfDividir;
  ASSERT_TRUE(ImprimirPaginas(alta, o));
  EXPECT_EQ(testsupport::PaginasPDF(impressora.Arquivos().back()), 2);
}

TEST(Impressao, PreviewSavesAsPdfOrSpreadsheetWhereOffered) {
  TRegistros a;
  testsupport::TempDir dir;
  a.r.SalvarPlanilha = true;
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista, false, (dir / "registros.csv").string());
  EXPECT_FALSE(a.r.Visualizar());
  // PDF first, as the default save type.
  EXPECT_EQ(vista.filtroSalvar, "Arquivo PDF");
  EXPECT_TRUE(Contem(testsupport::ReadFile(dir / "registros.csv"), "Registro 7\r\n"));

  TRegistros b;
  testsupport::TVisualizacaoVista outra;
  testsupport::ResponderVisualizacao(outra, false, (dir / "registros").string());
  b.r.Visualizar();
  const auto paginas = testsupport::TextoPaginasPDF(dir / "registros.pdf");
  ASSERT_EQ(paginas.size(), 3u);
  EXPECT_TRUE(Contem(paginas[2], "Registro 7"));
}

TEST(Impressao, APrinterThatCannotPrintIsToldWithItsReason) {
  TRegistros a;
  // No print system answers in the test's sandbox: no queue is there.
  a.r.Impressora.Nome = "NaoExiste";
  EXPECT_RAISES(a.r.Imprimir(), platform::rtl::Exception, "Erro ao imprimir: Impressora NaoExiste não encontrada");
  EXPECT_EQ(ProblemaImpressora("NaoExiste"), "Impressora NaoExiste não encontrada");

  // From the preview the operator reads why, and the preview stays open.
  std::string mensagem;
  bool aberta = false;
  testsupport::ResponderVisualizacaoComErro(mensagem, &aberta);
  EXPECT_FALSE(a.r.Visualizar());
  EXPECT_EQ(mensagem, "Erro ao imprimir: Impressora NaoExiste não encontrada");
  EXPECT_TRUE(aberta);
}

}  // namespace
