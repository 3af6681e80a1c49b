// The program's one message box: a text, an information or error picture and an "Ok" button.
#pragma once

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
};

// Created once at start, lives for the whole run.
extern TFCaixaMensagem* FCaixaMensagem;

}  // namespace foundation
