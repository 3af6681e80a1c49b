// Edits of the sale in hand from the sale screen: an item deleted by a supervisor's release (13*), the
// sale read again (14*), its customer (17*), observation (18*), rounding repair (29*), salesperson
// (31*) and price table (32*), the extra discount shown (54*) and the promotional total (77*); and the
// items grid: bound to the sale's items, cancelled rows in red, the current row on silver.
#pragma once

#include "platform/rtl/Currency.h"

namespace foundation {
class TfPrincipal;
}

namespace sale {

// The promotional total 77* computed last.
inline platform::rtl::Currency ValorPromocionalVenda;

void ExcluiItem();
void AtualizaCupom();
void InformaCliente();
void InformaObservacao();
void AjustaValoresCupom();
void InformaVendedor();
void InformaTabelaPrecos();
void MostraDescontoExtra();
// The net value of the rows not cancelled, with an NCM and the promotional model "2".
void CalculaValorPromocional();

// The items grid of the main screen on the sale's items, with its drawing.
void LigaGradeItens(foundation::TfPrincipal& principal);
// The sale in hand's net total in the screen's "TOTAL:" (0,00 without one).
void MostraTotalVenda(foundation::TfPrincipal& principal);

}  // namespace sale
