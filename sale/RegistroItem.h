// Item registration on the sale screen: the adjustment prefixes typed for the next item (free price,
// discount, surcharge), the product looked up by code, bar code or scale label, the new item row of
// the sale priced by the data module's rules, and its checks and write.
#pragma once

#include <cstdint>
#include <string>

namespace sale {

// Reads the product and quantity fields. Either records an adjustment for the next item, or leaves
// a new item row of Tdmv.cdsItsa in insert state (Tdma.lResposta true); refusals leave no row.
void RegistraItem();
// Checks the item row in insert or edit state and writes it with the sale in one transaction, which
// also reads the sale's totals into the header row (the sale is not read again). A committed item is
// shown as registered whatever fails after the commit; a refused or failed item leaves no row. An
// item whose commit got no answer (the server went away) waits, in verification, for the server.
// True when its last step was the reset of the input line (written, refused by the server, failed);
// false when a check refused the row or it waits for the server (the caller resets the input).
bool GravaItem();
// Before an item goes in: false (told on the operator line) while the server is lost and does not
// answer this try; an item in verification is settled first.
bool ServidorDisponivel();
// The key (GEN_NUMEROISA) the opening of sale venda took for its first item: that item uses it.
void ReservaPrimeiroItem(int64_t venda, int64_t numero);
// The message on the operator line, and the pending item row dropped.
void RecusaItem(const std::string& mensagem);

}  // namespace sale
