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
  const Currency desconto = dma->nDesconto;
  const Currency cem = Currency::FromDouble(100);
  // The limit and the percentage that will be applied, with no cut; no limit covers more than all.
  const Currency limite = std::min(supervisor.FieldByName(dma->sCampo).AsCurrency(), cem);
  dma->lResposta = desconto <= limite;
  if (!dma->lResposta)
    uf::MostraMensagem(uf::FormataValor(desconto.ToDouble()) + " %  de desconto desta operação é superior " +
                           " ao estabelecido para esta senha que é de " + uf::FormataValor(limite.ToDouble()) + " % ",
                       2);
}

}  // namespace foundation
