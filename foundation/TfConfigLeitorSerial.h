// The serial bar-code reader's settings dialog. It works on the devices module's reader: its file,
// DROVALEX.INI [LE], is read when the dialog is made and written by "Ativar" (a reader of another
// model than "SERIAL" is only written; a serial one is written once it opened).
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfConfigLeitorSerial : public platform::vcl::TForm {
 public:
  explicit TfConfigLeitorSerial(platform::vcl::TComponent* Owner);

  platform::vcl::TComboBox *cbxModelo, *cbxPorta, *cbxBaud, *cbxHandShake, *cbxParidade, *cbxStop;
  platform::vcl::TEdit *edData, *edSufixo, *edPrefixo, *edIntervalo;
  platform::vcl::TCheckBox *cbExcluirSufixo, *chbHard, *chbSoft;
  platform::vcl::TButton *bAtivar, *btnCancelar;

  void FormCreate();
  // A model other than "SERIAL": the file is written, the reader not touched. "SERIAL": an active
  // reader is stopped (nothing written); an inactive one is set from the dialog and opened, and the
  // file written once it is open. A baud or data-bits text that is no whole number, or a port that
  // does not open, raises: the reader stays off and nothing is written.
  void bAtivarClick();
  // The handshake or a flow switch changed: the reader stopped when active, the choice set on it,
  // then the three controls show the handshake and flow switches the reader now has.
  void cbxHandShakeChange();
  void chbHardClick();
  void chbSoftClick();

 private:
  void Grava();
  void MudaFluxo(char mudou);
  void MostraFluxo();
  // The dialog sets its own controls: their change handlers wait.
  bool preenchendo_ = false;
};

}  // namespace foundation
