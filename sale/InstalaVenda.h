// The sale's part of the main screen: its operation codes, item path and keys in the main screen's
// registry, the quantity field, the items grid on the sale's items, the scale switched on once the
// screen is shown, and the hooks the main screen asks the sale (the pending sale reopened at login,
// the datasets a failed write undoes).
#pragma once

namespace foundation {
class TfPrincipal;
}

namespace sale {

// Called once by app/ after the main screen is made. Codes another layer registered first are left to it.
void InstalaVenda(foundation::TfPrincipal& principal);

// At login: the user's pending sale of the date in that store reopened as the sale in hand; true when
// it holds an item.
bool ReabreVendaPendente(int loja, int usuario, double data);

}  // namespace sale
