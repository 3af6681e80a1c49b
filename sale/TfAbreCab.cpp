/*
 * Identifies who a new sale is for and hands the answer to the caller through the uFuncoes globals
 * and the modal result. FormShow puts the globals at their defaults, and Enter in the code field
 * then decides by the text's length whether it is an abort, a document, a customer code or
 * nothing. A customer found is shown by MostraCliente, which moves the focus to the name field,
 * where Enter stores document and name and closes with mrOk. An empty code closes at once, without
 * passing through the name.
 */
#include "sale/TfAbreCab.h"

#include <cctype>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/TfPesquisas2.h"

namespace sale {

using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace rtl = platform::rtl;

TfAbreCab::TfAbreCab(TComponent* Owner) : TForm(Owner) {
  SetName("fAbreCab");
  SetCaption(Application != nullptr ? Application->Title() : "Lumivendo-e");
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 640, 420);
  SetKeyPreview(true);

  auto rotulo = [this](const char* texto, int top) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(16, top, 300, 20);
    return l;
  };
  rotulo("Você está sendo atendido por:", 12);
  lblCaixa = new TLabel(this);
  lblCaixa->SetName("lblCaixa");
  lblCaixa->SetBounds(230, 12, 300, 20);
  rotulo("Código..CPF..CNPJ (F2)", 44);
  edtCodigo = new TEdit(this);
  edtCodigo->SetName("edtCodigo");
  edtCodigo->SetMaxLength(14);
  edtCodigo->SetBounds(16, 64, 200, 26);
  rotulo("Nome do Cliente (F3)", 98);
  edtNomeCli = new TEdit(this);
  edtNomeCli->SetName("edtNomeCli");
  edtNomeCli->SetMaxLength(50);
  edtNomeCli->SetBounds(16, 118, 600, 26);
  lbMensagem = new TLabel(this);
  lbMensagem->SetName("lbMensagem");
  lbMensagem->SetCaption("Dados do Consumidor");
  lbMensagem->SetBounds(16, 152, 600, 20);
  memCliente = new TMemo(this);
  memCliente->SetName("memCliente");
  memCliente->SetReadOnly(true);
  memCliente->SetBounds(16, 176, 600, 190);
  auto* rodape = new TLabel(this);
  rodape->SetName("lbRodape");
  rodape->SetCaption("| 000 - Abortar Operação | Enter - Confirmar |  F2 - Código | F3 - Nome | F9 - Pesquisa Cliente |");
  rodape->SetBounds(16, 384, 600, 20);

  // Lets through digits, backspace and Enter; clearing Key drops the character. The cast is needed
  // because isdigit is undefined for negative char values.
  edtCodigo->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key.size() != 1 || !(std::isdigit(static_cast<unsigned char>(Key[0])) || Key[0] == '\b' || Key[0] == '\r'))
      Key.clear();
  };
  edtCodigo->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoKeyDown(Key); };
  edtNomeCli->OnKeyPress = [](TComponent*, std::string& Key) { Key = rtl::AnsiUpperCase(Key); };
  edtNomeCli->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtNomeCliKeyDown(Key); };
  // With key preview on, the form handles these keys whichever field has the focus. Zeroing Alt+F4
  // keeps the key from closing the screen without an answer.
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) {
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
    if (Key == VK_F2) edtCodigo->SetFocus();
    if (Key == VK_F3) edtNomeCli->SetFocus();
    if (Key == VK_F9) actPesquisaExecute();
  };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfAbreCab::FormShow() {
  DisplayCentralizado("Informacoes do cliente", "ENTER continua");
  uf::sCpfCnpjConsumidor.clear();
  uf::sNomeConsumidor.clear();
  // Until a customer row is read no event is raised, and iRetorno 1 stands for the consumer
  // without a customer record.
  uf::sClienteBloqueio = uf::sClienteLN = uf::sClienteSpc = "N";
  uf::iRetorno = 1;
  edtCodigo->SetFocus();
  if (foundation::dma != nullptr && foundation::dma->UsuarioLogado())
    lblCaixa->SetCaption(foundation::dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
}

// Leaves lbMensagem alone, so a message set just before the call stays in sight while the operator
// types again.
void TfAbreCab::Limpa() {
  edtCodigo->Clear();
  edtNomeCli->Clear();
  uf::iRetorno = 1;
  edtCodigo->SetFocus();
}

// Needs cdsClie open on the chosen row, so callers test IsEmpty first. It replaces iRetorno by the
// row's own code, whatever was typed or found before.
void TfAbreCab::MostraCliente() {
  platform::data::TClientDataSet& c = foundation::dmc->cdsClie;
  auto texto = [&c](const char* n) { return c.FieldByName(n).AsString(); };
  uf::iRetorno = c.FieldByName("CLI_CODIGO").AsInteger();
  edtNomeCli->SetText(texto("CLI_NOME"));
  // The events come from the customer's row, however it was picked.
  uf::sClienteBloqueio = texto("CLI_BLOQUEIO");
  uf::sClienteLN = texto("CLI_LN");
  uf::sClienteSpc = texto("CLI_SPC");
  // The limit is taken only for customers with this flag at "S"; for the others nLimiteCliente
  // keeps the 0 that edtCodigoKeyDown set, although the memo shows CLI_LIMITE in both cases.
  if (texto("CLI_CARTACOBRANCA") == "S") uf::nLimiteCliente = c.FieldByName("CLI_LIMITE").AsCurrency();
  std::string cidade;
  platform::data::TClientDataSet& muni = foundation::dma->cdsMuni;
  if (!muni.Active()) muni.Open();
  // A city code that is not found leaves the name empty, and the memo line then shows only the
  // state.
  if (muni.Locate("MUN_CODIGO", c.FieldByName("MUN_CODIGO").Value())) cidade = muni.FieldByName("MUN_NOME").AsString();
  memCliente->Clear();
  // A braced list in a range-for needs elements of one type, hence the explicit std::string around
  // the only line that is a bare literal.
  for (const std::string& linha :
       {"FANTASIA: " + texto("CLI_FANTASIA"), "BAIRRO: " + texto("CLI_BAIRRO"), "CIDADE: " + cidade + " - " + texto("CLI_UF"),
        "FONE: " + texto("CLI_FONE") + " - " + texto("CLI_CELULAR"), "PAI: " + texto("CLI_PAI"), "MÃE: " + texto("CLI_MAE"),
        "TABELA DE PREÇO " + texto("CLI_PRECO"), std::string("EVENTOS------------------------------- "),
        "LIMITE: " + uf::FormataValor(c.FieldByName("CLI_LIMITE").AsFloat()), "SP: " + texto("CLI_SPC"),
        "LN: " + texto("CLI_LN"), "BQ: " + texto("CLI_BLOQUEIO")})
    memCliente->AddLine(linha);
  edtNomeCli->SetFocus();
}

// The length picks the branch: 11 or 14 characters are a document, 1 to 10 a customer code, none
// the plain consumer. A text of 12 or 13 digits fits no branch and only has the resets below
// applied.
void TfAbreCab::edtCodigoKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  std::string c = edtCodigo->Text();
  // Reset at every Enter, so that flags, limit and code of a customer looked up earlier do not
  // stay with the next one.
  uf::iRetorno = 1;
  uf::sClienteBloqueio = uf::sClienteLN = uf::sClienteSpc = "N";
  uf::nLimiteCliente = 0;
  memCliente->Clear();
  platform::data::TClientDataSet& clie = foundation::dmc->cdsClie;
  int tamanho = static_cast<int>(c.size());
  // Tested before the lengths, since its three characters would otherwise be looked up as a
  // customer code.
  if (c == "000") {
    uf::lConsumidorIdentificado = false;
    uf::iRetorno = -1;
    SetModalResult(mrCancel);
  } else if (tamanho == 11 || tamanho == 14) {
    if (!uf::ValidaCpfCnpj(c)) {
      lbMensagem->SetCaption("DOCUMENTO Inválido");
      Limpa();
      return;
    }
    uf::lConsumidorIdentificado = true;
    // Two steps: the document gives the customer's code, and the code opens the row, so both ways
    // of identifying end on the same dataset.
    std::string codigo = uf::BuscaCampo(foundation::dmCon->sqlCon, "CLIENTES", "CLI_CODIGO", "CLI_CPF_CNPJ", c);
    uf::AbreCdsParametro(clie, codigo, "CLI_CODIGO", "I");
    // Codes below 2 are not shown as customers. In that case the document stays in edtCodigo and
    // the operator types the name, which edtNomeCliKeyDown stores together with it.
    if (!clie.IsEmpty() && clie.FieldByName("CLI_CODIGO").AsInteger() >= 2) {
      MostraCliente();
    } else {
      uf::iRetorno = 1;
      edtNomeCli->SetFocus();
    }
  } else if (tamanho >= 1 && tamanho <= 10) {
    // Provisional value: MostraCliente overwrites it with the row's code, and an empty reading
    // puts it back to 1.
    uf::iRetorno = rtl::StrToIntDef(c, 0);
    uf::lConsumidorIdentificado = false;
    uf::AbreCdsParametro(clie, c, "CLI_CODIGO", "I");
    if (clie.IsEmpty()) {
      edtCodigo->Clear();
      edtNomeCli->Clear();
      uf::iRetorno = 1;
      return;
    }
    MostraCliente();
  } else if (tamanho == 0) {
    uf::lConsumidorIdentificado = false;
    uf::iRetorno = 1;
    SetModalResult(mrOk);
  }
}

// Closes the screen with what the two fields hold. A name without a code is stored alone, a text
// of 11 or 14 characters is stored with the name, and with a short code such as "57" both globals
// stay empty because iRetorno already carries the customer.
void TfAbreCab::edtNomeCliKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  uf::sCpfCnpjConsumidor.clear();
  uf::sNomeConsumidor.clear();
  if (uf::iRetorno == 0) uf::iRetorno = 1;
  std::string codigo = edtCodigo->Text();
  std::string nome = edtNomeCli->Text();
  if (codigo.empty() && !nome.empty()) {
    uf::sNomeConsumidor = nome;
  } else if (codigo.size() == 11 || codigo.size() == 14) {
    uf::sCpfCnpjConsumidor = codigo;
    uf::sNomeConsumidor = nome;
  }
  SetModalResult(mrOk);
}

// Only the code found is used: it goes into edtCodigo, which already has the focus, so Enter runs
// the same look-up as a typed code and the name comes from the customer's row.
void TfAbreCab::actPesquisaExecute() {
  edtCodigo->SetFocus();
  edtNomeCli->Clear();
  foundation::dmp->sTabela = "Clientes";
  int codigo = 0;
  std::string nome;
  // The operator confirms the chosen code with Enter.
  if (TfPesquisas2::Pesquisa(codigo, nome) && codigo > 0) edtCodigo->SetText(std::to_string(codigo));
}

}  // namespace sale
