// The store's promotions of the kind "take N items, get a discount": the rules valid today for the
// logged store are loaded, each counts the sale's rows of the products it covers, and every full group
// of N rows grants a discount on its cheapest rows. The total is spread over the sale as a total
// discount and recorded on the header, in one transaction.
#pragma once

#include "platform/rtl/Currency.h"

namespace sale {

// The promotional discount total of the sale AplicaPromocoes evaluated last (4 decimals).
inline platform::rtl::Currency TotalDescontoPromocao;

// Loads the rule rows valid today (active, within their first and last day) of the logged user's store
// into Tdmv.qrInfoRegrProm, one row per rule and benefit, ordered by rule identifier; true when there
// is one. Database errors go to the caller.
bool CarregaRegrasPromocao();

// Evaluates the rule rows CarregaRegrasPromocao left open against sale `numero` (the sale in hand,
// Tdmv.cdsSaia): each rule counts the sale's rows that are not cancelled and whose product its own rule
// items cover (by product, group, section, line or sector); for every full group of RPI_COMPARA rows
// its cheapest rows give their unit price ("1") or RPI_DESCONTO percent of it. A rule whose group size
// is 0 or less counts nothing. The total goes to TotalDescontoPromocao and, when it and the sale's
// SDA_COMERCIO are above 0, is spread over the sale (a total discount block) with SDA_TOTALDESCPROMOCIONAL
// written in the same transaction (the main screen's TransacaoAtual); the sale is then reopened. A
// failure rolls all of it back and tells nothing more than the block did; database errors of the
// rule and item queries go to the caller.
void AplicaPromocoes(int numero);

}  // namespace sale
