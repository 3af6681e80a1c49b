#include "sale/PesquisaVendas.h"

#include <cctype>

#include "foundation/TdmCon.h"
#include "foundation/Tdmp.h"
#include "platform/data/DbError.h"
#include "platform/rtl/SysUtils.h"

namespace sale {

namespace data = platform::data;

namespace {

const char* kSelect =
    "SELECT SIT.SIT_DESCRICAO, SDA.LOJ_CODIGO, SDA.VEN_NUMERO, SDA.SDA_DATA, SDA.SDA_LIQUIDO, SDA.CLI_CODIGO, "
    "CLI.CLI_NOME, SDA.SDA_NUMERO, SDA.USU_CODIGO, SDA.SDA_NUMERONF, SDA.SDA_OPERACAO, SDA.SIT_CODIGO, "
    "SDA.SDA_FORMAEMISSAO, SDA.SDA_CHAVE, SDA.SDA_DATAEMISSAONF, "
    "CAST(CASE SDA.SDA_ESPECIE WHEN '5' THEN 'CF' WHEN '0' THEN 'SATe' WHEN '9' THEN 'NFCe' ELSE 'CF' END "
    "AS VARCHAR(4)) AS SDA_COD_MOD, "
    "CAST(CASE SDA.SDA_FORMAEMISSAO WHEN '1' THEN 'NORMAL' WHEN '2' THEN 'CONTIGÊNCIA' ELSE 'SEM EMISSÃO' END "
    "AS VARCHAR(11)) AS SDA_FORMAEMISSAODESCRICAO "
    "FROM SAIDAS_APOIO SDA INNER JOIN CLIENTES CLI ON CLI.CLI_CODIGO = SDA.CLI_CODIGO "
    "INNER JOIN SITUACAO SIT ON SIT.SIT_CODIGO = SDA.SIT_CODIGO";

const char* kSelectDavs =
    "SELECT SIT.SIT_DESCRICAO, VEN.LOJ_CODIGO, VEN.VEN_NUMERO, VEN.VEN_DATA, VEN.VEN_TOTALLIQUIDO, VEN.CLI_CODIGO, "
    "CLI.CLI_NOME, VEN.SDA_NUMERO, VEN.USU_CODIGO, VEN.VEN_NUMDAV, VEN.VEN_STATUS, CLI.CLI_FANTASIA, VEN.VEN_NUMCONT "
    "FROM VENDAS VEN INNER JOIN CLIENTES CLI ON CLI.CLI_CODIGO = VEN.CLI_CODIGO "
    "INNER JOIN SITUACAO SIT ON SIT.SIT_CODIGO = VEN.SIT_CODIGO";

// The alias ("SDA.", "VEN.") and a plain column name.
std::string Coluna(const std::string& campo, const std::string& alias) {
  std::string c = platform::rtl::Trim(campo);
  std::size_t n = alias.size();
  bool ok = c.size() > n && platform::rtl::UpperCase(c.substr(0, n)) == alias;
  for (std::size_t i = n; ok && i < c.size(); ++i)
    ok = std::isalnum(static_cast<unsigned char>(c[i])) || c[i] == '_';
  if (!ok || std::isdigit(static_cast<unsigned char>(c[n]))) throw data::EDatabaseError("Campo de pesquisa inválido: " + campo);
  return c;
}

// A column of the order, with DESC when it says so.
std::string ColunaOrdem(const std::string& texto, const std::string& alias) {
  std::string t = platform::rtl::Trim(texto);
  std::string u = platform::rtl::UpperCase(t);
  if (u.size() > 5 && u.substr(u.size() - 5) == " DESC") return Coluna(t.substr(0, t.size() - 5), alias) + " DESC";
  return Coluna(t, alias);
}

// The search's statement on the select, every value a parameter of the client dataset; the dataset
// reopened on its first row.
void Pesquisa(const TFiltroVendas& filtro, const char* select, const std::string& alias, data::TSQLQuery& qr,
              data::TClientDataSet& cds) {
  cds.Close();
  qr.Close();
  std::string sql = select;
  std::vector<std::pair<std::string, const TCondicaoVenda*>> valores;
  std::vector<const data::Variant*> itens;
  std::string onde;
  int n = 0;
  for (const TCondicaoVenda& c : filtro.Condicoes) {
    std::string op = platform::rtl::UpperCase(c.Operador);
    std::size_t quantos = c.Valores.size();
    if (op == "ZERO" && quantos == 0) {
      onde += (onde.empty() ? " WHERE " : " AND ") + ("COALESCE(" + Coluna(c.Campo, alias) + ", 0) = 0");
      continue;
    }
    bool ok = (op == "=" && quantos == 1) || (op == "BETWEEN" && quantos == 2) || (op == "IN" && quantos >= 1);
    if (!ok) throw data::EDatabaseError("Condição de pesquisa inválida em " + c.Campo);
    std::string marcas;
    for (std::size_t k = 0; k < quantos; ++k) {
      std::string nome = "P" + std::to_string(++n);
      marcas += (k == 0 ? "" : (op == "BETWEEN" ? " AND " : ", ")) + (":" + nome);
      valores.emplace_back(nome, &c);
      itens.push_back(&c.Valores[k]);
    }
    onde += (onde.empty() ? " WHERE " : " AND ") + Coluna(c.Campo, alias) + " " + op + " " +
            (op == "IN" ? "(" + marcas + ")" : marcas);
  }
  sql += onde;
  if (!platform::rtl::Trim(filtro.Ordem).empty()) {
    std::string ordem;
    std::string atual;
    for (char ch : filtro.Ordem + ",") {
      if (ch != ',') {
        atual += ch;
        continue;
      }
      ordem += (ordem.empty() ? "" : ", ") + ColunaOrdem(atual, alias);
      atual.clear();
    }
    sql += " ORDER BY " + ordem;
  }
  qr.SetSQLConnection(&foundation::dmCon->sqlCon);
  qr.SetSQL(sql);
  cds.Params().Clear();
  for (std::size_t i = 0; i < valores.size(); ++i) cds.ParamByName(valores[i].first).SetValue(*itens[i], valores[i].second->Tipo);
  cds.Open();
  cds.First();
}

}  // namespace

int PesquisaVendas(const TFiltroVendas& filtro) {
  foundation::Tdmp& p = *foundation::dmp;
  Pesquisa(filtro, kSelect, "SDA.", p.qrPesqVend, p.cdsPesqVend);
  return p.cdsPesqVend.IsEmpty() ? 0 : p.cdsPesqVend.FieldByName("SDA_NUMERO").AsInteger();
}

int PesquisaDavs(const TFiltroDavs& filtro) {
  foundation::Tdmp& p = *foundation::dmp;
  Pesquisa(filtro, kSelectDavs, "VEN.", p.qrPesqDavs, p.cdsPesqDavs);
  return p.cdsPesqDavs.IsEmpty() ? 0 : p.cdsPesqDavs.FieldByName("VEN_NUMERO").AsInteger();
}

TFiltroVendas FiltroVendasPendentes(int loja, int usuario, platform::rtl::TDateTime data) {
  using data::TFieldType;
  using data::Variant;
  TFiltroVendas f;
  f.Condicoes = {{"SDA.LOJ_CODIGO", "=", {Variant(int64_t{loja})}, TFieldType::ftInteger},
                 {"SDA.USU_CODIGO", "=", {Variant(int64_t{usuario})}, TFieldType::ftInteger},
                 {"SDA.SIT_CODIGO", "=", {Variant(int64_t{1})}, TFieldType::ftInteger},
                 {"SDA.SDA_DATA", "=", {Variant(static_cast<double>(data))}, TFieldType::ftDate}};
  f.Ordem = "SDA.SDA_NUMERO";
  return f;
}

}  // namespace sale
