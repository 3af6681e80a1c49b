// The graphic till listing ("20*"): the selection screen of a store, a user and a period, the model
// (analytic or synthetic), the direction and the kind of movement; OK runs the listing's queries and
// shows the report's preview (PDF).
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "till/TdmRela.h"

namespace till {

class TfM_Caix01 : public platform::vcl::TForm {
 public:
  explicit TfM_Caix01(platform::vcl::TComponent* Owner);

  platform::vcl::TEdit *edtCodigoLoj, *edtLoja, *edtCodigoUsu, *edtUsuario;
  platform::vcl::TButton* btnPesqUsua;
  platform::vcl::TDateTimePicker *edtDe, *edtAte;
  platform::vcl::TRadioGroup *rgModelo, *rgTipoMovimento, *rgMovimento;
  platform::vcl::TButton *btnOk, *btnCancelar;

  void FormShow();
  void edtCodigoLojKeyDown(platform::vcl::Word& Key);
  void edtCodigoUsuKeyDown(platform::vcl::Word& Key);
  void edtAteKeyDown(platform::vcl::Word& Key);
  void btnPesqUsuaClick();
  // Lists the selection: "Nenhum registro a ser listado!!" when it holds no movement. A store or user
  // code that is not a whole number is refused before any query runs.
  void btnOkClick();
  void btnCancelarClick();

  // The report of the open cdsCaix01 / cdsCaix03 with the screen's titles, in its preview.
  void ImprimeAnalitico();
  void ImprimeSintetico();

 private:
  // The selection of the screen; false (after the message) when a typed code is not a number.
  bool Selecao(TSelecaoCaixa& selecao);
  std::string Periodo(bool comCodigo) const;
};

inline TfM_Caix01* fM_Caix01 = nullptr;

// "20*" (the caller checked the till for selling): profile 103, the release of right 164, then the
// selection screen through the rights-gated opener (right 199).
void ListaCaixaGrafico();

}  // namespace till
