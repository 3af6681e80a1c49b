// What the NFC-e and the CF-e of a sale compute and do the same way: the tax arithmetic on an item's
// net value, the approximate taxes of the item's NCM, the product code the store chooses, the GTIN
// check, the customer and tax texts of the additional information, the write of the sale row and
// the Integrador's fiscal answer once the document is issued.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/Currency.h"

namespace platform::data {
class TDataSet;
}

namespace checkout {

// value × rate ÷ 100 (rate in percent), computed exactly and then brought to cents:
// the approximate-tax estimate, held as money (nearest 4 decimals) and then truncated;
platform::rtl::Currency EstimativaImposto(platform::rtl::Currency valor, platform::rtl::Currency taxa);
// by ABNT NBR 5891 (above half up, below half down, exactly half to the even digit);
platform::rtl::Currency ImpostoArredondadoABNT(platform::rtl::Currency valor, platform::rtl::Currency taxa);
// truncated.
platform::rtl::Currency ImpostoTruncado(platform::rtl::Currency valor, platform::rtl::Currency taxa);

// The federal, state and municipal estimates of a value; all 0 when the approximate-tax table
// (Tdma.cdsTcim) has no row for the state and NCM.
struct TImpostosAproximados {
  platform::rtl::Currency federal, estadual, municipal;
  platform::rtl::Currency Total() const { return federal + estadual + municipal; }
  TImpostosAproximados& operator+=(const TImpostosAproximados& o);
};
TImpostosAproximados ImpostosAproximados(const std::string& uf, const std::string& ncm, platform::rtl::Currency valor);

// The product code of an item row (ITENS_SDA with its product columns) by the store's profile 107:
// "2" the accounting code when above 0, "3" the bar code, "4" the reference, each when present;
// otherwise PRO_CODIGO.
std::string CodigoProdutoDoItem(const platform::data::TDataSet& itsa);

// Digits of a GTIN-8, -13 or -14 whose last digit is its check digit.
bool GTINValido(const std::string& digitos);

// The customer part of the additional information of a sale row (SAIDAS_APOIO with its customer
// columns), lines joined by a lone CR: the registered customer's address when the customer has a
// full CPF or CNPJ, else the typed name and CPF, else the customer's name; then the sale's note.
std::string TextoClienteDaVenda(const platform::data::TDataSet& saia);
// The approximate-tax lines: CR + " Tributos Federais: " … and the law's line.
std::string TextoImpostosAproximados(const TImpostosAproximados& t);

// Writes the sale row (Tdmv.cdsSaia) with the change: posted and applied at once; a refused write is
// cancelled (the data module's reconcile handler told why) and false.
bool GravaVenda(const std::function<void(platform::data::TDataSet&)>& altera);

// The Integrador's fiscal answer for every payment line with a payment identifier: true once the
// payment validator took it. Filled by the sale's finalisation; empty: not asked.
inline std::function<bool()> EnviaRespostaFiscal;
// When a payment line of the sale in hand carries a payment identifier: EnviaRespostaFiscal asked a
// few times; then the operator chooses to go on asking or to leave it for later (the lines keep what
// was not confirmed).
void RespostaFiscal();

// The card vouchers that waited for the document printed and their transactions confirmed. The
// document exists: a printer or manager failure is told (footer) and the sale stands. The register
// state is as it was before.
void ImprimeTransacoesPendentes();

}  // namespace checkout
