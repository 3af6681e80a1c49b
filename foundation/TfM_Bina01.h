// "Lumivendo-e - Arquivos": writes the 11 main local table files. Left only through its button.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfM_Bina01 : public platform::vcl::TForm {
 public:
  explicit TfM_Bina01(platform::vcl::TComponent* Owner);

  platform::vcl::TLabel* lbTitulo;
  platform::vcl::TLabel* lbSalvar;
  platform::vcl::TLabel* lbCaminho;
  platform::vcl::TProgressBar* pbProgresso;
  platform::vcl::TButton* btnGerar;

  // Writes the files (TdmBin, one set); then progress 0, button enabled and the screen closed. Success
  // shows "Arquivos gerados com sucesso!" first; a failure goes to the application's error handler.
  void btnGerarClick();
  void GeraArquivo();

 private:
  bool podeFechar_ = false;
};

}  // namespace foundation
