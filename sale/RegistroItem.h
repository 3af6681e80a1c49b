// Item registration on the sale screen: the adjustment prefixes typed for the next item (free price,
// discount, surcharge), the product looked up by code, bar code or scale label, the new item row of
// the sale priced by the data module's rules, and its checks and write.
#pragma once

#include <string>

namespace sale {

// Reads the product and quantity fields. Either records an adjustment for the next item, or leaves
// a new item row of Tdmv.cdsItsa in insert state (Tdma.lResposta true); refusals leave no row.
void RegistraItem();
// Checks the item row in insert or edit state and writes it with the sale; the sale is then read
// back with its totals. A refused or failed item leaves no row.
void GravaItem();
// The message on the operator line, and the pending item row dropped.
void RecusaItem(const std::string& mensagem);

}  // namespace sale
