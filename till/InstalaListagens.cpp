#include "till/InstalaListagens.h"

#include "foundation/TfPrincipal.h"
#include "till/ListagemCaixa.h"

namespace till {

void InstalaListagens(foundation::TfPrincipal& principal) {
  foundation::TOperacoesPrincipal& op = principal.Operacoes;
  op.RegistraCodigo("19*", [&principal] {
    if (principal.VerificaCaixa("V") && principal.ValidaPerfil103()) ListaCaixaTexto();
    principal.LimpaEntrada();
  });
}

}  // namespace till
