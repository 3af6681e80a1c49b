// Issuing the CF-e of the sale in hand through the SAT (or the MF-e): built, sent under the sale's
// session, recorded in the sale row and only then printed as its extract. A sale whose send may have
// reached the device without its answer being recorded (a lost answer, a refusal, a crash) is first
// asked about by its session: the CF-e the device issued for it is recorded and printed, and a new
// session is taken only when the device issued none, so a sale never gets two CF-e.
#pragma once

#include <functional>
#include <string>

#include "checkout/EmiteNFCe.h"

namespace checkout {

// Prints the credit-sale duplicate of the sale in hand (filled by the till's receipts); empty: none.
inline std::function<void()> ImprimeDuplicata;

// An issue names its steps to platform::rtl::PassoTeste: "cfe-montado", "cfe-enviando",
// "cfe-respondido", "cfe-gravado", "cfe-impresso".

// The terminal's marks of sends in progress: for each sale whose CF-e was sent and not yet recorded,
// the session it was sent under; beside the program (ExecFolder).
std::string ArquivoEnvioCFe();
// The same for cancellations: for each sale whose CF-e cancellation was sent and not yet recorded,
// the session it was sent under.
std::string ArquivoCancelamentoCFe();
// The session of the sale's cancellation marked as sent, 0 when none.
int SessaoCancelamentoEnviado(int venda);
// The sale's cancellation mark replaced by that session (0 removes it), written to the disk at once.
void MarcaCancelamentoCFe(int venda, int sessao);
// What a stopped run left in both files once its sale holds the outcome, dropped: a send mark whose
// sale, under the marked session, is no longer pending (issued, or cancelled while pending); a
// cancellation mark whose sale is recorded cancelled under the marked session. Marks of sales still
// waiting on the device stay, and so do lines that name no sale or a sale this database does not
// hold. A line goes by rewriting the file whole (written beside it, then renamed over it), so the
// other marks survive a kill. A failure leaves the marks as they were, told on the footer.
void DescartaMarcasConcluidas();

// The CF-e of the current sale of Tdmv.cdsSaia. True when the device issued it (answer 6000) and the
// sale row records it (state 2, key, number, cNF, date); then the extract is printed (a printer
// failure is told, the document stands), for a customer of the credit-sale profile the duplicate,
// and the end-of-sale display. False otherwise, with the device's answer left in the SAT component's Resposta: a
// refusal, a busy or malformed answer, a consultation that could not tell, a sale issued before
// ("CFe já Enviado ao Fisco. Núm. Doc: "), or a row that could not be written (the next issue
// records the CF-e the device holds). The build's, the device library's and the datasets' errors
// reach the caller.
bool EmiteCFe();

// The document of the sale in hand through the Integrador, by the terminal's emitter: "MFE" the
// CF-e on the MF-e, once its status answers it operational (10000), the answer's message on the
// operator line; "NFCE" the NFC-e (the emission form's contingency or not). True when the document
// was issued, the card vouchers then printed and confirmed; any other emitter does nothing and gives
// false. Sets Tdma.lResposta for the caller: the result, and for the NFC-e also true when the
// sale holds its key (the document exists although this call reported a failure). Errors of the MF-e
// path are caught and told ("Problemas com SAT/MFE. ..."): false.
bool EmiteViaIntegrador(const std::string& emissor);

// Where the device stands on the send marked for the pending sale in hand under its session: nothing
// marked, or the device holds nothing under it (unknown session, a refusal) -- NaoEncontrada; it
// issued the CF-e -- Autorizada, recorded now as the issue records it (registrada: the row written).
// Raises when the device cannot tell.
TSituacaoChave SituacaoSessaoEnviada(bool& registrada);

// A new session number (1 to 999999) in iNumeroSessao, which the SAT component takes for its next command.
int NovaSessao();
// A new session number for the sale in hand (iNumeroSessao and SDA_NUMEROSESSAO, written; a refused
// write is cancelled).
void NovaSessaoCFe();

}  // namespace checkout
