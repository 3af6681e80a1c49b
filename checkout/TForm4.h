// The TEF manager's menu ("OnExibeMenu"): the title on top, the options in a list, a side memo shown
// when it holds lines; Ok, Cancelar and Retentar (back to the manager's previous step).
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

class TForm4 : public platform::vcl::TForm {
 public:
  explicit TForm4(platform::vcl::TComponent* Owner);

  platform::vcl::TPanel* Panel1;
  platform::vcl::TListBox* ListBox1;
  platform::vcl::TMemo* Memo1;
  platform::vcl::TButton *btOk, *btCancelar, *btRetentar;

  // The list takes the focus with its first item selected; the memo shows (half the width minus 10)
  // only when it has lines.
  void FormShow();
};

}  // namespace checkout
