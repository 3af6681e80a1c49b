// The total discount screen of the sale in hand: the operator types the amount or the percentage (by
// store profile 61), the sales data module keeps the other and the net value in step, and Enter on the
// net value spreads the discount, with the sale's promotional discount, over the items. A percentage
// above the operator's limit needs a supervisor's release (password or fingerprint); every discount
// above 0 % is written to the audit log in the transaction of the change.
#pragma once

#include "sale/AjusteTotalVenda.h"

namespace sale {

class TfDescVendas : public TfAjusteTotalVenda {
 public:
  explicit TfDescVendas(platform::vcl::TComponent* Owner);

  platform::vcl::TDBEdit *edtBruto, *edtPercDesconto, *edtDesconto, *edtTotalPromocional, *edtVlrComercial;

  void FormShow();

 private:
  void AplicaDesconto();
  // The header's edit dropped, the screen closed.
  void Cancela() override;
  void TeclaF6() override { Cancela(); }
  void Aplica() override { AplicaDesconto(); }
  std::string Perfil() const override;
};

}  // namespace sale
