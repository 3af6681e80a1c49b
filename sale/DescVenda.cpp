/*
 * Takes a discount on the total of the current sale and has a database block spread it over the
 * items. The operator edits the header of dmv->cdsSaia only to work out amount and percentage:
 * once these are checked, added to the promotional discount and, above the limit, released, the
 * edit is undone and the block does the writing. The audit line and the block run in one
 * transaction, and the sale is reopened after the commit to show the result. dma->lResposta
 * carries the answer of the release, and uf::sMensagemErro the text of a failure.
 */
#include "sale/DescVenda.h"

#include <memory>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using platform::rtl::Currency;

TfDescVendas::TfDescVendas(TComponent* Owner) : TfAjusteTotalVenda(Owner, dmv->cdsSaia) {
  SetName("fDescVendas");
  SetCaption("Lumivendo-e - Descontos");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  edtBruto = CampoCabecalho("edtBruto", "SDA_TOTAL", "Valor Bruto", "shpValorBruto", 0, false);
  edtPercDesconto = CampoCabecalho("edtPercDesconto", "SDA_PERCDESC", "(%) Perc. de Desconto", "shpPercDesconto", 1, true);
  edtDesconto = CampoCabecalho("edtDesconto", "SDA_DESCONTO", "Valor do Desconto", "shpValorDesconto", 2, true);
  edtTotalLiquido = CampoCabecalho("edtTotalLiquido", "SDA_LIQUIDO", "Valor Líquido", "shpValorLiquido", 3, false, true);
  edtTotalPromocional =
      CampoCabecalho("edtTotalPromocional", "SDA_PROMOCIONAL", "Valor Promocional", "shpValorPromocional", 4, false);
  edtVlrComercial = CampoCabecalho("edtVlrComercial", "SDA_COMERCIO", "Valor Comercial", "shpValorComercial", 5, false);
  Rodape("< Enter p/ Desconto > < F6 | Esc - Sair >");
  Par(edtPercDesconto, edtDesconto);

  edtPercDesconto->OnEnter = [](TComponent*) { Display("DESCONTO", "Informe o Percentual (%): "); };
  edtDesconto->OnEnter = [](TComponent*) { Display("DESCONTO", "Informe o valor do desconto(R$): "); };
  // The amounts are read each time the field is entered, so the display shows the header as it
  // stands after the last change.
  edtTotalLiquido->OnEnter = [this](TComponent*) {
    Display("VL.BRT:" + Valor("SDA_TOTAL") + " VL.DSC:" + Valor("SDA_DESCONTO") + " VL.LIQ:" + Valor("SDA_LIQUIDO"),
            "Digite uma Nova Operacao: ");
  };
  OnShow = [this](TComponent*) { FormShow(); };
}

std::string TfDescVendas::Perfil() const { return dma->loj_perfil61; }

void TfDescVendas::FormShow() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Components(i));
    // rfind from position 0 is a test for names that begin with "shp". A component that is not a
    // control gives a null pointer, which fails both tests, so SetColor is not reached with it.
    bool quadro = c != nullptr && c->Name().rfind("shp", 0) == 0;
    if (quadro || dynamic_cast<TDBEdit*>(c) != nullptr) c->SetColor(static_cast<TColor>(uf::iCorFundo));
  }
  Inicia();
}

void TfDescVendas::Cancela() {
  DesfazEdicaoVenda();
  Display("Operação cancelada.", "Digite uma nova operação:");
  SetModalResult(mrCancel);
}

// Goes through checks, release, audit line and block in that order. The refusals at the top come
// before anything is written.
void TfDescVendas::AplicaDesconto() {
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (V("SDA_DESCONTO") < Currency(0)) return Recusa("Desconto Inválido.", "Desconto Inválido.");
  // The discount must stay below the total: on 100.00, 99.99 passes and 100.00 is refused.
  if (V("SDA_PERCDESC") < Currency(0) || V("SDA_DESCONTO") >= V("SDA_TOTAL"))
    return Recusa("Perc. Desconto Inválido.", "Percentual de Desconto Inválido.");

  // The sale's promotional discount goes with the operator's; only the operator's own percentage is
  // held to the operator's limit, and a release is asked for the whole.
  Currency comercio = V("SDA_COMERCIO");
  Currency promocional = V("SDA_TOTALDESCPROMOCIONAL");
  // A promotional discount of 5.00 on a commercial value of 150.00 is 3.333 %, cut to 3.33.
  // Without a commercial value the percentage is 0, which avoids the division by zero.
  Currency percPromocional =
      comercio > Currency(0) ? (promocional * Currency(100) / comercio).Truncate(2) : Currency(0);
  Currency percOperador = V("SDA_PERCDESC");
  Currency percTotal = percOperador + percPromocional;
  Currency valorTotal = V("SDA_DESCONTO") + promocional;
  dma->lResposta = percTotal >= Currency(0) && valorTotal >= Currency(0);
  // The log names the supervisor who released the discount, or the operator when none was needed.
  int liberador = dma->Usu_CodigoI;
  if (dma->lResposta) {
    Currency limite = dma->cdsLogin.FieldByName("USU_PERCDESCPDV").AsCurrency();
    // A negative limit counts as 0, so any percentage above 0 then needs a release.
    if (limite < Currency(0)) limite = 0;
    // With a limit of 10 and 3.33 promotional, an operator's 8 passes although the whole is 11.33.
    // An operator's 12 asks for a release of 15.33.
    if (percOperador > Currency(0) && percOperador > limite) {
      if (uf::sBiometria == "SIM") {
        LiberaDescontoPorDigital(percTotal);
      } else {
        Display("Autorização", "Informe sua senha: ");
        LiberaDesconto(percTotal);
      }
      // cdsUsua is read only after a granted release, when it stands on the user who gave it.
      if (dma->lResposta) liberador = dma->cdsUsua.FieldByName("USU_CODIGO").AsInteger();
    }
  }
  if (!dma->lResposta) return Cancela();

  // Number, store and total are copied before the edit is undone, as the discount values were
  // above, so the later steps do not depend on the header row.
  int numero = saia.FieldByName("SDA_NUMERO").AsInteger();
  int loja = saia.FieldByName("LOJ_CODIGO").AsInteger();
  Currency total = V("SDA_TOTAL");
  // The block writes the rows and the header; what was typed is dropped.
  DesfazEdicaoVenda();

  // The audit line and the discount stand or fall together.
  std::unique_ptr<data::TTransaction> transacao;
  try {
    transacao = foundation::dmCon->sqlCon.StartTransaction();
    // The condition looks at the whole percentage but the text gives the operator's own, so a
    // discount that is only promotional is logged with 0.
    if (percTotal > Currency(0))
      dma->GerarLogs(liberador, numero,
                     "VEN-" + std::to_string(numero) + " LIB. % DESCONTO: " + uf::FormataValor(percOperador.ToDouble()),
                     1, total.ToDouble(), std::to_string(numero), dma->Usu_CodigoI, 3);
  } catch (const std::exception&) {
    // The pointer is null when the transaction could not be started. The block has not run at this
    // point, so the operation ends as a cancelled one.
    if (transacao) transacao->Rollback();
    dma->lResposta = false;
    return Cancela();
  }
  TGerarProcedimentosBD p;
  p.SetIdNumero(numero);
  p.SetIdProc(pbDescontoTotal);
  p.SetIdLoja1(loja);
  p.SetValor(valorTotal);
  p.SetPerc(percTotal);
  // Runs inside the transaction that holds the audit line, which is therefore open here: the
  // failure path above has already returned. A false result rolls back both.
  bool feito = TGerarProcedimentosBDDAO::ExecutarSql(p, *transacao);
  if (feito) {
    try {
      transacao->Commit();
    } catch (const std::exception& e) {
      // A failed commit counts as a failed block, and its text goes to the same global that is
      // displayed below.
      feito = false;
      uf::sMensagemErro = std::string("ERRO: ") + e.what();
    }
  } else {
    transacao->Rollback();
  }
  if (feito) {
    // The block wrote to the database and not to the local dataset, so the sale has to be read
    // again before its new values can be seen.
    ReabreVenda(numero);
    Display("Desconto efetuado com sucesso.", "Tecle <ENTER> p/ continuar.");
    uf::MostraMensagem("Desconto efetuado com sucesso.", 2);
    Display("Desconto efetuado com sucesso.", "Digite uma nova operação:");
  } else {
    Display(uf::sMensagemErro, "Digite uma nova operação:");
  }
  SetModalResult(mrOk);
}

}  // namespace sale
