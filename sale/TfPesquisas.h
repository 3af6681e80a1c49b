// Payment-form look-up ("fpga" in Tdmp.sTabela): forms whose description holds a typed text, by status.
#pragma once

#include <string>

#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfPesquisas : public platform::vcl::TForm {
 public:
  explicit TfPesquisas(platform::vcl::TComponent* Owner);
  ~TfPesquisas() override;

  // Shows the screen modally; true with the code and description of the row current when it was
  // closed with OK, false (outputs untouched) when cancelled or when no row was current.
  static bool Pesquisa(int& codigo, std::string& descricao);

  platform::vcl::TPanel* plDescricao;
  platform::vcl::TComboBox *cbOpcao, *cbTipoBusca, *cbSituacao;
  platform::vcl::TEdit* edtTexto;
  platform::vcl::TButton *btnPesqBusca, *btnOk, *btnCancelar;
  platform::vcl::TDBGrid* dbgPesquisas;
  platform::vcl::TPanel* plRodape;

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  void edtTextoKeyDown(platform::vcl::Word& Key);
  void btnPesqBuscaClick();
};

}  // namespace sale
