/*
 * Connects the till's movements to the sale screen through operator codes and to other modules
 * through two hooks, so those modules can print without calling the till directly.
 */
#include "till/InstalaMovimentos.h"

#include "checkout/EmiteCFe.h"
#include "foundation/TfPrincipal.h"
#include "till/AbaCaixas.h"
#include "till/Comprovantes.h"
#include "till/EstornaCaixa.h"
#include "till/TfFluxos.h"
#include "till/core/Tdmr.h"

namespace till {

void InstalaMovimentos(foundation::TfPrincipal& principal) {
  foundation::TOperacoesPrincipal& op = principal.Operacoes;
  op.RegistraCodigo("06*", [&principal] {
    EstornaCaixa();
    principal.LimpaEntrada();
  });
  op.RegistraCodigo("16*", [&principal] {
    if (principal.ValidaPerfil103() && principal.VerificaCaixa("V")) SangriaSuprimento();
    principal.LimpaEntrada();
  });
  op.RegistraCodigo("21*", [&principal] {
    if (principal.VerificaCaixa("V")) ReimprimeComprovanteCaixa();
    principal.LimpaEntrada();
  });
  op.RegistraCodigo("22*", [&principal] {
    if (principal.VerificaCaixa("V")) ImprimeCarneCupom();
    principal.LimpaEntrada();
  });
  // The test keeps a second call from adding a second tab.
  if (AbaCaixas() == nullptr) new TAbaCaixas(principal);
  // Inside the lambda the name means till's own function, not the checkout hook being filled.
  checkout::ImprimeDuplicata = [] { ImprimeDuplicata(); };
  core::AoGravarMovimentoPendente = [] { ImprimeMovimentoGravadoDepois(); };
}

}  // namespace till
