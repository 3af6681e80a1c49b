// The program's one yes/no dialog box. Tag holds the answer chosen: 0 Sim, 1 Não, 2 cancel.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TFCaixaDialogo : public platform::vcl::TForm {
 public:
  explicit TFCaixaDialogo(platform::vcl::TComponent* Owner);

  platform::vcl::TLabel* LTexto;
  platform::vcl::TImage* IConfirmacao;
  platform::vcl::TImage* IErro;
  platform::vcl::TButton* btnFechar;
  platform::vcl::TButton* btnSim;
  platform::vcl::TButton* btnNao;

  // Sizes the box to the text of LTexto and places the visible buttons side by side, centred.
  void ArrumaBotoes();

 private:
  // Closes the box with the answer of that Tag (0 gives 6, 1 gives 7, 2 gives 2).
  void Responde(int tag);
};

extern TFCaixaDialogo* FCaixaDialogo;

}  // namespace foundation
