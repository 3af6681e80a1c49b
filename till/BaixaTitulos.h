// Settling a customer's receivables at the counter (F5 of the sale screen): the checks of the
// terminal, the selection and payment screens, the card lines through TEF, the settlement of the
// batch in one transaction, the receipt and the drawer.
#pragma once

#include <functional>
#include <string>

namespace foundation {
class TfPrincipal;
}

namespace till {

// F5: nobody logged in, a sale in hand, a terminal that only sells, a till the check "V" refuses or
// a cash balance above store profile 359 stop it with their messages. Otherwise the selection screen
// (right 199) and, once a payment is confirmed, its card lines, then the discount's audit line and
// GravaBaixaTitulos in one transaction; the card vouchers are confirmed only after the commit, and a
// declined card or a failed settlement undoes the pending cards and settles nothing. Then the
// receipt of the batch and, with GAVETA "SIM", the drawer.
void actBaixaTitulosExecute();

// G_CAIXA for the payment record Tdmv.cdsFina and sTitulosSelecionados, inside the main screen's
// transaction; lote is the receipt batch (0: the next of GEN_LOTEREC), left in iRetorno. The
// procedure's refusal reaches the caller.
void GravaBaixaTitulos(const std::string& tipo, int lote = 0);

// Whether the receipt batch named by a card transaction's reference ("R:<customer>:<form>:<user>:
// <batch>") was settled: its till rows are in the database.
bool ReciboQuitado(const std::string& referencia);

// F5 names its steps to platform::rtl::PassoTeste: "f5-aprovado" (every card line approved),
// "f5-gravado" (the batch written, not committed), "f5-quitado" (committed, the cards not confirmed
// yet).

// F5 on the sale screen and checkout's hook that asks whether a receipt card left pending by a crash
// belongs to a settled batch; app/ calls it after the till's other installers.
void InstalaBaixas(foundation::TfPrincipal& principal);

}  // namespace till
