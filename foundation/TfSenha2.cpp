/*
 * Decides a discount release by comparing the percentage asked with the supervisor's limit.
 * Autoriza runs after the base dialog has verified the password and leaves its answer in
 * dma->lResposta, from which the base sets the modal result.
 */
#include "foundation/TfSenha2.h"

#include <algorithm>

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DataSet.h"

namespace foundation {

using platform::rtl::Currency;
namespace uf = foundation::uFuncoes;

TfSenha2::TfSenha2(platform::vcl::TComponent* Owner)
    : TfSenhaBase(Owner, "fSenha2", "Sistema Lumivendo-e - Senha", "USUÁRIO não cadastrado") {}

void TfSenha2::Autoriza(platform::data::TDataSet& supervisor) {
  // The percentage cut to 2 decimals against the limit; no limit covers more than all.
  const Currency desconto = dma->nDesconto.Truncate(2);
  const Currency cem = Currency::FromDouble(100);
  const Currency limite = std::min(supervisor.FieldByName(dma->sCampo).AsCurrency(), cem);
  // Equality passes: 10.009 asked is cut to 10.00 and fits a limit of 10. A stored limit of 150
  // counts as 100.
  dma->lResposta = desconto <= limite;
  if (!dma->lResposta)
    uf::MostraMensagem(uf::FormataValor(desconto.ToDouble()) + " %  de desconto desta operação é superior " +
                           " ao estabelecido para esta senha que é de " + uf::FormataValor(limite.ToDouble()) + " % ",
                       2);
}

}  // namespace foundation
