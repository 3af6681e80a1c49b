// The till listings on the sale screen: "20*" the listing as a report in a PDF preview, "19*" the
// till summaries on the receipt printer.
#pragma once

namespace foundation {
class TfPrincipal;
}

namespace till {

// Registers "19*" (after the till check for selling and profile 103) and "20*" (after the till
// check), each resetting the input line afterwards; app/ calls it after the till's other installers.
void InstalaListagens(foundation::TfPrincipal& principal);

}  // namespace till
