// The customer pole display's settings dialog: TALVORI.INI [DIS], read when the dialog is made;
// "Gravar" writes it and sets the display up from it at once.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfConfigDis : public platform::vcl::TForm {
 public:
  explicit TfConfigDis(platform::vcl::TComponent* Owner);

  platform::vcl::TComboBox *cbModelo, *cbPorta;
  platform::vcl::TSpinEdit* seIntervalo;
  platform::vcl::TButton *btnGravar, *bDemo, *bLimpar, *btnCancelar;

  void FormCreate();
  // The file, "Configurações Salvas com sucesso!", then the display set up (AtivaDisplay). A file
  // that cannot be written raises: nothing is told and the display is left as it was.
  void btnGravarClick();
  // The devices module's display from the dialog (the program uses it from now on): a display model
  // is activated and "Teclado de Display Ativado com sucesso!" told; any failure is told as
  // "Problemas na Ativação do Teclado de Display!".
  void AtivaDisplay();
  void bDemoClick();
  void bLimparClick();
};

}  // namespace foundation
