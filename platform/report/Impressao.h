// Prepared pages on the machine's print system (CUPS, through Qt's print support) and in the modal
// preview window: the print dialog, the printer and copies chosen, pages placed on the sheets.
#pragma once

#include <string>
#include <vector>

#include "platform/report/Relatorio.h"

namespace platform::report {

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
