#include "till/InstalaMovimentos.h"

#include "checkout/EmiteCFe.h"
#include "foundation/TfPrincipal.h"
#include "till/Comprovantes.h"

namespace till {

void InstalaMovimentos(foundation::TfPrincipal& principal) {
  foundation::TOperacoesPrincipal& op = principal.Operacoes;
  op.RegistraCodigo("22*", [&principal] {
    if (principal.VerificaCaixa("V")) ImprimeCarneCupom();
    principal.LimpaEntrada();
  });
  checkout::ImprimeDuplicata = [] { ImprimeDuplicata(); };
}

}  // namespace till
