/*
 * Looks up products with their four prices and stock in the logged store, and returns the code of
 * the chosen one. Description, code, auxiliary code and reference searches all end in Busca, which
 * adds its own condition to one common SELECT and reopens the shared cdsPesqProd. The grid shows
 * those rows and the text fields below it follow the current one. The mode of the description
 * search lives in iTipoBusca, set from a store profile on opening and changed with F10. A code
 * typed in the code box passes through the global uf::sCodigoProduto on its way to the search.
 */
#include "sale/TfPesquisas3.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Dialogs.h"
#include "sale/ApoioPesquisas.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;

namespace {

// Indexed by iTipoBusca, so the order must match the three description conditions in Busca.
const char* const kTiposBusca[] = {"Em qualquer lugar", "Apartir do início", "Exata"};

// Price of table n as the store's profiles 108 (promotion mode) and 119 make it today. A store without
// one of the two rows counts it as neither "S", "D" nor "N".
std::string Preco(int n) {
  // For n = 2 these are PRO_PRECO2, PRO_PRECOP2 and PRO_DESCONTO2. The aliases EST, CPL108 and
  // CPL119 used here must be joined by the statement that takes in the expression, as ParteFixa
  // does.
  const std::string p = "EST.PRO_PRECO" + std::to_string(n), pp = "EST.PRO_PRECOP" + std::to_string(n),
                    d = "EST.PRO_DESCONTO" + std::to_string(n);
  // A missing discount counts as 0; without COALESCE the whole difference would be null.
  const std::string liquido = "COALESCE(" + p + ", 0) - COALESCE(" + d + ", 0)";
  // Take price 10.00, discount 1.50 and promotion price 8.00. Within the promotion dates, both
  // ends included, 108 = 'S' or 'D' gives 8.50 when 119 = 'S' and 10.00 when 119 = 'N'; every
  // other pair gives 8.00. Outside them, 108 = 'N' with 119 = 'S' gives 8.50 and all else 10.00. A
  // null date makes BETWEEN not true, so the product is priced as outside a promotion.
  return "CAST(CASE WHEN CURRENT_DATE BETWEEN EST.EST_DTINIPROMOCAO AND EST.EST_DTFINPROMOCAO THEN "
         "CASE WHEN CPL108.CPL_PERFIL IN ('S', 'D') AND CPL119.CPL_PERFIL = 'S' THEN " + liquido +
         " WHEN CPL108.CPL_PERFIL IN ('S', 'D') AND CPL119.CPL_PERFIL = 'N' THEN " + p + " ELSE " + pp +
         " END ELSE CASE WHEN CPL108.CPL_PERFIL = 'N' AND CPL119.CPL_PERFIL = 'S' THEN " + liquido + " ELSE " + p +
         " END END AS NUMERIC(18, 4)) AS PRECO" + std::to_string(n);
}

// Columns, sources and the start of the condition (the logged store) of every product search.
std::string ParteFixa() {
  // DESC_ST turns the stored tax code into a label: '0' becomes T18, and a null or unlisted code
  // falls to F1.
  std::string sql =
      "SELECT PRO.PRO_CODIGOCONTABIL, PRO.PRO_CODIGO, PRO.PRO_DESCRICAO, PRO.PRO_UNIDADE, PRO.PRO_IAT, PRO.PRO_IPPT, "
      "MAR.MAR_DESCRICAO, PRO.PRO_COR, PRO.PRO_TAM, PRO.PRO_PRCCOMPRA, PRO.PRO_PRCCUSTO, "
      "CAST(CASE EST.PRO_IMPOSTO WHEN '0' THEN 'T18' WHEN '1' THEN 'T17' WHEN '2' THEN 'T25' WHEN '3' THEN 'T07' "
      "WHEN '4' THEN 'T12' WHEN '5' THEN 'T27' WHEN '6' THEN 'T07' WHEN '7' THEN 'T05' WHEN '8' THEN 'T08' "
      "WHEN '9' THEN 'T04' WHEN 'I' THEN 'I1' WHEN 'N' THEN 'N1' ELSE 'F1' END AS VARCHAR(3)) AS DESC_ST, ";
  // Yields PRECO1 to PRECO4, the names that the grid, the detail fields and the display formats in
  // Busca look up. The comma after the last one leads on to EST_APOIO.
  for (int n = 1; n <= 4; ++n) sql += Preco(n) + ", ";
  // Products without a brand and stores without the profile rows are found too.
  sql += "EST.EST_APOIO FROM PRODUTOS PRO INNER JOIN ESTOQUE EST ON EST.PRO_CODIGO = PRO.PRO_CODIGO "
         "LEFT JOIN MARCAS MAR ON MAR.MAR_CODIGO = PRO.MAR_CODIGO "
         "LEFT JOIN CONFIG_PERFIL_LOJAS CPL108 ON CPL108.LOJ_CODIGO = EST.LOJ_CODIGO AND CPL108.PFL_CODIGO = 108 "
         "LEFT JOIN CONFIG_PERFIL_LOJAS CPL119 ON CPL119.LOJ_CODIGO = EST.LOJ_CODIGO AND CPL119.PFL_CODIGO = 119 "
         "WHERE EST.LOJ_CODIGO = :LOJA";
  // The text ends inside the WHERE, so callers append " AND ..." and must bind LOJA. The profile
  // numbers are tested in the joins on purpose: in the WHERE they would drop the stores without
  // those rows. The inner join on ESTOQUE leaves out products with no stock row in the store.
  return sql;
}

}  // namespace

TfPesquisas3::TfPesquisas3(TComponent* Owner) : TForm(Owner) {
  SetName("fPesquisas3");
  SetCaption("Lumivendo-e - Consulta de Preços");
  SetBounds(0, 0, 1000, 600);
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetKeyPreview(true);

  auto rotulo = [this](const char* texto, int left, int top, int width) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, top, width, 18);
    return l;
  };
  rotulo("F12 - Descrição", 8, 8, 300);
  edtTexto = new TEdit(this);
  edtTexto->SetName("edtTexto");
  edtTexto->SetBounds(8, 28, 560, 26);
  btnPesqBusca = new TButton(this);
  btnPesqBusca->SetName("btnPesqBusca");
  btnPesqBusca->SetCaption("...");
  btnPesqBusca->SetBounds(572, 28, 30, 26);
  rotulo("F11-Código", 620, 8, 200);
  edtCodigoPro = new TEdit(this);
  edtCodigoPro->SetName("edtCodigoPro");
  edtCodigoPro->SetMaxLength(14);
  edtCodigoPro->SetBounds(620, 28, 200, 26);
  btnPesqCodigo = new TButton(this);
  btnPesqCodigo->SetName("btnPesqCodigo");
  btnPesqCodigo->SetCaption("...");
  btnPesqCodigo->SetHint("Busca ( código do produto )");
  btnPesqCodigo->SetBounds(824, 28, 30, 26);
  dbgPesquisas = new TDBGrid(this);
  dbgPesquisas->SetName("dbgPesquisas");
  dbgPesquisas->SetBounds(8, 62, 984, 360);
  // The columns are set up once, since every search here returns the same fields.
  for (auto [campo, titulo, largura] :
       {std::tuple{"PRO_CODIGO", "Código", 114}, {"PRO_DESCRICAO", "Descrição", 392}, {"PRO_COR", "Cor", 68},
        {"PRO_TAM", "Tam", 28}, {"MAR_DESCRICAO", "Marca", 114}, {"PRO_UNIDADE", "UND", 35},
        {"PRECO1", "Preço 1", 72}, {"PRECO2", "Preço 2", 65}, {"EST_APOIO", "Estoque", 77}})
    dbgPesquisas->AddColumn(campo, titulo, largura);

  dsPesqProd.SetDataSet(&foundation::dmp->cdsPesqProd);
  // Makes a caption with a bound text field 18 pixels below it. It holds rotulo by reference, so
  // it may be used only while the constructor runs.
  auto detalhe = [this, &rotulo](const char* nome, const char* campo, const char* titulo, int left, int top, int width) {
    rotulo(titulo, left, top, width);
    auto* t = new TDBText(this);
    t->SetName(nome);
    t->SetBounds(left, top + 18, width, 22);
    t->SetDataSource(&dsPesqProd);
    t->SetDataField(campo);
    return t;
  };
  dbtDescricao = detalhe("dbtDescricao", "PRO_DESCRICAO", "Descrição", 8, 428, 560);
  dbtPreco1 = detalhe("dbtPreco1", "PRECO1", "Preço 1", 8, 474, 120);
  dbtPreco2 = detalhe("dbtPreco2", "PRECO2", "Preço 2", 136, 474, 120);
  dbtPreco3 = detalhe("dbtPreco3", "PRECO3", "Preço 3", 264, 474, 120);
  dbtPreco4 = detalhe("dbtPreco4", "PRECO4", "Preço 4", 392, 474, 120);
  dbtEstoque = detalhe("dbtEstoque", "EST_APOIO", "Estoque", 520, 474, 120);
  lbAtalhos = new TLabel(this);
  lbAtalhos->SetName("lbAtalhos");
  lbAtalhos->SetBounds(8, 524, 760, 20);
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("&OK (item)");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetBounds(780, 556, 100, 32);
  btnCancelar = new TButton(this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("&Esc ( sair )");
  btnCancelar->SetCancel(true);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetBounds(890, 556, 100, 32);

  data::TClientDataSet& cds = foundation::dmp->cdsPesqProd;
  // Stock of 0 or less is drawn in red and anything above in blue; the first price is red whatever
  // its value. The captured reference is to dmp's dataset, not to a local object.
  PreparaGradePesquisa(*dbgPesquisas, cds, kCorLinhaParVerde, *btnOk, [&cds](TColumn& coluna, TCanvas& canvas) {
    if (coluna.FieldName == "PRECO1") canvas.Font.Color = clRed;
    if (coluna.FieldName == "EST_APOIO")
      canvas.Font.Color = cds.FieldByName("EST_APOIO").AsCurrency() <= platform::rtl::Currency(0) ? clRed : clBlue;
  });
  // A double click shows the product's record instead of choosing it.
  dbgPesquisas->OnDblClick = [this](TComponent*) { dbgPesquisasDblClick(); };
  // The handler captures the edit pointer by value, because the loop variable is gone by the time
  // the user types. OK follows whichever box changed last.
  for (TEdit* edit : {edtTexto, edtCodigoPro}) {
    MaiusculasAoDigitar(*edit);
    edit->OnChange = [this, edit](TComponent*) { btnOk->SetEnabled(edit->Text().empty()); };
  }
  edtTexto->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtTextoKeyDown(Key); };
  edtCodigoPro->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoProKeyDown(Key); };
  btnPesqBusca->OnClick = [this](TComponent*) { btnPesqBuscaClick(); };
  btnPesqCodigo->OnClick = [this](TComponent*) { btnPesqCodigoClick(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnShow = [this](TComponent*) { FormShow(); };
}

TfPesquisas3::~TfPesquisas3() {
  // Detached first, so the form's controls are no longer listening when the dataset closes.
  dsPesqProd.SetDataSet(nullptr);
  foundation::dmp->cdsPesqProd.Close();
}

bool TfPesquisas3::Pesquisa(std::string& codigo) {
  TfPesquisas3 tela(nullptr);
  if (tela.ShowModal() != mrOk) return false;
  data::TClientDataSet& cds = foundation::dmp->cdsPesqProd;
  // OK also works with both boxes empty and no search made, so there may be no row to return.
  if (!cds.Active() || cds.IsEmpty()) return false;
  // With any other sTabela the result is true but codigo keeps the caller's value. The code is
  // copied here because tela's destructor closes the dataset on return.
  if (foundation::dmp->sTabela == "Produtos") codigo = cds.FieldByName("PRO_CODIGO").AsString();
  return true;
}

void TfPesquisas3::AtualizaAtalhos() {
  // iTipoBusca must be within 0 to 2. The label does not follow it by itself, so this has to be
  // called after each change.
  lbAtalhos->SetCaption(std::string("  Atalhos: F10-Tipo de Busca: ") + kTiposBusca[iTipoBusca] +
                        " | F8-Cód. Auxiliar | F9-Referência | F11-Código | F12 - Descrição ");
}

void TfPesquisas3::FormShow() {
  edtTexto->SetFocus();
  const std::string& perfil = foundation::dma->loj_perfil178;
  // Profile "1" gives mode 0, "2" gives 1, and anything else, an empty value included, gives 2. It
  // is set before the shortcut line is written, which shows the mode.
  iTipoBusca = perfil == "1" ? 0 : perfil == "2" ? 1 : 2;
  AtualizaAtalhos();
}

void TfPesquisas3::FormKeyDown(Word& Key, TShiftState) {
  std::string valor;
  switch (Key) {
    case VK_F8:
      // The key is consumed before the dialog opens. Cancelling the dialog makes InputQuery return
      // false, and the rows on screen stay as they were.
      Key = 0;
      if (InputQuery("Modelo", "Informe a Código Auxiliar: ", valor)) Busca(TBusca::Auxiliar, valor);
      break;
    case VK_F9:
      Key = 0;
      if (InputQuery("Modelo", "Informe a Referência: ", valor)) Busca(TBusca::Referencia, valor);
      break;
    case VK_F10:
      // Steps 0, 1, 2 and back to 0. The rows already shown are not searched again; the mode
      // counts from the next description search.
      iTipoBusca = (iTipoBusca + 1) % 3;
      AtualizaAtalhos();
      break;
    case VK_F11:
      edtCodigoPro->SetFocus();
      break;
    case VK_F12:
      edtTexto->SetFocus();
      break;
    default:
      break;
  }
}

void TfPesquisas3::edtTextoKeyDown(Word& Key) {
  if (!EnterBusca(Key, *btnOk)) return;
  std::string texto = edtTexto->Text();
  // A text of one or two letters is wiped and the user stays in the box; no query is run.
  if (platform::rtl::Length(texto) < 3) {
    uf::MostraMensagem("Digite no mínimo três letras!!!", 2);
    edtTexto->Clear();
    edtTexto->SetFocus();
    return;
  }
  // This exact text leaves the screen as if cancelled. It has three characters, so it passes the
  // length test above.
  if (texto == "98*") {
    SetModalResult(mrCancel);
    return;
  }
  btnPesqBuscaClick();
  btnOk->SetEnabled(true);
}

void TfPesquisas3::edtCodigoProKeyDown(Word& Key) {
  if (!EnterBusca(Key, *btnOk)) return;
  std::string codigo = edtCodigoPro->Text();
  // With the "SERIAL" reader the text is converted and cut down to its digits; otherwise it is
  // used as typed. It must be stored before the call below, which searches for the global and not
  // for the content of the box.
  uf::sCodigoProduto = uf::sModeloLeitor == "SERIAL" ? uf::ApenasNumeros(uf::TextoParaCodigos(codigo)) : codigo;
  btnPesqCodigoClick();
  btnOk->SetEnabled(true);
}

void TfPesquisas3::btnPesqBuscaClick() {
  if (edtTexto->Text().empty()) {
    AvisaTextoVazio();
    edtTexto->SetFocus();
    return;
  }
  Busca(TBusca::Descricao, edtTexto->Text());
}

void TfPesquisas3::btnPesqCodigoClick() {
  if (uf::sCodigoProduto.empty())
    uf::MostraMensagem("Código ser buscado está vazio!!!", 2);
  else
    Busca(TBusca::Codigo, uf::sCodigoProduto);
  // The box is emptied and focused again whether or not a product was found, ready for the next
  // code. This overrides the focus that Busca gave to the grid or the description box.
  edtCodigoPro->Clear();
  edtCodigoPro->SetFocus();
}

void TfPesquisas3::Busca(TBusca tipo, const std::string& valor) {
  foundation::Tdmp& p = *foundation::dmp;
  // The old rows are closed before the query behind them gets a new statement.
  p.cdsPesqProd.Close();
  p.qrPesqProd.Close();
  std::string sql = ParteFixa();
  switch (tipo) {
    case TBusca::Descricao:
      // Only active products are found by their description.
      sql += iTipoBusca == 0   ? " AND PRO.PRO_DESCRICAO CONTAINING :VALOR"
             : iTipoBusca == 1 ? " AND PRO.PRO_DESCRICAO STARTING WITH :VALOR"
                               : " AND PRO.PRO_DESCRICAO = :VALOR";
      sql += " AND PRO.PRO_SITUACAO = 'A' ORDER BY PRO.PRO_DESCRICAO";
      break;
    // This and the two cases below match the whole value and leave the product status alone, so an
    // inactive product can still be found by one of its codes.
    case TBusca::Codigo:
      sql += " AND PRO.PRO_CODIGO = :VALOR";
      break;
    case TBusca::Auxiliar:
      sql += " AND PRO.PRO_CODIGOBAR = :VALOR";
      break;
    case TBusca::Referencia:
      sql += " AND PRO.PRO_REF = :VALOR";
      break;
  }
  p.qrPesqProd.SetSQLConnection(&foundation::dmCon->sqlCon);
  p.qrPesqProd.SetSQL(sql);
  // Parameters left by the previous search are dropped. Every case above names its value VALOR, so
  // one binding serves them all.
  p.cdsPesqProd.Params().Clear();
  p.cdsPesqProd.ParamByName("LOJA").SetAsInteger(foundation::dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger());
  p.cdsPesqProd.ParamByName("VALOR").SetAsString(valor);
  // The controls read the rows once the display formats are set.
  p.cdsPesqProd.DisableControls();
  // Any failure in here has to pass through the handler below; otherwise the shared dataset would
  // be left with its controls switched off.
  try {
    p.cdsPesqProd.Open();
    const std::string preco = uf::MascaraDecimais(foundation::dma->Loj_Qtdecimalpreco);
    for (const char* campo : {"PRECO1", "PRECO2", "PRECO3", "PRECO4"})
      p.cdsPesqProd.FieldByName(campo).SetDisplayFormat(preco);
    // Stock has its own number of decimals, separate from that of the prices.
    p.cdsPesqProd.FieldByName("EST_APOIO").SetDisplayFormat(uf::MascaraDecimais(foundation::dma->Loj_Qtdecimalquant));
  } catch (...) {
    p.cdsPesqProd.EnableControls();
    throw;
  }
  p.cdsPesqProd.EnableControls();
  // The focus goes to the description box after any kind of search without rows; a code search
  // then moves it to the code box.
  if (p.cdsPesqProd.IsEmpty()) {
    AvisaSemResultados();
    edtTexto->SetFocus();
    return;
  }
  dbgPesquisas->SetFocus();
}

void TfPesquisas3::dbgPesquisasDblClick() {
  data::TClientDataSet& cds = foundation::dmp->cdsPesqProd;
  // A double click on an empty grid has no product to open.
  if (!cds.Active() || cds.IsEmpty()) return;
  // Loads the record into dmb's cdsProd by the current row's code. The modal result is not set, so
  // the search screen stays open.
  uf::AbreCdsParametro(foundation::dmb->cdsProd, cds.FieldByName("PRO_CODIGO").AsString(), "PRO_CODIGO", "A");
}

}  // namespace sale
