// The card cancellation screen ("Cancelamento"): network, NSU, date, time and value of the
// transaction to cancel; "CNC" confirms.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

class TfCNC : public platform::vcl::TForm {
 public:
  explicit TfCNC(platform::vcl::TComponent* Owner);

  platform::vcl::TComboBox* cbxRede;
  platform::vcl::TEdit* edNSU;
  platform::vcl::TMaskEdit* edData;
  platform::vcl::TMaskEdit* meHora;
  platform::vcl::TEdit* edValor;
  platform::vcl::TButton* btCNC;
};

// The receivables receipts' card transactions of a day: the one to cancel is picked in a grid of
// Tdmp.cdsPesqTefc (Enter or "Selecionar"); the row stays current there.
class TfPesqTefc : public platform::vcl::TForm {
 public:
  explicit TfPesqTefc(platform::vcl::TComponent* Owner);
  platform::vcl::TButton *btSelecionar, *btFechar;
};

}  // namespace checkout
