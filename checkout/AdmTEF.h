// The TEF operations the operator types in the product field: the manager's administrative menu
// (60*), the cancellation of an earlier card transaction (61*), the manager brought forward (62*),
// the pending transactions cancelled (08*, 63*), confirmed (64*) or printed (65*), and the card mode
// (66*, 67*).
#pragma once

#include <string>

namespace foundation {
class TfPrincipal;
}

namespace checkout {

void ExecutaAdmTEF();
// "V": the current TEFSDA row of the sale on the screen; "R": a receipt transaction of the day
// picked from the receipt TEF list.
void CancelaCartaoTEF();
void AtivaGPTEF();
void CancelaTEFPendente();
// "T": TEF started, card payments (sale and receipts) through TEF, light on; otherwise through POS
// machines or by hand, light off.
void DefineModoCartao(const std::string& modo);

// The receipt TEF list of a day and store into Tdmp.cdsPesqTefc.
void AbrePesquisaTefc(double data, int loja);

// The TEF part of the main screen: its elements, the component's settings and events, the TEF start
// and the operation codes. Called once by app/ after the sale's installer.
void InstalaTEF(foundation::TfPrincipal& principal);

}  // namespace checkout
