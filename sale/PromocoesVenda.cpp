/*
 * Computes the promotional discount of a sale from the store's active rules and writes it on the
 * sale. CarregaRegrasPromocao must open the rules first; AplicaPromocoes then walks them, has
 * DescontoDaRegra work out each one over the sale's rows, and sums the results in the shared
 * TotalDescontoPromocao. GravaPromocao records a positive total in one transaction or undoes it.
 * dmv->cdsSaia must hold the sale whose number is passed, since its header supplies the base
 * value.
 */
#include "sale/PromocoesVenda.h"

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "sale/uGerarProcedimentosBD.h"

namespace sale {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using platform::rtl::Currency;

namespace {

// The GROUP BY acts as a DISTINCT: a rule with ten items sharing one benefit gives one row, so its
// discount counts once and not ten times. Both end dates of the validity are included.
const char* kSqlRegras =
    "SELECT RPR.RPR_NUMERO, RPR.RPR_IDREGRA, RPI.RPI_DESCONTO, RPI.RPI_TIPODESCONTO, RPI.RPI_COMPARA "
    "FROM REGRAS_PROMOCOESITENS RPI INNER JOIN REGRAS_PROMOCOES RPR ON RPR.RPR_NUMERO = RPI.RPR_NUMERO "
    "WHERE RPR.RPR_SITUACAO = 'A' AND CURRENT_DATE BETWEEN RPR.RPR_INICIOVAL AND RPR.RPR_FIMVAL "
    "AND RPR.LOJ_CODIGO = :LOJ_CODIGO "
    "GROUP BY RPR.RPR_NUMERO, RPR.RPR_IDREGRA, RPI.RPI_DESCONTO, RPI.RPI_TIPODESCONTO, RPI.RPI_COMPARA "
    "ORDER BY RPR.RPR_IDREGRA, RPR.RPR_NUMERO";

// The sale's rows that are not cancelled and whose product an item of the rule with that benefit
// covers, cheapest first.
const char* kSqlItens =
    "SELECT ISA.ISA_PRECO FROM ITENS_SDA ISA "
    "INNER JOIN PRODUTOS PRO ON PRO.PRO_CODIGO = ISA.PRO_CODIGO "
    "LEFT JOIN GRUPOSPRO GRU ON GRU.GRU_CODIGO = PRO.GRU_CODIGO "
    "LEFT JOIN SECCAO SEC ON SEC.SEC_CODIGO = GRU.SEC_CODIGO "
    "LEFT JOIN LINHAS LIN ON LIN.LIN_CODIGO = SEC.LIN_CODIGO "
    "WHERE ISA.SDA_NUMERO = :SDA_NUMERO AND COALESCE(ISA.ISA_CANCELADO, 'N') <> 'S' "
    "AND EXISTS (SELECT 1 FROM REGRAS_PROMOCOESITENS RPI WHERE RPI.RPR_NUMERO = :RPR_NUMERO "
    "AND RPI.RPI_DESCONTO IS NOT DISTINCT FROM :RPI_DESCONTO "
    "AND RPI.RPI_TIPODESCONTO IS NOT DISTINCT FROM :RPI_TIPODESCONTO "
    "AND RPI.RPI_COMPARA IS NOT DISTINCT FROM :RPI_COMPARA "
    "AND (RPI.PRO_CODIGO = ISA.PRO_CODIGO OR RPI.GRU_CODIGO = PRO.GRU_CODIGO OR RPI.SEC_CODIGO = GRU.SEC_CODIGO "
    "OR RPI.LIN_CODIGO = SEC.LIN_CODIGO OR RPI.SET_CODIGO = LIN.SET_CODIGO)) "
    "ORDER BY ISA.ISA_PRECO";

// The discount of the current rule row of qrInfoRegrProm over the sale.
Currency DescontoDaRegra(int numero) {
  data::TSQLQuery& regra = dmv->qrInfoRegrProm;
  int grupo = regra.FieldByName("RPI_COMPARA").AsInteger();
  // A group size of zero or less gives no discount, and the division below needs it positive.
  if (grupo <= 0) return 0;
  data::TSQLQuery& q = dmv->qrInfoItemProm;
  data::TClientDataSet& itens = dmv->cdsInfoItemProm;
  itens.Close();
  if (q.SQL() != kSqlItens) q.SetSQL(kSqlItens);
  q.ParamByName("SDA_NUMERO").SetAsInteger(numero);
  // These four values tie the query to one benefit of the rule; null ones match too, through IS
  // NOT DISTINCT FROM.
  for (const char* n : {"RPR_NUMERO", "RPI_DESCONTO", "RPI_TIPODESCONTO", "RPI_COMPARA"})
    q.ParamByName(n).SetValue(regra.FieldByName(n).Value());
  itens.Open();
  // Only whole groups count, and each earns the benefit on one row, cheapest first: seven rows
  // with a group size of 3 make 2 groups, so prices 5, 8, 10 and up yield 13 when free, or 6.50 at
  // 50 percent.
  int grupos = itens.RecordCount() / grupo;
  bool gratis = regra.FieldByName("RPI_TIPODESCONTO").AsString() == "1";
  Currency percentual = regra.FieldByName("RPI_DESCONTO").AsCurrency();
  Currency subtotal = 0;
  itens.First();
  for (int i = 0; i < grupos && !itens.Eof(); ++i, itens.Next()) {
    Currency preco = itens.FieldByName("ISA_PRECO").AsCurrency();
    subtotal += gratis ? preco : preco * percentual / Currency(100);
  }
  return subtotal;
}

// The promotional total spread over the sale and written on its header, in one transaction.
void GravaPromocao(int numero, Currency comercio) {
  data::TClientDataSet& saia = dmv->cdsSaia;
  foundation::TfPrincipal& tela = Tela();
  // Nothing of it stays, in the database or in the sale in hand.
  auto desfaz = [&saia, numero] {
    // Empty when the transaction never started or is already committed.
    if (foundation::TransacaoAtual) foundation::TransacaoAtual->Rollback();
    foundation::TransacaoAtual.reset();
    saia.Cancel();
    if (saia.ChangeCount() > 0) saia.CancelUpdates();
    ReabreVenda(numero);
  };
  try {
    tela.IniciaTransacao();
    TGerarProcedimentosBD p;
    p.SetIdNumero(numero);
    p.SetIdProc(pbDescontoTotal);
    p.SetIdLoja1(saia.FieldByName("LOJ_CODIGO").AsInteger());
    p.SetValor(TotalDescontoPromocao);
    // Needs comercio above zero, which the caller checks: 13 over 200 gives 6.5 percent.
    p.SetPerc(TotalDescontoPromocao * Currency(100) / comercio);
    dma->lResposta = TGerarProcedimentosBDDAO::ExecutarSql(p, *foundation::TransacaoAtual);
    if (!dma->lResposta) return desfaz();
    saia.Edit();
    saia.FieldByName("SDA_TOTALDESCPROMOCIONAL").SetAsCurrency(TotalDescontoPromocao);
    saia.Post();
    if (saia.ApplyUpdates(0) != 0) return desfaz();
    foundation::TransacaoAtual->Commit();
    // Reset before reopening, so that an exception from ReabreVenda leaves desfaz no committed
    // transaction to roll back.
    foundation::TransacaoAtual.reset();
    ReabreVenda(numero);
  } catch (const std::exception&) {
    desfaz();
  }
}

}  // namespace

bool CarregaRegrasPromocao() {
  data::TSQLQuery& q = dmv->qrInfoRegrProm;
  q.Close();
  if (q.SQL() != kSqlRegras) q.SetSQL(kSqlRegras);
  q.ParamByName("LOJ_CODIGO").SetAsInteger(dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
  q.Open();
  return !q.IsEmpty();
}

void AplicaPromocoes(int numero) {
  // Starts from zero so that a repeated call does not add to the last total. With the rules closed
  // it stays 0 and nothing is written; a row covered by two rules can count in both.
  TotalDescontoPromocao = 0;
  data::TSQLQuery& regras = dmv->qrInfoRegrProm;
  if (regras.Active())
    for (regras.First(); !regras.Eof(); regras.Next()) TotalDescontoPromocao += DescontoDaRegra(numero);
  Currency comercio = dmv->cdsSaia.FieldByName("SDA_COMERCIO").AsCurrency();
  if (TotalDescontoPromocao > Currency(0) && comercio > Currency(0)) GravaPromocao(numero, comercio);
}

}  // namespace sale
