#include "checkout/PosVenda.h"

#include <functional>

#include "checkout/CancelaDocumento.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "sale/ApoioVenda.h"

namespace checkout {

bool LiberaSupervisor(const std::string& textoDigital, const std::string& textoSenha) {
  foundation::dma->lResposta = false;
  sale::LiberaDireito(textoDigital, textoSenha, "Informe sua senha: ", 204);
  if (foundation::dma->lResposta) return true;
  sale::Mensagem("Operação Cancelada");
  sale::Tela().MostraAbaItens();
  return false;
}

void InstalaPosVenda(foundation::TfPrincipal& principal) {
  auto& op = principal.Operacoes;
  auto registra = [&op](const char* codigo, bool caixa, std::function<void()> acao) {
    op.RegistraCodigo(codigo, [caixa, acao = std::move(acao)] {
      if (!caixa || sale::Tela().VerificaCaixa("V")) acao();
      sale::Tela().LimpaEntrada();
    });
  };
  registra("02*", true, CancelaDocumento);
  registra("30*", false, CancelaCupomPendente);
}

}  // namespace checkout
