// The cash drawer on the receipt printer and the end-of-sale display: the drawer opened by a
// supervisor's release (11*) or by a caller that holds its own, opened without condition, and the
// change to hand over shown when the drawer does not open by itself.
#pragma once

#include <string>

// TrocoVenda, the change of the sale being closed.
#include "checkout/EmiteNFCe.h"

namespace checkout {

// "M": a supervisor holding right 201 releases it (TfSenha10, for an operator holding right 199);
// any other mode takes the answer the caller left in Tdma.lResposta. Without a release "USUÁRIO sem
// acesso!" and no printer command. The printer's errors reach the caller.
void AcionaGaveta(const std::string& modo);
// The drawer's opening command, with no condition.
void AbreGaveta();
// "Caixa Livre..." and the status "Efetue o Troco de " + the change (the product banner when there
// is none); the change goes back to 0.
void MostraTroco();

}  // namespace checkout
