#include "checkout/ImpressaoFiscal.h"

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "sale/ApoioVenda.h"

namespace checkout {

void ImprimeComDANFE(const std::function<void()>& imprime) {
  foundation::TfPrincipal& tela = sale::Tela();
  tela.ConfiguraImpressora(2);
  edoc::nfe_services::TDUZaZIv& c = *tela.DUZaZIv1;
  if (c.DANFE() != nullptr) {
    imprime();
    return;
  }
  edoc::print::TDUZaZIvDANFeESCPOS danfe;
  danfe.SetPosPrinter(tela.VUDaPosPrinter1.get());
  danfe.SetSistema("Lumivendo-e 7.1");
  danfe.SetUsuario("usuário:" + foundation::dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
  danfe.ViaConsumidor = true;
  danfe.ImprimeItens = true;
  struct Vinculo {
    edoc::nfe_services::TDUZaZIv& c;
    ~Vinculo() { c.VincularDANFE(nullptr); }
  } vinculo{c};
  c.VincularDANFE(&danfe);
  imprime();
}

}  // namespace checkout
