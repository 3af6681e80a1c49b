// Release of a discount above the operator's limit by a supervisor's code and password: granted
// when the supervisor's limit (the column Tdma.sCampo, a percentage) reaches the percentage asked
// (Tdma.nDesconto, as it will be applied); never above 100 %.
#pragma once

#include "foundation/TfSenhaBase.h"

namespace foundation {

class TfSenha2 : public TfSenhaBase {
 public:
  explicit TfSenha2(platform::vcl::TComponent* Owner);

 protected:
  void Autoriza(platform::data::TDataSet& supervisor) override;
};

inline TfSenha2* fSenha2 = nullptr;

}  // namespace foundation
