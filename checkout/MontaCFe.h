// The CF-e of the sale in hand for the SAT or MF-e device: the SAT component's document rebuilt from
// the sale's rows (buyer, delivery, items with their taxes, totals, payments and the consumer's
// additional information) and written, in the form the point of sale sends, into the send memo.
#pragma once

#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"

namespace checkout {

// A sale that cannot make a CF-e (its store is not in the local stores, a tax code outside its
// table); the text names the store or the item. Raised before anything reaches the device.
class ECFeVenda : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// ICMS base and ICMS of the last CF-e built (4 decimals), written into the sale row when it is issued.
inline platform::rtl::Currency TotalBaseCalculoCFe;
inline platform::rtl::Currency TotalICMSCFe;

// The item's GTIN for the CF-e, "" when it has none: the product code's digits when they are a GTIN
// with a right check digit, else the bar code's digits when they are one. A wrong check digit is
// never corrected (a corrected code would be another product's).
std::string GTINDoProdutoCFe(const std::string& proCodigo, const std::string& proCodigoBar);

// The item's ICMS rate sent: 5.60 when its own percentage is exactly 5.60, otherwise the rate of its
// tax letter (0 for "I", "N", "S", for a letter outside the table and, for any letter, in a Simples
// Nacional store, regime "1").
platform::rtl::Currency AliquotaICMSCFe(platform::rtl::Currency percentual, const std::string& letra,
                                        const std::string& regimeLoja);

// Builds the CF-e of the sale in hand (Tdmv.cdsSaia with its items and payment lines, read again) on
// the SAT component, with the SAT settings of the configuration tab applied first, and puts its XML
// into the send memo; "Venda Gerada" goes to the log memo.
// Leaves TotalBaseCalculoCFe and TotalICMSCFe for the issue. Neither argument is used (the callers
// pass the sale number and "E" or "C"). Raises ECFeVenda, and the model's and datasets' errors.
void MontaCFe(int numeroVenda, const std::string& texto);

}  // namespace checkout
