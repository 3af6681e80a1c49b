/*
 * Decides whether the current sale may take a discount, a surcharge or an extra discount, and
 * recalculates its totals. The total discount and surcharge are left to their dialogs, opened once
 * the sale passes the checks. The extra discount is applied and undone by database blocks through
 * BlocoDescontoExtra, which reopens the sale on success. RecalculaCupom instead works on the local
 * rows and header of dmv->cdsSaia and applies them together. A refusal shows a message and returns
 * with no result to the caller.
 */
#include "sale/DescontosVenda.h"

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "sale/AcrescVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/DescVenda.h"
#include "sale/PromocoesVenda.h"
#include "sale/Tdmv.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using platform::rtl::Currency;

namespace {

Currency V(const char* campo) { return dmv->cdsSaia.FieldByName(campo).AsCurrency(); }

bool ItemCom(const char* campo) {
  return AlgumItem([campo](const data::TClientDataSet& i) { return i.FieldByName(campo).AsCurrency() > Currency(0); });
}

// A sale block of kind 4 or 5 on the sale in hand; the sale is reopened after it.
void BlocoDescontoExtra(int tipo, Currency valor, Currency perc) {
  // Kept in a local because the same number goes into the block and then into the reopening of the
  // sale.
  int numero = dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  TGerarProcedimentosBD p;
  p.SetIdNumero(numero);
  p.SetIdProc(tipo);
  p.SetIdLoja1(dmv->cdsSaia.FieldByName("LOJ_CODIGO").AsInteger());
  p.SetValor(valor);
  p.SetPerc(perc);
  if (TGerarProcedimentosBDDAO::ExecutarSql(p)) {
    ReabreVenda(numero);
    Mensagem("Desconto Extra efetuado com sucesso.", "Digite uma nova operação:");
  } else {
    Mensagem(uf::sMensagemErro, "Digite uma nova operação:");
  }
}

// The checks 55* and 56* share: a pending sale with an extra discount.
bool DescontoExtraPossivel() {
  // Shows the reason for a refusal itself, so callers just return when it answers false.
  if (!VendaPendente()) {
    Mensagem("Venda deve está pendente", kNovaOperacaoTecla);
    return false;
  }
  if (V("SDA_DESCONTOEXTRA") == Currency(0)) {
    Mensagem("Venda sem desconto extra", kNovaOperacaoTecla);
    return false;
  }
  return true;
}

}  // namespace

void EfetuaDesconto() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  if (ItemCom("ISA_ACRESCIMO")) {
    Mensagem("Venda possui acréscimos nos itens!");
    return;
  }
  // The promotions' running total is reset before the rules are loaded, so nothing is carried over
  // from an earlier sale. The commercial value is tested only after the promotions have run, and
  // so reflects what they leave.
  TotalDescontoPromocao = 0;
  if (CarregaRegrasPromocao()) AplicaPromocoes(dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger());
  if (V("SDA_COMERCIO") <= Currency(0)) {
    Mensagem("Nenhum valor disponível p/ desconto");
    return;
  }
  TfDescVendas* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 199);
}

void EfetuaAcrescimo() {
  if (!uf::ValidaDocumentoAberto(dmv->cdsSaia)) return;
  // Stricter than the discount: a discount or a surcharge on an item is enough to keep the total
  // surcharge out.
  if (ItemCom("ISA_DESCONTO") || ItemCom("ISA_ACRESCIMO")) {
    Mensagem("Venda já possui descontos/acréscimos nos itens!");
    return;
  }
  TfAcrescVendas* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 199);
}

void EfetuaDescontoExtra() {
  if (!DescontoExtraPossivel()) return;
  // The minimum itself is allowed; only a net value below it is refused.
  if (V("SDA_LIQUIDO") < dma->loj_perfil356) {
    Mensagem("Venda com valor inferior ao permitido para desconto extra", kNovaOperacaoTecla);
    return;
  }
  // The extra discount would replace the discounts of the rows it spreads over: other discounts keep it
  // out, the extra discount's own (applied again) do not.
  bool emVigor = dmv->cdsSaia.FieldByName("SDA_EFETUOUDESCONTOEXTRA").AsString() == "S";
  // A row blocks the extra discount only if its discount is above 0, it has no promotional value
  // and it is not cancelled.
  if (!emVigor && AlgumItem([](const data::TClientDataSet& i) {
        return i.FieldByName("ISA_DESCONTO").AsCurrency() > Currency(0) &&
               i.FieldByName("ISA_PROMOCIONAL").AsCurrency() == Currency(0) &&
               i.FieldByName("ISA_CANCELADO").AsString() != "S";
      })) {
    Mensagem("Venda já possui descontos nos itens!", kNovaOperacaoTecla);
    return;
  }
  // Promotional goods are left out of the base. With a total of 200.00, 50.00 promotional and an
  // extra discount of 10.00, the base is 150.00 and the percentage 6.666, cut to 6.66; the amount
  // goes to the block uncut.
  Currency base = V("SDA_TOTAL") - V("SDA_PROMOCIONAL");
  if (base <= Currency(0)) {
    Mensagem("Nenhum valor disponível p/ desconto", kNovaOperacaoTecla);
    return;
  }
  Currency extra = V("SDA_DESCONTOEXTRA");
  BlocoDescontoExtra(pbDescontoExtra, extra, (extra * Currency(100) / base).Truncate(2));
}

void DesfazDescontoExtra() {
  if (!DescontoExtraPossivel()) return;
  // Undoing clears every discount of the rows it spreads over: only the extra discount's own.
  if (dmv->cdsSaia.FieldByName("SDA_EFETUOUDESCONTOEXTRA").AsString() != "S") {
    Mensagem("Venda sem desconto extra", kNovaOperacaoTecla);
    return;
  }
  // Amount and percentage are passed as 0, since this block takes a discount away.
  BlocoDescontoExtra(pbDesfazerDescontoExtra, 0, 0);
}

// Rebuilds each row's total and net value from price, quantity, discount and surcharge, then the
// header from the rows that are not cancelled.
void RecalculaCupom() {
  if (!VendaPendente()) {
    Mensagem("CUPOM deve está pendente", kNovaOperacaoTecla);
    return;
  }
  Mensagem("Recalculando Cupom..");
  Currency total = 0, desconto = 0, liquido = 0;
  PercorreItens([&](data::TClientDataSet& i) {
    // For 3 units at 10.00 with a discount of 5.00 and a surcharge of 2.00, the total is 30.00 and
    // the net value 27.00.
    Currency t = i.FieldByName("ISA_PRECO").AsCurrency() * i.FieldByName("ISA_QTDE").AsCurrency();
    Currency l = t - i.FieldByName("ISA_DESCONTO").AsCurrency() + i.FieldByName("ISA_ACRESCIMO").AsCurrency();
    i.Edit();
    i.FieldByName("ISA_TOTAL").SetAsCurrency(t);
    i.FieldByName("ISA_LIQUIDO").SetAsCurrency(l);
    i.Post();
    // Leaves the function for this row only: a cancelled row gets its own values recalculated but
    // adds nothing to the header.
    if (i.FieldByName("ISA_CANCELADO").AsString() == "S") return;
    total += t;
    desconto += i.FieldByName("ISA_DESCONTO").AsCurrency();
    liquido += l;
  });
  // The rows and the header are one packet: written together or not at all.
  data::TClientDataSet& saia = dmv->cdsSaia;
  // Surcharges reach the header only through the net value, so it can differ from total less
  // discount: 30.00, 5.00 and 27.00 in the example above.
  saia.Edit();
  saia.FieldByName("SDA_TOTAL").SetAsCurrency(total);
  saia.FieldByName("SDA_DESCONTO").SetAsCurrency(desconto);
  saia.FieldByName("SDA_LIQUIDO").SetAsCurrency(liquido);
  saia.Post();
  // On any error the local changes are dropped, so the recalculated values do not stay in the
  // dataset unsaved.
  if (saia.ApplyUpdates(0) != 0) {
    saia.CancelUpdates();
    Mensagem("Cupom não recalculado");
    return;
  }
  Mensagem("Cupom Recalculado");
}

}  // namespace sale
