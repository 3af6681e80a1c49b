// The scale's settings dialog: Grambel.ini [BAL], read when the dialog is made and written by
// "Gravar"; the scale takes them at the next start.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfConfigBal : public platform::vcl::TForm {
 public:
  explicit TfConfigBal(platform::vcl::TComponent* Owner);

  platform::vcl::TComboBox *cbModelo, *cbPorta, *cbBaudRate, *cbParidade, *cbHandShaking, *cbDataBits,
      *cbStopBits, *cbFormulaPrecoEtiqueta;
  platform::vcl::TButton *btnGravar, *btnCancelar;

  void FormCreate();
  // Every key, then "Configurações Salvas com sucesso!"; a file that cannot be written raises and
  // nothing is told.
  void btnGravarClick();
};

}  // namespace foundation
