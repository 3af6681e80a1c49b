// "[ IMPORTAÇÃO ]": the central data brought into the database the terminal works on, by the
// database's procedure imp_paf, for a period or for all dates.
#pragma once

#include "foundation/TfPeriodoBanco.h"
#include "platform/vcl/ExtCtrls.h"

namespace foundation {

class TfM_Impo01 : public TfPeriodoBanco {
 public:
  explicit TfM_Impo01(platform::vcl::TComponent* Owner);

  platform::vcl::TRadioGroup* rgModelo;

  // SET_CONTEXTO and imp_paf in one transaction on the main connection (the other database's name
  // and password as parameters), then "Importação efetuada com sucesso!!!"; any error rolls it back
  // and tells "ATENÇÃO: Transações não efetivadas no banco de dados". The screen stays open.
  void btnOkClick() override;
};

}  // namespace foundation
