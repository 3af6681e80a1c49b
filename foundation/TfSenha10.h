// Release of a numbered right by a supervisor's code and password: granted when the character at
// Tdma.iPerfil of the column Tdma.sCampo of that supervisor is "S" or "T". Esc leaves, refusing.
#pragma once

#include "foundation/TfSenhaBase.h"

namespace foundation {

class TfSenha10 : public TfSenhaBase {
 public:
  explicit TfSenha10(platform::vcl::TComponent* Owner);
  // Also shows "Aguardando itens" on the pole display.
  void btnFecharClick() override;

 protected:
  void Autoriza(platform::data::TDataSet& supervisor) override;
};

inline TfSenha10* fSenha10 = nullptr;

}  // namespace foundation
