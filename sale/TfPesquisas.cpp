/*
 * Lets the user find a payment form by part of its description and hands back its code and name.
 * Pesquisa runs the screen modally; a search fills the shared cdsPesquisa of dmp, and the row
 * current there when OK closes the screen is the answer. The caller must have put the table key in
 * dmp's sTabela beforehand, since the search checks it before building any SQL. The destructor
 * closes the shared dataset and query, so the row has to be read while the form still exists.
 */
#include "sale/TfPesquisas.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioPesquisas.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {
// Footer text until a search that finds rows replaces it with one that carries the count.
constexpr const char* kRodapeInicial = "[ F6-Tipo de Busca | F10 - Buscar por | F12 - Texto ]";
}

TfPesquisas::TfPesquisas(TComponent* Owner) : TForm(Owner) {
  SetName("fPesquisas");
  SetCaption("[ Pesquisas ]");
  SetBounds(0, 0, 900, 520);
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetKeyPreview(true);

  plDescricao = new TPanel(this);
  plDescricao->SetName("plDescricao");
  plDescricao->SetBounds(0, 0, 900, 30);
  auto rotulo = [this](const char* texto, int left) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, 36, 160, 18);
  };
  rotulo("Buscar por", 8);
  cbOpcao = new TComboBox(this);
  cbOpcao->SetName("cbOpcao");
  cbOpcao->SetStyle(TComboBoxStyle::csDropDownList);
  cbOpcao->SetBounds(8, 56, 150, 24);
  rotulo("Texto", 166);
  edtTexto = new TEdit(this);
  edtTexto->SetName("edtTexto");
  edtTexto->SetHint("Informe ( o texto e pressione [ENTER] para buscar )");
  edtTexto->SetBounds(166, 56, 330, 24);
  btnPesqBusca = new TButton(this);
  btnPesqBusca->SetName("btnPesqBusca");
  btnPesqBusca->SetCaption("...");
  btnPesqBusca->SetBounds(500, 56, 30, 24);
  rotulo("Tipo de Busca", 538);
  cbTipoBusca = new TComboBox(this);
  cbTipoBusca->SetName("cbTipoBusca");
  cbTipoBusca->SetStyle(TComboBoxStyle::csDropDownList);
  cbTipoBusca->SetBounds(538, 56, 170, 24);
  // The order matters: FormShow selects these entries by index 0 to 2 and F6 steps through them
  // modulo 3.
  for (const char* t : {"Em qualquer lugar", "A partir do início", "Exata"}) cbTipoBusca->AddItem(t);
  rotulo("Situação", 716);
  cbSituacao = new TComboBox(this);
  cbSituacao->SetName("cbSituacao");
  cbSituacao->SetStyle(TComboBoxStyle::csDropDownList);
  cbSituacao->SetBounds(716, 56, 170, 24);
  // btnPesqBuscaClick tests these positions: 0 and 1 each add a status condition, 2 adds none.
  for (const char* t : {"Ativos", "Inativos", "Todos"}) cbSituacao->AddItem(t);
  cbSituacao->SetItemIndex(0);
  dbgPesquisas = new TDBGrid(this);
  dbgPesquisas->SetName("dbgPesquisas");
  dbgPesquisas->SetBounds(8, 88, 884, 340);
  plRodape = new TPanel(this);
  plRodape->SetName("plRodape");
  plRodape->SetBounds(0, 434, 900, 28);
  plRodape->SetCaption(kRodapeInicial);
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetBounds(700, 472, 90, 30);
  btnCancelar = new TButton(this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("Fechar");
  btnCancelar->SetCancel(true);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetBounds(800, 472, 90, 30);

  // Payment forms have a status column: the status filter is offered.
  cbSituacao->SetEnabled(true);
  plDescricao->SetCaption("FORMAS DE PAG.");
  cbOpcao->AddItem("DESCRIÇÃO");
  cbOpcao->SetItemIndex(0);

  PreparaGradePesquisa(*dbgPesquisas, foundation::dmp->cdsPesquisa, kCorLinhaParAzul, *btnOk);
  MaiusculasAoDigitar(*edtTexto);
  // OK goes off as soon as the box holds text, so a row of an earlier search is not confirmed
  // while a new text is pending. Clearing the box or searching with Enter turns it on again.
  edtTexto->OnChange = [this](TComponent*) { btnOk->SetEnabled(edtTexto->Text().empty()); };
  edtTexto->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtTextoKeyDown(Key); };
  cbOpcao->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) edtTexto->SetFocus();
  };
  btnPesqBusca->OnClick = [this](TComponent*) { btnPesqBuscaClick(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnShow = [this](TComponent*) { FormShow(); };
}

TfPesquisas::~TfPesquisas() {
  // dmp outlives the form, so without this the rows would stay open for the next user of the
  // shared dataset.
  foundation::dmp->cdsPesquisa.Close();
  foundation::dmp->qrPesquisa.Close();
}

bool TfPesquisas::Pesquisa(int& codigo, std::string& descricao) {
  TfPesquisas tela(nullptr);
  if (tela.ShowModal() != mrOk) return false;
  data::TClientDataSet& cds = foundation::dmp->cdsPesquisa;
  // OK can be pressed with an empty text box before any search has run, so the dataset may be
  // closed here. The field count guards the access to the second column below.
  if (!cds.Active() || cds.IsEmpty() || cds.FieldCount() < 2) return false;
  data::TField& primeiro = cds.Fields(0);
  data::TField& segundo = cds.Fields(1);
  using data::TFieldType;
  // Values are taken by position: column 0 is the code, column 1 the description. Each output is
  // written only when the column type fits; otherwise it keeps the caller's value and the result
  // is still true.
  TFieldType t1 = primeiro.DataType();
  if (t1 == TFieldType::ftInteger || t1 == TFieldType::ftSmallint || t1 == TFieldType::ftLargeint)
    codigo = primeiro.AsInteger();
  if (segundo.DataType() == TFieldType::ftString)
    descricao = segundo.AsString();
  return true;
}

void TfPesquisas::FormShow() {
  const std::string& perfil = foundation::dma->loj_perfil87;
  // Profile "1" selects entry 0, "2" entry 1, and any other value, an empty one included, entry 2.
  cbTipoBusca->SetItemIndex(perfil == "1" ? 0 : perfil == "2" ? 1 : 2);
  edtTexto->SetFocus();
}

void TfPesquisas::FormKeyDown(Word& Key, TShiftState) {
  switch (Key) {
    case VK_ESCAPE:
      // The key is consumed here so that the focused control does not handle Esc a second time.
      Key = 0;
      SetModalResult(mrCancel);
      break;
    case VK_F6:
      cbTipoBusca->SetFocus();
      // Wraps round: from entry 2, (2 + 1) % 3 gives 0.
      cbTipoBusca->SetItemIndex((cbTipoBusca->ItemIndex() + 1) % 3);
      break;
    case VK_F10:
      cbOpcao->SetFocus();
      break;
    case VK_F12:
      edtTexto->SetFocus();
      break;
    default:
      break;
  }
}

void TfPesquisas::edtTextoKeyDown(Word& Key) {
  if (!EnterBusca(Key, *btnOk)) return;
  btnPesqBuscaClick();
  // OK comes back on whatever the search found. With no rows, Pesquisa still returns false because
  // it checks for an empty dataset.
  btnOk->SetEnabled(true);
}

void TfPesquisas::btnPesqBuscaClick() {
  std::string texto = edtTexto->Text();
  if (texto.empty()) {
    AvisaTextoVazio();
    edtTexto->SetFocus();
    return;
  }
  foundation::Tdmp& p = *foundation::dmp;
  // Closed before the table is checked, so a table that is turned down leaves no rows of an
  // earlier search behind. The empty-text exit above comes sooner and keeps them.
  p.cdsPesquisa.Close();
  p.qrPesquisa.Close();
  // The comparison ignores case: "fpga" and "FPGA" both pass, and any other table ends as a search
  // without results.
  if (rtl::UpperCase(p.sTabela) != "FPGA") {
    AvisaSemResultados();
    edtTexto->SetFocus();
    return;
  }
  // The description is searched anywhere whatever type of search is shown.
  std::string sql = "SELECT FPG_CODIGO, FPG_DESCRICAO FROM FORMASPAG WHERE FPG_DESCRICAO CONTAINING :TEXTO";
  if (cbSituacao->ItemIndex() == 0) sql += " AND FPG_SITUACAO IN ('A', 'S')";
  if (cbSituacao->ItemIndex() == 1) sql += " AND FPG_SITUACAO IN ('I', 'N')";
  sql += " ORDER BY FPG_DESCRICAO";
  p.qrPesquisa.SetSQLConnection(&foundation::dmCon->sqlCon);
  p.qrPesquisa.SetSQL(sql);
  // The dataset is shared, so parameters of an earlier search are dropped before this one's are
  // set. The typed text travels as a parameter, so an apostrophe in it cannot break the statement.
  p.cdsPesquisa.Params().Clear();
  p.cdsPesquisa.ParamByName("TEXTO").SetAsString(texto);
  p.cdsPesquisa.Open();
  std::vector<TColumn>& colunas = dbgPesquisas->Columns();
  // The columns are rebuilt on each search; without the clear, a second search would show four
  // columns instead of two.
  colunas.clear();
  dbgPesquisas->AddColumn("FPG_CODIGO", "Código", 64);
  dbgPesquisas->AddColumn("FPG_DESCRICAO", "Nome", 800);
  dbgPesquisas->Refresh();
  if (p.cdsPesquisa.IsEmpty()) {
    AvisaSemResultados();
    edtTexto->SetFocus();
    return;
  }
  // With the focus in the grid, the arrow keys move through the rows found straight away.
  dbgPesquisas->SetFocus();
  plRodape->SetCaption("[ F10 - Buscar por | F12 - Texto ]  [ No. Registros Encontrados : " +
                       uf::FormataInteiro(p.cdsPesquisa.RecordCount()) + " ]");
}

}  // namespace sale
