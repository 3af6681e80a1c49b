// Customer and user search screen; its search comes with the sale screen.
#pragma once

#include "platform/vcl/Forms.h"

namespace sale {

class TfPesquisas2 : public platform::vcl::TForm {
 public:
  explicit TfPesquisas2(platform::vcl::TComponent* Owner) : TForm(Owner) {
    SetName("fPesquisas2");
    SetCaption("Pesquisa");
  }
};

inline TfPesquisas2* fPesquisas2 = nullptr;

}  // namespace sale
