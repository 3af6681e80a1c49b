// The operations on the sale in hand as a whole: the total discount (15*, after the store's
// promotions) and surcharge (40*) through their screens, the extra discount applied (55*) and undone
// (56*), and the items and header recalculated (28*). Each writes its outcome on the operator line.
#pragma once

namespace sale {

void EfetuaDesconto();
void EfetuaAcrescimo();
// 55* is refused while the sale's rows carry another discount, so that 56* gives back exactly what
// was there; 56* acts only while the extra discount is in force.
void EfetuaDescontoExtra();
void DesfazDescontoExtra();
// Every item's total and net (total less discount plus surcharge) and the header's sums of the rows
// that are not cancelled, written in one transaction; a pending sale only.
void RecalculaCupom();

}  // namespace sale
