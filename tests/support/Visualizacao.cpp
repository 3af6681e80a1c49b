/*
 * Answers modal windows by queuing handlers with AnswerNextModal. A queue call returns at once,
 * and its handler runs later, when the code under test opens the window. The handlers find Qt
 * widgets and actions by object name and write what they read through references, so the caller's
 * variables must live until the answer is consumed. Queuing installs the Qt screens first, so a
 * test needs no setup call of its own. The other half reads prints back: the PDF printer's list
 * gives files, queues and copies, and pdftotext and pdfinfo give the contents.
 */
#include "tests/support/Visualizacao.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QWidget>

#include <stdexcept>

#include "platform/report/Impressao.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TelasQt.h"
#include "platform/vcl/Testing.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace vcl = platform::vcl;

namespace {

// A missing action raises an error, so a renamed button fails the test instead of being skipped.
// Whatever window the action opens modally opens inside trigger(), so its answer has to be queued
// before this call.
void Acionar(vcl::TForm& f, const char* nome) {
  auto* a = f.Widget()->findChild<QAction*>(nome);
  if (!a) throw std::runtime_error(std::string("ação não encontrada: ") + nome);
  a->trigger();
}

}  // namespace

void InstalarTelas() { platform::report::DefinirTelasImpressao(vcl::TelasQt<platform::report::TTelasImpressao>()); }

void ResponderVisualizacao(TVisualizacaoVista& vista, bool imprimir, const std::string& salvarEm) {
  InstalarTelas();
  // The plain arguments are captured by value because this call has returned by the time the
  // window opens; only vista is a reference.
  vcl::test::AnswerNextModal([&vista, imprimir, salvarEm](vcl::TForm& f) {
    EXPECT_EQ(f.Name(), "frmVisualizar");
    vista.caption = f.Caption();
    vista.maximizada = f.Widget()->windowState() & Qt::WindowMaximized;
    auto* quadro = f.Widget()->findChild<QPrintPreviewWidget*>("previa");
    if (!quadro) throw std::runtime_error("visualização sem páginas");
    vista.zoom = static_cast<int>(quadro->zoomMode());
    vista.fatorZoom = quadro->zoomFactor();
    vista.paginas = quadro->pageCount();
    // Starts at the first page so the record doesn't depend on where the preview opened. It ends
    // with paginas + 3 entries: with 3 pages and a next button that stops at the last, 1, 2, 3, 3,
    // 2, 3.
    Acionar(f, "acPrimeira");
    vista.paginasVistas.push_back(quadro->currentPage());
    for (int i = 0; i < vista.paginas; ++i) {
      Acionar(f, "acProxima");
      vista.paginasVistas.push_back(quadro->currentPage());
    }
    Acionar(f, "acAnterior");
    vista.paginasVistas.push_back(quadro->currentPage());
    Acionar(f, "acUltima");
    vista.paginasVistas.push_back(quadro->currentPage());
    if (!salvarEm.empty()) {
      // Queued here, just before acSalvar, because the save dialog runs inside that trigger and
      // would otherwise find no answer.
      vcl::test::AnswerNextModal([&vista, salvarEm](vcl::TForm& s) {
        EXPECT_EQ(s.Name(), "SaveDialog");
        vista.filtroSalvar = vcl::test::Find<vcl::TComboBox>(s, "cbFiltro").Text();
        vcl::test::Find<vcl::TEdit>(s, "FileName").SetText(salvarEm);
        vcl::test::Find<vcl::TButton>(s, "OK").Click();
      });
      Acionar(f, "acSalvar");
    }
    // No answer to a print dialog is queued here; a test whose print opens one queues it itself.
    if (imprimir) Acionar(f, "acImprimir");
    Acionar(f, "acFechar");
  });
}

void ResponderVisualizacaoComErro(std::string& mensagem, bool* ficouAberta) {
  InstalarTelas();
  vcl::test::AnswerNextModal([&mensagem, ficouAberta](vcl::TForm& f) {
    EXPECT_EQ(f.Name(), "frmVisualizar");
    ResponderMensagem(mensagem);
    Acionar(f, "acImprimir");
    // Read before acFechar: a result still at mrNone means the failed print did not end the
    // preview.
    if (ficouAberta) *ficouAberta = f.ModalResult() == vcl::mrNone;
    Acionar(f, "acFechar");
  });
}

int RespostasPendentes() { return vcl::test::PendingAnswers(); }

void ResponderDialogoImpressao(bool confirmar, int copias, bool* mostrado) {
  InstalarTelas();
  vcl::test::AnswerNextModal([confirmar, copias, mostrado](vcl::TForm& f) {
    EXPECT_EQ(f.Name(), "frmImprimir");
    auto* d = f.Widget()->findChild<QPrintDialog*>("dialogoImpressao");
    if (!d) throw std::runtime_error("diálogo de impressão não encontrado");
    // Only ever set to true, so the caller starts it at false to learn whether the dialog came up.
    if (mostrado) *mostrado = true;
    if (!confirmar) {
      d->reject();
      return;
    }
    d->accept();
    // Set on the printer after accept(), so the dialog's own copies field cannot overwrite it.
    if (copias > 0) d->printer()->setCopyCount(copias);
  });
}

void ResponderMensagem(std::string& texto) {
  InstalarTelas();
  vcl::test::AnswerNextModal([&texto](vcl::TForm& f) {
    EXPECT_TRUE(f.IsStandardDialog());
    texto = vcl::test::Find<vcl::TLabel>(f, "Message").Caption();
    // The result is set directly and no button is clicked, so the box ends with mrOk whatever
    // buttons it shows.
    f.SetModalResult(vcl::mrOk);
  });
}

// The folder name is fixed and create_directories accepts one that already exists. Arquivos()
// reads the printer's list, not the folder, so other files lying there are not counted.
TImpressoraPDF::TImpressoraPDF() {
  InstalarTelas();
  pasta_ = std::filesystem::temp_directory_path() / "impressora-pdf";
  std::filesystem::create_directories(pasta_);
  platform::report::test::ImprimirEmPDF(pasta_.string());
}

TImpressoraPDF::~TImpressoraPDF() { platform::report::test::ImprimirEmPDF(""); }

// This list, Impressoras() and Copias() walk the same ImpressoesPDF() list, so one index means the
// same print in all three.
std::vector<std::filesystem::path> TImpressoraPDF::Arquivos() const {
  std::vector<std::filesystem::path> r;
  for (const auto& i : platform::report::test::ImpressoesPDF()) r.emplace_back(i.Arquivo);
  return r;
}

std::vector<std::string> TImpressoraPDF::Impressoras() const {
  std::vector<std::string> r;
  for (const auto& i : platform::report::test::ImpressoesPDF()) r.push_back(i.Impressora);
  return r;
}

std::vector<int> TImpressoraPDF::Copias() const {
  std::vector<int> r;
  for (const auto& i : platform::report::test::ImpressoesPDF()) r.push_back(i.Copias);
  return r;
}

std::vector<std::string> TextoPaginasPDF(const std::filesystem::path& pdf) {
  std::vector<std::string> paginas;
  const std::string texto = RunProgramOrThrow({"pdftotext", "-layout", pdf.string(), "-"});
  std::size_t inicio = 0;
  // pdftotext ends each page with a form feed: "A\fB\f" gives "A" and "B". A blank page still gets
  // its entry, which keeps index i on page i + 1.
  for (std::size_t i = 0; i < texto.size(); ++i)
    if (texto[i] == '\f') {
      paginas.push_back(texto.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  // Text after the last form feed counts as a page only when it holds more than spaces and
  // newlines.
  if (inicio < texto.size() && texto.find_first_not_of(" \n", inicio) != std::string::npos)
    paginas.push_back(texto.substr(inicio));
  return paginas;
}

int PaginasPDF(const std::filesystem::path& pdf) {
  const std::string info = RunProgramOrThrow({"pdfinfo", pdf.string()});
  const auto i = info.find("Pages:");
  if (i == std::string::npos) throw std::runtime_error("pdfinfo sem páginas: " + pdf.string());
  // Skips the 6 characters of "Pages:"; stoi passes over the padding and stops at the line end.
  return std::stoi(info.substr(i + 6));
}

}  // namespace testsupport
