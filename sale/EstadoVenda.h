// The sale screen's own state: the register state it reports to the card payments, the count of
// card transactions of the sale in progress, and the adjustments typed for the next item.
#pragma once

#include <cstdint>

#include "platform/rtl/Currency.h"

namespace sale {

enum class tEstadoEcfSimulado { tpsLivre, tpsVenda, tpsSubTotal, tpsTotalPagar, tpsPagamento, tpsRelatorio };
using enum tEstadoEcfSimulado;

inline tEstadoEcfSimulado estadoSimuladoEcf = tpsLivre;
// Card transactions of the sale in progress: 0 when a sale is started, -1 once its document exists.
inline int ContadorTransacoesTEF = 0;
// The NFC-e number the last contingency send took.
inline int64_t NumeroNFCeGerado = 0;

// Adjustments of the next registered item, cleared by the Insert key and after every saved item.
// Above 0 a value per unit; below 0 a percentage stored negated (10 % is -10).
inline platform::rtl::Currency DescontoPendente;
inline platform::rtl::Currency AcrescimoPendente;
// Free unit price of the next item; 0 when none.
inline platform::rtl::Currency PrecoLivre;
// The stock of the product being registered (EST_APOIO in the sale's store).
inline platform::rtl::Currency EstoqueProduto;

// Everything above back to its start (program start; tests).
inline void ReiniciaEstadoVenda() {
  estadoSimuladoEcf = tpsLivre;
  ContadorTransacoesTEF = 0;
  NumeroNFCeGerado = 0;
  DescontoPendente = AcrescimoPendente = PrecoLivre = EstoqueProduto = 0;
}

}  // namespace sale
