// The serial parameters of a port ("Porta Serial"), edited on a port object of the dialog's own:
// the caller sets Device's port and parameter text before showing it and takes them back on OK.
#pragma once

#include "platform/devices/TVUDaDevice.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfrConfiguraSerialSat : public platform::vcl::TForm {
 public:
  explicit TfrConfiguraSerialSat(platform::vcl::TComponent* Owner);

  platform::devices::TVUDaDevice Device;
  platform::vcl::TComboBox *cbxPorta, *cbxBaud, *cbxDataBits, *cbxParity, *cbxStopBits, *cbxHandShaking;
  platform::vcl::TCheckBox *chHardFlow, *chSoftFlow;
  platform::vcl::TButton *btnOK, *btnCancelar;

  // Device's port and parameters into the controls (a parameter text it cannot read shows the
  // line's defaults).
  void FormShow();
  // Every change goes to Device at once; the handshake and the flow switches follow each other.
  void Aplica(char mudou = 0);

 private:
  bool preenchendo_ = false;
};

}  // namespace foundation
