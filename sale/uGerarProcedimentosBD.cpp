#include "sale/uGerarProcedimentosBD.h"

#include <memory>

#include "foundation/TdmCon.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/rtl/Exception.h"

namespace sale {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;

namespace {

// Every block takes the same four input parameters, whatever its kind uses of them.
const char* kCabecalho =
    "execute block (NUMERO integer = :NUMERO, LOJA integer = :LOJA, VALOR numeric(18,4) = :VALOR, "
    "PERC numeric(18,4) = :PERC) as "
    "declare variable PERFIL varchar(100); "
    "declare variable LINHA integer; "
    "declare variable SOMA numeric(18,4); "
    "declare variable DIFERENCA numeric(18,4); "
    "declare variable TOTAL numeric(18,4); "
    "declare variable DESCONTO numeric(18,4); "
    "declare variable ACRESCIMO numeric(18,4); "
    "declare variable LIQUIDO numeric(18,4); "
    "declare variable BASE numeric(18,4); "
    "declare variable ICMS numeric(18,4); "
    "begin ";

// Rows that take part in a spread: neither sold at a promotional price nor cancelled.
const char* kLinhasRateio =
    "SDA_NUMERO = :NUMERO and coalesce(ISA_PROMOCIONAL, 0) = 0 and coalesce(ISA_CANCELADO, 'N') <> 'S'";

// The sums the header is rebuilt from: the rows that are not cancelled, as the totals trigger counts
// them. A row's net is its total less its discount plus its surcharge.
const char* kSomas =
    "select coalesce(sum(ISA_TOTAL), 0), coalesce(sum(ISA_DESCONTO), 0), coalesce(sum(ISA_ACRESCIMO), 0), "
    "coalesce(sum(ISA_LIQUIDO), 0), "
    "coalesce(sum(case when ISA_PERCICMS > 0 then ISA_LIQUIDO else 0 end), 0), "
    "coalesce(sum(case when ISA_PERCICMS > 0 then cast(ISA_LIQUIDO as numeric(18,6)) * ISA_PERCICMS / 100 else 0 end), 0) "
    "from ITENS_SDA where SDA_NUMERO = :NUMERO and coalesce(ISA_CANCELADO, 'N') <> 'S' "
    "into :TOTAL, :DESCONTO, :ACRESCIMO, :LIQUIDO, :BASE, :ICMS; ";

// The spread of a percentage over the rows as discount (coluna ISA_DESCONTO) or surcharge
// (ISA_ACRESCIMO): each row gets its total times the percentage at 3 decimals, rounded to cents. With
// the store's profile at "1" the cents the rounding left out of Valor (Valor less what the rows of the
// spread got) go to the lowest-numbered row of the spread; a percentage that gave more than Valor takes
// nothing back.
std::string Rateio(const std::string& coluna, const std::string& colunaPerc, int perfil) {
  std::string parcela = "cast(cast(ISA_TOTAL as numeric(18,6)) * cast(:PERC as numeric(18,3)) / 100 as numeric(18,2))";
  bool desconto = coluna == "ISA_DESCONTO";
  std::string liquido = desconto ? "ISA_TOTAL - " + parcela + " + coalesce(ISA_ACRESCIMO, 0)"
                                 : "ISA_TOTAL - coalesce(ISA_DESCONTO, 0) + " + parcela;
  std::string liquidoResto = desconto ? "ISA_TOTAL - (ISA_DESCONTO + :DIFERENCA) + coalesce(ISA_ACRESCIMO, 0)"
                                      : "ISA_TOTAL - coalesce(ISA_DESCONTO, 0) + (ISA_ACRESCIMO + :DIFERENCA)";
  return "update ITENS_SDA set " + coluna + " = " + parcela + ", " + colunaPerc + " = :PERC, ISA_LIQUIDO = " +
         liquido + " where " + kLinhasRateio + "; " +
         "PERFIL = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and "
         "PFL_CODIGO = " +
         std::to_string(perfil) +
         "), '2'); "
         "if (PERFIL = '1') then begin "
         "SOMA = coalesce((select sum(" +
         coluna +
         ") from ITENS_SDA where " +
         kLinhasRateio +
         "), 0); "
         "DIFERENCA = VALOR - SOMA; "
         "LINHA = (select first 1 ISA_NUMERO from ITENS_SDA where " +
         kLinhasRateio +
         " order by ISA_ITEM, ISA_NUMERO); "
         "if (DIFERENCA > 0 and LINHA is not null) then "
         "update ITENS_SDA set " +
         coluna + " = " + coluna + " + :DIFERENCA, ISA_LIQUIDO = " + liquidoResto +
         " where SDA_NUMERO = :NUMERO and ISA_NUMERO = :LINHA; "
         "end ";
}

// Kinds 2, 4 and 5: the discount spread; 4 and 5 also say whether the extra discount is in force.
std::string BlocoDesconto(const char* descontoExtra) {
  std::string extra = descontoExtra != nullptr ? std::string(", SDA_EFETUOUDESCONTOEXTRA = '") + descontoExtra + "'" : "";
  return std::string(kCabecalho) + Rateio("ISA_DESCONTO", "ISA_PERCDESC", 61) + kSomas +
         "update SAIDAS_APOIO set SDA_DESCONTO = :DESCONTO, SDA_LIQUIDO = :LIQUIDO, SDA_VRTOTALNF = :LIQUIDO, "
         "SDA_PERCDESC = :PERC, SDA_VRBASECALC = :BASE, SDA_VRICMS = :ICMS" +
         extra + " where SDA_NUMERO = :NUMERO; end";
}

std::string BlocoAcrescimo() {
  return std::string(kCabecalho) + Rateio("ISA_ACRESCIMO", "ISA_PERCACRESC", 249) + kSomas +
         "update SAIDAS_APOIO set SDA_ACRESCIMO = :ACRESCIMO, SDA_LIQUIDO = :LIQUIDO, SDA_VRTOTALNF = :LIQUIDO, "
         "SDA_PERCACRESC = :PERC, SDA_VRBASECALC = :BASE, SDA_VRICMS = :ICMS where SDA_NUMERO = :NUMERO; end";
}

// Kind 6: quantities to 3 decimals, prices, discounts, surcharges and totals to cents, every row
// computed from its own values before the statement; then the header from the rows.
std::string BlocoAjuste() {
  const char* total = "cast(cast(ISA_QTDE as numeric(18,3)) * cast(ISA_PRECO as numeric(18,2)) as numeric(18,2))";
  return std::string(kCabecalho) +
         "update ITENS_SDA set ISA_QTDE = cast(ISA_QTDE as numeric(18,3)), ISA_PRECO = cast(ISA_PRECO as "
         "numeric(18,2)), ISA_DESCONTO = cast(coalesce(ISA_DESCONTO, 0) as numeric(18,2)), ISA_ACRESCIMO = "
         "cast(coalesce(ISA_ACRESCIMO, 0) as numeric(18,2)), ISA_TOTAL = " +
         total + ", ISA_LIQUIDO = " + total +
         " - cast(coalesce(ISA_DESCONTO, 0) as numeric(18,2)) + cast(coalesce(ISA_ACRESCIMO, 0) as numeric(18,2)) "
         "where SDA_NUMERO = :NUMERO; " +
         kSomas +
         "update SAIDAS_APOIO set SDA_DESCONTO = :DESCONTO, SDA_ACRESCIMO = :ACRESCIMO, SDA_TOTAL = :TOTAL, "
         "SDA_LIQUIDO = :LIQUIDO, SDA_VRTOTALNF = :LIQUIDO, SDA_VRBASECALC = :BASE, SDA_VRICMS = :ICMS "
         "where SDA_NUMERO = :NUMERO; end";
}

struct TBloco {
  std::string sql;
  // The block returns rows whose column ID goes to iRetorno.
  bool retornaId = false;
};

TBloco Bloco(const TGerarProcedimentosBD& p) {
  switch (p.IdProc()) {
    case pbDescontoTotal:
      return {BlocoDesconto(nullptr)};
    case pbAcrescimoTotal:
      return {BlocoAcrescimo()};
    case pbDescontoExtra:
      return {BlocoDesconto("S")};
    case pbDesfazerDescontoExtra:
      return {BlocoDesconto("N")};
    case pbAjustarValores:
      return {BlocoAjuste()};
    default:
      throw platform::rtl::Exception("Procedimento de banco não disponível: " + std::to_string(p.IdProc()));
  }
}

void Executa(const TGerarProcedimentosBD& p) {
  TBloco bloco = Bloco(p);
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL(bloco.sql);
  q.ParamByName("NUMERO").SetAsInteger(p.IdNumero());
  q.ParamByName("LOJA").SetAsInteger(p.IdLoja1());
  q.ParamByName("VALOR").SetAsCurrency(p.Valor());
  q.ParamByName("PERC").SetAsCurrency(p.Perc());
  if (!bloco.retornaId) {
    q.ExecSQL();
    return;
  }
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) uf::iRetorno = q.FieldByName("ID").AsInteger();
  q.Close();
}

bool Falhou(const std::exception& e) {
  std::string erro = e.what();
  uf::MostraMensagem("Transação não efetivada no banco de dados. " + erro, 2);
  uf::sMensagemErro = "ERRO: " + erro;
  return false;
}

}  // namespace

bool TGerarProcedimentosBDDAO::ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD) {
  std::unique_ptr<data::TTransaction> transacao;
  try {
    transacao = foundation::dmCon->sqlCon.StartTransaction();
    Executa(GerarProcedimentosBD);
    transacao->Commit();
    return true;
  } catch (const std::exception& e) {
    if (transacao) transacao->Rollback();
    return Falhou(e);
  }
}

bool TGerarProcedimentosBDDAO::ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD,
                                           data::TTransaction& transacao) {
  try {
    if (!transacao.Active()) throw platform::rtl::Exception("Transação não está aberta");
    // A statement that fails leaves none of its writes in the transaction.
    Executa(GerarProcedimentosBD);
    return true;
  } catch (const std::exception& e) {
    return Falhou(e);
  }
}

}  // namespace sale
