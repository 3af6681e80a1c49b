// The cash drawer and the change display of the sale screen.
#include "checkout/Gaveta.h"

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"

namespace checkout {

namespace uf = foundation::uFuncoes;
using foundation::dma;
using foundation::fPrincipal;

// Mode 0 is set on the printer before the command goes out. If AbrirGaveta raises, the status
// stays at "Abrindo Gaveta".
void AbreGaveta() {
  fPrincipal->ConfiguraImpressora(0);
  fPrincipal->Avisos("Abrindo Gaveta");
  fPrincipal->VUDaPosPrinter1->AbrirGaveta(1);
  fPrincipal->Avisos("Gaveta Aberta");
}

void AcionaGaveta(const std::string& modo) {
  if (modo == "M") fPrincipal->SolicitaSenhaSupervisor("USU_PERFIS", 201);
  // In modes other than "M" nothing here sets lResposta, so the caller must: FimDaVenda sets it to
  // true before passing "A".
  if (!dma->lResposta) {
    fPrincipal->Mensagens("USUÁRIO sem acesso!", "Digite uma nova operação: ");
    return;
  }
  AbreGaveta();
}

void MostraTroco() {
  fPrincipal->Mensagens("Caixa Livre...", "Digite uma nova operação: ");
  fPrincipal->Avisos(TrocoVenda > platform::rtl::Currency(0) ? "Efetue o Troco de " + uf::FormataValor(TrocoVenda.ToDouble())
                                                           : "Lumivendo-e 7.1");
  // Cleared only after the text is built; a second call would show the banner.
  TrocoVenda = 0;
}

}  // namespace checkout
