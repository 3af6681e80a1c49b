// The till listing on the receipt printer ("19*"): after a supervisor's release the operator picks
// the model (1 analytic, 2 synthetic) and, a free user, the period and the user; the analytic
// summary by payment-form class or the synthetic one per payment form is printed as 48-column text
// ending in a full cut.
#pragma once

#include <string>

namespace till {

// "19*" (the caller checked the till for selling and profile 103): profile 103, the release of right
// 164, the model asked in the input box, then GeraListagemCaixa.
void ListaCaixaTexto();

// The choices after the model ("1" analytic, "2" synthetic, anything else does nothing): a restricted
// user gets its own movements of its own store on the working date; a free user is asked the start
// and end dates and the user (empty: every user of the logged store). A user code that is not a whole
// number is refused before any query runs. The queries run, nSaldoAnterior is set, and the summary
// prints when rows came back.
void GeraListagemCaixa(const std::string& modelo);

// The analytic summary of dmRela->cdsCaix01 (open, on its first row) on the receipt printer, with the
// four texts in the header and the period line as they are. Printer errors pass through after
// nothing was stored.
void ResumoCaixa(const std::string& usuario, const std::string& nome, const std::string& de,
                 const std::string& ate);
// The synthetic summary of dmRela->cdsCaix03 (open) on the receipt printer.
void ResumoCaixaSintetico(const std::string& usuario, const std::string& nome, const std::string& de,
                          const std::string& ate);

// The texts the two summaries print (lines joined by line feeds, without the cut).
std::string TextoResumoCaixa(const std::string& usuario, const std::string& nome, const std::string& de,
                             const std::string& ate);
std::string TextoResumoCaixaSintetico(const std::string& usuario, const std::string& nome, const std::string& de,
                                      const std::string& ate);

}  // namespace till
