// The A4 report of a DAV on the banded engine: the store's and the customer's identification, the
// items with their totals in a framed box, the observation and the closing notes.
#pragma once

#include <string>

#include "platform/report/Relatorio.h"

namespace sale {

class TfR_Dav01 {
 public:
  TfR_Dav01();
  TfR_Dav01(const TfR_Dav01&) = delete;
  TfR_Dav01& operator=(const TfR_Dav01&) = delete;

  // A4 portrait: Cab_Pag (once, at the top), the items group with its titles Grupo, a QRBand2 per item
  // and its footer Cab_grupo, then ChildBand1 (the observation) and QRBand1.
  platform::report::TRelatorio qrR_Dav;

  // The labels from the current DAV of Tdmv.cdsDavs, its store (current in Tdma.cdsLoja) and customer;
  // the items are read from Tdmv.cdsItdv as the report prints.
  void Preenche();

  void Cab_grupoBeforePrint(platform::report::TControle& Sender, bool& PrintIt);
  void QRBand2BeforePrint(platform::report::TControle& Sender, bool& PrintIt);
  void QRBand1BeforePrint(platform::report::TControle& Sender, bool& PrintIt);

 private:
  platform::report::TRotulo* Rotulo(platform::report::TControle* pai, const std::string& nome, int left, int top,
                                    int width, bool negrito = false,
                                    platform::report::TAlinhamentoTexto a = platform::report::TAlinhamentoTexto::atEsquerda);
  platform::report::TBanda *Cab_Pag, *Grupo, *QRBand2, *Cab_grupo, *ChildBand1, *QRBand1;
  platform::report::TGrupoDetalhe* itens_;
};

}  // namespace sale
