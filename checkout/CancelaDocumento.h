// Undoing a sale after the fact, by a supervisor's release: 02* cancels the issued NFC-e at the
// authority (cancellation event) or the CF-e through the SAT or MF-e, chosen by the sale's document
// species; 30* cancels a sale never issued, in the database only. Either way the sale's stock comes
// back and its receivables are cancelled.
//
// A cancellation the authority or the device accepted is recorded in the sale row first (state 3,
// the cancellation's data, the stock and receivables marked as still to return) and never written
// back as issued; the stock and receivables follow in a transaction of their own. When they fail, a
// blocking message says so and the next 02* on that sale returns them (after the release, with
// nothing sent again).
#pragma once

#include <string>

namespace checkout {

// 02*: the sale in hand (Tdmv.cdsSaia).
void CancelaDocumento();
// 30*: the pending sale in hand. A sale whose NFC-e was sent before is asked about at the authority
// first, one whose CF-e send is marked on the device by its session: a document held is recorded (and
// left to 02*), nothing changed when it cannot be asked; a sale the authority or device does not hold is
// cancelled with CSD_CODIGO 0 while it holds an NFC-e number (23* voids the number and sets 5), with 5
// when it holds none.
void CancelaCupomPendente();
// The receivables of the sale cancelled through G_FIN_CONTASRECEBER (in the caller's transaction);
// a failure clears Tdma.lResposta and leaves the database's text in uFuncoes::sMensagemErro.
void CancelaContasReceber(int SDA_NUMERO, int FIN_NUMERO, const std::string& TIPO);

// The justification of a fiscal cancellation: 15 to 255 characters once trimmed.
bool JustificativaValida(const std::string& texto);

}  // namespace checkout
