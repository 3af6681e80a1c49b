// The till's operations on the sale screen: the codes of withdrawals and supplies ("16*"), their
// reversal ("06*"), the re-print of a till receipt ("21*") and the payment booklet ("22*"), the
// "Caixas" tab of the search page, and the credit-sale duplicate the CF-e issue prints.
#pragma once

namespace foundation {
class TfPrincipal;
}

namespace till {

// Registers the codes (each resets the input line afterwards), places the "Caixas" tab on the
// screen's search page, fills checkout's duplicate hook and the till core's hook that prints a
// movement written after it waited for the server; app/ calls it after the closing's installers.
void InstalaMovimentos(foundation::TfPrincipal& principal);

}  // namespace till
