// The total discount and surcharge screens of the DAV in hand (Tdmv.cdsDavs): the operator types the
// amount or the percentage (by store profile 61) and the header keeps the other and the net value in
// step; nothing is spread over the items. A discount above the operator's limit needs a supervisor's
// release; the discount and its audit line are written in one transaction.
#pragma once

#include "sale/AjusteTotalVenda.h"

namespace sale {

class TfDescDavs : public TfAjusteTotalVenda {
 public:
  explicit TfDescDavs(platform::vcl::TComponent* Owner);

  platform::vcl::TDBEdit *edtBruto, *edtPercDesconto, *edtDesconto, *edtTotalPromocional, *edtVlrComercial;

  void FormShow();
  // Enter on the amount: the checks, the release, the audit line and the header in one transaction.
  void ConfirmaDesconto();
  void CancelaDesconto();

 private:
  void Cancela() override;
  void TeclaF6() override { Cancela(); }
  void Aplica() override { ConfirmaDesconto(); }
  std::string Perfil() const override;
};

class TfAcrescDav : public TfAjusteTotalVenda {
 public:
  explicit TfAcrescDav(platform::vcl::TComponent* Owner);

  platform::vcl::TDBEdit *edtBruto, *edtPercAcrescimo, *edtAcrescimo;

  void ConfirmaAcrescimo();
  void CancelaAcrescimo();

 private:
  void Cancela() override;
  void TeclaF6() override { Cancela(); }
  void Aplica() override { ConfirmaAcrescimo(); }
  std::string Perfil() const override;
};

}  // namespace sale
