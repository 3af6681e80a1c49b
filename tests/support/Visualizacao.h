// Answers the preview window and the print dialog of platform/report as an operator does, and reads
// back what the tests' PDF printer printed (pdftotext, pdfinfo).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The screens the preview and the print dialog are shown on, as the program installs them (the
// helpers below install them too).
void InstalarTelas();

// What the operator saw in a preview.
struct TVisualizacaoVista {
  std::string caption;
  bool maximizada = false;
  // QPrintPreviewWidget::ZoomMode: 0 custom, 1 page width, 2 whole page.
  int zoom = -1;
  double fatorZoom = 0;
  int paginas = 0;
  // The page shown after first, next (as many times as there are pages), previous and last.
  std::vector<int> paginasVistas;
  // The save types offered (the dialog's filter), when saved.
  std::string filtroSalvar;
};

// Queues the answer to the next preview: reads it, pages through it, then (in this order, each when
// asked) saves it to salvarEm (by its extension), prints from it, and closes it.
void ResponderVisualizacao(TVisualizacaoVista& vista, bool imprimir = true, const std::string& salvarEm = "");

// Queues the answer to the next preview: prints from it, keeps the error told in the message box,
// checks that the preview stayed open, and closes it.
void ResponderVisualizacaoComErro(std::string& mensagem, bool* ficouAberta = nullptr);

// Answers still queued.
int RespostasPendentes();

// Queues the answer to the next print dialog: checks it is the print dialog, sets the copies (0 keeps
// them) and confirms it, or cancels it.
void ResponderDialogoImpressao(bool confirmar, int copias = 0, bool* mostrado = nullptr);

// Queues the answer to the next message box: keeps its text and presses its default button.
void ResponderMensagem(std::string& texto);

// Every print of the test goes to PDF files in a folder of the test (the tests' PDF printer).
class TImpressoraPDF {
 public:
  TImpressoraPDF();
  ~TImpressoraPDF();
  // The files printed so far, in order.
  std::vector<std::filesystem::path> Arquivos() const;
  // The queue each print asked for, and its copies.
  std::vector<std::string> Impressoras() const;
  std::vector<int> Copias() const;

 private:
  std::filesystem::path pasta_;
};

// The text of each page of a PDF (pdftotext, one string per page), and its number of pages.
std::vector<std::string> TextoPaginasPDF(const std::filesystem::path& pdf);
int PaginasPDF(const std::filesystem::path& pdf);

}  // namespace testsupport
