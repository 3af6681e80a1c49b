// The direct-TEF manager's menu ("TEF Direção"): the options in a list, the title in the bottom
// information panel; OK and Cancelar.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

class TForm7 : public platform::vcl::TForm {
 public:
  explicit TForm7(platform::vcl::TComponent* Owner);

  platform::vcl::TListBox* ListBox1;
  platform::vcl::TPanel* pnlInformacao;
  platform::vcl::TButton *btOk, *btCancelar;

  void FormShow();
};

}  // namespace checkout
