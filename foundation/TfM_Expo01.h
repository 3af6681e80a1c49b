// "[ Atualiza o Servidor de Dados ]": the local database's data of a period sent to the other
// database by the database's procedure exp_all.
#pragma once

#include "foundation/TfPeriodoBanco.h"

namespace foundation {

class TfM_Expo01 : public TfPeriodoBanco {
 public:
  explicit TfM_Expo01(platform::vcl::TComponent* Owner);

  // SET_CONTEXTO and exp_all in one transaction on the local connection, then "Exportação efetuada
  // com sucesso"; any error rolls it back and shows "ERRO:" and the error's text (without the other
  // database's password). The screen stays open.
  void btnOkClick() override;
};

}  // namespace foundation
