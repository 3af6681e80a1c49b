// The receipt printer of the test terminals. Without settings files a terminal prints its DANFE from
// the report template and its CF-e extract with the report layout, and leaves the receipt printer
// alone; the test terminals choose it ("PosPrinter", "Usar EscPOS"): ESC/POS on the given port.
#pragma once

#include <string>

#include "foundation/TfPrincipal.h"

namespace testsupport {

inline void ImpressoraDeRecibos(foundation::TfPrincipal& tela, const std::string& porta) {
  tela.rgGeradorRelatorio->SetItemIndex(1);
  tela.cbUsarEscPos->SetChecked(true);
  tela.cbUsarEscPosClick();
  tela.cbxModeloPosPrinter->SetItemIndex(1);
  tela.cbxPorta->SetText(porta);
}

}  // namespace testsupport
