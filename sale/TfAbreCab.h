// The consumer identification screen of a new sale: a customer by code, CPF or CNPJ, or the
// consumer, with a name; it answers through the identification globals of uFuncoes (iRetorno -1:
// the opening is aborted).
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfAbreCab : public platform::vcl::TForm {
 public:
  explicit TfAbreCab(platform::vcl::TComponent* Owner);

  platform::vcl::TEdit* edtCodigo;
  platform::vcl::TEdit* edtNomeCli;
  platform::vcl::TLabel* lblCaixa;
  platform::vcl::TLabel* lbMensagem;
  platform::vcl::TMemo* memCliente;

  void FormShow();
  void edtCodigoKeyDown(platform::vcl::Word& Key);
  void edtNomeCliKeyDown(platform::vcl::Word& Key);
  void actPesquisaExecute();

 private:
  // The customer of dmc->cdsClie: its name and, from its row, the event flags.
  void MostraCliente();
  void Limpa();
};

inline TfAbreCab* fAbreCab = nullptr;

}  // namespace sale
