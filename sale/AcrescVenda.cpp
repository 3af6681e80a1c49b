/*
 * Builds the surcharge screen on the shared adjustment form and hands what was typed to a database
 * block that writes the surcharge. Showing the screen calls Inicia, and Enter on the net value
 * reaches AplicaAcrescimo through Aplica. The typed values live in the open edit of cdsSaia, so
 * they must be read before that edit is dropped.
 */
#include "sale/AcrescVenda.h"

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using platform::rtl::Currency;

TfAcrescVendas::TfAcrescVendas(TComponent* Owner) : TfAjusteTotalVenda(Owner, dmv->cdsSaia) {
  SetName("fAcrescVendas");
  SetCaption("[ Acréscimos ]");
  dsCabecalho.SetAutoEdit(false);
  edtBruto = CampoCabecalho("edtBruto", "SDA_TOTAL", "Valor Bruto", "shpValorBruto", 0, false);
  edtPercAcrescimo =
      CampoCabecalho("edtPercAcrescimo", "SDA_PERCACRESC", "(%) Perc. de Acréscimo", "shpPercAcrescimo", 1, true);
  edtAcrescimo = CampoCabecalho("edtAcrescimo", "SDA_ACRESCIMO", "Valor Acréscimo", "shpValorAcrescimo", 2, true);
  edtTotalLiquido = CampoCabecalho("edtTotalLiquido", "SDA_LIQUIDO", "Valor Líquido", "shpValorLiquido", 3, false, true);
  Rodape("< Enter p/ Acréscimo > < F6 | Esc - Sair >");
  Par(edtPercAcrescimo, edtAcrescimo);

  edtPercAcrescimo->OnEnter = [](TComponent*) {
    if (dma->loj_perfil249 == "2") Display("ACRÉSCIMO", "Informe o Percentual (%): ");
  };
  edtAcrescimo->OnEnter = [](TComponent*) {
    if (dma->loj_perfil249 == "1") Display("ACRÉSCIMO", "Informe o valor do acréscimo (R$): ");
  };
  edtTotalLiquido->OnEnter = [this](TComponent*) {
    Display("VL.BRT:" + Valor("SDA_TOTAL") + " VL.ACR:" + Valor("SDA_ACRESCIMO") + " VL.LIQ:" + Valor("SDA_LIQUIDO"),
            "Digite uma Nova Operacao: ");
  };
  OnShow = [this](TComponent*) { Inicia(); };
}

// Read by Inicia: "2" opens the percentage for typing, and any other value opens the amount.
std::string TfAcrescVendas::Perfil() const { return dma->loj_perfil249; }

void TfAcrescVendas::Cancela() {
  DesfazEdicaoVenda();
  SetModalResult(mrCancel);
}

void TfAcrescVendas::TeclaF6() {
  Display("Operação Cancelada", "Informe uma nova operação: ");
  Cancela();
}

void TfAcrescVendas::AplicaAcrescimo() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (V("SDA_ACRESCIMO") < Currency(0)) return Recusa("Acréscimo Inválido.", "Acréscimo Inválido.");
  // The amount must stay below the sale's total: on 100.00, 99.99 passes and 100.00 is refused. An
  // amount of 0 passes when the total is above 0.
  if (V("SDA_PERCACRESC") < Currency(0) || V("SDA_ACRESCIMO") >= V("SDA_TOTAL"))
    return Recusa("Perc. Acréscimo Inválido.", "Percentual de Acréscimo Inválido.");
  dma->lResposta = true;
  // Kept in a local because the sale is reopened by this number once the edit is gone.
  int numero = saia.FieldByName("SDA_NUMERO").AsInteger();
  TGerarProcedimentosBD p;
  p.SetIdNumero(numero);
  p.SetIdProc(pbAcrescimoTotal);
  p.SetIdLoja1(saia.FieldByName("LOJ_CODIGO").AsInteger());
  p.SetValor(V("SDA_ACRESCIMO"));
  p.SetPerc(V("SDA_PERCACRESC"));
  // The block writes the rows and the header; what was typed is dropped.
  DesfazEdicaoVenda();
  // The sale is reopened only after the block succeeds, to load what it wrote; on failure the
  // operator sees sMensagemErro.
  if (TGerarProcedimentosBDDAO::ExecutarSql(p)) {
    ReabreVenda(numero);
    Display("Acréscimo efetuado com sucesso.", "Tecle <ENTER> p/ continuar.");
    uf::MostraMensagem("Acréscimo efetuado com sucesso.", 2);
    Display("Acréscimo efetuado com sucesso.", "Digite uma nova operação:");
  } else {
    Display(uf::sMensagemErro, "Digite uma nova operação:");
  }
  SetModalResult(mrOk);
}

}  // namespace sale
