/*
 * Searches customers or users by part of a name and returns the chosen code and name. The text in
 * dmp's sTabela decides everything that differs between the two: the SQL, the grid columns and the
 * fields read at the end, so it must stay the same while the screen is open. Rows go into the
 * shared cdsPesquisa, and sResposta records whether this screen has started a search on it. The
 * close check relies on that flag to refuse OK without a row, which is why Pesquisa can read the
 * row without testing for one.
 */
#include "sale/TfPesquisas2.h"

#include "foundation/TdmCon.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "sale/ApoioPesquisas.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;

TfPesquisas2::TfPesquisas2(TComponent* Owner) : TForm(Owner) {
  SetName("fPesquisas2");
  SetCaption("Lumivendo-e - Pesquisas");
  SetBounds(0, 0, 960, 540);
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetKeyPreview(true);

  plDescricao = new TPanel(this);
  plDescricao->SetName("plDescricao");
  plDescricao->SetBounds(0, 0, 960, 30);
  auto* lbOpcao = new TLabel(this);
  lbOpcao->SetCaption("Buscar por");
  lbOpcao->SetBounds(8, 36, 150, 18);
  cbOpcao = new TComboBox(this);
  cbOpcao->SetName("cbOpcao");
  cbOpcao->SetStyle(TComboBoxStyle::csDropDownList);
  cbOpcao->SetBounds(8, 56, 150, 24);
  // Position 1 must stay "Fantasia": the search and the refusal message both test for that index.
  cbOpcao->AddItem("Nome");
  cbOpcao->AddItem("Fantasia");
  cbOpcao->SetItemIndex(0);
  auto* lbTexto = new TLabel(this);
  lbTexto->SetCaption("Texto de Pesquisa");
  lbTexto->SetBounds(166, 36, 300, 18);
  edtTexto = new TEdit(this);
  edtTexto->SetName("edtTexto");
  edtTexto->SetBounds(166, 56, 500, 24);
  btnPesqBusca = new TButton(this);
  btnPesqBusca->SetName("btnPesqBusca");
  btnPesqBusca->SetCaption("Consulta");
  btnPesqBusca->SetBounds(674, 56, 90, 24);
  dbgPesquisas = new TDBGrid(this);
  dbgPesquisas->SetName("dbgPesquisas");
  dbgPesquisas->SetBounds(8, 88, 944, 360);
  lbRodape = new TLabel(this);
  lbRodape->SetName("lbRodape");
  lbRodape->SetCaption("F10 - Buscar por | F12 - Texto");
  lbRodape->SetBounds(8, 456, 400, 20);
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetBounds(760, 490, 90, 30);
  btnCancelar = new TButton(this);
  btnCancelar->SetName("btnCancelar");
  btnCancelar->SetCaption("&Sair (esc)");
  // Esc closes the screen through this button, so the form's key handler deals only with F10 and
  // F12.
  btnCancelar->SetCancel(true);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetBounds(860, 490, 90, 30);

  PreparaGradePesquisa(*dbgPesquisas, foundation::dmp->cdsPesquisa, kCorLinhaParVerde, *btnOk);
  MaiusculasAoDigitar(*edtTexto);
  // Pending text disables OK; an empty box or a search started with Enter enables it.
  edtTexto->OnChange = [this](TComponent*) { btnOk->SetEnabled(edtTexto->Text().empty()); };
  edtTexto->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtTextoKeyDown(Key); };
  btnPesqBusca->OnClick = [this](TComponent*) { btnPesqBuscaClick(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_F10) cbOpcao->SetFocus();
    if (Key == VK_F12) edtTexto->SetFocus();
  };
  OnShow = [this](TComponent*) { FormShow(); };
  OnCloseQuery = [this](TComponent*, bool& CanClose) { FormCloseQuery(CanClose); };
}

TfPesquisas2::~TfPesquisas2() {
  // The dataset is closed only if this screen searched. Rows opened elsewhere survive when the
  // user leaves without searching.
  if (sResposta == "S") foundation::dmp->cdsPesquisa.Close();
}

bool TfPesquisas2::Pesquisa(int& codigo, std::string& nome) {
  TfPesquisas2 tela(nullptr);
  if (tela.ShowModal() != mrOk) return false;
  data::TClientDataSet& cds = foundation::dmp->cdsPesquisa;
  // Any value other than "Clientes" is read as a user row. The fields are copied before tela is
  // destroyed, since its destructor closes the dataset.
  bool clientes = foundation::dmp->sTabela == "Clientes";
  codigo = cds.FieldByName(clientes ? "CLI_CODIGO" : "USU_CODIGO").AsInteger();
  nome = cds.FieldByName(clientes ? "CLI_NOME" : "USU_APELIDO").AsString();
  return true;
}

void TfPesquisas2::FormShow() {
  plDescricao->SetCaption(foundation::dmp->sTabela);
  edtTexto->SetFocus();
}

void TfPesquisas2::FormCloseQuery(bool& CanClose) {
  // Cancelling is let through without a row; only OK has to pass the test below.
  if (ModalResult() != mrOk) return;
  data::TClientDataSet& cds = foundation::dmp->cdsPesquisa;
  // The flag is needed beside the row test: the shared dataset may still hold rows of another
  // search, and those must not count as a choice made here.
  if (sResposta == "S" && cds.Active() && !cds.IsEmpty()) return;
  CanClose = false;
  uf::MostraMensagem(cbOpcao->ItemIndex() == 1 ? "FANTASIA não Selecionado" : "NOME não Selecionado", 2);
}

void TfPesquisas2::edtTextoKeyDown(Word& Key) {
  if (!EnterBusca(Key, *btnOk)) return;
  // OK is enabled before the search, whatever the outcome, because FormCloseQuery turns it down
  // while there is no row.
  btnOk->SetEnabled(true);
  btnPesqBuscaClick();
}

void TfPesquisas2::btnPesqBuscaClick() {
  std::string texto = edtTexto->Text();
  if (texto.empty()) {
    AvisaTextoVazio();
    edtTexto->SetFocus();
    return;
  }
  // Set once the text is known not to be empty and before the shared dataset is touched, so the
  // destructor closes it even if the query finds nothing or fails.
  sResposta = "S";
  foundation::Tdmp& p = *foundation::dmp;
  p.cdsPesquisa.Close();
  p.qrPesquisa.Close();
  p.qrPesquisa.SetSQL("");
  std::vector<TColumn>& colunas = dbgPesquisas->Columns();
  colunas.clear();
  std::string sql;
  if (p.sTabela == "Clientes") {
    // The field name joined into the SQL is one of two fixed names. The typed text itself goes in
    // as the TEXTO parameter.
    std::string campo = cbOpcao->ItemIndex() == 1 ? "CLI_FANTASIA" : "CLI_NOME";
    sql = "SELECT CLI_CODIGO, CLI_NOME, CLI_FANTASIA, CLI_ENDERECO, CLI_CPF_CNPJ, CLI_BLOQUEIO, CLI_SPC, CLI_LIMITE, "
          "CLI_PRECO, CLI_SITUACAO FROM CLIENTES WHERE " + campo + " CONTAINING :TEXTO ORDER BY " + campo;
    // The first entry spells out std::tuple because the bare braces after it take their type from
    // it; removing or moving it leaves nothing to deduce from.
    for (auto [nome, titulo, largura] :
         {std::tuple{"CLI_CODIGO", "Código", 80}, {"CLI_NOME", "Nome", 230}, {"CLI_FANTASIA", "Apelido", 100},
          {"CLI_ENDERECO", "Endereco", 220}, {"CLI_CPF_CNPJ", "CPF/CNPJ", 120}, {"CLI_BLOQUEIO", "BQ", 20},
          {"CLI_SPC", "SPC", 20}, {"CLI_LIMITE", "Limite", 80}, {"CLI_PRECO", "PÇ", 20}, {"CLI_SITUACAO", "ST", 20}})
      dbgPesquisas->AddColumn(nome, titulo, largura);
  } else if (p.sTabela == "Usuários") {
    sql = "SELECT USU_CODIGO, USU_APELIDO FROM USUARIOS WHERE USU_APELIDO CONTAINING :TEXTO ORDER BY USU_APELIDO";
    dbgPesquisas->AddColumn("USU_CODIGO", "Código", 100);
    dbgPesquisas->AddColumn("USU_APELIDO", "Apelido", 600);
  }
  dbgPesquisas->Refresh();
  // With any other sTabela the SQL stays empty and nothing is opened. The Active test below then
  // sends that case to the message for no results.
  if (!sql.empty()) {
    p.qrPesquisa.SetSQLConnection(&foundation::dmCon->sqlCon);
    p.qrPesquisa.SetSQL(sql);
    p.cdsPesquisa.Params().Clear();
    p.cdsPesquisa.ParamByName("TEXTO").SetAsString(texto);
    p.cdsPesquisa.Open();
  }
  if (p.cdsPesquisa.Active() && !p.cdsPesquisa.IsEmpty()) {
    dbgPesquisas->SetFocus();
    return;
  }
  AvisaSemResultados();
  edtTexto->SetFocus();
}

}  // namespace sale
