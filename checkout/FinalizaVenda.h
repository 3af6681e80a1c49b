// Closing the sale on the sale screen (F6): one payment line per press through the payment screen,
// the card transaction of a TEF line and the Integrador's payment messages, and, in the press that
// pays the rest (or on a sale already paid whose document failed before), the fiscal document of the
// terminal's emitter, the card vouchers that waited for it, and the drawer or the change.
#pragma once

#include <functional>
#include <string>

namespace foundation {
class TfPrincipal;
}

namespace checkout {

// A press names its steps to platform::rtl::PassoTeste: "f6-linha" a line saved by the payment
// screen, "f6-confirmada" the line confirmed or its card transaction done, "f6-emitida" the document
// issued, "f6-comprovantes" the card vouchers printed and confirmed.

// The remaining balance (uFuncoes::nSaldoRestante: the sale's net total less its confirmed lines) and
// the TEF sub-total (nSubTotalTef: the net total less the confirmed lines not paid through TEF);
// "Modo Pagamento" and "Saldo Restante: " with the balance on the operator line.
void CalculaSaldoRestante();

// F6 on the sale in hand, once the sale screen's own checks passed. Every path ends with the sale
// screen enabled and input unlocked, also when a step raises (the error then reaches the
// application's display); the sale's rows keep what each step wrote.
void FinalizaVenda();

// The closing's part of the main screen: F6, "11*" (the drawer by a supervisor's release), the grid
// of the sale's payment lines, the Integrador's default keys from Endereco.ini beside the program and
// the fiscal answers the issuing code asks for. Called once by app/ after the issuing parts'
// installers.
void InstalaFinalizacao(foundation::TfPrincipal& principal);

}  // namespace checkout
