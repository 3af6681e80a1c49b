// The till listings' fixture: the till's fixture with the listings' data module and operations
// installed, a second store, and the movements of two users and two stores on the working day and on
// a day before it (kinds V, U, R, F, S, E, X over classes 1, 2 and 4, and a sale of a form the
// terminal's payment forms leave out). Prints go to the tests' PDF printer.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tests/support/Substitutos.h"
#include "tests/support/Visualizacao.h"
#include "tests/till/MovimentosTeste.h"
#include "till/TdmRela.h"

namespace tilltest {

class ListagensTeste : public MovimentosTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A movement: user, store, form, day (SQL), direction, kind, value and history (texts).
  static void M(int usuario, int loja, int forma, const std::string& dia, const char* tipo, const char* tipoDoc,
                const char* valor, const std::string& historico);
  // Logs in user 2 (BEATRIZ, restricted, store 1) or 1 (the free supervisor).
  static void LogaRestrita();
  static void LogaLivre();

  // The working date as printed.
  static std::string Hoje();
  // A golden text of tests/fixtures/till, with "{HOJE}" made the working date and "{RELOGIO}" the
  // clock's day.
  static std::string Esperado(const std::string& arquivo);

  // Answers the next preview as the operator does: paged through, printed (to the tests' PDF printer)
  // and, with planilha, saved as a spreadsheet first.
  static void RespondeVisualizacao(bool planilha = false);
  static inline testsupport::TVisualizacaoVista vista_;
  // The PDF printed from the preview: its text (pdftotext -layout), the file copied to
  // artifacts/till/<nome>.pdf (and the spreadsheet saved to <nome>.csv); "" when nothing was printed.
  std::string PdfAberto(const std::string& nome);

  // The values of the analytic report's summary boxes in prepared page text, by "box|label"
  // ("RESUMO DO CAIXA|TOTAL ENTRADAS:" -> "250,00").
  static std::map<std::string, std::string> Caixas(const std::string& texto);

  static inline till::TdmRela* rela_ = nullptr;
  std::unique_ptr<testsupport::TProgramasSubstitutos> programas_;
  std::unique_ptr<testsupport::TImpressoraPDF> impressora_;
};

}  // namespace tilltest
