// A field the TEF manager asks for ("OnObtemCampo"): the title on top, one edit whose keys follow the
// field's kind and length; Ok (refused below the minimum length), Cancelar and Retentar.
#pragma once

#include "platform/devices/TVUDaTEFD.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

class TForm5 : public platform::vcl::TForm {
 public:
  explicit TForm5(platform::vcl::TComponent* Owner);

  platform::vcl::TPanel* Panel1;
  platform::vcl::TEdit* Edit1;
  platform::vcl::TButton *btOk, *btCancelar, *btRetentar;

  int TamanhoMinimo = 0;
  int TamanhoMaximo = 0;
  platform::devices::TVUDaTEFDCliSiTefOperacaoCampo Operacao = platform::devices::TVUDaTEFDCliSiTefOperacaoCampo::tcString;
  int TipoCampo = 0;

  // A money field starts as "0,00"; the edit takes the focus.
  void FormShow();
  // Backspace and Enter always pass; money and CMC-7 fields take only digits and the decimal
  // separator; nothing passes once the text has TamanhoMaximo characters (when above 0).
  void Edit1KeyPress(std::string& Key);
  // Ok with a text shorter than TamanhoMinimo: the minimum is told and the screen stays open.
  void FormCloseQuery(bool& CanClose);
};

}  // namespace checkout
