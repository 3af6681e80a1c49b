/*
 * Enters one cash movement at a time, or finds saved ones, on the shared dataset
 * core::dmr->cdsCaix. SangriaSuprimento is the way in: it asks for authorisation, settles a
 * movement still waiting for the server, opens the form and, after a save, prints the receipt and
 * opens the drawer. Inside the form, btnNovoClick appends a row with defaults and btnGravarClick
 * checks, completes and stores it. The number and success go back through uf::iRetorno and
 * uf::lConfirmado. The search page lists into another dataset, and a double click there loads the
 * row into cdsCaix, so it is barred while a row is being entered.
 */
#include "till/TfFluxos.h"

#include <exception>
#include <string>

#include "checkout/Gaveta.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSenha10.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Clock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/ApoioPesquisas.h"
#include "sale/ApoioVenda.h"
#include "sale/TfPesquisas.h"
#include "sale/TfPesquisas2.h"
#include "till/ApoioCaixa.h"
#include "till/Comprovantes.h"
#include "till/PesquisaCaixas.h"
#include "till/core/Tdmr.h"

namespace till {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

constexpr const char* kContinuar = "Tecle <enter> p/ continuar.";
// Used twice: when a save gets no answer, and when another movement is asked for while that one is
// still unsettled.
constexpr const char* kMovimentoEmVerificacao = "Movimento aguardando o servidor: será gravado quando ele responder";

// The dataset belongs to the data module and outlives the form, which is how a movement can be
// printed after the screen has closed, or still be waiting there.
data::TClientDataSet& Caixa() { return core::dmr->cdsCaix; }

// The movement of that number read again and its receipt printed; false when there is no such row.
bool ImprimeMovimento(int numero) {
  // Opening by number replaces what cdsCaix holds, so this must not run while a row is being
  // entered or waits for the server.
  if (numero <= 0) return false;
  data::TClientDataSet& caixa = Caixa();
  uf::AbreCdsParametro(caixa, std::to_string(numero), "CXA_NUMERO", "I");
  if (caixa.IsEmpty()) return false;
  // Type "D" prints as "SA", any other type as "SU".
  ImprimeComprovanteSangria(caixa.FieldByName("CXA_TIPO").AsString() == "D" ? "SA" : "SU", "I");
  return true;
}

}  // namespace

// The data modules must exist before the form, because the sources are bound to their datasets
// here. FormCreate is called last, as it sets controls built above.
TfFluxos::TfFluxos(TComponent* Owner)
    : TForm(Owner),
      dsCaix(&core::dmr->cdsCaix),
      dsUsua(&dma->cdsUsua),
      dsForm(&dma->cdsForm),
      dsTipo(&dma->cdsTipo),
      dsBanc(&dma->cdsBanc),
      dsDstd(&dma->cdsDstd),
      dsPesqCaix(&foundation::dmp->cdsPesqCaix) {
  SetName("fFluxos");
  SetCaption("[  Fluxo de Caixa ]");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetBounds(0, 0, 820, 560);
  SetKeyPreview(true);
  // The lookup lists are shared, so one that is already open is left as it is, with its position.
  for (data::TClientDataSet* lista : {&dma->cdsUsua, &dma->cdsForm, &dma->cdsBanc})
    if (!lista->Active()) lista->Open();

  auto* cabecalho = new TLabel(this);
  cabecalho->SetName("lblCabecalho");
  cabecalho->SetCaption("[ Ins-Novo | Del-Excluir ] Pesquisa: F9-Formas de Pagamento | F12-Número ]");
  cabecalho->SetBounds(12, 8, 796, 20);

  pgFluxo = new TPageControl(this, this);
  pgFluxo->SetName("pgFluxo");
  pgFluxo->SetBounds(12, 32, 796, 460);
  tsDetalhamento = new TTabSheet(this, pgFluxo);
  tsDetalhamento->SetName("tsDetalhamento");
  tsDetalhamento->SetCaption("[ F10-Detalhamento ]");
  tsPesquisas = new TTabSheet(this, pgFluxo);
  tsPesquisas->SetName("tsPesquisas");
  tsPesquisas->SetCaption("[ F11-Pesquisas ]");

  auto rotulo = [this](TWinControl* pagina, const char* texto, int left, int top, int largura) {
    auto* l = new TLabel(this, pagina);
    l->SetCaption(texto);
    l->SetBounds(left, top, largura, 18);
  };
  auto campo = [this, &rotulo](const char* nome, const char* field, const char* texto, int left, int top, int largura,
                               bool somenteLeitura) {
    rotulo(tsDetalhamento, texto, left, top, largura);
    auto* e = new TDBEdit(this, tsDetalhamento);
    e->SetName(nome);
    e->SetDataSource(&dsCaix);
    e->SetDataField(field);
    e->SetBounds(left, top + 18, largura, 26);
    if (somenteLeitura) {
      e->SetReadOnly(true);
      e->SetTabStop(false);
    }
    return e;
  };
  // A lookup shows the mostra column of the fonte row whose chave equals the field, and choosing
  // an entry writes that key into the field. An edit and a lookup on the same field, such as
  // edtCodigoFor and edtForma, therefore follow each other.
  auto lista = [this, &rotulo](const char* nome, const char* field, const char* texto, int left, int top, int largura,
                               data::TDataSource* fonte, const char* chave, const char* mostra) {
    rotulo(tsDetalhamento, texto, left, top, largura);
    auto* c = new TDBLookupComboBox(this, tsDetalhamento);
    c->SetName(nome);
    c->SetDataSource(&dsCaix);
    c->SetDataField(field);
    c->SetListSource(fonte);
    c->SetKeyField(chave);
    c->SetListField(mostra);
    c->SetBounds(left, top + 18, largura, 26);
    return c;
  };
  edtNumero = campo("edtNumero", "CXA_NUMERO", "Número", 12, 8, 100, true);
  edtData = campo("edtData", "CXA_DATA", "Data", 120, 8, 110, true);
  edtHora = campo("edtHora", "CXA_HORA", "Hora", 238, 8, 90, true);
  // The movement is always the logged user's: the till check covered that user only.
  edtCodigoUsu = campo("edtCodigoUsu", "USU_CODIGO", "Código", 12, 60, 80, true);
  edtUsuario = lista("edtUsuario", "USU_CODIGO", "Usuário", 100, 60, 300, &dsUsua, "USU_CODIGO", "USU_APELIDO");
  edtUsuario->SetEnabled(false);
  edtCodigoFor = campo("edtCodigoFor", "FPG_CODIGO", "Código", 12, 112, 80, false);
  edtForma = lista("edtForma", "FPG_CODIGO", "Forma de Pagamento", 100, 112, 300, &dsForm, "FPG_CODIGO", "FPG_DESCRICAO");
  edtForma->SetTabStop(false);
  rxTipo = lista("rxTipo", "CXA_TIPO", "Tipo", 12, 164, 200, &dsTipo, "TIP_CODIGO", "TIP_DESCRICAO");
  edtValor = campo("edtValor", "CXA_VALORPAGO", "Valor (R$)", 220, 164, 140, false);
  edtHistorico = campo("edtHistorico", "CXA_HISTORICO", "Histórico", 12, 216, 600, false);
  sale::MaiusculasAoDigitar(*edtHistorico);
  edtConta = campo("edtConta", "BAN_CONTA", "C/B da Loja", 12, 268, 140, false);
  edtTitular = lista("edtTitular", "BAN_CONTA", "Titular", 160, 268, 300, &dsBanc, "BAN_CONTA", "BAN_TITULAR");
  // Disabled, as it only shows the holder of the account typed in edtConta.
  edtTitular->SetEnabled(false);
  rxDestino = lista("rxDestino", "CXA_DESTINO", "Destino", 12, 320, 200, &dsDstd, "DTD_CODIGO", "DTD_DESCRICAO");

  rotulo(tsPesquisas, "Período de", 12, 8, 110);
  dtpDe = new TDateTimePicker(this, tsPesquisas);
  dtpDe->SetName("dtpDe");
  dtpDe->SetBounds(12, 26, 110, 26);
  rotulo(tsPesquisas, "até", 130, 8, 110);
  dtpAte = new TDateTimePicker(this, tsPesquisas);
  dtpAte->SetName("dtpAte");
  dtpAte->SetBounds(130, 26, 110, 26);
  auto edit = [this](const char* nome, int left, int largura, bool somenteLeitura) {
    auto* e = new TEdit(this, tsPesquisas);
    e->SetName(nome);
    e->SetBounds(left, 26, largura, 26);
    if (somenteLeitura) {
      e->SetReadOnly(true);
      e->SetTabStop(false);
    }
    return e;
  };
  rotulo(tsPesquisas, "Codigo", 248, 8, 60);
  edtCodigo1 = edit("edtCodigo1", 248, 60, false);
  edtNome1 = edit("edtNome1", 312, 130, true);
  rotulo(tsPesquisas, "Código", 450, 8, 60);
  edtCodigo2 = edit("edtCodigo2", 450, 60, false);
  edtNome2 = edit("edtNome2", 514, 130, true);
  auto botao = [this](TWinControl* pai, const char* nome, const char* texto, int left, int top, int largura) {
    auto* b = new TButton(this, pai);
    b->SetName(nome);
    b->SetCaption(texto);
    b->SetBounds(left, top, largura, 28);
    return b;
  };
  btnPesqUsua = botao(tsPesquisas, "btnPesqUsua", "...", 648, 25, 30);
  btnPesqData = botao(tsPesquisas, "btnPesqData", "Pesquisar", 684, 25, 96);
  dbgCaixa = new TDBGrid(this, tsPesquisas);
  dbgCaixa->SetName("dbgCaixa");
  dbgCaixa->SetDataSource(&dsPesqCaix);
  // The first entry spells out std::tuple so that the element type is known; the following ones
  // can then be plain braces.
  for (auto [field, titulo, largura] :
       {std::tuple{"CXA_DATA", "Data", 90}, {"USU_APELIDO", "Usuário", 120}, {"FPG_DESCRICAO", "Forma Pag.", 150},
        {"CXA_HISTORICO", "Histórico", 270}, {"CXA_TIPO", "Tp", 30}, {"CXA_VALORPAGO", "Valor", 90}})
    dbgCaixa->AddColumn(field, titulo, largura);
  dbgCaixa->SetBounds(12, 60, 768, 360);

  btnNovo = botao(this, "btnNovo", "&Novo", 12, 500, 110);
  btnDesfazer = botao(this, "btnDesfazer", "&Desfazer", 130, 500, 110);
  btnGravar = botao(this, "btnGravar", "&Gravar", 248, 500, 110);
  btnFechar = botao(this, "btnFechar", "&Fechar", 366, 500, 110);

  btnNovo->OnClick = [this](TComponent*) { btnNovoClick(); };
  btnDesfazer->OnClick = [this](TComponent*) { btnDesfazerClick(); };
  btnGravar->OnClick = [this](TComponent*) { btnGravarClick(); };
  btnFechar->OnClick = [this](TComponent*) { btnFecharClick(); };
  btnPesqUsua->OnClick = [this](TComponent*) { btnPesqUsuaClick(); };
  btnPesqData->OnClick = [this](TComponent*) { btnPesqDataClick(); };
  edtCodigo1->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo1KeyDown(Key); };
  edtCodigo2->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigo2KeyDown(Key); };
  edtHistorico->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtHistoricoKeyDown(Key); };
  // edtValorKeyPress: amounts take a typed "." as the decimal comma.
  edtValor->OnKeyPress = [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
  };
  // The six prompts (edtDataEnter ... edtHistoricoEnter).
  auto ao = [this](TControl* c, std::string linha1, std::string linha2) {
    // The texts are captured by value, because the handler runs long after this call's parameters
    // are gone.
    c->OnEnter = [this, linha1, linha2](TComponent*) { MostraDisplay(linha1, linha2); };
  };
  ao(edtData, "DATA", "Informe a Data: ");
  ao(edtCodigoUsu, "USUARIO", "Informe o Codigo do Usuario: ");
  ao(edtCodigoFor, "FORMA DE PAGAMENTO", "Informe o Codigo: ");
  ao(rxTipo, "TIPO", "Informe o Tipo: ");
  ao(edtValor, "VALOR", "Informe o Valor: ");
  ao(edtHistorico, "HISTORICO", "Informe o Historico: ");
  // dbgCaixaDrawColumnCell: even rows on light blue unless selected.
  dbgCaixa->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
    // The colour must be set before the default drawing, which fills the cell with the canvas's
    // brush.
    if (!(State & gdSelected) && foundation::dmp->cdsPesqCaix.RecNo() % 2 == 0)
      dbgCaixa->Canvas().Brush.Color = sale::kCorLinhaParAzul;
    dbgCaixa->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  dbgCaixa->OnDblClick = [this](TComponent*) { dbgCaixaDblClick(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  FormCreate();
}

// The sources are members and are destroyed before the TForm base frees the controls it owns.
// Lookups hold two sources, for the value and for the list, and both are released.
TfFluxos::~TfFluxos() {
  // The controls let go of the sources before the sources go.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* e = dynamic_cast<TDBEdit*>(Components(i))) e->SetDataSource(nullptr);
    if (auto* c = dynamic_cast<TDBLookupComboBox*>(Components(i))) {
      c->SetDataSource(nullptr);
      c->SetListSource(nullptr);
    }
  }
  dbgCaixa->SetDataSource(nullptr);
  // A row left half-entered is not kept.
  if (Editando()) {
    // Cancel drops the row being typed, CancelUpdates the changes not yet applied. A row already
    // posted, such as one waiting for the server, is no longer in edit state and so is left alone.
    Caixa().Cancel();
    Caixa().CancelUpdates();
  }
}

void TfFluxos::FormCreate() {
  // Both ends of the period start at today, so a search without further input covers the current
  // day.
  dtpDe->SetDate(Hoje());
  dtpAte->SetDate(Hoje());
  HabilitaBotoes(false);
  MostraDisplay("FLUXO DE CAIXA", "Digite uma nova operação: ");
}

// The dataset's own state tells whether a row is being entered; the form keeps no flag that could
// disagree with it.
bool TfFluxos::Editando() const {
  data::TDataSetState s = Caixa().State();
  return s == data::TDataSetState::dsEdit || s == data::TDataSetState::dsInsert;
}

// Entry and browsing exclude each other: New, Close and the search page are off while Undo and
// Save are on. The search page has to be off because opening a found row reloads cdsCaix and would
// lose the entry.
void TfFluxos::HabilitaBotoes(bool editando) {
  btnDesfazer->SetEnabled(editando);
  btnGravar->SetEnabled(editando);
  btnNovo->SetEnabled(!editando);
  btnFechar->SetEnabled(!editando);
  tsPesquisas->SetEnabled(!editando);
}

void TfFluxos::MostraDisplay(const std::string& linha1, const std::string& linha2) { sale::Display(linha1, linha2); }

void TfFluxos::btnNovoClick() {
  HabilitaBotoes(true);
  data::TClientDataSet& caixa = Caixa();
  // A closed dataset is opened with a null number: the row to come has none yet, but Append needs
  // an open dataset.
  if (!caixa.Active()) {
    caixa.Params().Clear();
    caixa.ParamByName("CXA_NUMERO").SetValue(data::Variant(), data::TFieldType::ftInteger);
    caixa.Open();
  }
  caixa.Append();
  platform::os::Clock* relogio = foundation::TfPrincipal::Relogio;
  // The program's clock is used when one is set, otherwise the platform's default. Only the time
  // of day is taken from it; the dates come from dmb and the server date.
  rtl::TDateTime agora = (relogio != nullptr ? relogio : platform::os::Clock::Default())->Now();
  caixa.FieldByName("CXA_DATA").SetAsDateTime(foundation::dmb->Data);
  caixa.FieldByName("CXA_DESTINO").SetAsString("T");
  caixa.FieldByName("CXA_DATAVENC").SetAsDateTime(uf::dDataServidor);
  caixa.FieldByName("CXA_HORA").SetAsDateTime(rtl::TimeOf(agora));
  caixa.FieldByName("CXA_DOC").SetAsString("1");
  caixa.FieldByName("FPG_CODIGO").SetAsInteger(1);
  // "D" goes with the "S" set next. The operator may change the type afterwards, so btnGravarClick
  // derives CXA_TIPODOC again.
  caixa.FieldByName("CXA_TIPO").SetAsString("D");
  caixa.FieldByName("CXA_TIPODOC").SetAsString("S");
  caixa.FieldByName("LOJ_CODIGO").SetAsInteger(dma->Loj_CodigoI);
  caixa.FieldByName("USU_CODIGO").SetAsInteger(dma->Usu_CodigoI);
  pgFluxo->SetActivePage(tsDetalhamento);
  // The date and the rest come filled in: the operator types the amount first.
  sale::Foca(edtValor);
}

// Up to the confirmation every refusal returns with the row still in edit, so the operator can
// correct it and save again. After it the form closes whatever the result.
void TfFluxos::btnGravarClick() {
  data::TClientDataSet& caixa = Caixa();
  if (!Editando()) return;
  // Brings the text of the focused control into the row first; Enter in the history saves without
  // leaving that field.
  caixa.UpdateRecord();
  if (!uf::ValidaObrigatorios(caixa)) return;
  if (caixa.FieldByName("CXA_VALORPAGO").AsCurrency() <= rtl::Currency(0)) {
    MostraDisplay("Vlr. bruto deve ser maior que zero", "Tecle <enter> p/continuar.");
    uf::MostraMensagem("Vlr. bruto deve ser maior que zero", 2);
    return;
  }
  MostraDisplay("CONFIRMA FLUXO", "Tecle <enter>sim <esc>não.");
  // Any answer other than 6 counts as no.
  if (uf::MostraDialogo("Confirma ?", 3, 3, 0) != 6) {
    MostraDisplay("Operação Cancelada", "Tecle <enter> p/continuar.");
    uf::MostraMensagem("Operação Cancelada", 2);
    return;
  }
  HabilitaBotoes(false);
  // "C" is stored as "E" and any other type as "S", the two kinds that PesquisaFluxo asks for.
  caixa.FieldByName("CXA_TIPODOC").SetAsString(caixa.FieldByName("CXA_TIPO").AsString() == "C" ? "E" : "S");
  data::TField& conta = caixa.FieldByName("BAN_CONTA");
  // An account of blanks is no account (the account check accepts it as such).
  if (rtl::Trim(conta.AsString()).empty())
    conta.Clear();
  else if (caixa.FieldByName("CXA_DESTINO").AsString() == "T")
    caixa.FieldByName("CXA_DESTINO").SetAsString("B");
  bool gravou = false;
  try {
    caixa.Post();
    // ApplyUpdates returns the number of rows in error and, with 0 as its limit, tolerates none:
    // only a result of 0 means the movement is stored.
    gravou = caixa.ApplyUpdates(0) == 0;
  } catch (const std::exception&) {
    if (caixa.InVerification()) {
      // Its commit got no answer: the row waits in the dataset and is settled once the server answers
      // (Tdmr::AcertaMovimento), never typed or written twice.
      MostraDisplay(kMovimentoEmVerificacao, kContinuar);
      uf::MostraMensagem(kMovimentoEmVerificacao, 2);
      // uf::lConfirmado is still false here, so SangriaSuprimento prints no receipt for a movement
      // whose fate is unknown.
      Close();
      return;
    }
    // On any other failure the row is known not to be waiting, so it is dropped and the form
    // closed before the error goes on to the caller.
    caixa.Cancel();
    caixa.CancelUpdates();
    Close();
    throw;
  }
  if (gravou) {
    // Read only after the update has been applied, because the form itself never assigns a number.
    // SangriaSuprimento uses it to print the receipt.
    uf::iRetorno = caixa.FieldByName("CXA_NUMERO").AsInteger();
    uf::lConfirmado = true;
  } else {
    // Rejected without an exception: the row is discarded, so that it is not sent again along with
    // the next movement.
    caixa.CancelUpdates();
  }
  Close();
}

// Leaves the form open for another operation; Esc calls this too, but closes the form afterwards.
void TfFluxos::btnDesfazerClick() {
  HabilitaBotoes(false);
  Caixa().Cancel();
  if (Caixa().Active()) Caixa().CancelUpdates();
  MostraDisplay("Operação cancelada!", "Digite uma Nova Operação: ");
}

void TfFluxos::btnFecharClick() {
  uf::lConfirmado = false;
  Close();
}

void TfFluxos::FormKeyDown(Word& Key, TShiftState Shift) {
  // Taken once at the start, since btnDesfazerClick and btnNovoClick change the state.
  bool editando = Editando();
  if (Key == VK_F4 && (Shift & ssAlt)) {
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_ESCAPE:
      Key = 0;
      if (editando)
        btnDesfazerClick();
      else
        MostraDisplay("VENDAS", "Informe uma nova Operação: ");
      uf::lConfirmado = false;
      Close();
      return;
    case VK_INSERT:
      // Appending again would leave the row being typed, so Insert is ignored during an entry, as
      // are F10, F11 and F12.
      if (editando) return;
      Key = 0;
      btnNovoClick();
      return;
    case VK_F9:
      Key = 0;
      btnPesqFormClick();
      return;
    case VK_F10:
    case VK_F11:
      if (editando) return;
      pgFluxo->SetActivePage(Key == VK_F10 ? tsDetalhamento : tsPesquisas);
      // The cast gives both branches one pointer type; TDBEdit* and TEdit* do not convert to each
      // other.
      sale::Foca(Key == VK_F10 ? static_cast<TControl*>(edtNumero) : edtCodigo1);
      // Cleared last, because the two choices above still read which key it was.
      Key = 0;
      return;
    case VK_F12: {
      if (editando) return;
      Key = 0;
      MostraDisplay("LOCALIZAR", "Informe o Número: ");
      std::string numero;
      if (!InputQuery("Localizar", "Informe o Número:", numero)) {
        MostraDisplay("Nenhum número informdado", "Informe uma nova Operação: ");
        return;
      }
      // Replaces the row shown, which is harmless only because an entry in progress was ruled out
      // above. When the number is not found, the detail page is left empty.
      uf::AbreCdsParametro(Caixa(), std::to_string(CodigoDigitado(numero)), "CXA_NUMERO", "I");
      pgFluxo->SetActivePage(tsDetalhamento);
      if (Caixa().IsEmpty()) {
        MostraDisplay("Número não Localizado", "Tecle <enter> p/ continuar ");
        uf::MostraMensagem("NÚMERO Não Localizado!!!", 2);
      }
      return;
    }
    default:
      return;
  }
}

void TfFluxos::btnPesqFormClick() {
  // The search form learns from sTabela what to list, so it must be set before the call. Outside
  // an entry F9 still opens the search, but the code chosen is not written anywhere.
  foundation::dmp->sTabela = "fpga";
  int codigo = 0;
  std::string descricao;
  if (sale::TfPesquisas::Pesquisa(codigo, descricao) && Editando()) Caixa().FieldByName("FPG_CODIGO").SetAsInteger(codigo);
}

void TfFluxos::btnPesqUsuaClick() {
  foundation::dmp->sTabela = "Usuários";
  int codigo = 0;
  std::string nome;
  // A cancelled search, or a code of 0, leaves the field as it was.
  if (sale::TfPesquisas2::Pesquisa(codigo, nome) && codigo > 0) edtCodigo2->SetText(std::to_string(codigo));
}

void TfFluxos::edtCodigo1KeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  if (rtl::Trim(edtCodigo1->Text()).empty()) {
    MostraDisplay("Código a ser buscado esta vazio", kContinuar);
    uf::MostraMensagem("Código a ser buscado esta vazio!", 2);
    sale::Foca(edtCodigo1);
    return;
  }
  std::string nome;
  if (!core::ProcuraLista(dma->cdsLoja, "LOJ_CODIGO", data::Variant(int64_t{CodigoDigitado(edtCodigo1->Text())}),
                          "LOJ_NOMEABR", &nome)) {
    MostraDisplay("LOJA não cadastrada", kContinuar);
    uf::MostraMensagem("LOJA não cadastrada!", 2);
    sale::Foca(edtCodigo1);
    return;
  }
  // The shop typed counts only for a user for whom UsuarioLivre() holds. Anyone else gets the
  // current shop back: with shop 1 logged in, a typed 3 turns into 1 again.
  if (UsuarioLivre()) {
    edtNome1->SetText(nome);
  } else {
    edtCodigo1->SetText(std::to_string(dma->Loj_CodigoI));
    edtNome1->SetText(dma->Loj_Nomeabr);
  }
}

void TfFluxos::edtCodigo2KeyDown(Word& Key) {
  // MostraApelido is called only on Enter; when it finds the user it fills in the name and there
  // is nothing more to do.
  if (Key != VK_RETURN || MostraApelido(*edtCodigo2, *edtNome2)) return;
  MostraDisplay("USUÁRIO não cadastrado", kContinuar);
  uf::MostraMensagem("USUÁRIO não cadastrado!!!", 2);
  sale::Foca(edtCodigo2);
}

void TfFluxos::edtHistoricoKeyDown(Word& Key) {
  // The history is the last field to type in, so Enter there saves; outside an entry the key is
  // left alone.
  if (Key != VK_RETURN || !Editando()) return;
  Key = 0;
  btnGravarClick();
}

void TfFluxos::btnPesqDataClick() { PesquisaFluxo(); }

void TfFluxos::PesquisaFluxo() {
  TFiltroCaixas filtro;
  filtro.De = dtpDe->Date();
  filtro.Ate = dtpAte->Date();
  filtro.TiposDoc = {"S", "E"};
  // The shop limit is applied again here, as a code can be typed and the search started without
  // the Enter that edtCodigo1KeyDown checks.
  if (!UsuarioLivre()) {
    filtro.Loja = dma->Loj_CodigoI;
    edtCodigo1->SetText(std::to_string(dma->Loj_CodigoI));
    edtNome1->SetText(dma->Loj_Nomeabr);
  } else if (!rtl::Trim(edtCodigo1->Text()).empty()) {
    filtro.Loja = CodigoDigitado(edtCodigo1->Text());
  }
  // An empty user code leaves the filter's user at its default.
  if (!rtl::Trim(edtCodigo2->Text()).empty()) filtro.Usuario = CodigoDigitado(edtCodigo2->Text());
  if (AbreCaixas(filtro) > 0) return;
  MostraDisplay("Busca sem resultados", "Tecle <enter> p/continuar. ");
  uf::MostraMensagem("Busca sem resultados!!!", 2);
  MostraDisplay("FLUXO DE CAIXA", "Informe uma nova operação: ");
}

void TfFluxos::dbgCaixaDblClick() {
  data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqCaix;
  // Not during an entry: loading the found movement reopens the dataset that holds the row being
  // typed.
  if (!pesquisa.Active() || pesquisa.IsEmpty() || Editando()) return;
  uf::AbreCdsParametro(Caixa(), pesquisa.FieldByName("CXA_NUMERO").AsString(), "CXA_NUMERO", "I");
  pgFluxo->SetActivePage(tsDetalhamento);
}

// The password form answers through dma->lResposta. It is set to false beforehand, so closing that
// form without an answer counts as a refusal.
void SangriaSuprimento() {
  dma->iPerfil = 161;
  dma->sCampo = "USU_PERFIS";
  dma->lResposta = false;
  foundation::TfSenha10* senha = nullptr;
  uf::AbreFormulario(senha, "USU_PERFIS", 155);
  if (!dma->lResposta) {
    sale::Mensagem("Operação não autorizada!");
    sale::Tela().LimpaEntrada();
    return;
  }
  // A movement still waiting for the server is settled before another one is entered.
  if (!core::dmr->AcertaMovimento()) {
    sale::Mensagem(kMovimentoEmVerificacao);
    // Both refusals also clear the sale screen's entry, so that nothing typed there stays behind.
    sale::Tela().LimpaEntrada();
    return;
  }
  TfFluxos* fluxos = nullptr;
  // Cleared before the form opens, since only a successful save sets it; leaving by Esc, a failed
  // save or one without an answer all keep it false.
  uf::lConfirmado = false;
  uf::AbreFormulario(fluxos, "USU_PERFIS", 199);
  // The order matters: the receipt needs a confirmed number, and the drawer opens only when the
  // stored row was found and printed and a drawer is in use.
  if (uf::lConfirmado && ImprimeMovimento(uf::iRetorno) && uf::sUsaGaveta == "SIM") checkout::AcionaGaveta("A");
  // The flag is shared with other screens, so this confirmation must not be taken for one of
  // theirs.
  uf::lConfirmado = false;
}

// For a movement stored only after the form had closed. cdsCaix must still be on that row: its
// number is read first and then used to reopen the dataset. The drawer is not opened here.
void ImprimeMovimentoGravadoDepois() {
  data::TClientDataSet& caixa = Caixa();
  if (caixa.Active() && !caixa.IsEmpty()) ImprimeMovimento(caixa.FieldByName("CXA_NUMERO").AsInteger());
}

}  // namespace till
