/*
 * Runs the three queries of the till listings, each through its own query, provider and client
 * dataset. A selection travels first to Filtro, which writes the conditions, and then to Prepara,
 * which installs the SQL and fills the parameters found in it. The two listing methods leave their
 * dataset open for the caller, while SaldoAnterior reads one value and closes its own.
 * CalculaSaldoAnterior publishes that value in the global nSaldoAnterior.
 */
#include "till/TdmRela.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/DateUtils.h"

namespace till {

namespace data = platform::data;
namespace rtl = platform::rtl;
using data::TFieldType;

namespace {

// The conditions of a selection over CAIXAS C; the previous balance's (anterior) take the days before
// the start, both directions and every kind.
std::string Filtro(const TSelecaoCaixa& s, bool anterior) {
  // A condition is written just for a member that is set, and Prepara relies on this when it
  // dereferences the optional store and user.
  std::string w = anterior ? "C.CXA_DATA < :DE" : "C.CXA_DATA between :DE and :ATE";
  if (s.Loja) w += " and C.LOJ_CODIGO = :LOJ_CODIGO";
  if (s.Usuario) w += " and C.USU_CODIGO = :USU_CODIGO";
  if (!anterior && !s.Tipo.empty()) w += " and C.CXA_TIPO = :CXA_TIPO";
  if (!anterior && !s.TipoDoc.empty()) w += " and C.CXA_TIPODOC = :CXA_TIPODOC";
  return w;
}

// Replaces the query's text and gives each of its parameters the selection's value.
void Prepara(data::TSQLQuery& q, data::TClientDataSet& cds, const std::string& sql, const TSelecaoCaixa& s) {
  // Both datasets are closed and the client's old parameters removed before the text changes, so
  // nothing of the previous selection carries over.
  cds.Close();
  q.Close();
  cds.Params().Clear();
  q.SetSQL(sql);
  // Walks the parameters present in the new text instead of the selection's members, so an absent
  // condition needs no value. DateOf drops any time of day, leaving whole days as limits.
  for (int i = 0; i < q.Params().Count(); ++i) {
    data::TParam& p = q.Params().Items(i);
    const std::string& n = p.Name();
    if (n == "DE") p.SetAsDate(rtl::DateOf(s.De));
    else if (n == "ATE") p.SetAsDate(rtl::DateOf(s.Ate));
    else if (n == "LOJ_CODIGO") p.SetAsInteger(*s.Loja);
    else if (n == "USU_CODIGO") p.SetAsInteger(*s.Usuario);
    else if (n == "CXA_TIPO") p.SetAsString(s.Tipo);
    else if (n == "CXA_TIPODOC") p.SetAsString(s.TipoDoc);
  }
}

void Dinheiro(data::TClientDataSet& cds, const char* campo, bool somenteLeitura = false) {
  cds.AddFieldDef({.name = campo, .type = TFieldType::ftBCD, .scale = 2, .readOnly = somenteLeitura,
                   .displayFormat = "###,##0.00"});
}

}  // namespace

TdmRela::TdmRela() {
  // The first instance becomes the global one; a later instance leaves it alone, and the
  // destructor clears it just for its owner.
  if (!dmRela) dmRela = this;
  // The connection is picked up once, here, so foundation::dmCon should be in place before this
  // module is created.
  data::TSQLConnection* con = foundation::dmCon ? &foundation::dmCon->sqlCon : nullptr;
  qrCaix01.SetSQLConnection(con);
  qrCaix02.SetSQLConnection(con);
  qrCaix03.SetSQLConnection(con);
  cdsCaix01.SetProvider(&dspCaix01);
  cdsCaix02.SetProvider(&dspCaix02);
  cdsCaix03.SetProvider(&dspCaix03);

  cdsCaix01.AddFieldDef({.name = "CXA_NUMERO", .type = TFieldType::ftInteger, .required = true});
  for (const char* campo : {"CXA_VALORDOC", "CXA_DESCONTO", "CXA_JUROS", "CXA_VALORPAGO"}) Dinheiro(cdsCaix01, campo);
  Dinheiro(cdsCaix02, "NTOTAL", true);
  cdsCaix03.AddFieldDef({.name = "QTD", .type = TFieldType::ftInteger, .required = true, .readOnly = true});
  Dinheiro(cdsCaix03, "NTOTAL", true);
}

TdmRela::~TdmRela() {
  if (dmRela == this) dmRela = nullptr;
}

// The order by payment form, direction and kind keeps rows of one group together, with CXA_NUMERO
// settling the order inside it.
void TdmRela::AbreAnalitico(const TSelecaoCaixa& selecao) {
  Prepara(qrCaix01, cdsCaix01,
          "select C.CXA_NUMERO, C.VEN_NUMERO, C.USU_CODIGO, C.FPG_CODIGO, C.LOJ_CODIGO, C.CXA_DOC, C.CXA_HISTORICO, "
          "C.CXA_DOC_ANT, C.CXA_DATA, C.CXA_DATAVENC, C.CXA_TIPO, C.CXA_TIPODOC, C.CXA_VALORDOC, C.CXA_DESCONTO, "
          "C.CXA_JUROS, C.CXA_VALORPAGO, C.CXA_HORA, F.FPG_DESCRICAO, U.USU_APELIDO "
          "from CAIXAS C inner join USUARIOS U on U.USU_CODIGO = C.USU_CODIGO "
          "inner join FORMASPAG F on F.FPG_CODIGO = C.FPG_CODIGO where " +
              Filtro(selecao, false) + " order by C.FPG_CODIGO, C.CXA_TIPO, C.CXA_TIPODOC, C.CXA_NUMERO",
          selecao);
  cdsCaix01.Open();
}

// A payment form with both credits and debits gives two rows. The count is cast to integer to
// match the integer field defined for QTD.
void TdmRela::AbreSintetico(const TSelecaoCaixa& selecao) {
  Prepara(qrCaix03, cdsCaix03,
          "select C.CXA_TIPO, C.FPG_CODIGO, F.FPG_DESCRICAO, cast(count(*) as integer) as QTD, "
          "sum(C.CXA_VALORPAGO) as NTOTAL from CAIXAS C inner join FORMASPAG F on F.FPG_CODIGO = C.FPG_CODIGO where " +
              Filtro(selecao, false) +
              " group by C.FPG_CODIGO, F.FPG_DESCRICAO, C.CXA_TIPO order by C.FPG_CODIGO, C.CXA_TIPO",
          selecao);
  cdsCaix03.Open();
}

// Credits of 100 and 50 with a debit of 30 give 120; a CXA_TIPO other than 'C' or 'D' counts as 0.
// The coalesce turns the null sum of no rows into 0.
rtl::Currency TdmRela::SaldoAnterior(const TSelecaoCaixa& selecao) {
  Prepara(qrCaix02, cdsCaix02,
          "select coalesce(sum(case C.CXA_TIPO when 'C' then C.CXA_VALORPAGO when 'D' then -C.CXA_VALORPAGO "
          "else 0 end), 0) as NTOTAL from CAIXAS C inner join FORMASPAG F on F.FPG_CODIGO = C.FPG_CODIGO where " +
              Filtro(selecao, true) + " and F.FPG_CODIGORES in ('1', '2', '3')",
          selecao);
  cdsCaix02.Open();
  rtl::Currency saldo = cdsCaix02.IsEmpty() ? rtl::Currency(0) : cdsCaix02.FieldByName("NTOTAL").AsCurrency();
  cdsCaix02.Close();
  return saldo;
}

void TdmRela::CalculaSaldoAnterior(const TSelecaoCaixa& selecao) {
  // Zeroed first, so a store without the setting, or a query that throws, does not leave the
  // balance of an earlier listing.
  foundation::uFuncoes::nSaldoAnterior = 0;
  if (foundation::dma != nullptr && foundation::dma->loj_saldoanterior == "S")
    foundation::uFuncoes::nSaldoAnterior = SaldoAnterior(selecao);
}

}  // namespace till
