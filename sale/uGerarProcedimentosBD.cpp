/*
 * Builds Firebird execute block statements that spread a discount or surcharge over a sale's rows,
 * round its values, or turn a DAV into a pending sale, and runs them. Bloco picks the text by
 * IdProc, Executa binds the same nine parameters to it and leaves a returned ID in uf::iRetorno.
 * The two ExecutarSql overloads differ in who owns the transaction: one opens and ends its own,
 * the other works inside the caller's. Both report a failure as false, with the text in
 * uf::sMensagemErro.
 */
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

// Every block takes the same input parameters, whatever its kind uses of them.
#define LV_PARAMETROS_BLOCO                                                                                   \
  "execute block (NUMERO integer = :NUMERO, LOJA integer = :LOJA, VALOR numeric(18,4) = :VALOR, "              \
  "PERC numeric(18,4) = :PERC, USUARIO integer = :USUARIO, TERMINAL integer = :TERMINAL, ESPECIE varchar(1) = " \
  ":ESPECIE, SITUACAO integer = :SITUACAO, SESSAO integer = :SESSAO) "

// Opening shared by the spread and rounding blocks; each builder that starts with it has to close
// the text with "end". PERFIL, LINHA, SOMA and DIFERENCA serve Rateio, and the other six receive
// the sums of kSomas, whose into list must keep the order of its select columns.
const char* kCabecalho =
    LV_PARAMETROS_BLOCO "as "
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
// the store's profile at "1" the rows then sum to exactly Valor: the cents the rounding left out go to
// the lowest-numbered row of the spread, and the cents a percentage gave beyond Valor are taken back
// from the lowest-numbered row that holds them, so that no row goes below zero.
std::string Rateio(const std::string& coluna, const std::string& colunaPerc, int perfil) {
  // The casts give the product nine decimals, so the division by 100 keeps its fractions until the
  // last cast rounds to cents. A row total of 33.33 at 10.000 gives 3.333, stored as 3.33.
  std::string parcela = "cast(cast(ISA_TOTAL as numeric(18,6)) * cast(:PERC as numeric(18,3)) / 100 as numeric(18,2))";
  // The column name also decides the sign: a discount lowers the row's net, and the other column
  // raises it.
  bool desconto = coluna == "ISA_DESCONTO";
  // The expressions of a SET read the row as it was before the update, so the new share is written
  // out in full here; naming the column would bring in its old amount. The opposite amount already
  // on the row is kept, and null counts as zero.
  std::string liquido = desconto ? "ISA_TOTAL - " + parcela + " + coalesce(ISA_ACRESCIMO, 0)"
                                 : "ISA_TOTAL - coalesce(ISA_DESCONTO, 0) + " + parcela;
  // Net for the single row that takes the remainder. By then the column holds its rounded share,
  // and the difference is added again in this expression for the same reason as above.
  std::string liquidoResto = desconto ? "ISA_TOTAL - (ISA_DESCONTO + :DIFERENCA) + coalesce(ISA_ACRESCIMO, 0)"
                                      : "ISA_TOTAL - coalesce(ISA_DESCONTO, 0) + (ISA_ACRESCIMO + :DIFERENCA)";
  // Runs in order: spread, read the store's profile, compare the sum with VALOR, correct one row.
  // With VALOR 10.00, PERC 10.001 and three rows of 33.33, each row gets 3.33, the sum is 9.99 and
  // the first row becomes 3.34. With VALOR 3.02, PERC 10 and three rows of 10.06, the shares of
  // 1.01 make 3.03 and the first row drops to 1.00. If no row holds enough to give back, LINHA is
  // null and the rows stay as rounded. A store without the profile counts as "2", which skips the
  // correction.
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
         kLinhasRateio + " and (:DIFERENCA > 0 or coalesce(" + coluna +
         ", 0) >= -:DIFERENCA) order by ISA_ITEM, ISA_NUMERO); "
         "if (DIFERENCA <> 0 and LINHA is not null) then "
         "update ITENS_SDA set " +
         coluna + " = " + coluna + " + :DIFERENCA, ISA_LIQUIDO = " + liquidoResto +
         " where SDA_NUMERO = :NUMERO and ISA_NUMERO = :LINHA; "
         "end ";
}

// Kinds 2, 4 and 5: the discount spread; 4 and 5 also say whether the extra discount is in force.
std::string BlocoDesconto(const char* descontoExtra) {
  // With null the flag column is left out of the update, so the sale keeps the value it had.
  std::string extra = descontoExtra != nullptr ? std::string(", SDA_EFETUOUDESCONTOEXTRA = '") + descontoExtra + "'" : "";
  // The spread has to come before kSomas, because the header is built from the rows just written
  // and not from VALOR. Rows at a promotional price are skipped by the spread but still counted in
  // the sums, so a discount they already carry is part of SDA_DESCONTO. SDA_TOTAL is not written,
  // since a spread leaves the rows' totals alone. SDA_PERCDESC records the percentage that was
  // asked for, which after rounding can differ slightly from discount over total.
  return std::string(kCabecalho) + Rateio("ISA_DESCONTO", "ISA_PERCDESC", 61) + kSomas +
         "update SAIDAS_APOIO set SDA_DESCONTO = :DESCONTO, SDA_LIQUIDO = :LIQUIDO, SDA_VRTOTALNF = :LIQUIDO, "
         "SDA_PERCDESC = :PERC, SDA_VRBASECALC = :BASE, SDA_VRICMS = :ICMS" +
         extra + " where SDA_NUMERO = :NUMERO; end";
}

// Kind 3, the mirror of the discount block with its own profile number. Discounts already on the
// rows stay in force: a row of 100.00 with 5.00 off and a 10 % surcharge ends at 100.00 - 5.00 +
// 10.00 = 105.00. SDA_DESCONTO is therefore left as it is.
std::string BlocoAcrescimo() {
  return std::string(kCabecalho) + Rateio("ISA_ACRESCIMO", "ISA_PERCACRESC", 249) + kSomas +
         "update SAIDAS_APOIO set SDA_ACRESCIMO = :ACRESCIMO, SDA_LIQUIDO = :LIQUIDO, SDA_VRTOTALNF = :LIQUIDO, "
         "SDA_PERCACRESC = :PERC, SDA_VRBASECALC = :BASE, SDA_VRICMS = :ICMS where SDA_NUMERO = :NUMERO; end";
}

// Kind 6: quantities to 3 decimals, prices, discounts, surcharges and totals to cents, every row
// computed from its own values before the statement; then the header from the rows.
std::string BlocoAjuste() {
  // Both factors are rounded before they are multiplied, so the total agrees with the quantity and
  // price that are stored. A quantity of 1.2346 at 9.994 becomes 1.235 times 9.99, which is
  // 12.33765 and is kept as 12.34.
  const char* total = "cast(cast(ISA_QTDE as numeric(18,3)) * cast(ISA_PRECO as numeric(18,2)) as numeric(18,2))";
  // The total expression appears twice because ISA_LIQUIDO cannot read the ISA_TOTAL assigned in
  // the same SET. Unlike the spreads, this update has no filter on promotional or cancelled rows:
  // the whole sale is rounded, and kSomas then leaves the cancelled ones out of the header.
  // SDA_TOTAL is rewritten here as well, since rounding can change the rows' totals. The
  // percentage columns are not touched.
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

// Kind 1: the DAV NUMERO of the store LOJA becomes a new pending sale (header, items, payment lines)
// and the DAV is linked to it; the row ID answers the new SDA_NUMERO (0 when no item was taken). The
// DAV row is locked first, so that two checkouts loading one DAV make one sale: the second waits and
// then fails, or finds the DAV linked. A DAV already linked to a sale, or issued ("E"), gives no row.
const char* kBlocoSaidaDav = LV_PARAMETROS_BLOCO R"(returns (ID integer) as
declare variable P357 varchar(100);
declare variable P118 varchar(100);
declare variable P103 varchar(100);
declare variable P227 varchar(100);
declare variable P104 varchar(100);
declare variable P181 varchar(100);
declare variable CFOP integer;
declare variable APOIO varchar(1);
declare variable N numeric(18,4);
declare variable S numeric(18,4);
declare variable D numeric(18,5);
declare variable A numeric(18,4);
declare variable E numeric(18,4);
declare variable T integer;
declare variable Y varchar(1);
declare variable Q integer;
declare variable X integer;
declare variable STATUS varchar(1);
declare variable SERVICO varchar(1);
declare variable TUDOV varchar(1);
declare variable TOTALV numeric(18,4);
declare variable TOTALDT numeric(18,4);
declare variable DESCV numeric(18,4);
declare variable DESCDAV numeric(18,4);
declare variable LIQDAV numeric(18,4);
declare variable K integer;
declare variable K64 bigint;
declare variable OBS varchar(200);
declare variable LISTA blob sub_type text;
declare variable ITEM integer;
declare variable PRODUTO varchar(14);
declare variable QTDE numeric(18,4);
declare variable PRECO numeric(18,4);
declare variable TOTAL numeric(18,4);
declare variable LIQUIDO numeric(18,4);
declare variable DESCONTO numeric(18,4);
declare variable PERCDESC numeric(18,4);
declare variable FISCAL numeric(18,4);
declare variable CANCELADO varchar(1);
declare variable COMPRA numeric(18,4);
declare variable CUSTO numeric(18,4);
declare variable SERIAL varchar(35);
declare variable NAF integer;
declare variable ICM integer;
declare variable COF integer;
declare variable PIS integer;
declare variable CNR integer;
declare variable IMPOSTO varchar(1);
declare variable CIS integer;
declare variable ESTAPOIO numeric(18,4);
declare variable PROESTOQUE varchar(1);
declare variable EMITE varchar(1);
declare variable LIMITE numeric(18,4);
declare variable QC numeric(18,4);
declare variable PARTE numeric(18,6);
declare variable BASE numeric(18,6);
declare variable BQ numeric(18,4);
declare variable ISAPRECO numeric(18,4);
declare variable ISATOTAL numeric(18,4);
declare variable ISALIQ numeric(18,4);
declare variable ISADESC numeric(18,4);
declare variable ISAACRESC numeric(18,4);
declare variable ISAPERC numeric(18,4);
declare variable ICMS numeric(18,4);
declare variable L numeric(18,4);
declare variable DIFERENCA numeric(18,4);
declare variable LINHA integer;
declare variable TIRA numeric(18,4);
declare variable SOMADESC numeric(18,4);
declare variable SOMATOTAL numeric(18,4);
declare variable SLOT integer;
declare variable PLP integer;
declare variable FPG integer;
declare variable VALORPP numeric(18,4);
begin
  /* The DAV's row is locked before anything is read. */
  update VENDAS set SDA_NUMERO = SDA_NUMERO where VEN_NUMERO = :NUMERO;

  P357 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 357), 'N');

  /* The DAV's figures, in every state the block admits. */
  select coalesce(sum(iif(IVD_OPERACAO = 'V', IVD_TOTAL, 0)), 0),
         coalesce(sum(iif(IVD_OPERACAO in ('D', 'T'), IVD_TOTAL, 0)), 0),
         coalesce(sum(iif(IVD_OPERACAO = 'V', coalesce(IVD_DESCONTO, 0), 0)), 0),
         iif(count(*) = count(iif(IVD_OPERACAO = 'V', 1, null)), 'S', 'N'),
         iif(count(iif(IVD_OPERACAO = 'S', 1, null)) > 0, 'S', 'N')
    from ITENSVEN where VEN_NUMERO = :NUMERO
    into :TOTALV, :TOTALDT, :DESCV, :TUDOV, :SERVICO;
  select coalesce(VEN_TOTALLIQUIDO, 0), coalesce(VEN_TOTALSEG, 0), coalesce(VEN_TOTALDESC, 0),
         coalesce(VEN_PERCACRESC, 0), coalesce(VEN_VALORENT, 0), SIT_CODIGO, coalesce(VEN_STATUS, ''),
         coalesce(SDA_NUMERO, 0)
    from VENDAS where VEN_NUMERO = :NUMERO
    into :LIQDAV, :S, :DESCDAV, :A, :E, :T, :STATUS, :X;
  if (T is null) then exit;
  N = iif(TOTALDT > 0, TOTALV, LIQDAV);
  D = 0;
  if (DESCDAV > 0 and DESCV = 0 and TOTALV > 0) then
    D = cast(DESCDAV / cast(TOTALV as numeric(18,6)) * 100 as numeric(18,5));
  if (E > 0 and N - E > 0) then A = cast(E / (N - E) * 100 as numeric(18,2));
  if (P357 = 'N') then
  begin
    N = N - S;
    S = 0;
  end
  Y = coalesce((select VEN_SISTEMA from VENDAS where VEN_NUMERO = :NUMERO), 'N');
  APOIO = coalesce((select LOJ_ESTOQUEAPOIO from LOJAS where LOJ_CODIGO = :LOJA), 'N');
  P118 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 118), '2');
  P103 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 103), 'S');
  P227 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 227), '1');
  P104 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 104), 'N');
  P181 = coalesce((select trim(CPL_PERFIL) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 181), '');
  CFOP = coalesce((select cast(CPL_VALOR as integer) from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = :LOJA and PFL_CODIGO = 214), 5102);
  Q = (select count(*) from ITENSVEN where VEN_NUMERO = :NUMERO and LOJ_CODIGO = :LOJA);
  if (T in (1, 4) and P118 in ('1', '3')) then T = 2;
  if (Q = 0) then T = 1;
  if (T <> 2) then exit;
  if (X <> 0 or STATUS = 'E') then exit;
  if (SITUACAO = 2) then
    update VENDAS set SIT_CODIGO = 2, VEN_HORABAIXA = current_time, VEN_DATABAIXA = current_date
     where VEN_NUMERO = :NUMERO and SIT_CODIGO = 1;

  K64 = gen_id(GEN_NUMEROSDA, 1);
  if (P103 = 'L') then
  begin
    if (TERMINAL < 0 or TERMINAL > 99) then exception E_DAV;
    K64 = cast(LOJA || (select RESULTADO from STRZERO(:TERMINAL, 2)) || (select RESULTADO from STRZERO(:K64, 6)) as bigint);
  end
  if (K64 > 2147483647) then exception E_DAV;
  K = K64;

  LISTA = (select list(iif(:P181 = 'S', coalesce(P.PRO_TITULONS, ' ') || '-', '-') || I.IVD_INFADICIONAIS)
             from ITENSVEN I left join PRODUTOS P on P.PRO_CODIGO = I.PRO_CODIGO
            where I.VEN_NUMERO = :NUMERO and I.IVD_INFADICIONAIS is not null
              and (:P181 <> 'S' or P.PRO_NS = 'S'));
  /* The DAV's observation stays when no item has additional information. */
  OBS = (select cast(left(iif(coalesce(VEN_OBS, '') <> '', VEN_OBS || coalesce('-' || :LISTA, ''), :LISTA), 200)
                 as varchar(200))
           from VENDAS where VEN_NUMERO = :NUMERO);

  insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SDA_CPFCNPJ, SDA_NOMECLI, SDA_ENDCLI, SIT_CODIGO, LOJ_CODIGO,
      USU_CODIGO, TER_CODIGO, SDA_DATA, SDA_HORA, NAF_CFOP, SDA_SERIE, SDA_NUMERONF, SDA_ESPECIE, SDA_PRAZO,
      SDA_TOTAL, SDA_ACRESCIMO, SDA_PERCDESC, SDA_PERCACRESC, SDA_VRCANC, SDA_PROMOCIONAL, SDA_VRTOTALNF,
      SDA_VRBASECALC, SDA_VRICMS, SDA_QUANTIDADE, SDA_TROCO, SDA_DESCONTO, SDA_LIQUIDO, VEN_NUMERO, SDA_OPERACAO,
      SDA_OBS, SDA_SISTEMA, SDA_NUMEROSESSAO)
    select :K, V.CLI_CODIGO, V.VEN_CPFCNPJ, V.VEN_NOMECLI, V.VEN_ENDCLI, 1, :LOJA, :USUARIO,
           iif(:TERMINAL > 0, :TERMINAL, null), current_date, current_time, :CFOP, coalesce(V.VEN_SERIE, '1'),
           case when V.VEN_SERIE similar to '[0-9]+' then iif(cast(V.VEN_SERIE as integer) > 1, V.VEN_NUMORG, null) end,
           coalesce(:ESPECIE, ''), '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :NUMERO, 'D', :OBS, :Y, :SESSAO
      from VENDAS V where V.VEN_NUMERO = :NUMERO;

  ITEM = 0;
  for select I.PRO_CODIGO, I.IVD_QTDE, I.IVD_PRECO, I.IVD_TOTAL, I.IVD_LIQUIDO, coalesce(I.IVD_DESCONTO, 0),
             coalesce(I.IVD_PERCDESCONTO, 0), coalesce(I.IVD_PRCFISCAL, 0), coalesce(I.IVD_CANCELADO, 'N'),
             coalesce(I.IVD_PRCCOMPRA, 0), coalesce(I.IVD_PRCCUSTO, 0), left(I.IVD_INFADICIONAIS, 35), ES.NAF_CFOP,
             ES.ICM_CODIGO, ES.COF_CODIGO, ES.PIS_CODIGO, ES.CNR_CODIGO, ES.PRO_IMPOSTO, ES.CIS_CODIGO,
             coalesce(ES.EST_APOIO, 0), coalesce(P.PRO_ESTOQUE, ''), coalesce(ES.PRO_EMITEFISCO, '')
        from ITENSVEN I
        join PRODUTOS P on P.PRO_CODIGO = I.PRO_CODIGO
        join ESTOQUE ES on ES.PRO_CODIGO = I.PRO_CODIGO and ES.LOJ_CODIGO = :LOJA
       where I.VEN_NUMERO = :NUMERO and I.IVD_OPERACAO = 'V' and I.IVD_TIPO = 'F' and I.LOJ_CODIGO = :LOJA
         and I.IVD_LIQUIDO > 0
       order by I.VEN_NUMERO, I.IVD_ITEM
        into :PRODUTO, :QTDE, :PRECO, :TOTAL, :LIQUIDO, :DESCONTO, :PERCDESC, :FISCAL, :CANCELADO, :COMPRA, :CUSTO,
             :SERIAL, :NAF, :ICM, :COF, :PIS, :CNR, :IMPOSTO, :CIS, :ESTAPOIO, :PROESTOQUE, :EMITE do
  begin
    LIMITE = iif(ESTAPOIO >= QTDE, QTDE, iif(ESTAPOIO > 0, ESTAPOIO, 0));
    QC = iif(PROESTOQUE = 'N', QTDE, LIMITE);
    if ((APOIO <> 'P' and EMITE in ('S', ''))
        or (APOIO = 'P' and ((PROESTOQUE = 'N' and EMITE = 'S') or (EMITE in ('S', '') and LIMITE > 0)))) then
    begin
      /* The item's share of the spread amount: its net over the DAV's, times the amount. */
      PARTE = iif(S > 0 and N - S <> 0, cast(LIQUIDO * S as numeric(18,4)) / (N - S), 0);
      BASE = PRECO + PARTE;
      ISAPRECO = iif(P227 in ('1', '2') or FISCAL <= 0, cast(BASE as numeric(18,2)), FISCAL);
      ICMS = case
               when Y = 'S' and coalesce(IMPOSTO, '') not in ('I', 'S', 'N') then 5.60
               when IMPOSTO in ('I', 'S', 'N') then 0
               when coalesce(IMPOSTO, '') in ('1', '') then 17.00
               when IMPOSTO = '2' then 25.00 when IMPOSTO = '3' then 7.00 when IMPOSTO = '4' then 12.00
               when IMPOSTO = '5' then 27.00 when IMPOSTO = '6' then 7.37 when IMPOSTO = '7' then 5.60
               when IMPOSTO = '8' then 8.80 when IMPOSTO = '9' then 4.00 when IMPOSTO = '0' then 18.00
               when IMPOSTO = 'A' then 5.93 when IMPOSTO = 'B' then 9.32 when IMPOSTO = 'C' then 28.00
               else iif(APOIO = 'P', 0, 17)
             end;
      if (APOIO <> 'P') then
      begin
        ISATOTAL = iif(P227 in ('1', '2'), cast(QTDE * cast(BASE as numeric(18,2)) as numeric(18,2)),
                       cast(QTDE * iif(FISCAL > 0, FISCAL, cast(BASE as numeric(18,3))) as numeric(18,2)));
        if (A > 0) then ISALIQ = cast(TOTAL + TOTAL * A / 100 as numeric(18,2));
        else if (P227 = '1' and DESCONTO > 0) then ISALIQ = cast(QTDE * cast(BASE as numeric(18,2)) as numeric(18,2)) - DESCONTO;
        else if (P227 = '1' and D > 0) then ISALIQ = cast((TOTAL + PARTE) - D / 100 * TOTAL as numeric(18,2));
        else if (P227 in ('1', '2')) then ISALIQ = cast(QTDE * cast(BASE as numeric(18,2)) as numeric(18,2));
        else ISALIQ = QTDE * iif(FISCAL > 0, FISCAL, BASE);
        if (A > 0) then ISADESC = 0;
        else if (P227 = '1' and DESCONTO > 0) then ISADESC = DESCONTO;
        else if (P227 = '1' and D > 0) then ISADESC = cast(cast(D / 100 as numeric(18,5)) * TOTAL as numeric(18,2));
        else ISADESC = 0;
        ISAACRESC = cast(TOTAL * A / 100 as numeric(18,2));
        NAF = coalesce(NAF, 5403);
      end
      else
      begin
        ISATOTAL = ISAPRECO * QC;
        if (QC = 0) then ISALIQ = 0;
        else if (P227 = '1' and DESCONTO > 0) then ISALIQ = cast((LIQUIDO + PARTE) / QC as numeric(18,2)) * QC;
        else if (P227 = '1' and D > 0) then
        begin
          BQ = BASE * QC;
          ISALIQ = BQ - cast(D / 100 as numeric(18,5)) * BQ;
        end
        else if (P227 in ('1', '2')) then ISALIQ = BASE * QC;
        else ISALIQ = iif(FISCAL > 0, FISCAL + PARTE, BASE) * QC;
        ISALIQ = cast(ISALIQ as numeric(18,2));
        if (QC = 0) then ISADESC = 0;
        else if (P227 = '1' and DESCONTO > 0) then ISADESC = cast(DESCONTO / QC as numeric(18,2)) * QC;
        else if (P227 = '1' and D > 0) then
          ISADESC = cast(cast(D / 100 as numeric(18,5)) * cast(PRECO * QC as numeric(18,4)) as numeric(18,2));
        else ISADESC = 0;
        ISAACRESC = 0;
        NAF = coalesce(NAF, 5102);
      end
      ISAPERC = iif(P227 = '1' and DESCONTO > 0, PERCDESC, iif(P227 = '1' and D > 0, D, 0));
      ITEM = ITEM + 1;
      insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, ISA_ITEM, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL,
          ISA_PERCICMS, NAF_CFOP, ICM_CODIGO, ISA_PERC_RED_ICMS, COF_CODIGO, PIS_CODIGO, CNR_CODIGO, ISA_CANCELADO,
          ISA_SIT_TRIB, ISA_PRCCOMPRA, ISA_PRCCUSTO, ISA_LIQUIDO, ISA_DESCONTO, ISA_ACRESCIMO, ISA_PERCDESC,
          ISA_PERCACRESC, ISA_SERIAL, CIS_CODIGO)
        values (:K, gen_id(GEN_NUMEROISA, 1), :ITEM, :PRODUTO, iif(:APOIO = 'P', :QC, :QTDE), :ISAPRECO, :ISATOTAL,
          :ICMS, :NAF, coalesce(:ICM, 0), 0, coalesce(:COF, 49), coalesce(:PIS, 49), :CNR, :CANCELADO,
          coalesce(:IMPOSTO, '1'), :COMPRA, :CUSTO, :ISALIQ, :ISADESC, :ISAACRESC, :ISAPERC, 0, :SERIAL, :CIS);
    end
  end

  if (APOIO = 'P') then
    delete from ITENS_SDA where SDA_NUMERO = :K and coalesce(ISA_QTDE, 0) <= 0;
  else
  begin
    L = coalesce((select SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = :K), 0);
    if (TUDOV = 'S' and N > 0 and SERVICO = 'N' and A = 0 and N <> L
        and not exists(select 1 from ITENSVEN I join ESTOQUE ES on ES.PRO_CODIGO = I.PRO_CODIGO and ES.LOJ_CODIGO = :LOJA
                        where I.VEN_NUMERO = :NUMERO and I.IVD_OPERACAO = 'V' and ES.PRO_EMITEFISCO = 'N')) then
    begin
      /* One row takes the difference: less discount (what is left as a surcharge), or more discount. */
      LINHA = (select first 1 ISA_NUMERO from ITENS_SDA where SDA_NUMERO = :K and coalesce(ISA_CANCELADO, 'N') <> 'S'
                order by ISA_ITEM, ISA_NUMERO);
      if (LINHA is not null) then
      begin
        DIFERENCA = L - N;
        if (DIFERENCA > 0) then
          update ITENS_SDA set ISA_DESCONTO = coalesce(ISA_DESCONTO, 0) + :DIFERENCA
           where SDA_NUMERO = :K and ISA_NUMERO = :LINHA;
        else
        begin
          TIRA = minvalue(-DIFERENCA, coalesce((select ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = :K and ISA_NUMERO = :LINHA), 0));
          if (TIRA < 0) then TIRA = 0;
          update ITENS_SDA set ISA_DESCONTO = coalesce(ISA_DESCONTO, 0) - :TIRA,
                 ISA_ACRESCIMO = coalesce(ISA_ACRESCIMO, 0) + (-:DIFERENCA - :TIRA)
           where SDA_NUMERO = :K and ISA_NUMERO = :LINHA;
        end
        update ITENS_SDA set ISA_LIQUIDO = ISA_TOTAL - coalesce(ISA_DESCONTO, 0) + coalesce(ISA_ACRESCIMO, 0)
         where SDA_NUMERO = :K and ISA_NUMERO = :LINHA;
      end
    end
  end

  select coalesce(sum(ISA_DESCONTO), 0), coalesce(sum(ISA_TOTAL), 0) from ITENS_SDA
   where SDA_NUMERO = :K and coalesce(ISA_CANCELADO, 'N') <> 'S'
    into :SOMADESC, :SOMATOTAL;
  update SAIDAS_APOIO set SDA_PERCDESC = iif(:SOMADESC = 0 or :SOMATOTAL = 0, 0.00, :SOMADESC / :SOMATOTAL * 100.00)
   where SDA_NUMERO = :K;

  if (P104 = 'S') then
  begin
    if (APOIO = 'P') then
    begin
      delete from FINANCEIROSDA where SDA_NUMERO = :K;
      if ((select coalesce(VEN_TOTALPP1, 0) from VENDAS where VEN_NUMERO = :NUMERO) > 0) then
        insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO)
          select :K, gen_id(GEN_NUMEROFSD, 1), V.PP1_CODIGO, V.FP1_CODIGO, coalesce(S.SDA_LIQUIDO, 0),
                 coalesce(S.SDA_LIQUIDO, 0)
            from VENDAS V, SAIDAS_APOIO S where V.VEN_NUMERO = :NUMERO and S.SDA_NUMERO = :K;
    end
    else
    begin
      SLOT = 1;
      while (SLOT <= 5) do
      begin
        select decode(:SLOT, 1, PP1_CODIGO, 2, PP2_CODIGO, 3, PP3_CODIGO, 4, PP4_CODIGO, PP5_CODIGO),
               decode(:SLOT, 1, FP1_CODIGO, 2, FP2_CODIGO, 3, FP3_CODIGO, 4, FP4_CODIGO, FP5_CODIGO),
               coalesce(decode(:SLOT, 1, VEN_TOTALPP1, 2, VEN_TOTALPP2, 3, VEN_TOTALPP3, 4, VEN_TOTALPP4, VEN_TOTALPP5), 0)
          from VENDAS where VEN_NUMERO = :NUMERO
          into :PLP, :FPG, :VALORPP;
        if (VALORPP > 0) then
          insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO)
            values (:K, gen_id(GEN_NUMEROFSD, 1), :PLP, :FPG, :VALORPP, :VALORPP);
        SLOT = SLOT + 1;
      end
    end
  end

  if (exists(select 1 from ITENS_SDA where SDA_NUMERO = :K)) then
    update VENDAS set SDA_NUMERO = :K where VEN_NUMERO = :NUMERO;
  else
  begin
    delete from FINANCEIROSDA where SDA_NUMERO = :K;
    delete from SAIDAS_APOIO where SDA_NUMERO = :K;
    K = 0;
  end
  ID = K;
  suspend;
end)";

// A statement together with the way it has to be run: a block without a returns clause is
// executed, one with it is opened and read like a query.
struct TBloco {
  std::string sql;
  // The block returns rows whose column ID goes to iRetorno.
  bool retornaId = false;
};

// The text is chosen by IdProc alone; the values travel later as parameters, so the same kind
// gives the same SQL each time.
TBloco Bloco(const TGerarProcedimentosBD& p) {
  switch (p.IdProc()) {
    case pbDescontoTotal:
      return {BlocoDesconto(nullptr)};
    case pbAcrescimoTotal:
      return {BlocoAcrescimo()};
    case pbDescontoExtra:
      // Same spread as the total discount; the flag "S" in the header is the only difference.
      return {BlocoDesconto("S")};
    case pbDesfazerDescontoExtra:
      // This too is a spread with the VALOR and PERC received, so the discount that should remain
      // has to be passed in. It does not restore earlier amounts by itself.
      return {BlocoDesconto("N")};
    case pbAjustarValores:
      return {BlocoAjuste()};
    // When the DAV has a header discount but none on its sold rows, the block turns it into a
    // percentage D: 15.00 over sold rows of 300.00 gives 5.00000, and where profile 227 is "1" and
    // A is 0 each row is reduced by it. A VEN_VALORENT above zero, and below N, sets A instead:
    // 20.00 with N at 120.00 gives 20.00 %. The figures are read after the DAV's row is locked, so
    // a concurrent load cannot work from the same unlinked state.
    case pbGerarSaidaDav:
      // The header goes in with zero totals and relies on the totals trigger to raise them as rows
      // arrive. In stores whose LOJ_ESTOQUEAPOIO is not "P", and under the conditions tested
      // there, the net L is then compared with N and the first uncancelled row takes the gap. With
      // L 99.98 and N 100.00 that row gives up as much as 0.02 of its discount, and what the
      // discount cannot cover becomes surcharge. Payment lines are copied only when profile 104 is
      // "S".
      return {kBlocoSaidaDav, true};
    default:
      // Both callers run this inside their try, so an unknown kind ends as an ordinary failure: a
      // message, false, and no statement sent to the database.
      throw platform::rtl::Exception("Procedimento de banco não disponível: " + std::to_string(p.IdProc()));
  }
}

// Works through dmCon->sqlCon and neither starts nor ends a transaction; that belongs to the
// ExecutarSql overloads. Errors leave as exceptions for them to catch. All nine parameters are
// bound for every kind, because each block declares the full list.
void Executa(const TGerarProcedimentosBD& p) {
  TBloco bloco = Bloco(p);
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL(bloco.sql);
  // The meaning depends on the kind: SDA_NUMERO of the sale for the spreads and the rounding,
  // VEN_NUMERO of the DAV when a sale is generated from it.
  q.ParamByName("NUMERO").SetAsInteger(p.IdNumero());
  // Selects the store's profile rows and, for a DAV, the stock rows joined to its items. Where
  // LOJ_ESTOQUEAPOIO is "P", the quantity taken is limited to EST_APOIO unless PRO_ESTOQUE is "N":
  // 10 asked with 4 there sells 4, and with 0 there the item is left out.
  q.ParamByName("LOJA").SetAsInteger(p.IdLoja1());
  // Used by the spreads alone, and only where the profile asks for an exact sum; otherwise the
  // percentage decides the result.
  q.ParamByName("VALOR").SetAsCurrency(p.Valor());
  // The block receives four decimals, but the row shares use it cast to three, while the
  // percentage columns are given the parameter itself.
  q.ParamByName("PERC").SetAsCurrency(p.Perc());
  q.ParamByName("USUARIO").SetAsInteger(p.IdUsuario());
  // Goes into the new sale's header, where zero or less is stored as null. With profile 103 at "L"
  // it also becomes part of the sale number, between the store and the generator's value. There it
  // must lie from 0 to 99, or the block raises E_DAV, as it does when the number passes
  // 2147483647, the limit of an integer.
  q.ParamByName("TERMINAL").SetAsInteger(p.IdTerminal());
  // Declared varchar(1) in every block, so a longer text makes the statement fail even for kinds
  // that do not use it.
  q.ParamByName("ESPECIE").SetAsString(p.EspecieDOCe());
  // Matters to the DAV block only: the value 2 also moves the DAV from SIT_CODIGO 1 to 2 and
  // stamps the current date and time on it. Other values leave the DAV's situation alone.
  q.ParamByName("SITUACAO").SetAsInteger(p.IdSituacao());
  q.ParamByName("SESSAO").SetAsInteger(p.NumSessao());
  // These kinds have no result to read, and uf::iRetorno keeps whatever it held.
  if (!bloco.retornaId) {
    q.ExecSQL();
    return;
  }
  q.Open();
  // Firebird runs a block with returns as its row is fetched, so this loop is also what makes the
  // DAV's writes happen. At most one row comes back. When the block leaves early, for a DAV that
  // is missing, already linked or issued, the loop body does not run and uf::iRetorno keeps its
  // earlier value; a caller that must tell this case apart has to reset it beforehand.
  for (q.First(); !q.Eof(); q.Next()) uf::iRetorno = q.FieldByName("ID").AsInteger();
  q.Close();
}

// Common ending of both overloads: shows the error, keeps it for the caller and answers false, so
// the catch blocks can return its result directly.
bool Falhou(const std::exception& e) {
  std::string erro = e.what();
  uf::MostraMensagem("Transação não efetivada no banco de dados. " + erro, 2);
  // Written on failure only. A later success does not clear it, so the returned bool is what tells
  // whether the text belongs to the last call.
  uf::sMensagemErro = "ERRO: " + erro;
  return false;
}

}  // namespace

// For a call that stands alone: the block's work is committed here or undone here. uf::iRetorno is
// set before the commit, so an ID found there counts only when this returns true.
bool TGerarProcedimentosBDDAO::ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD) {
  // Declared outside the try so that the catch can still reach it for the rollback.
  std::unique_ptr<data::TTransaction> transacao;
  try {
    transacao = foundation::dmCon->sqlCon.StartTransaction();
    Executa(GerarProcedimentosBD);
    // Inside the try on purpose: a commit that fails is rolled back and reported like a failed
    // statement.
    transacao->Commit();
    return true;
  } catch (const std::exception& e) {
    // Null when StartTransaction itself failed, and then there is nothing to undo. The rollback
    // comes before the message, so the rows are not kept locked while the user reads it.
    if (transacao) transacao->Rollback();
    return Falhou(e);
  }
}

// For a call that is one step of a larger operation. It neither commits nor rolls back: the
// caller's earlier work stays pending, and on false the caller decides what becomes of it. The
// transaction must belong to dmCon->sqlCon, the connection Executa uses.
bool TGerarProcedimentosBDDAO::ExecutarSql(const TGerarProcedimentosBD& GerarProcedimentosBD,
                                           data::TTransaction& transacao) {
  try {
    // Refuses to run when the caller's transaction has already ended, since the writes would then
    // not be part of the unit the caller means to commit or undo. Thrown inside the try, it
    // reaches the caller as false with a message.
    if (!transacao.Active()) throw platform::rtl::Exception("Transação não está aberta");
    // A statement that fails leaves none of its writes in the transaction.
    Executa(GerarProcedimentosBD);
    return true;
  } catch (const std::exception& e) {
    // The transaction is still open when the message is shown, along with any locks the caller's
    // earlier statements took.
    return Falhou(e);
  }
}

}  // namespace sale
