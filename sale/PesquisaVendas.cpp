/*
 * Turns filters of conditions into searches of sale documents and DAVs, and drives the search tab
 * that lists documents and opens one. Pesquisa checks column names and operators, writes them into
 * the SQL text and sends the values as parameters. The tab's button builds such a filter from the
 * typed codes and the operator's answers; the result lands in the shared dataset cdsPesqVend,
 * which the grid shows. Opening a row loads that sale into dmv->cdsSaia and moves to the items
 * page.
 */
#include "sale/PesquisaVendas.h"

#include <cctype>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioPesquisas.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "sale/TfPesquisas2.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

namespace {

// Ends without a WHERE so that Pesquisa can append its own. The inner joins leave out a document
// whose customer or situation has no row. Any SDA_ESPECIE but '0' and '9' reads as CF, and any
// SDA_FORMAEMISSAO but '1' and '2', null included, as SEM EMISSÃO.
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
  // A column name cannot be a bound parameter, so only letters, digits and underscores may follow
  // the alias. The alias includes its dot and must be passed in capitals: "sda.SDA_DATA" is
  // accepted, "SDA.A B" and "SDA." are refused.
  std::string c = platform::rtl::Trim(campo);
  std::size_t n = alias.size();
  bool ok = c.size() > n && platform::rtl::UpperCase(c.substr(0, n)) == alias;
  for (std::size_t i = n; ok && i < c.size(); ++i)
    ok = std::isalnum(static_cast<unsigned char>(c[i])) || c[i] == '_';
  // When ok is true the text is longer than the alias, so c[n] exists; the order of the two tests
  // matters.
  if (!ok || std::isdigit(static_cast<unsigned char>(c[n]))) throw data::EDatabaseError("Campo de pesquisa inválido: " + campo);
  return c;
}

// A column of the order, with DESC when it says so.
std::string ColunaOrdem(const std::string& texto, const std::string& alias) {
  // DESC is cut off before the check because Coluna refuses blanks: "SDA.SDA_DATA desc" gives
  // "SDA.SDA_DATA DESC". Any other suffix, even ASC, is refused.
  std::string t = platform::rtl::Trim(texto);
  std::string u = platform::rtl::UpperCase(t);
  if (u.size() > 5 && u.substr(u.size() - 5) == " DESC") return Coluna(t.substr(0, t.size() - 5), alias) + " DESC";
  return Coluna(t, alias);
}

// The search's statement on the select, every value a parameter of the client dataset; the dataset
// reopened on its first row.
void Pesquisa(const TFiltroVendas& filtro, const char* select, const std::string& alias, data::TSQLQuery& qr,
              data::TClientDataSet& cds) {
  // Both are closed before the filter is checked, so a refused condition leaves the dataset
  // closed, not on the old result.
  cds.Close();
  qr.Close();
  // The filter's order holds, whatever column a grid sorted the last result by.
  cds.SetIndexFieldNames("");
  std::string sql = select;
  // valores and itens grow in step, one entry for each bound value. They point into filtro, which
  // must stay unchanged until the parameters are set.
  std::vector<std::pair<std::string, const TCondicaoVenda*>> valores;
  std::vector<const data::Variant*> itens;
  std::string onde;
  int n = 0;
  for (const TCondicaoVenda& c : filtro.Condicoes) {
    std::string op = platform::rtl::UpperCase(c.Operador);
    std::size_t quantos = c.Valores.size();
    // COALESCE makes a null column count as 0. There is nothing to bind, so the loop moves on;
    // ZERO with a value falls through to the refusal below.
    if (op == "ZERO" && quantos == 0) {
      onde += (onde.empty() ? " WHERE " : " AND ") + ("COALESCE(" + Coluna(c.Campo, alias) + ", 0) = 0");
      continue;
    }
    // The operator goes into the SQL as text, so just these three are let through, each with a
    // fitting number of values.
    bool ok = (op == "=" && quantos == 1) || (op == "BETWEEN" && quantos == 2) || (op == "IN" && quantos >= 1);
    if (!ok) throw data::EDatabaseError("Condição de pesquisa inválida em " + c.Campo);
    std::string marcas;
    for (std::size_t k = 0; k < quantos; ++k) {
      // The counter runs across all conditions, so names do not repeat: a date BETWEEN followed by
      // a user "=" gives "WHERE SDA.SDA_DATA BETWEEN :P1 AND :P2 AND SDA.USU_CODIGO = :P3".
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
    // The added comma flushes the last column. An empty piece, as from a doubled or trailing
    // comma, reaches Coluna and raises.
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

TAbaPesquisaVendas* aba = nullptr;

TCondicaoVenda Inteiro(const char* campo, int valor) {
  return {campo, "=", {data::Variant(int64_t{valor})}, data::TFieldType::ftInteger};
}

TCondicaoVenda Texto(const char* campo, const char* valor) {
  return {campo, "=", {data::Variant(std::string(valor))}, data::TFieldType::ftString};
}

// A code typed as letters counts as 0.
int Codigo(const TEdit& edit) { return rtl::StrToIntDef(rtl::Trim(edit.Text()), 0); }

// The till states in which the customer of the search may change.
bool CaixaSemVenda() {
  // This call must stay ahead of the comparison, so that the state is read after it has run. The
  // state names are compared exactly, accents included.
  AtualizaSituacaoVenda();
  for (const char* estado : {"Livre", "Não Inicializada", "Caixa Bloqueado", "Redução Z Pendente"})
    if (uf::sEstadoCaixa == estado) return true;
  return false;
}

// Enter in a code field: empty clears the name; a code found in the local table names itself, an
// unknown one is told and cleared.
void ConfereCodigo(Word& Key, TEdit& codigo, TEdit& nome, data::TClientDataSet& tabela, const char* campoCodigo,
                   const char* campoNome, const char* desconhecido) {
  if (Key != VK_RETURN) return;
  if (rtl::Trim(codigo.Text()).empty()) {
    nome.Clear();
    return;
  }
  if (!tabela.Active()) tabela.Open();
  // Codigo turns letters into 0, so "abc" is looked up as code 0.
  if (tabela.Locate(campoCodigo, data::Variant(int64_t{Codigo(codigo)}))) {
    nome.SetText(tabela.FieldByName(campoNome).AsString());
    return;
  }
  Mensagem(desconhecido, kNovaOperacao);
  codigo.Clear();
  nome.Clear();
  Foca(&codigo);
}

}  // namespace

// Only the first row's number comes back, so filtro.Ordem decides which document that is; the
// whole result stays in cdsPesqVend.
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

// Builds the filter without running it. The ascending order makes PesquisaVendas return the lowest
// number when several sales are pending.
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

TAbaPesquisaVendas* AbaPesquisaVendas() { return aba; }

// foundation::dmp must already exist, since the data source and the row colours are tied to its
// dataset here.
TAbaPesquisaVendas::TAbaPesquisaVendas(foundation::TfPrincipal& tela) : TComponent(&tela), tela_(tela) {
  SetName("AbaPesquisaVendas");
  aba = this;
  dsPesqVend.SetDataSet(&foundation::dmp->cdsPesqVend);
  TTabSheet* pagina = tela.TabVendas;
  auto rotulo = [&](const char* texto, int left, int top, int width) {
    auto* l = new TLabel(&tela, pagina);
    l->SetCaption(texto);
    l->SetBounds(left, top, width, 18);
  };
  // The name boxes are read-only and off the tab order, so Tab passes over them; their text comes
  // from the code look-ups.
  auto edit = [&](const char* nome, int left, int top, int width, const char* dica, bool somenteLeitura) {
    auto* e = new TEdit(&tela, pagina);
    e->SetName(nome);
    e->SetBounds(left, top, width, 26);
    e->SetHint(dica);
    if (somenteLeitura) {
      e->SetReadOnly(true);
      e->SetTabStop(false);
    }
    return e;
  };
  rotulo("Loja", 272, 4, 200);
  edtCodigo1 = edit("edtCodigo1", 272, 22, 50, "Informe ( o código do loja )", false);
  edtNome1 = edit("edtNome1", 326, 22, 150, "", true);
  rotulo("Usuário", 484, 4, 200);
  edtCodigo2 = edit("edtCodigo2", 484, 22, 50, "Informe ( o código do usuário )", false);
  edtNome2 = edit("edtNome2", 538, 22, 150, "", true);
  rotulo("Cliente", 12, 54, 200);
  edtCodigo3 = edit("edtCodigo3", 12, 72, 70, "Informe ( o código do cliente )", false);
  edtNome3 = edit("edtNome3", 86, 72, 320, "", true);
  btnPesqClie = new TButton(&tela, pagina);
  btnPesqClie->SetName("btnPesqClie");
  btnPesqClie->SetCaption("...");
  btnPesqClie->SetHint("Pesquisa ( cliente )");
  btnPesqClie->SetBounds(410, 72, 30, 26);
  rotulo("Forma de Emissão", 484, 54, 200);
  cbFormaEmissao = new TComboBox(&tela, pagina);
  cbFormaEmissao->SetName("cbFormaEmissão");
  cbFormaEmissao->SetStyle(TComboBoxStyle::csDropDownList);
  // btnPesqDataClick works with the position in this list: 0 to 2 index kFormas and 3 adds no
  // condition. A change of order here needs the same change there.
  for (const char* forma : {"Sem Emissão", "Normal", "Contigência", "Todos"}) cbFormaEmissao->AddItem(forma);
  cbFormaEmissao->SetItemIndex(0);
  cbFormaEmissao->SetBounds(484, 72, 150, 26);
  btnPesqData = new TButton(&tela, pagina);
  btnPesqData->SetName("btnPesqData");
  btnPesqData->SetCaption("Pesquisar");
  btnPesqData->SetHint("Pesquisar ( por período )");
  btnPesqData->SetBounds(700, 70, 110, 30);

  dbgPesqVend = new TDBGrid(&tela, pagina);
  dbgPesqVend->SetName("dbgPesqVend");
  dbgPesqVend->SetBounds(12, 108, 940, 400);
  dbgPesqVend->SetHint("Click no cabeçalho da coluna para ordenação");
  dbgPesqVend->SetDataSource(&dsPesqVend);
  for (auto [campo, titulo, largura] :
       {std::tuple{"SDA_COD_MOD", "Mod", 50}, {"SDA_FORMAEMISSAODESCRICAO", "Forma Emissão", 110},
        {"SDA_NUMERO", "Nosso No.", 80}, {"SDA_DATA", "Data", 90}, {"SIT_DESCRICAO", "Situação", 100},
        {"USU_CODIGO", "Usu", 50}, {"CLI_NOME", "Cliente", 300}, {"SDA_OPERACAO", "Op", 40},
        {"SDA_LIQUIDO", "Vlr. Líquido", 100}})
    dbgPesqVend->AddColumn(campo, titulo, largura);
  // The drawing callback keeps a reference, so the dataset must outlive the grid. A description
  // other than the three tested keeps the colour the canvas already has.
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqVend;
  // The text colour tells the document's state.
  ColoreLinhasPares(*dbgPesqVend, pesquisa, kCorLinhaParAzul, [&pesquisa](TColumn&, TCanvas& canvas) {
    std::string situacao = pesquisa.FieldByName("SIT_DESCRICAO").AsString();
    if (situacao == "PENDENTE") canvas.Font.Color = clGreen;
    if (situacao == "BAIXADA") canvas.Font.Color = clBlue;
    if (situacao == "CANCELADA") canvas.Font.Color = clRed;
  });

  btnPesqData->OnClick = [this](TComponent*) { btnPesqDataClick(); };
  btnPesqClie->OnClick = [this](TComponent*) { btnPesqClieClick(); };
  edtCodigo1->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo1KeyDown(Key); };
  edtCodigo2->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo2KeyDown(Key); };
  edtCodigo3->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo3KeyDown(Key); };
  dbgPesqVend->OnTitleClick = [this](TComponent*, int coluna) { dbgPesqVendTitleClick(coluna); };
  dbgPesqVend->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { dbgPesqVendKeyDown(Key); };
  dbgPesqVend->OnDblClick = [this](TComponent*) { dbgPesqVendDblClick(); };
}

TAbaPesquisaVendas::~TAbaPesquisaVendas() {
  // Cleared only when it still points here, so destroying an older tab does not drop a newer one
  // that has registered itself.
  if (aba == this) aba = nullptr;
}

void TAbaPesquisaVendas::btnPesqDataClick() {
  foundation::Tdma& a = *foundation::dma;
  if (!a.UsuarioLogado()) {
    Mensagem("Nenhum Usuário Logado", kNovaOperacao);
    return;
  }
  int usuario = a.cdsLogin.FieldByName("USU_CODIGO").AsInteger();
  TFiltroVendas f;
  // BETWEEN includes both ends, so the same date in edtDe and edtAte searches that one day.
  f.Condicoes.push_back({"SDA.SDA_DATA",
                         "BETWEEN",
                         {data::Variant(tela_.edtDe->Date()), data::Variant(tela_.edtAte->Date())},
                         data::TFieldType::ftDate});
  // A user whose USU_LIVRE is set and not "S" sees only the own documents; "S" or empty sees any user's.
  if (!LivreSOuVazio()) {
    if (!rtl::Trim(edtCodigo1->Text()).empty()) f.Condicoes.push_back(Inteiro("SDA.LOJ_CODIGO", Codigo(*edtCodigo1)));
    f.Condicoes.push_back(Inteiro("SDA.USU_CODIGO", usuario));
  } else if (!rtl::Trim(edtCodigo2->Text()).empty()) {
    f.Condicoes.push_back(Inteiro("SDA.USU_CODIGO", Codigo(*edtCodigo2)));
  } else {
    // Reached when the operator may see other users and typed no user code. Any answer but yes
    // leaves the user condition out.
    Mensagem("INDIVIDUALIZA? ", "Cofirma <enter>sim <enter>não ? ");
    if (uf::MostraDialogo("Individualiza ?", 3, 3, 0) == mrYes) f.Condicoes.push_back(Inteiro("SDA.USU_CODIGO", usuario));
  }
  if (!rtl::Trim(edtCodigo3->Text()).empty()) f.Condicoes.push_back(Inteiro("SDA.CLI_CODIGO", Codigo(*edtCodigo3)));
  Mensagem("Documentos Selecionados", "<S>sim Documentos Pendentes <esc>não todos ? ");
  if (uf::MostraDialogo("       SIM - Documentos Pendentes      NÃO - todas os Cupons  ", 3, 3, 0) == mrYes)
    f.Condicoes.push_back(Inteiro("SDA.SIT_CODIGO", 1));
  // The column is compared as text, so the list position becomes "0", "1" or "2": Normal, at
  // position 1, gives '1'. Position 3, or -1 with nothing selected, adds no condition.
  static const char* const kFormas[] = {"0", "1", "2"};
  int forma = cbFormaEmissao->ItemIndex();
  if (forma >= 0 && forma < 3) f.Condicoes.push_back(Texto("SDA.SDA_FORMAEMISSAO", kFormas[forma]));
  // Limits the list to the kinds kSelect labels SATe and NFCe; rows it labels CF do not appear in
  // this tab's searches.
  f.Condicoes.push_back(
      {"SDA.SDA_ESPECIE", "IN", {data::Variant(std::string("0")), data::Variant(std::string("9"))}, data::TFieldType::ftString});
  f.Ordem = "SDA.LOJ_CODIGO, SDA.SDA_DATA, SDA.SDA_NUMERO";
  PesquisaVendas(f);
  foundation::dmp->cdsPesqVend.FieldByName("SDA_LIQUIDO").SetDisplayFormat("###,##0.00");
  Foca(dbgPesqVend);
}

void TAbaPesquisaVendas::btnPesqClieClick() {
  if (!CaixaSemVenda()) return;
  foundation::dmp->sTabela = "Clientes";
  int codigo = 0;
  std::string nome;
  // A cancelled look-up or a code of 0 or less leaves the customer fields as they were.
  if (!TfPesquisas2::Pesquisa(codigo, nome) || codigo <= 0) return;
  edtCodigo3->SetText(std::to_string(codigo));
  edtNome3->SetText(nome);
  Foca(tela_.edtDe);
}

void TAbaPesquisaVendas::edtCodigo1KeyDown(Word& Key) {
  ConfereCodigo(Key, *edtCodigo1, *edtNome1, foundation::dma->cdsLoja, "LOJ_CODIGO", "LOJ_NOMEABR",
                "LOJA não cadastrada!");
}

void TAbaPesquisaVendas::edtCodigo2KeyDown(Word& Key) {
  ConfereCodigo(Key, *edtCodigo2, *edtNome2, foundation::dma->cdsUsua, "USU_CODIGO", "USU_APELIDO",
                "USUÁRIO não cadastrado.");
}

void TAbaPesquisaVendas::edtCodigo3KeyDown(Word& Key) {
  if (Key != VK_RETURN || !CaixaSemVenda()) return;
  if (rtl::Trim(edtCodigo3->Text()).empty()) {
    edtNome3->Clear();
    return;
  }
  // An empty name is the sign of an unknown code, so a customer stored with a blank name is also
  // told as not registered. Writing the name before the test clears the one left by an earlier
  // code.
  std::string nome = foundation::dmCon->getPesq1("CLIENTES", "CLI_NOME", Codigo(*edtCodigo3));
  edtNome3->SetText(nome);
  if (!nome.empty()) {
    Foca(tela_.edtDe);
    return;
  }
  Mensagem("CLIENTE não cadastrado!", kNovaOperacao);
  edtCodigo3->Clear();
  Foca(edtCodigo3);
}

void TAbaPesquisaVendas::dbgPesqVendTitleClick(int coluna) {
  // The chosen order lasts until the next search, which clears the index field names.
  uf::OrdenaGrid(foundation::dmp->cdsPesqVend, *dbgPesqVend, coluna);
}

void TAbaPesquisaVendas::dbgPesqVendKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  // Zeroed so that the grid does not also act on the Enter that opened the row.
  Key = 0;
  dbgPesqVendDblClick();
}

void TAbaPesquisaVendas::dbgPesqVendDblClick() {
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqVend;
  // Active is tested first, since the dataset may be closed before the first search. Without a row
  // there is no SDA_NUMERO to open, and the page stays as it is.
  if (!pesquisa.Active() || pesquisa.IsEmpty()) return;
  uf::AbreCdsParametro(dmv->cdsSaia, pesquisa.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
  tela_.MostraAbaItens();
  tela_.edtCodigoPro->Clear();
  Foca(tela_.edtCodigoPro);
}

// The main screen, as owner, frees the object, so no pointer is kept here; the constructor
// registers it for AbaPesquisaVendas.
void InstalaPesquisaVendas(foundation::TfPrincipal& tela) { new TAbaPesquisaVendas(tela); }

}  // namespace sale
