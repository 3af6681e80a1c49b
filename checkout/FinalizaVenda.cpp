// Closing the sale on the sale screen.
#include "checkout/FinalizaVenda.h"

#include "checkout/EmiteNFCe.h"
#include "checkout/Gaveta.h"
#include "checkout/PagamentosIntegrador.h"
#include "foundation/TfPrincipal.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"

namespace checkout {

namespace rtl = platform::rtl;

void InstalaFinalizacao(foundation::TfPrincipal& principal) {
  LeChavesIntegrador(rtl::ExecFolder(rtl::ParamStr0()));
  EnviaRespostaFiscal = [] { return EnviaRespostaFiscalPagamentos(); };
  principal.Operacoes.RegistraCodigo("11*", [] {
    AcionaGaveta("M");
    foundation::fPrincipal->LimpaEntrada();
  });
}

}  // namespace checkout
