/*
 * Runs a print callback with the receipt printer configured and a renderer linked to the fiscal
 * component. A renderer that is already linked is used as it stands; otherwise one is built on the
 * stack for the call, and a small guard object unlinks it when the callback returns or throws.
 */
#include "checkout/ImpressaoFiscal.h"

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "sale/ApoioVenda.h"

namespace checkout {

namespace {

constexpr const char* kSistema = "Lumivendo-e 7.1";

std::string Usuario() { return "usuário:" + foundation::dma->cdsLogin.FieldByName("USU_APELIDO").AsString(); }

}  // namespace

void ImprimeComDANFE(const std::function<void()>& imprime, std::optional<bool> viaConsumidor) {
  foundation::TfPrincipal& tela = sale::Tela();
  tela.ConfiguraImpressora(2);
  edoc::nfe_services::TDUZaZIv& c = *tela.DUZaZIv1;
  if (c.DANFE() != nullptr) {
    // Only the NFC-e renderer has a consumer/store copy setting to switch. With another renderer,
    // or when no copy was named, the print runs with the settings untouched.
    auto* nfce = dynamic_cast<edoc::nfe::TDUZaZIvDANFCEClass*>(c.DANFE());
    if (nfce == nullptr || !viaConsumidor) {
      imprime();
      return;
    }
    struct Via {
      edoc::nfe::TDUZaZIvDANFCEClass& d;
      bool antes;
      ~Via() { d.ViaConsumidor = antes; }
    } via{*nfce, nfce->ViaConsumidor};
    nfce->ViaConsumidor = *viaConsumidor;
    imprime();
    return;
  }
  edoc::print::TDUZaZIvDANFeESCPOS danfe;
  danfe.SetPosPrinter(tela.VUDaPosPrinter1.get());
  danfe.SetSistema(kSistema);
  danfe.SetUsuario(Usuario());
  danfe.ViaConsumidor = viaConsumidor.value_or(true);
  danfe.ImprimeItens = true;
  struct Vinculo {
    edoc::nfe_services::TDUZaZIv& c;
    // The guard is declared after danfe, so it is destroyed first: the component drops its pointer
    // before the renderer it points to goes away.
    ~Vinculo() { c.VincularDANFE(nullptr); }
  } vinculo{c};
  c.VincularDANFE(&danfe);
  imprime();
}

void ImprimeComExtrato(const std::function<void(edoc::sat::TVUDaSAT& sat)>& imprime) {
  foundation::TfPrincipal& tela = sale::Tela();
  tela.ConfiguraImpressora(1);
  edoc::sat::TVUDaSAT& sat = foundation::fSh->VUDaSAT1;
  if (sat.Extrato() != nullptr) {
    imprime(sat);
    return;
  }
  edoc::print::TVUDaSATExtratoESCPOS extrato;
  extrato.SetPosPrinter(tela.VUDaPosPrinter1.get());
  extrato.SetSistema(kSistema);
  extrato.SetUsuario(Usuario());
  struct Vinculo {
    edoc::sat::TVUDaSAT& s;
    ~Vinculo() { s.SetExtrato(nullptr); }
  } vinculo{sat};
  // Linked only once the guard exists, so a raise from here on still ends with the link cleared.
  sat.SetExtrato(&extrato);
  imprime(sat);
}

}  // namespace checkout
