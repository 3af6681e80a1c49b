// Card payments of the sale screen through the TEF component: its set-up from the TEF settings, the
// card transaction of the payment line being paid, the TEF rows of the sale (TEFSDA) or of a
// receivables receipt (TEFCXA) written when the component confirms a transaction, the transactions
// a crash left pending resolved at the next start, and the card data copied into a payment line.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/Currency.h"

namespace platform::devices {
class TVUDaTEFD;
class TVUDaTEFDResp;
class TVUDaTEFDRespostasPendentes;
}

namespace checkout {

// The transaction in progress: "V" it belongs to the sale, "R" to a receivables receipt.
inline std::string OrigemTEF = "V";
inline platform::rtl::Currency ValorTEF;
// The operator pressed "CancelarResp" during a wait.
inline bool CancelarRespostaTEF = false;
// Text written into field 777 of every card request (SELVINT.INI [TEF] CAMPO777).
inline const char* const kTextoCampo777Padrao = "ZJUEX EFKHJLDI";
inline std::string sTextoCampo777 = kTextoCampo777Padrao;

// The receivables receipt of a pending receipt transaction (its reference, see ReferenciaTEF) is
// settled: its transaction is confirmed at the next start, otherwise undone. Filled by the
// receivables screens; empty: never settled.
inline std::function<bool(const std::string& referencia)> ReciboQuitado;

// The main screen's component.
platform::devices::TVUDaTEFD& VUDaTEFD1();
// sModeloTef as a number (1 when it is not one).
int NumeroGerenciadorTEF();
// What the component keeps with the next transactions: "V:<sale>" for the sale in hand,
// "R:<customer>:<form>:<user>" for a receipt (the settlement adds ":<batch>", which the card's TEFCXA
// row then carries).
std::string ReferenciaTEF();

// Sets the component up from the TEF settings and starts the configured manager (1 or 4): "TEF
// Inicializado" with the light on, or "TEF não inicializado" with it off; other managers: light off.
void InicializaTEF();
// The card transaction of the current payment line of Tdmv.cdsFisa (the line being paid): approved,
// the line takes the newest pending NSU and "S", every other "N" line becomes "S" and the card's
// TEFSDA row is written (the document built before the confirmation needs it); otherwise
// every "N" line is deleted from the database at once. An error of the component is raised after
// the lines are dealt with.
void EfetuaCartaoTEF(bool lFinalizando = true);
// The component's confirmations: one TEFSDA or TEFCXA row per new transaction (refused ones "R"),
// the row of a cancelled transaction marked "C". A transaction already recorded (a confirmation
// told again after a restart) writes nothing.
void VUDaTEFD1DepoisConfirmarTransacoes(platform::devices::TVUDaTEFDRespostasPendentes& RespostasPendentes);
// Transactions a crash left pending: a sale's card is confirmed when its sale is issued, or when the
// document it sent (the NFC-e's key, the CF-e's marked session) is held by the authority or the
// device, which is asked first and the document recorded; also when it cannot be asked (the next F6
// asks again before issuing). A receipt's card when the receipt is settled; cancellations and
// administrative operations always; the others are undone, their payment lines removed; the operator
// is told.
void VUDaTEFD1TransacoesPendentesAoIniciar(platform::devices::TVUDaTEFDRespostasPendentes& RespostasPendentes);
// The pending card transactions undone at the manager; the cards of a pending sale leave it first
// (their TEFSDA rows and payment lines). A sale that sent its document is asked about first, as at
// the restart: one the authority or the device holds is recorded and its cards confirmed instead;
// when it cannot be asked, nothing is undone and false is returned (the operator told).
bool DesfazCartoesPendentes();
// The card data of the current payment line's TEFSDA row (same sale, NSU) copied into the line; the
// row takes the line's payment form when they differ.
void CopiaCartaoParaPagamento();

}  // namespace checkout
