/*
 * Ties two operator codes to the till listings; the handlers keep a reference to the screen, which
 * must therefore outlive them.
 */
#include "till/InstalaListagens.h"

#include "foundation/TfPrincipal.h"
#include "till/ListagemCaixa.h"
#include "till/TfM_Caix01.h"

namespace till {

void InstalaListagens(foundation::TfPrincipal& principal) {
  foundation::TOperacoesPrincipal& op = principal.Operacoes;
  op.RegistraCodigo("19*", [&principal] {
    // The profile is checked only once the till check has passed.
    if (principal.VerificaCaixa("V") && principal.ValidaPerfil103()) ListaCaixaTexto();
    principal.LimpaEntrada();
  });
  op.RegistraCodigo("20*", [&principal] {
    if (principal.VerificaCaixa("V")) ListaCaixaGrafico();
    principal.LimpaEntrada();
  });
}

}  // namespace till
