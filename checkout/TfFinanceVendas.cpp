// The payment screen of the sale.
#include "checkout/TfFinanceVendas.h"

#include <memory>

#include "checkout/ApoioFechamento.h"
#include "checkout/PagamentosIntegrador.h"
#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioPesquisas.h"
#include "sale/Tdmv.h"

namespace checkout {

using namespace platform::vcl;
namespace data = platform::data;
namespace frame = edoc::frame;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
constexpr const char* kInformeCodigo = "Informe o Código: ";

// The payment lines of the sale live in the shared data module, so this screen and the grid wired
// by LigaGradePagamentos act on the same current record. A method that moves the cursor here moves
// it for both.
data::TClientDataSet& Fisa() { return dmv->cdsFisa; }

// Trimming lets a column padded with blanks compare equal to "N" or "S", and makes a field of
// blanks count as empty in the required-field checks.
std::string Texto(const char* campo) { return rtl::Trim(Fisa().FieldByName(campo).AsString()); }

// A successful search leaves cdsForm on the form found, and DaForma reads from that record. The
// forms grid shows the same dataset, so its current row follows the search.
bool LocalizaForma(int forma) { return Localiza(dma->cdsForm, "FPG_CODIGO", forma); }

// Reads whatever form cdsForm stands on, so LocalizaForma has to succeed first. Callers chain the
// two with && or return early when the search fails.
std::string DaForma(const char* campo) { return rtl::Trim(dma->cdsForm.FieldByName(campo).AsString()); }

void Passo(const char* passo) { rtl::PassoTeste(std::string("integrador-") + passo); }

// An unconfirmed POS card line whose payment the Integrador numbered: the customer may have been
// charged for it on the POS.
bool PagamentoAnunciado() {
  data::TClientDataSet& fisa = Fisa();
  // Both ids must be above zero: a line that has our number but 0 in FIN_IDPAGAMENTO gives no
  // Integrador id to ask by, so it does not count. The search for the form stands before the
  // FPG_TEF test because that test reads the record found. As a side effect cdsForm may move.
  return TerminalIntegrador() && Texto("FIN_STATUS") == "N" && fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() > 0 &&
         fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").AsInteger() > 0 &&
         LocalizaForma(fisa.FieldByName("FPG_CODIGO").AsInteger()) && DaForma("FPG_TEF") != "S";
}

}  // namespace

// Builds the controls in code and wires their events; values that depend on the sale are filled in
// later by FormShow. The data sources take the addresses of datasets in dmv and dma, so both data
// modules must exist before this form is created.
TfFinanceVendas::TfFinanceVendas(TComponent* Owner)
    : TForm(Owner),
      dsFisa_(std::make_unique<data::TDataSource>(&dmv->cdsFisa)),
      dsForm_(std::make_unique<data::TDataSource>(&dma->cdsForm)) {
  SetName("fFinanceVendas");
  SetCaption("Lumivendo-e - Financeiro");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 820, 560);
  // The form sees keys before the focused field does, which is what lets FormKeyDown handle Esc,
  // F6 and Alt+F4 from anywhere on the screen.
  SetKeyPreview(true);

  sbMensagensCabecalho = new TStatusBar(this);
  sbMensagensCabecalho->SetName("sbMensagensCabecalho");
  sbMensagensCabecalho->SetAlign(TAlign::alTop);
  // The header panels hold the title, the user's nickname and the sale number; the last two stay
  // blank until FormShow. In the footer, panel 0 takes the store and panel 1 the progress and
  // answers of the Integrador.
  sbMensagensCabecalho->AddPanel(260);
  sbMensagensCabecalho->AddPanel(260);
  sbMensagensCabecalho->AddPanel(0);
  sbMensagensCabecalho->SetPanelText(0, "Financeiro da Venda");
  sbMensagensRodape = new TStatusBar(this);
  sbMensagensRodape->SetName("sbMensagensRodape");
  sbMensagensRodape->SetAlign(TAlign::alBottom);
  sbMensagensRodape->AddPanel(260);
  sbMensagensRodape->AddPanel(0);

  LblMensagens = new TLabel(this);
  LblMensagens->SetName("LblMensagens");
  LblMensagens->SetCaption("Efetuando o financeiro");
  LblMensagens->SetBounds(12, 30, 796, 30);
  TFont grande;
  grande.Size = 16;
  grande.Bold = true;
  LblMensagens->SetFont(grande);

  auto rotulo = [this](const char* texto, int left, int top, int largura = 180) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, top, largura, 20);
    return l;
  };
  // Created in the tab order: form, plan, value, received, machine, authorisation, NSU, observation;
  // the descriptions, the change and the payment id take no focus.
  auto campo = [this](const char* nome, const char* field, int left, int top, int largura, bool tabStop) {
    // The form owns the edit, while the data source belongs to dsFisa_ and is only lent to it; the
    // destructor has to undo that link.
    auto* e = new TDBEdit(this);
    e->SetName(nome);
    e->SetDataSource(dsFisa_.get());
    e->SetDataField(field);
    e->SetBounds(left, top, largura, 26);
    e->SetTabStop(tabStop);
    // A field left out of the tab order is display only: its content comes from the dataset and
    // not from typing.
    if (!tabStop) e->SetReadOnly(true);
    return e;
  };
  rotulo("Forma de Pagamento", 12, 66);
  edtCodigoFpg = campo("edtCodigoFpg", "FPG_CODIGO", 12, 86, 80, true);
  edtDescricaoFormaPagamento = campo("edtDescricaoFormaPagamento", "FPG_DESCRICAO", 96, 86, 300, false);
  rotulo("Plano de Pagamento", 412, 66);
  edtCodigoPlp = campo("edtCodigoPlp", "PLP_CODIGO", 412, 86, 80, true);
  edtDescricaoPlanoPagamento = campo("edtDescricaoPlanoPagamento", "PLP_DESCRICAO", 496, 86, 300, false);
  rotulo("Valor Pagamento", 12, 120);
  edtVlrFPG = campo("edtVlrFPG", "FIN_VALORFPG", 12, 140, 180, true);
  rotulo("Valor Recebido", 208, 120);
  edtVlrRecebido = campo("edtVlrRecebido", "FIN_VALORPAGO", 208, 140, 180, true);
  rotulo("Troco", 404, 120);
  edtVlrTroco = campo("edtVlrTroco", "FIN_VALORTROCO", 404, 140, 180, false);
  rotulo("Maquineta P.O.S.", 12, 174);
  edtCodigoMaq = campo("edtCodigoMaq", "MAQ_CODIGO", 12, 194, 80, true);
  edtDescricaoMaquinetaPOS = campo("edtDescricaoMaquinetaPOS", "MAQ_DESCRICAO", 96, 194, 300, false);
  rotulo("Código Autorização", 412, 174);
  edtCodigoAutorizacao = campo("edtCodigoAutorizacao", "FIN_CODIGOAUTORIZACAO", 412, 194, 180, true);
  rotulo("NSU", 608, 174);
  edtNumAutorizacaoCartaoPOS = campo("edtNumAutorizacaoCartaoPOS", "FIN_NSU", 608, 194, 188, true);
  rotulo("Identificador SEFAZ", 12, 228);
  edtIdentificador = campo("edtIdentificador", "FIN_IDPAGAMENTO", 12, 248, 180, false);
  rotulo("Observação", 208, 228);
  edtObs = campo("edtObs", "FIN_OBS", 208, 248, 588, true);

  dbgFormasPagamento = new TDBGrid(this);
  dbgFormasPagamento->SetName("dbgFormasPagamento");
  dbgFormasPagamento->SetDataSource(dsForm_.get());
  dbgFormasPagamento->AddColumn("FPG_CODIGO", "Código", 70);
  dbgFormasPagamento->AddColumn("FPG_DESCRICAO", "Descrição", 300);
  dbgFormasPagamento->SetBounds(12, 284, 420, 210);
  dbgFormasPagamento->SetTabStop(false);
  dbgFormasPagamento->Refresh();
  sale::ColoreLinhasPares(*dbgFormasPagamento, dma->cdsForm, sale::kCorLinhaParVerde);

  rotulo("Total a Pagar", 448, 284);
  lblTotalPagar = new TLabel(this);
  lblTotalPagar->SetName("lblTotalPagar");
  lblTotalPagar->SetBounds(448, 306, 348, 36);
  lblTotalPagar->SetFont(grande);
  rotulo("Saldo Restante a Pagar", 448, 352);
  lblSaldoRestante = new TLabel(this);
  lblSaldoRestante->SetName("lblSaldoRestante");
  lblSaldoRestante->SetBounds(448, 374, 348, 36);
  lblSaldoRestante->SetFont(grande);

  // The texts are captured by value because the event runs long after the constructor's arguments
  // are gone. Since entering one of these fields writes its own prompt, code that has something to
  // say must move the focus first and call Mensagens afterwards.
  auto aoEntrar = [this](TDBEdit* e, std::string texto, std::string prompt) {
    e->OnEnter = [this, texto, prompt](TComponent*) { Mensagens(texto, prompt); };
  };
  aoEntrar(edtCodigoFpg, "Forma Pagamento", kInformeCodigo);
  aoEntrar(edtCodigoPlp, "Plano Pagamento", kInformeCodigo);
  aoEntrar(edtVlrFPG, "Valor Pagamento", "Informe o Valor: ");
  aoEntrar(edtVlrRecebido, "Valor do Recebimento", "Informe o Valor: ");
  aoEntrar(edtObs, "Observação", "Informe o Texto da Observação: ");
  aoEntrar(edtNumAutorizacaoCartaoPOS, "Número Autorização", "Informe o Número: ");
  aoEntrar(edtCodigoAutorizacao, "Número Autorização", "Informe o Número: ");
  // The text of the change is read when the event fires, so it shows the amount of that moment and
  // not the one at creation.
  for (TDBEdit* e : {edtVlrTroco, edtIdentificador})
    e->OnEnter = [this](TComponent*) { Mensagens("Valor do Troco", edtVlrTroco->Text()); };

  // Adapts a member function to OnKeyDown and lets only Enter through. The focus has already moved
  // when the handler runs, so a handler that refuses the input must call Foca to bring the
  // operator back.
  auto enter = [](TDBEdit* e, void (TfFinanceVendas::*handler)(Word&), TfFinanceVendas* self) {
    e->OnKeyDown = [self, handler](TComponent*, Word& Key, TShiftState) {
      if (Key == VK_RETURN) (self->*handler)(Key);
    };
  };
  enter(edtCodigoFpg, &TfFinanceVendas::edtCodigoFpgKeyDown, this);
  enter(edtCodigoPlp, &TfFinanceVendas::edtCodigoPlpKeyDown, this);
  enter(edtCodigoMaq, &TfFinanceVendas::edtCodigoMaqKeyDown, this);
  enter(edtObs, &TfFinanceVendas::edtObsKeyDown, this);
  // Amounts take a typed "." as the decimal separator.
  for (TDBEdit* e : {edtVlrFPG, edtVlrRecebido})
    e->OnKeyPress = [](TComponent*, std::string& Key) {
      if (Key == ".") Key = std::string(1, rtl::FormatSettings.DecimalSeparator);
    };
  // This event also fires when the dataset fills the field, not just on typing; the handler tells
  // the two apart by checking the focus.
  edtVlrRecebido->OnChange = [this](TComponent*) { edtVlrRecebidoChange(); };

  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnShow = [this](TComponent*) { FormShow(); };
}

// Members are destroyed before the base class that owns the controls, so dsFisa_ and dsForm_ die
// while the edits and the grid still exist. Without this detaching they would be left pointing at
// freed sources.
TfFinanceVendas::~TfFinanceVendas() {
  // The controls let go of the sources before the sources go.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (auto* e = dynamic_cast<TDBEdit*>(Components(i))) e->SetDataSource(nullptr);
  }
  dbgFormasPagamento->SetDataSource(nullptr);
}

// True while the current line can be written to. The Enter handlers test it first, because setting
// a field of a dataset that is merely browsing is an error.
bool TfFinanceVendas::Editando() const {
  data::TDataSetState s = Fisa().State();
  return s == data::TDataSetState::dsEdit || s == data::TDataSetState::dsInsert;
}

// A disabled or hidden control cannot take the focus, and asking it to would raise. The request is
// dropped instead, for example when the machine field is disabled for the form chosen, and the
// focus stays where it was.
void TfFinanceVendas::Foca(TControl* controle) {
  if (controle->CanFocus()) controle->SetFocus();
}

// The text goes to the label on the screen in every case; text and prompt go to the customer
// display only when the fiscal form exists and a display is configured. The null test must stay
// first.
void TfFinanceVendas::Mensagens(const std::string& texto, const std::string& prompt) {
  LblMensagens->SetCaption(texto);
  if (foundation::fSh != nullptr && foundation::TfSh::DisplayConfigurado())
    foundation::fSh->MensagemDisplay(texto, prompt);
}

void TfFinanceVendas::AplicaCorFundo() {
  // Zero means that no background colour is set, and the controls then keep their own.
  if (uf::iCorFundo == 0) return;
  for (TControl* c : {static_cast<TControl*>(LblMensagens), static_cast<TControl*>(lblSaldoRestante),
                      static_cast<TControl*>(lblTotalPagar), static_cast<TControl*>(edtCodigoFpg),
                      static_cast<TControl*>(edtCodigoPlp), static_cast<TControl*>(edtObs)})
    c->SetColor(static_cast<TColor>(uf::iCorFundo));
}

void TfFinanceVendas::HabilitaNsu(bool habilita) {
  edtNumAutorizacaoCartaoPOS->SetEnabled(habilita);
  edtNumAutorizacaoCartaoPOS->SetTabStop(habilita);
}

// The authorisation code goes with the machine, while the NSU has its own switch because an NFC-e
// terminal may ask for it alone.
void TfFinanceVendas::HabilitaMaquineta(bool habilita) {
  for (TDBEdit* e : {edtCodigoMaq, edtCodigoAutorizacao}) {
    e->SetEnabled(habilita);
    e->SetTabStop(habilita);
  }
}

void TfFinanceVendas::HabilitaCamposPos() {
  if (TerminalIntegrador()) {
    HabilitaMaquineta(true);
    HabilitaNsu(true);
  } else {
    HabilitaMaquineta(false);
    HabilitaNsu(uf::sEmissor == "NFCE" && uf::sPosNsu == "S");
  }
}

// Prepares the captions and the POS fields, then hands over to NovoPagamento. That call must stay
// last: it may put the focus on the machine or the authorisation code, and Foca skips them while
// they are disabled.
void TfFinanceVendas::FormShow() {
  AplicaCorFundo();
  for (const char* c : {"FIN_VALORFPG", "FIN_VALORPAGO", "FIN_VALORTROCO"})
    Fisa().FieldByName(c).SetDisplayFormat("###,##0.00");
  data::TClientDataSet& saia = dmv->cdsSaia;
  if (dma->UsuarioLogado()) sbMensagensCabecalho->SetPanelText(1, dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
  sbMensagensCabecalho->SetPanelText(2, "Número: " + uf::InteiroComZeros(saia.FieldByName("SDA_NUMERO").AsInteger(), 9));
  // The login record is read only with a user logged in; otherwise the store panel is left blank,
  // as is the user's name above.
  if (dma->UsuarioLogado() &&
      Localiza(dma->cdsLoja, "LOJ_CODIGO", dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()))
    sbMensagensRodape->SetPanelText(0, "Loja: " + dma->cdsLoja.FieldByName("LOJ_NOMEABR").AsString());
  lblTotalPagar->SetCaption(uf::FormataValor(saia.FieldByName("SDA_LIQUIDO").AsCurrency().ToDouble()));
  lblSaldoRestante->SetCaption(uf::FormataValor(uf::nSaldoRestante.ToDouble()));
  // POS fields by terminal: none with TEF.
  if (uf::sUsaTef == "S") {
    HabilitaMaquineta(false);
    HabilitaNsu(false);
  } else {
    HabilitaCamposPos();
  }
  NovoPagamento();
}

// Puts the screen on one line ready for input: it drops abandoned lines, tries to resume an
// announced POS payment and otherwise appends a new line with defaults. It also runs again after a
// refused write in EnviaPagamentoIntegrador, so it must cope with being called while the screen is
// open.
void TfFinanceVendas::NovoPagamento() {
  data::TClientDataSet& fisa = Fisa();
  // An edit still open has to be discarded before the cursor moves, since moving would post it.
  if (Editando()) fisa.Cancel();
  idIntegrador_ = 0;
  // A POS amount left from an earlier line would otherwise be compared with the new line's value
  // in GravaPagamento and block the save.
  temValorPos_ = false;
  // Lines left unconfirmed by an interrupted attempt go, but for one POS payment the Integrador
  // numbered: that one is taken up again.
  int retomada = 0;
  bool apagou = false;
  fisa.First();
  // Delete already brings the next line under the cursor, so Next is called only for a line that
  // stays. With lines S, N without an id, N with id 7 and N with id 8, the first and third are
  // kept and the other two deleted.
  while (!fisa.Eof()) {
    if (Texto("FIN_STATUS") == "N" && (retomada != 0 || !PagamentoAnunciado())) {
      fisa.Delete();
      apagou = true;
    } else {
      // Zero in retomada stands for nothing found, so the line is remembered by its number, and
      // the cursor can return to it after the deletions.
      if (Texto("FIN_STATUS") == "N") retomada = fisa.FieldByName("FIN_NUMERO").AsInteger();
      fisa.Next();
    }
  }
  if (apagou) Grava(fisa);
  std::string naoCobrado;
  if (retomada != 0 && fisa.Locate("FIN_NUMERO", data::Variant(int64_t{retomada}))) {
    // The text is built before the attempt because RetomaPagamento may delete the line, and the id
    // could no longer be read from it.
    naoCobrado = "Pagamento ID.Pag: " + fisa.FieldByName("FIN_IDPAGAMENTO").AsString() + " não efetuado no POS";
    // True means the old line is in edit and takes the place of a new one; appending here would
    // start a second payment.
    if (RetomaPagamento()) return;
  }
  fisa.Last();
  fisa.Append();
  // Value and amount received both start at the balance still open, so accepting them as they are
  // pays off the sale with no change.
  fisa.FieldByName("FIN_VALORFPG").SetAsCurrency(uf::nSaldoRestante);
  fisa.FieldByName("FIN_VALORPAGO").SetAsCurrency(uf::nSaldoRestante);
  data::TClientDataSet& saia = dmv->cdsSaia;
  // Customer codes 0 and 1 get form 1 with plan 99. Other customers get the form set for the
  // store, if there is one.
  if (saia.FieldByName("CLI_CODIGO").AsInteger() <= 1) {
    fisa.FieldByName("FPG_CODIGO").SetAsInteger(1);
    fisa.FieldByName("PLP_CODIGO").SetAsInteger(99);
  } else {
    data::TClientDataSet& cplo = dma->cdsCplo;
    if (!cplo.Active()) cplo.Open();
    // The store's setting is looked up by both keys. If it is missing, null or not positive, form
    // and plan stay unset and the operator must type them.
    if (cplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{saia.FieldByName("LOJ_CODIGO").AsInteger()}),
                                              data::Variant(int64_t{295})}) &&
        !cplo.FieldByName("CPL_VALOR").IsNull()) {
      int forma = cplo.FieldByName("CPL_VALOR").AsInteger();
      if (forma > 0) {
        fisa.FieldByName("FPG_CODIGO").SetAsInteger(forma);
        // Plan 99 goes with form 1, and another form starts with plan 1: a setting of 3 gives form
        // 3 and plan 1.
        fisa.FieldByName("PLP_CODIGO").SetAsInteger(forma == 1 ? 99 : 1);
      }
    }
  }
  // Marks the line as unconfirmed, which is the mark the sweep above looks for at a later opening.
  fisa.FieldByName("FIN_STATUS").SetAsString("N");
  Foca(edtCodigoFpg);
  // Shown after the focus has moved, as entering the form field writes its own prompt over the
  // label.
  if (!naoCobrado.empty()) Mensagens(naoCobrado, kNovaOperacao);
}

bool TfFinanceVendas::RetomaPagamento() {
  data::TClientDataSet& fisa = Fisa();
  fisa.Edit();
  idIntegrador_ = fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger();
  // CarregaDadosPos sends this shared number along with the Integrador's id. It has to be restored
  // from the line, since it may hold the number of another payment by now.
  uf::iIdPagamento = fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").AsInteger();
  const std::string id = std::to_string(idIntegrador_);
  // Without the POS load the operator types the slip's data as before.
  if (uf::sPosVpf != "S") {
    Foca(edtCodigoAutorizacao);
    Mensagens("ID. " + id + " Carregado com sucesso.", kNovaOperacao);
    return true;
  }
  Mensagens("Aguarde. Consultando o pagamento ID.Pag: " + id, kNovaOperacao);
  bool cobrado = false;
  try {
    // A false return and an exception lead to opposite results. False means the Integrador
    // answered without an authorisation, and the line is deleted; an exception means the outcome
    // is unknown, so the line is kept.
    cobrado = CarregaDadosPos(idIntegrador_);
  } catch (const std::exception& e) {
    // Not known yet: the line stays; Enter in the machine asks again.
    Foca(edtCodigoMaq);
    Mensagens(std::string("Erro: ") + e.what(), kNovaOperacao);
    return true;
  }
  if (cobrado) {
    Foca(edtObs);
    Mensagens("Pagamento ID.Pag: " + id + " já efetuado no POS. Confirme.", kNovaOperacao);
    return true;
  }
  // The line was put in edit at the start, so that edit is dropped before the record itself is
  // deleted. The member fields are then reset, since NovoPagamento goes on to append a new line
  // without clearing them again.
  fisa.Cancel();
  fisa.Delete();
  Grava(fisa);
  idIntegrador_ = 0;
  temValorPos_ = false;
  return false;
}

bool TfFinanceVendas::GravaLinha() {
  data::TClientDataSet& fisa = Fisa();
  fisa.Post();
  if (!Grava(fisa)) return false;
  // Posting ends the edit, but callers go on setting fields and the Enter handlers refuse to work
  // on a line not in edit, so it is reopened. After a refused write this is not reached, and the
  // caller must restore the state itself.
  fisa.Edit();
  return true;
}

void TfFinanceVendas::FormKeyDown(Word& Key, TShiftState Shift) {
  // Alt+F4 is swallowed so that the window cannot close around CancelaPagamento and leave a line
  // in edit. Setting Key to 0 keeps the key from being processed further; F4 alone passes on.
  if (Key == VK_F4 && (Shift & ssAlt)) {
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    // Esc with a line open discards it before closing; with none open there is nothing to undo and
    // the screen just closes.
    if (Editando())
      CancelaPagamento();
    else
      SetModalResult(mrCancel);
  } else if (Key == VK_F6) {
    Key = 0;
    CancelaPagamento();
  }
}

// Sets fields of the current line, so the dataset must be in edit; the caller has already checked
// that.
void TfFinanceVendas::LimpaCamposPos() {
  data::TClientDataSet& fisa = Fisa();
  for (const char* c : {"MAQ_CODIGO", "MAQ_DESCRICAO", "FIN_CODIGOAUTORIZACAO", "FIN_BIN", "FIN_DATAEXPIRACAO",
                        "FIN_ULTIMOSQUATRODIGITOS", "FIN_NSU", "FIN_DONOCARTAO"})
    fisa.FieldByName(c).Clear();
}

void TfFinanceVendas::edtCodigoFpgKeyDown(Word&) {
  if (!Editando()) return;
  // Text that is not a number becomes 0 and is then looked up like any other code, so it normally
  // ends in the "not registered" message instead of an exception.
  int forma = rtl::StrToIntDef(rtl::Trim(edtCodigoFpg->Text()), 0);
  if (!LocalizaForma(forma)) {
    Foca(edtCodigoFpg);
    Mensagens("Forma de Pagamento não cadastrada", kInformeCodigo);
    return;
  }
  Foca(edtCodigoPlp);
  // Only forms with FPG_CODIGORES "4" use the POS fields. For another form they are disabled and
  // also emptied, so that card data typed before the form was changed is not saved with it. A TEF
  // form on a TEF terminal disables them without emptying them.
  if (DaForma("FPG_CODIGORES") != "4") {
    HabilitaMaquineta(false);
    HabilitaNsu(false);
    LimpaCamposPos();
  } else if (DaForma("FPG_TEF") == "S" && uf::sUsaTef == "S") {
    HabilitaMaquineta(false);
    HabilitaNsu(false);
  } else {
    HabilitaCamposPos();
  }
}

void TfFinanceVendas::edtCodigoPlpKeyDown(Word&) {
  if (!Editando()) return;
  if (!Localiza(dma->cdsPlan, "PLP_CODIGO", rtl::StrToIntDef(rtl::Trim(edtCodigoPlp->Text()), 0))) {
    Foca(edtCodigoPlp);
    Mensagens("Plano de Pagamento não cadastrado", "Informe o Código do Plano: ");
    return;
  }
  Foca(edtVlrFPG);
}

// Works in stages: check the machine, get a payment id from the Integrador if the line has none,
// then load the card data from the POS. Each stage can stop the method, and pressing Enter in the
// machine again goes on from what the line already holds.
void TfFinanceVendas::edtCodigoMaqKeyDown(Word&) {
  if (!Editando() || rtl::Trim(edtCodigoMaq->Text()).empty()) return;
  data::TClientDataSet& maqu = dma->cdsMaqu;
  auto recusa = [this](const char* texto) {
    Foca(edtCodigoMaq);
    Mensagens(texto, kNovaOperacao);
  };
  // The machine must be registered with both a serial number and an acquirer code, because
  // EnviaPagamentoIntegrador sends them in production.
  if (!Localiza(maqu, "MAQ_CODIGO", rtl::StrToIntDef(rtl::Trim(edtCodigoMaq->Text()), 0)))
    return recusa("Maquineta P.O.S não cadastrada");
  if (rtl::Trim(maqu.FieldByName("MAQ_NUMERO").AsString()).empty()) return recusa("Núm. Serial P.O.S não cadastrado");
  if (rtl::Trim(maqu.FieldByName("MAQ_CODIGOADQUIRENTE").AsString()).empty())
    return recusa("Adquirente P.O.S. não cadastrado");
  // Off the Integrador terminals the check of the machine is all there is to do.
  if (!TerminalIntegrador()) return;

  data::TClientDataSet& fisa = Fisa();
  if (fisa.FieldByName("FIN_VALORFPG").AsCurrency() == Currency(0)) {
    Mensagens("Nenhum valor informado", kNovaOperacao);
    uf::MostraMensagem("Nenhum valor informado", 2);
    return;
  }
  // The id is taken from the line and not from memory, which keeps one payment from being
  // announced twice: with 0 a new id is requested, with 45 the method goes straight to the POS
  // load.
  idIntegrador_ = fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger();
  if (idIntegrador_ == 0) {
    Mensagens("Carrega ID. de Pagamento SEFAZ", kNovaOperacao);
    if (uf::MostraDialogo("Carrega ID. de Pagamento SEFAZ?", 3, 3, 0) != mrYes) {
      Foca(edtCodigoMaq);
      Mensagens("Operação Cancelada", kNovaOperacao);
      return;
    }
    Mensagens("Aguarde.Carregando ID...", kNovaOperacao);
    // The refusal text has already been shown by the call. The machine field has no prompt of its
    // own on entry, so moving the focus there leaves that text readable.
    if (!EnviaPagamentoIntegrador()) {
      Foca(edtCodigoMaq);
      return;
    }
    Mensagens("ID. " + std::to_string(idIntegrador_) + " Carregado com sucesso.", kNovaOperacao);
    Foca(uf::sPosVpf == "N" ? static_cast<TControl*>(edtCodigoAutorizacao) : static_cast<TControl*>(edtObs));
  }
  if (uf::sPosVpf != "S" || idIntegrador_ <= 0) return;
  Mensagens("Passe o Cartão e Confirme o POS. ? " + std::to_string(uf::iIdPagamento), kNovaOperacao);
  // Declining keeps the id on the line, so a later Enter in the machine comes back to this
  // question without requesting another id.
  if (uf::MostraDialogo("Passe o Cartão e Confirme a Carga do POS. ? \rID.Pag: " + std::to_string(uf::iIdPagamento), 3,
                        3, 0) != mrYes)
    return;
  Mensagens("Aguarde. Carregando dados do POS...", kNovaOperacao);
  if (CarregaDadosPos(idIntegrador_)) {
    Mensagens("Carga efetuada com sucesso.", kNovaOperacao);
    Foca(edtObs);
  } else {
    Foca(edtCodigoMaq);
  }
}

void TfFinanceVendas::edtVlrRecebidoChange() {
  data::TClientDataSet& fisa = Fisa();
  // Only while the operator types into a new line.
  if (fisa.State() != data::TDataSetState::dsInsert || !edtVlrRecebido->Focused()) return;
  std::string texto = rtl::Trim(edtVlrRecebido->Text());
  Currency valor = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
  if (texto.empty() || valor <= Currency(0)) return;
  Currency troco;
  if (valor > Currency(1)) {
    // Works on a copy so that the decimal comma applies to this conversion alone and the program's
    // shared settings stay as they are. Text that cannot be read counts as 0.
    rtl::TFormatSettings virgula = rtl::FormatSettings;
    virgula.DecimalSeparator = ',';
    troco = rtl::StrToCurrDef(uf::RemovePonto(texto), Currency(0), virgula) - valor;
  } else {
    troco = fisa.FieldByName("FIN_VALORPAGO").AsCurrency() - valor;
  }
  // Less than the value shows the difference (the save refuses it).
  if (troco < Currency(0)) troco = -troco;
  fisa.FieldByName("FIN_VALORTROCO").SetAsCurrency(troco);
  if (troco > Currency(0))
    Mensagens("TROCO: " + uf::FormataValor(troco.ToDouble()), "Digite uma Nova Operação: ");
  else
    Mensagens("Valor do Recebimento", "Informe o Valor: ");
}

// The last step of the input: checks the card data, asks for a supervisor where the form needs one
// and then saves. A refusal puts the focus on the field to be corrected and leaves the line in
// edit.
void TfFinanceVendas::edtObsKeyDown(Word&) {
  if (!Editando()) return;
  data::TClientDataSet& fisa = Fisa();
  auto recusa = [this](const char* texto, const char* prompt, TControl* foco) {
    Foca(foco);
    Mensagens(texto, prompt);
    return false;
  };
  bool cartaoOk = true;
  bool forma = LocalizaForma(fisa.FieldByName("FPG_CODIGO").AsInteger());
  // Card data is demanded only for a card form on a terminal without TEF. The search result stands
  // first, so that FPG_CODIGORES is not read from an unrelated form.
  bool cartaoPos = forma && uf::sUsaTef == "N" && DaForma("FPG_CODIGORES") == "4";
  if (TerminalIntegrador() && cartaoPos) {
    // The checks form one chain, so only the first missing item is reported, and each Enter in the
    // observation brings up the next one.
    if (rtl::Trim(fisa.FieldByName("CRE_CNPJ").AsString()).empty())
      cartaoOk = recusa("CNPJ da Operadora não Informada", "Fale com seu administrador: ", edtCodigoFpg);
    else if (fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() == 0)
      cartaoOk = recusa("ID Pagamento não Carregado Pelo Integrador", kInformeCodigo, edtCodigoMaq);
    else if (fisa.FieldByName("MAQ_CODIGO").AsInteger() == 0)
      cartaoOk = recusa("Maquineta não Informada", kInformeCodigo, edtCodigoMaq);
    else if (Texto("FIN_CODIGOAUTORIZACAO").empty())
      cartaoOk = recusa("Código Autorização não Informado", kInformeCodigo, edtCodigoAutorizacao);
    else if (Texto("FIN_NSU").empty())
      cartaoOk = recusa("Núm. Autorização (NSU)", "Informe o Numero Autorizacao (NSU)", edtNumAutorizacaoCartaoPOS);
  } else if (uf::sEmissor == "NFCE" && !TerminalIntegrador() && dma->loj_perfil300 == "S" && cartaoPos &&
             Texto("FIN_NSU").empty()) {
    cartaoOk = recusa("Núm. Autorização (NSU)", "Informe o Numero Autorizacao (NSU)", edtNumAutorizacaoCartaoPOS);
  }
  if (!cartaoOk) return;
  // The supervisor's answer comes back through this shared flag. It is set to true beforehand
  // because only form 66 asks for a release, and a refusal left from an earlier request would
  // otherwise block the other forms.
  dma->lResposta = true;
  if (fisa.FieldByName("FPG_CODIGO").AsInteger() == 66) SolicitaSupervisor("USU_PERFIS", 204);
  if (dma->lResposta)
    GravaPagamento();
  else
    Foca(edtObs);
}

// Form and value must both be positive. Form 0 with value 10 asks for the form, form 3 with value
// 0 moves to the value, and with both at 0 the form is asked for first. The message is shown here,
// so the caller just stops on false.
bool TfFinanceVendas::ValidaFormaValor(int forma, Currency valor) {
  bool ok = forma > 0 && valor > Currency(0);
  if (valor > Currency(0) && forma <= 0)
    Mensagens("Forma de Pagamento", kInformeCodigo);
  else if (forma > 0 && valor <= Currency(0)) {
    Foca(edtVlrFPG);
    Mensagens("Valor inválido", "Informe o Valor:");
  } else if (!ok)
    Mensagens("Forma de Pagamento", "Informe o Código:");
  return ok;
}

// Runs the checks first, then reports the card to the validator, writes the line, marks the sale
// and closes. Nothing is sent or written until the checks have passed, and the modal result is set
// only at the end, so a refusal leaves the screen open.
void TfFinanceVendas::GravaPagamento() {
  data::TClientDataSet& fisa = Fisa();
  try {
    // The focus goes first: the field's own prompt must not cover the refusal.
    auto recusa = [this](const std::string& texto, TControl* foco, const char* prompt = kNovaOperacao) {
      if (foco != nullptr) Foca(foco);
      Mensagens(texto, prompt);
    };
    int forma = fisa.FieldByName("FPG_CODIGO").AsInteger();
    Currency valor = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
    Currency recebido = fisa.FieldByName("FIN_VALORPAGO").AsCurrency();
    bool tef = LocalizaForma(forma) && DaForma("FPG_TEF") == "S";
    // A form marked as TEF may not receive more than the net total of the sale, since that would
    // mean giving change on a card.
    if (tef && recebido > dmv->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency())
      return recusa("TROCO para cartão não permitido", edtVlrFPG);
    if (fisa.FieldByName("FIN_VALORTROCO").AsCurrency() < Currency(0))
      return recusa("Valor do Troco Inválido", edtVlrRecebido);
    dma->lResposta = ValidaFormaValor(forma, valor);
    if (!dma->lResposta) return;
    if (valor <= Currency(0)) return recusa("Valor do Pagamento deve ser maior que zero", edtVlrFPG);
    if (recebido <= Currency(0)) return recusa("Valor Recebido deve ser maior que zero", edtVlrFPG);
    // With a value of 80,00, receiving 100,00 passes and receiving 50,00 is refused here. This is
    // the check that stops a shortfall which edtVlrRecebidoChange displayed as a positive
    // difference.
    if (recebido < valor) return recusa("Vl Rec. deve ser igual ou maior vl. Pag", edtVlrFPG);
    // Above the remaining balance the line is simply not saved.
    if (valor > uf::nSaldoRestante) return;
    // Form 5 is refused both for customer 1 and, just below, for plan 99; the focus goes to the
    // code that has to change.
    if (dmv->cdsSaia.FieldByName("CLI_CODIGO").AsInteger() == 1 && forma == 5)
      return recusa("Forma Inválida para este cliente!", edtCodigoFpg, "Digite uma novo Código: ");
    if (fisa.FieldByName("PLP_CODIGO").AsInteger() == 99 && forma == 5)
      return recusa("Forma Inválida para este plano!", edtCodigoPlp);
    // The card charged on the POS and the line must be the same amount.
    if (temValorPos_ && valorPos_ != valor)
      return recusa("Valor do POS (" + uf::FormataValor(valorPos_.ToDouble()) + ") diferente do Valor do Pagamento",
                    edtVlrFPG);
    int id = fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger();
    // A line already marked "S" in FIN_ENVIOPAGAMENTO is not reported again, and one without an
    // Integrador id has nothing to report.
    if (TerminalIntegrador() && id > 0 && Texto("FIN_ENVIOPAGAMENTO") != "S") {
      Mensagens("Aguarde Enviando pagamento para CFe...", kNovaOperacao);
      sbMensagensRodape->SetPanelText(1, "Aguarde Enviando pagamento para CFe...");
      // Reported before the line is posted: if the validator refuses, the line is still in edit
      // and Enter in the observation tries again.
      if (!EnviaStatusPagamento(id)) return;
      Mensagens("Pagamento enviado com sucesso", kNovaOperacao);
      fisa.FieldByName("FIN_ENVIOPAGAMENTO").SetAsString("S");
      Passo("status-enviado");
    }
    fisa.Post();
    if (!Grava(fisa)) {
      Foca(edtObs);
      return;
    }
    data::TClientDataSet& saia = dmv->cdsSaia;
    // The sale is marked by its first saved payment; later payments find "S" and do not write the
    // sale again.
    if (saia.FieldByName("SDA_SUBTOTALIZOU").AsString() != "S") {
      saia.Edit();
      saia.FieldByName("SDA_SUBTOTALIZOU").SetAsString("S");
      saia.Post();
      Grava(saia);
    }
    uf::lConfirmado = true;
    fisa.Last();
    SetModalResult(mrOk);
  } catch (const std::exception& e) {
    // Errors raised while talking to the validator or writing end up here as a message. The modal
    // result has not been set, so the operator stays on the screen.
    Mensagens(std::string("Erro: ") + e.what(), kNovaOperacao);
  }
}

// Drops the open edit and the changes not yet written. A line that GravaLinha has already written
// is not undone: it remains with status "N", and the next NovoPagamento decides whether to resume
// or delete it.
void TfFinanceVendas::CancelaPagamento() {
  data::TClientDataSet& fisa = Fisa();
  fisa.Cancel();
  fisa.CancelUpdates();
  Mensagens("Operação Cancelada!", kNovaOperacao);
  SetModalResult(mrCancel);
}

void TfFinanceVendas::SolicitaSupervisor(const std::string& campo, int posicao) {
  foundation::fPrincipal->SolicitaSenhaSupervisor(campo, posicao);
}

// The events keep references to the main form and its grid, so both must outlive the wiring.
void LigaGradePagamentos(foundation::TfPrincipal& principal) {
  TDBGrid& grade = *principal.dbgFinanceiro;
  grade.SetDataSet(&Fisa());
  grade.DataSource()->OnDataChange = [&principal, &grade](data::TDataSource*, data::TField* campo) {
    // A null field signals a change of record or of the whole dataset, and only then are the
    // columns adjusted; the change of a single field is ignored.
    if (campo == nullptr) principal.AjustaColunasGrade(grade);
  };
  sale::ColoreLinhasPares(grade, Fisa(), sale::kCorLinhaParVerde);
  grade.OnDblClick = [&grade](TComponent*) {
    data::TField* campo = grade.SelectedField();
    data::TClientDataSet& fisa = Fisa();
    // Double clicks outside the status column, or on an empty grid, are ignored before a
    // supervisor is bothered.
    if (campo == nullptr || campo->FieldName() != "FIN_STATUS" || fisa.IsEmpty()) return;
    foundation::fPrincipal->SolicitaSenhaSupervisor("USU_PERFIS", 52);
    // The request returns no value; its result is read from the shared flag.
    if (!dma->lResposta) return;
    fisa.Edit();
    fisa.FieldByName("FIN_STATUS").SetAsString(Texto("FIN_STATUS") == "S" ? "N" : "S");
    fisa.Post();
    Grava(fisa);
  };
}

// Announces the card payment in a fixed order: take a number, write it on the line, send the
// request, write the id received. The line must be in edit on entry, and after success it is in
// edit again.
bool TfFinanceVendas::EnviaPagamentoIntegrador() {
  data::TClientDataSet& fisa = Fisa();
  data::TClientDataSet& saia = dmv->cdsSaia;
  frame::TEnviarPagamento pedido;
  pedido.ChaveAcessoValidador = ChaveValidador();
  pedido.ChaveRequisicao = ChaveRequisicao();
  // Each request takes a fresh number from the database generator. It is kept in a shared variable
  // because CarregaDadosPos needs it again to identify the payment.
  uf::iIdPagamento = static_cast<int>(foundation::dmCon->GetNewGenerator("GEN_NOSSOIDPAG"));
  pedido.Identificador = uf::iIdPagamento;
  bool producao = foundation::fSh->VUDaSAT1.Config().ide_tpAmb == frame::TdfTipoAmbiente::taProducao;
  data::TClientDataSet& maqu = dma->cdsMaqu;
  // The serial number and acquirer code of the registered machine are sent only in the production
  // environment; otherwise our own number and a fixed code fill those fields.
  if (producao && Localiza(maqu, "MAQ_CODIGO", fisa.FieldByName("MAQ_CODIGO").AsInteger())) {
    pedido.SerialPOS = rtl::Trim(maqu.FieldByName("MAQ_NUMERO").AsString());
    pedido.Estabelecimento = rtl::Trim(maqu.FieldByName("MAQ_CODIGOADQUIRENTE").AsString());
  } else {
    pedido.SerialPOS = std::to_string(uf::iIdPagamento);
    pedido.Estabelecimento = "10";
  }
  pedido.CNPJ = CnpjLoja();
  pedido.IcmsBase = saia.FieldByName("SDA_LIQUIDO").AsCurrency();
  // The Integrador receives the net total of the sale, not the value of this line: a card line of
  // 60,00 in a sale of 100,00 sends 100,00, with multiple payments enabled.
  pedido.ValorTotalVenda = saia.FieldByName("SDA_LIQUIDO").AsCurrency();
  pedido.HabilitarMultiplosPagamentos = true;
  pedido.HabilitarControleAntiFraude = false;
  pedido.CodigoMoeda = "BRL";
  pedido.EmitirCupomNFCE = false;
  pedido.OrigemPagamento = producao ? "Venda ID: " + saia.FieldByName("SDA_NUMERO").AsString() : "Mesa 1234";
  // The line is written with our id before the request leaves and again with the Integrador's id as
  // soon as it comes: a payment screen opened after a stop asks for that payment instead of
  // charging the card again.
  fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").SetAsInteger(uf::iIdPagamento);
  if (!GravaLinha()) {
    // A refused write has lost the line's changes, so the input starts over. The message comes
    // after that, because NovoPagamento moves the focus and would cover it.
    NovoPagamento();
    Mensagens("Pagamento não gravado. Tente novamente.", kNovaOperacao);
    return false;
  }
  Passo("pagamento-marcado");
  // If no answer comes, this raises and the line stays written with our number alone.
  std::unique_ptr<frame::TRespostaPagamento> resposta = checkout::EnviarPagamento(pedido);
  Mensagens(resposta->Mensagem, kNovaOperacao);
  sbMensagensRodape->SetPanelText(1, resposta->Mensagem);
  // An id of 0 means that the Integrador did not accept the payment. Our number is taken off the
  // line again, and the next Enter in the machine requests a new one.
  if (resposta->IDPagamento == 0) {
    fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").Clear();
    return false;
  }
  idIntegrador_ = resposta->IDPagamento;
  fisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(resposta->IDPagamento);
  fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").SetAsInteger(uf::iIdPagamento);
  if (!GravaLinha()) {
    // The written line holds our id alone: the id the Integrador gave stays on the screen.
    fisa.Edit();
    // A refused GravaLinha returns without reopening the line, hence the Edit before this. With
    // the id back in the field, edtCodigoMaqKeyDown does not announce the payment a second time.
    fisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(resposta->IDPagamento);
    sbMensagensRodape->SetPanelText(1, "ID. " + std::to_string(idIntegrador_) + " não gravado");
  }
  Passo("pagamento-registrado");
  // Also true when the second write was refused: the payment exists at the Integrador by then, and
  // reporting failure would invite another request for the same card.
  return true;
}

// Asks for the result of a payment announced earlier and copies it into the line, which must be in
// edit. The request carries two numbers: ours as Identificador and the Integrador's as IDFila.
bool TfFinanceVendas::CarregaDadosPos(int id) {
  data::TClientDataSet& fisa = Fisa();
  frame::TVerificarStatusValidador pedido;
  pedido.Identificador = uf::iIdPagamento;
  pedido.ChaveAcessoValidador = ChaveValidador();
  pedido.IDFila = id;
  pedido.CNPJ = CnpjLoja();
  std::unique_ptr<frame::TRespostaVerificarStatusValidador> r = CanalIntegrador().VerificarStatusValidador(pedido);
  sbMensagensRodape->SetPanelText(1, r->CodigoAutorizacao);
  // The authorisation code decides whether there is a result. Without a usable one the method
  // returns before any field of the line is touched.
  if (RespostaIncompleta(r->CodigoAutorizacao)) {
    Mensagens("Erro. Nenhum dado encontrado no POS.", "Digite uma Nova Operação: ");
    sbMensagensRodape->SetPanelText(1, "Erro. Nenhum dado encontrado no POS");
    return false;
  }
  sbMensagensRodape->SetPanelText(1, "Autorizado...Código da Autorização: " + r->CodigoAutorizacao);
  fisa.FieldByName("FIN_CODIGOAUTORIZACAO").SetAsString(r->CodigoAutorizacao);
  fisa.FieldByName("FIN_BIN").SetAsString(r->Bin);
  fisa.FieldByName("FIN_DONOCARTAO").SetAsString(r->DonoCartao);
  fisa.FieldByName("FIN_DATAEXPIRACAO").SetAsString(r->DataExpiracao);
  fisa.FieldByName("FIN_QTDPARCELAS").SetAsInteger(r->Parcelas);
  fisa.FieldByName("FIN_ULTIMOSQUATRODIGITOS").SetAsString(std::to_string(r->UltimosQuatroDigitos));
  // The NSU comes from the reply's CodigoPagamento. It fills the field edtObsKeyDown requires, so
  // after a load the operator need not type it.
  fisa.FieldByName("FIN_NSU").SetAsString(r->CodigoPagamento);
  fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").SetAsInteger(uf::iIdPagamento);
  Currency linha = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
  temValorPos_ = true;
  // A difference is only announced here; GravaPagamento enforces it. With 50,00 on the line and
  // 55,00 from the POS, the operator is told of 5,00 too much and cannot save until the line's
  // value is 55,00.
  valorPos_ = r->ValorPagamento;
  if (r->ValorPagamento > linha)
    uf::MostraMensagem("Valor Informado no POS a maior em " + uf::FormataValor((r->ValorPagamento - linha).ToDouble()), 2);
  else if (r->ValorPagamento < linha)
    uf::MostraMensagem("Valor Informado no POS a menor em " + uf::FormataValor((linha - r->ValorPagamento).ToDouble()), 2);
  Passo("pos-carregado");
  return true;
}

bool TfFinanceVendas::EnviaStatusPagamento(int id) {
  frame::TStatusPagamento status;
  MontaStatusPagamento(status, id, false);
  std::unique_ptr<frame::TRespostaStatusPagamento> r = checkout::EnviarStatusPagamento(status);
  // The validator's Retorno decides the outcome. It is also shown to the operator, as it is the
  // only detail given about the refusal.
  if (RespostaIncompleta(r->Retorno)) {
    Mensagens("Pagamento não enviado. Retorno: " + r->Retorno, "Tente novamente. ");
    sbMensagensRodape->SetPanelText(1, "Pagamento não enviado. Retorno: " + r->Retorno);
    return false;
  }
  // The mark is set only on a line open for editing. It is not written here: GravaPagamento posts
  // it together with the rest of the line.
  if (Editando()) Fisa().FieldByName("FIN_ENVIOPAGAMENTO").SetAsString("S");
  return true;
}

}  // namespace checkout
