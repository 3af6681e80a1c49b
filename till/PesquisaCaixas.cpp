/*
 * Turns the filter members that are set into one SELECT over CAIXAS, binds their values and leaves
 * the rows open in the shared dataset foundation::dmp->cdsPesqCaix. The condition texts and the
 * parameter values are written in two separate passes over the same filter, so a condition added
 * to the first pass needs its binding in the second. PesquisaCaixas wraps AbreCaixas and reports
 * an empty result to the operator. Both foundation::dmp and foundation::dmCon are dereferenced
 * directly and must exist before a call.
 */
#include "till/PesquisaCaixas.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdmp.h"
#include "platform/data/ClientDataSet.h"
#include "sale/ApoioVenda.h"

namespace till {

namespace data = platform::data;

namespace {

// The inner joins leave out a movement whose user or payment form has no row; the left join keeps
// a movement without a customer, with CLI_NOME null.
const char* kSelect =
    "SELECT CXA.CXA_NUMERO, CXA.VEN_NUMERO, CXA.FPG_CODIGO, CXA.LOJ_CODIGO, USU.USU_APELIDO, CXA.USU_CODIGO, "
    "CXA.CXA_LOTE, CXA.CXA_DOC, CXA.CXA_HISTORICO, CXA.CXA_DOC_ANT, CXA.CXA_DATA, CXA.CXA_DATAVENC, CXA.CXA_TIPO, "
    "CXA.CXA_TIPODOC, CXA.CXA_VALORDOC, CXA.CXA_DESCONTO, CXA.CXA_JUROS, CXA.CXA_VALORPAGO, CXA.CXA_HORA, "
    "FPG.FPG_DESCRICAO, CXA.CLI_CODIGO, CXA.CXA_VLRDEVEDORATUAL, CLI.CLI_NOME, CXA.CXA_VLRDEVEDORANTERIOR, "
    "CXA.CXA_NOCOO, CXA.CXA_NOECF, CXA.CXA_VLRTROCO, CXA.CXA_VLRRECEBIDO "
    "FROM CAIXAS CXA INNER JOIN USUARIOS USU ON USU.USU_CODIGO = CXA.USU_CODIGO "
    "INNER JOIN FORMASPAG FPG ON FPG.FPG_CODIGO = CXA.FPG_CODIGO "
    "LEFT JOIN CLIENTES CLI ON CLI.CLI_CODIGO = CXA.CLI_CODIGO";

const char* const kValores[] = {"CXA_VALORDOC",        "CXA_DESCONTO", "CXA_JUROS",           "CXA_VALORPAGO",
                                "CXA_VLRDEVEDORATUAL", "CXA_VLRTROCO", "CXA_VLRRECEBIDO", "CXA_VLRDEVEDORANTERIOR"};

}  // namespace

int AbreCaixas(const TFiltroCaixas& filtro) {
  foundation::Tdmp& p = *foundation::dmp;
  data::TClientDataSet& cds = p.cdsPesqCaix;
  cds.Close();
  p.qrPesqCaix.Close();
  // The FindField test keeps a second search from defining the same money field again.
  for (const char* valor : kValores)
    if (cds.FindField(valor) == nullptr)
      cds.AddFieldDef({.name = valor, .type = data::TFieldType::ftBCD, .scale = 2, .displayFormat = "###,##0.00"});

  std::string onde;
  // The first condition brings WHERE and later ones AND, so an empty filter leaves no clause and
  // reads the whole table.
  auto condicao = [&onde](const std::string& texto) { onde += (onde.empty() ? " WHERE " : " AND ") + texto; };
  if (filtro.De) condicao("CXA.CXA_DATA >= :DE");
  if (filtro.Ate) condicao("CXA.CXA_DATA <= :ATE");
  if (filtro.Usuario) condicao("CXA.USU_CODIGO = :USU_CODIGO");
  if (filtro.Loja) condicao("CXA.LOJ_CODIGO = :LOJ_CODIGO");
  if (filtro.Numero) condicao("CXA.CXA_NUMERO = :CXA_NUMERO");
  std::string tipos;
  // Two kinds give ":TIPODOC0, :TIPODOC1"; the binding loop below rebuilds these names from the
  // same indexes.
  for (std::size_t i = 0; i < filtro.TiposDoc.size(); ++i) tipos += (i == 0 ? ":TIPODOC" : ", :TIPODOC") + std::to_string(i);
  if (!tipos.empty()) condicao("CXA.CXA_TIPODOC IN (" + tipos + ")");

  p.qrPesqCaix.SetSQLConnection(&foundation::dmCon->sqlCon);
  p.qrPesqCaix.SetSQL(std::string(kSelect) + onde + " ORDER BY CXA.CXA_TIPO, CXA.VEN_NUMERO");
  // Parameters of the previous search go first, as its filter may have named others.
  cds.Params().Clear();
  if (filtro.De) cds.ParamByName("DE").SetAsDate(*filtro.De);
  if (filtro.Ate) cds.ParamByName("ATE").SetAsDate(*filtro.Ate);
  if (filtro.Usuario) cds.ParamByName("USU_CODIGO").SetAsInteger(*filtro.Usuario);
  if (filtro.Loja) cds.ParamByName("LOJ_CODIGO").SetAsInteger(*filtro.Loja);
  if (filtro.Numero) cds.ParamByName("CXA_NUMERO").SetAsInteger(*filtro.Numero);
  for (std::size_t i = 0; i < filtro.TiposDoc.size(); ++i)
    cds.ParamByName("TIPODOC" + std::to_string(i)).SetAsString(filtro.TiposDoc[i]);
  cds.Open();
  cds.First();
  return cds.RecordCount();
}

int PesquisaCaixas(const TFiltroCaixas& filtro) {
  int n = AbreCaixas(filtro);
  if (n == 0) sale::Mensagem("Busca sem resultado", sale::kNovaOperacao);
  return n;
}

}  // namespace till
