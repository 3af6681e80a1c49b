// The total surcharge screen of the sale in hand: the operator types the amount or the percentage (by
// store profile 249), the sales data module keeps the other and the net value in step, and Enter on the
// net value spreads the surcharge over the items. No release and no audit line.
#pragma once

#include "sale/AjusteTotalVenda.h"

namespace sale {

class TfAcrescVendas : public TfAjusteTotalVenda {
 public:
  explicit TfAcrescVendas(platform::vcl::TComponent* Owner);

  platform::vcl::TDBEdit *edtBruto, *edtPercAcrescimo, *edtAcrescimo;


 private:
  void AplicaAcrescimo();
  // The header's edit dropped, the screen closed.
  void Cancela() override;
  void TeclaF6() override;
  void Aplica() override { AplicaAcrescimo(); }
  std::string Perfil() const override;
};

}  // namespace sale
