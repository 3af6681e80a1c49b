// The program's one message box: a text, an information or error picture and an "Ok" button.
#pragma once

#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TFCaixaMensagem : public platform::vcl::TForm {
 public:
  explicit TFCaixaMensagem(platform::vcl::TComponent* Owner);

  platform::vcl::TLabel* LTexto;
  platform::vcl::TImage* IInfo;
  platform::vcl::TImage* IErro;
  platform::vcl::TButton* btnOk;

  // The box sized to the text of LTexto.
  void AjustaAoTexto();
};

// A box of text, picture and buttons laid out for the text now in the label: the label wrapped and as
// tall as its lines (never clipped), the box as wide as the label and the picture, the pictures
// centred beside the text and the visible buttons side by side, centred, below it.
void ArrumaCaixa(platform::vcl::TForm& caixa, platform::vcl::TLabel& texto,
                 const std::vector<platform::vcl::TImage*>& imagens, const std::vector<platform::vcl::TButton*>& botoes);

// Created once at start, lives for the whole run.
extern TFCaixaMensagem* FCaixaMensagem;

}  // namespace foundation
