// Prepared pages on the machine's print system (CUPS, through Qt's print support) and in the modal
// preview window: the print dialog, the printer and copies chosen, pages placed on the sheets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/report/Relatorio.h"

class QDialog;

namespace platform::report {

// The screens the preview and the print dialog are shown on, installed by the program (the screen
// layer's, platform::vcl::TelasQt): a Qt dialog shown modally under a form name (returns its
// QDialog result), an error message, the choice of a file to save (filter "Name|*.ext|...").
struct TTelasImpressao {
  std::function<int(QDialog& dialogo, const std::string& nome, const std::string& caption, bool maximizado)> Executar;
  std::function<void(const std::string& texto)> Erro;
  std::function<bool(const std::string& filtro, std::string& arquivo)> Salvar;
};
void DefinirTelasImpressao(TTelasImpressao telas);

// Prints the pages; false when the operator abandoned the print dialog. Raises platform::rtl::Exception
// with the reason, nothing printed, when there is no such printer (or no default one), when its queue
// is stopped or refuses jobs, or when the print system refuses the job.
bool ImprimirPaginas(const TPaginas& paginas, const TOpcoesImpressao& opcoes);

// The modal preview (form "frmVisualizar", maximised unless told otherwise): first, previous, next and
// last page, zoom, page width, whole page, print (through ImprimirPaginas; a failure is told to the
// operator and the preview stays), save (PDF, and CSV where asked), close (Esc). True when the pages
// were printed from it. Raises platform::rtl::Exception when there is no screen to show it on.
bool VisualizarPaginas(const TPaginas& paginas, const TOpcoesVisualizacao& opcoes);

// The reason a queue is not printing ("" when it is ready): missing, stopped or refusing jobs.
std::string ProblemaImpressora(const std::string& nome);

namespace test {

// From now on every print of this process is written as a PDF into the folder (the PDF printer of
// the tests) instead of going to the print system; the print dialog still shows where asked.
void ImprimirEmPDF(const std::string& pasta);
struct TImpressaoPDF {
  std::string Arquivo;
  std::string Impressora;  // the queue asked for
  int Copias = 1;
};
const std::vector<TImpressaoPDF>& ImpressoesPDF();

}  // namespace test

}  // namespace platform::report
