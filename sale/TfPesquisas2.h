// Customer and user search: "Clientes" or "Usuários" in Tdmp.sTabela (exactly so), customers by a text
// in their name or fantasy name, users by a text in their nickname, on the central tables.
#pragma once

#include <string>

#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

class TfPesquisas2 : public platform::vcl::TForm {
 public:
  explicit TfPesquisas2(platform::vcl::TComponent* Owner);
  ~TfPesquisas2() override;

  // Shows the screen modally; true with the chosen row's code and name (CLI_NOME, USU_APELIDO) when it
  // was closed with OK, false (outputs untouched) when cancelled.
  static bool Pesquisa(int& codigo, std::string& nome);

  platform::vcl::TPanel* plDescricao;
  platform::vcl::TComboBox* cbOpcao;
  platform::vcl::TEdit* edtTexto;
  platform::vcl::TButton *btnPesqBusca, *btnOk, *btnCancelar;
  platform::vcl::TDBGrid* dbgPesquisas;
  platform::vcl::TLabel* lbRodape;
  // "S" once a search has been started.
  std::string sResposta = "N";

  void FormShow();
  void edtTextoKeyDown(platform::vcl::Word& Key);
  void btnPesqBuscaClick();
  // OK without a current row is refused and the screen stays open.
  void FormCloseQuery(bool& CanClose);
};

inline TfPesquisas2* fPesquisas2 = nullptr;

}  // namespace sale
