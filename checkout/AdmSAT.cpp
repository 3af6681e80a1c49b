#include "checkout/AdmSAT.h"

#include "foundation/TfPrincipal.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

using platform::vcl::TMemo;

void CriaControlesSAT(foundation::TfPrincipal& tela) {
  auto memo = [&tela](const char* nome) {
    auto* m = new TMemo(&tela, tela.AbaConfig);
    m->SetName(nome);
    m->SetReadOnly(true);
    m->Hide();
    return m;
  };
  ControlesSAT = {memo("mVendaEnviar"), memo("mRecebido"), memo("mCancelamentoEnviar")};
}

void InstalaSAT(foundation::TfPrincipal& principal) { CriaControlesSAT(principal); }

}  // namespace checkout
