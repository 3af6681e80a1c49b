#include "till/TfFinanceCR.h"

#include <exception>
#include <filesystem>
#include <string>

#include "foundation/Tdma.h"
#include "foundation/TfCapturaDigital.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "till/core/Tdmr.h"

namespace till {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

constexpr const char* kContinuar = "Tecle <Enter> p/continuar";

// The record belongs to the sale data module, not to the form: sale::dmv must exist before the
// form is built, and the values remain after it closes.
data::TClientDataSet& Fina() { return sale::dmv->cdsFina; }

// A dataset's fields can be assigned only in one of these two states, so handlers that may fire at
// other times, such as edtVlrRecebidoChange, ask here before they write.
bool Editando() {
  data::TDataSetState s = Fina().State();
  return s == data::TDataSetState::dsEdit || s == data::TDataSetState::dsInsert;
}

// A typed amount: dots dropped, the comma as the decimal separator; 0 when it is no number.
Currency Digitado(const std::string& texto) {
  // A copy of the settings is changed, so the program-wide separator stays as it is. "1.234,50"
  // becomes "1234,50" and gives 1234.50; an empty text gives 0.
  rtl::TFormatSettings fs = rtl::FormatSettings;
  fs.DecimalSeparator = ',';
  return rtl::StrToCurrDef(rtl::Trim(uf::RemovePonto(texto)), Currency(0), fs);
}

std::string Ordinal(int n) { return std::to_string(n) + "a"; }

}  // namespace

// The edits are bound to the fields of cdsFina by name, so a field renamed there must be renamed
// here too. Building the form writes nothing to the record; that waits for FormShow.
TfFinanceCR::TfFinanceCR(TComponent* Owner) : TForm(Owner), dsFina(&sale::dmv->cdsFina) {
  SetName("fFinanceCR");
  SetCaption("Lumivendo-e - Recebimentos");
  SetPosition(TPosition::poScreenCenter);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 760, 600);
  SetKeyPreview(true);

  auto rotulo = [this](const char* texto, int left, int top, int largura) {
    auto* l = new TLabel(this);
    l->SetCaption(texto);
    l->SetBounds(left, top, largura, 20);
    return l;
  };
  // Created in the tab order: discount, the four lines (code, amount), observation, received.
  auto campo = [this](const std::string& nome, const std::string& field, int left, int top, int largura,
                      bool entrada) {
    auto* e = new TDBEdit(this);
    e->SetName(nome);
    e->SetDataSource(&dsFina);
    e->SetDataField(field);
    e->SetBounds(left, top, largura, 26);
    // A field that only shows a value is also passed over by Tab, which keeps the keyboard path on
    // the fields to be filled in.
    if (!entrada) {
      e->SetReadOnly(true);
      e->SetTabStop(false);
    }
    return e;
  };
  rotulo("VALOR DOS TÍTULOS", 12, 12, 220);
  edtVlrDocumentos = campo("edtVlrDocumentos", "FIN_VLRDOC", 240, 10, 160, false);
  rotulo("VALOR DOS JUROS", 12, 44, 220);
  edtVlrJuros = campo("edtVlrJuros", "FIN_VLRJUROS", 240, 42, 160, false);
  rotulo("F7 - VALOR DESC. NO JUROS", 12, 76, 220);
  edtVlrDesconto = campo("edtVlrDesconto", "FIN_VLRDESC", 240, 74, 160, true);
  rotulo("VALOR TOTAL A PAGAR", 12, 108, 220);
  edtVlrTotal = campo("edtVlrTotal", "FIN_VLRLIQUIDO", 240, 106, 160, false);
  rotulo("CÓDIGO", 12, 144, 80);
  rotulo("FORMA DE PAGAMENTO", 100, 144, 300);
  rotulo("VALOR", 420, 144, 160);
  // Fields and names count from 1, the arrays from 0: i = 2 gives FP3_CODIGO, FP3_DESCRICAO and
  // FIN_VALOR3, placed at 166 + 2 * 32 = 230.
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i + 1);
    int top = 166 + i * 32;
    edtCodigoFor[i] = campo("edtCodigoFor" + n, "FP" + n + "_CODIGO", 12, top, 80, true);
    edtFormaPag[i] = campo("edtFormaPag" + n, "FP" + n + "_DESCRICAO", 100, top, 300, false);
    edtValor[i] = campo("edtValor" + n, "FIN_VALOR" + n, 420, top, 160, true);
  }
  rotulo("F9 - OBSERVAÇÕES", 12, 300, 220);
  edtObs = campo("edtObs", "FIN_OBS", 12, 320, 568, true);
  rotulo("F8 - VALOR RECEBIDO", 12, 356, 220);
  edtVlrRecebido = campo("edtVlrRecebido", "FIN_VLRRECEBIDO", 240, 354, 160, true);
  rotulo("VALOR DO TROCO", 12, 388, 220);
  edtVlrTroco = campo("edtVlrTroco", "FIN_VLRTROCO", 240, 386, 160, false);
  // Read-only, but Enter after the amount received lands here, where Enter confirms (the help line).
  edtVlrTroco->SetTabStop(true);

  rotulo("Você está sendo atendido por:", 12, 430, 300);
  lblUsuario = new TLabel(this);
  lblUsuario->SetName("lblUsuario");
  lblUsuario->SetBounds(12, 452, 560, 20);
  lblMensagem = new TLabel(this);
  lblMensagem->SetName("lblMensagem");
  lblMensagem->SetCaption("Efetuando Recebimento");
  lblMensagem->SetBounds(12, 484, 736, 30);
  TFont grande;
  grande.Size = 14;
  grande.Bold = true;
  lblMensagem->SetFont(grande);
  rotulo("< Enter no Troco p/ Confirmar > < F6 - Desfazer e Sair >", 12, 560, 736);
  imgLogo = new TImage(this);
  imgLogo->SetName("imgLogo");
  imgLogo->SetBounds(600, 10, 148, 148);
  imgLogo->SetStretch(true);

  edtVlrDesconto->OnEnter = [this](TComponent*) { Prompt("VALOR DESCONTO", "Informe o Valor: "); };
  for (int i = 0; i < 4; ++i) {
    edtCodigoFor[i]->OnEnter = [this](TComponent*) { Prompt("Forma de Pagamento", "Informe o Codigo: "); };
    edtCodigoFor[i]->OnKeyDown = [this, i](TComponent*, Word& Key, TShiftState) { edtCodigoForKeyDown(i + 1, Key); };
    edtValor[i]->OnEnter = [this, i](TComponent*) {
      if (i > 0) return Prompt("Valor ", "Valor da " + Ordinal(i + 1) + " Forma Pagamento: ");
      Currency liquido = Campo("FIN_VLRLIQUIDO");
      Currency recebido = Campo("FIN_VLRRECEBIDO");
      // The change is worked out here rather than read from FIN_VLRTROCO, and is not shown below
      // 0: net 80 and received 100 give 20, while nothing received yet gives 0.
      Currency troco = recebido - liquido > Currency(0) ? recebido - liquido : Currency(0);
      Prompt("Vl.Doc:" + uf::FormataValor(liquido.ToDouble()) + " V.Rec:" + uf::FormataValor(recebido.ToDouble()) +
                 " Trc:" + uf::FormataValor(troco.ToDouble()),
             "Valor da 1a Forma Pagmento: ");
    };
  }
  edtVlrRecebido->OnEnter = [this](TComponent*) { Prompt("VALOR RECEBIDO", "Informe o Valor: "); };
  edtVlrRecebido->OnChange = [this](TComponent*) { edtVlrRecebidoChange(); };
  edtObs->OnEnter = [this](TComponent*) { Prompt("OBSERVAÇÃO", "Informe o Texto: "); };
  edtObs->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    // Clearing the key uses up the Enter, so it has no further effect once the confirmation has
    // moved the focus or closed the screen.
    Key = 0;
    ConfirmaRecebimento();
  };
  edtVlrTroco->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key != VK_RETURN) return;
    Key = 0;
    ConfirmaRecebimento();
  };
  // Amounts take a typed "." as the decimal comma.
  auto virgula = [](TComponent*, std::string& Key) {
    if (Key == ".") Key = ",";
  };
  edtVlrDesconto->OnKeyPress = virgula;
  edtVlrRecebido->OnKeyPress = virgula;
  for (TDBEdit* e : edtValor) e->OnKeyPress = virgula;

  OnShow = [this](TComponent*) { FormShow(); };
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
}

// dsFina is a member and is destroyed before the TForm base, which owns the edits and frees them
// later; still bound, they would point at a source already gone.
TfFinanceCR::~TfFinanceCR() {
  // The controls let go of the source before the source goes.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* e = dynamic_cast<TDBEdit*>(Components(i))) e->SetDataSource(nullptr);
}

Currency TfFinanceCR::Campo(const char* nome) const { return Fina().FieldByName(nome).AsCurrency(); }

// The label has room for linha1 alone, so a message must make sense without linha2. The model is
// compared trimmed and in capitals: " disnenhum " also counts as no display.
void TfFinanceCR::EscreveMensagem(const std::string& linha1, const std::string& linha2) {
  std::string modelo = rtl::UpperCase(rtl::Trim(uf::sModeloDisplay));
  if (modelo.empty() || modelo == "DISNENHUM") {
    lblMensagem->SetCaption(linha1);
    return;
  }
  sale::Display(linha1, linha2);
}

// With "DISNENHUM" nothing is written, so a refusal on the label survives the prompt of the field
// that gets the focus next. With an empty model the prompt does replace the label's text.
void TfFinanceCR::Prompt(const std::string& linha1, const std::string& linha2) {
  if (rtl::UpperCase(rtl::Trim(uf::sModeloDisplay)) != "DISNENHUM") EscreveMensagem(linha1, linha2);
}

void TfFinanceCR::FormShow() {
  SetCaption("[ Lumivendo-e ] [ v7.1 ]");
  std::string usuario = dma->UsuarioLogado() ? dma->cdsLogin.FieldByName("USU_APELIDO").AsString() : std::string();
  std::string loja;
  if (core::ProcuraLista(dma->cdsLoja, "LOJ_CODIGO", data::Variant(int64_t{dma->Loj_CodigoI}), "LOJ_NOMEABR", &loja))
    usuario += " - Loja: " + std::to_string(dma->Loj_CodigoI) + " - " + loja;
  lblUsuario->SetCaption(usuario);
  // The first of these names that is a file decides, in this order. If it cannot be loaded the
  // logo stays empty and the later names are not tried, because the break follows the catch.
  for (const char* nome : {"IMAGENS\\LOGO.BMP", "IMAGENS\\LOGO.JPG", "IMAGENS\\LOGO.PNG", "IMAGENS\\LOGO.TIF"}) {
    std::string arquivo = rtl::ExistingPathIgnoringCase(rtl::MapWindowsPath(uf::sPastaBase + nome));
    std::error_code erro;
    // With the error_code overload a path that is missing or cannot be read counts as no file
    // instead of throwing and stopping the screen from showing.
    if (!std::filesystem::is_regular_file(arquivo, erro)) continue;
    try {
      imgLogo->LoadFromFile(arquivo);
    } catch (const std::exception&) {
      imgLogo->Clear();
    }
    break;
  }
  IniciaValores();
}

void TfFinanceCR::IniciaValores() {
  data::TClientDataSet& fina = Fina();
  fina.Edit();
  fina.FieldByName("FIN_VALOR1").SetAsCurrency(Campo("FIN_VLRLIQUIDO"));
  fina.FieldByName("FP1_CODIGO").SetAsInteger(1);
  for (int n = 2; n <= 4; ++n) {
    std::string i = std::to_string(n);
    fina.FieldByName("FP" + i + "_CODIGO").Clear();
    fina.FieldByName("FP" + i + "_DESCRICAO").Clear();
    fina.FieldByName("FIN_VALOR" + i).SetAsCurrency(Currency(0));
  }
  sale::Foca(edtVlrDesconto);
}

// KeyPreview lets the form see these keys before the focused control does. F7, F8 and F9 match the
// captions beside the fields they go to.
void TfFinanceCR::FormKeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_F4:
      // Alt+F4 is swallowed, since closing that way would skip CancelaRecebimento and leave the
      // record in edit and the flags unset.
      if (Shift & ssAlt) Key = 0;
      break;
    case VK_ESCAPE:
    case VK_F6:
      Key = 0;
      CancelaRecebimento();
      break;
    case VK_F7:
      sale::Foca(edtVlrDesconto);
      break;
    case VK_F8:
      sale::Foca(edtVlrRecebido);
      break;
    case VK_F9:
      sale::Foca(edtObs);
      break;
    default:
      break;
  }
}

void TfFinanceCR::edtCodigoForKeyDown(int n, Word& Key) {
  if (Key != VK_RETURN) return;
  TDBEdit* codigo = edtCodigoFor[n - 1];
  std::string texto = rtl::Trim(codigo->Text());
  // An empty code is let through here; ValidaParcela later refuses it if the line has an amount.
  if (texto.empty()) return;
  // A text that is no whole number is looked up as form 0.
  if (core::ProcuraLista(dma->cdsForm, "FPG_CODIGO", data::Variant(int64_t{rtl::StrToIntDef(texto, 0)}))) return;
  EscreveMensagem("Forma de Pagamento não cadastrada", "Tecle <enter> p/continuar ");
  codigo->Clear();
  // The record is cleared along with the control, the description too, so that no name of an
  // earlier form stays beside an empty code.
  if (Editando()) {
    Fina().FieldByName("FP" + std::to_string(n) + "_CODIGO").Clear();
    Fina().FieldByName("FP" + std::to_string(n) + "_DESCRICAO").Clear();
  }
  sale::Foca(codigo);
}

// Keeps the change up to date at each keystroke. With no cash among the lines the change is left
// as it stands.
void TfFinanceCR::edtVlrRecebidoChange() {
  if (!Editando() || uf::RemoveMascara(edtVlrRecebido->Text()).empty()) return;
  Currency dinheiro = Campo("FIN_VLRDINHEIRO");
  if (dinheiro <= Currency(0)) return;
  // The typed text is parsed because the field receives it only when the edit is left or the
  // record updated. Cash 50.00 and a typed 60 give a change of 10.00.
  Currency recebido = dinheiro > Currency(1) ? Digitado(edtVlrRecebido->Text()) : Campo("FIN_VLRRECEBIDO");
  Fina().FieldByName("FIN_VLRTROCO").SetAsCurrency(recebido - dinheiro);
}

// 50.00 without a form is refused with a message, 0 with form 3 is refused silently, and an unused
// line, 0 without a form, passes.
bool TfFinanceCR::ValidaParcela(int codigo, Currency valor) {
  if (valor > Currency(0) && codigo == 0) {
    EscreveMensagem("FORMA DE PAGAMENTO inválida", "Digite o Novo Código: ");
    return false;
  }
  return !(valor == Currency(0) && codigo > 0);
}

// Chooses what the discount is measured against and which limit of the logged user applies. With
// interest 20 and total 400, a discount of 30 exceeds the interest: 30 * 100 / 400 = 7.5 %,
// against USU_DESCMAIORJUROS. A discount of 5 is measured on the interest: 25 %, against
// USU_DESC_CAIXA. A percentage equal to the limit needs no release.
bool TfFinanceCR::DescontoPrecisaLiberacao() {
  dma->nDesconto = Currency(0);
  Currency desconto = Campo("FIN_VLRDESC");
  Currency juros = Campo("FIN_VLRJUROS");
  bool acimaDosJuros = desconto > juros;
  Currency base = acimaDosJuros ? Campo("FIN_VLRTOTAL") : juros;
  // Of the total with 4 decimals, of the interest cut to its whole part.
  Currency percentual = base > Currency(0) ? (desconto * Currency(100) / base).RoundTo(4) : Currency(100);
  // Both raw values have the same scale, so it cancels out and the integer division drops the
  // fraction: 5 on 30 is 16.66 % and counts as 16.
  if (!acimaDosJuros && base > Currency(0))
    percentual = Currency::FromUnits(desconto.Raw() * 100 / base.Raw());
  dma->nDesconto = percentual;
  dma->sCampo = acimaDosJuros ? "USU_DESCMAIORJUROS" : "USU_DESC_CAIXA";
  Currency limite = dma->cdsLogin.FieldByName(dma->sCampo).AsCurrency();
  if (percentual <= limite) return false;
  if (acimaDosJuros) {
    EscreveMensagem("Vl. desconto ultrapassa o vl. juros em  " + uf::FormataValor(percentual.ToDouble()) + " %",
                    kContinuar);
    // The release then weighs the whole part.
    dma->nDesconto = percentual.Truncate(0);
  } else {
    EscreveMensagem(uf::FormataValor(percentual.ToDouble()) + " (%) desc. é maior que vl do usuário", kContinuar);
  }
  return true;
}

bool TfFinanceCR::LiberaDesconto() {
  // Starts from a refusal, so a release that ends without an answer leaves the payment
  // unconfirmed. DescontoPrecisaLiberacao must have run before: the release gets the percentage
  // and limit field it left in dma.
  dma->lResposta = false;
  if (uf::sBiometria == "SIM") {
    EscreveMensagem("AUTORIZAÇÃO", "Informe sua digital: ");
    return sale::LiberaDescontoPorDigital(dma->nDesconto, dma->sCampo);
  }
  EscreveMensagem("AUTORIZAÇÃO", "Informe sua senha: ");
  return sale::LiberaDesconto(dma->nDesconto, 199, dma->sCampo);
}

void TfFinanceCR::ConfirmaRecebimento() {
  data::TClientDataSet& fina = Fina();
  // Text still in the focused edit has not reached its field yet; without this the checks below
  // would read the old value.
  if (Editando()) fina.UpdateRecord();
  uf::iClienteRecebimento = fina.FieldByName("CLI_CODIGO").AsInteger();
  // Cleared first, so that the supervisor of an earlier payment is not credited with this one.
  iUsuarioDesconto = 0;
  dma->nDesconto = Currency(0);
  dma->lResposta = true;
  // The loop ends at the first refused line; the checks below are then skipped and the screen
  // closes unconfirmed.
  for (int i = 0; i < 4 && dma->lResposta; ++i)
    dma->lResposta = ValidaParcela(rtl::StrToIntDef(rtl::Trim(edtCodigoFor[i]->Text()), 0),
                                   Digitado(edtValor[i]->Text()));
  if (dma->lResposta) {
    Currency total = Campo("FIN_TOTAL");
    Currency liquido = Campo("FIN_VLRLIQUIDO");
    if (total > liquido) {
      // A sum below the net amount goes on: the settlement leaves the rest open on credit.
      EscreveMensagem("A soma das parcelas é maior que o vl a pagar", "Tecle <Enter> p/continuar");
      sale::Foca(edtValor[0]);
      return;
    }
    Currency recebido = Campo("FIN_VLRRECEBIDO");
    // An amount received of 0 means none was entered and is not compared. With cash 50, a received
    // 40 keeps the screen open.
    if (recebido > Currency(0) && recebido < Campo("FIN_VLRDINHEIRO")) {
      EscreveMensagem("Valor recebido menor que o valor em dinheiro", "Tecle <Enter> p/continuar");
      sale::Foca(edtVlrRecebido);
      return;
    }
    if (Campo("FIN_VLRDESC") > Currency(0) && DescontoPrecisaLiberacao()) {
      // The code is read from cdsUsua right after the release. Whether the payment goes through is
      // decided by dma->lResposta below.
      if (LiberaDesconto()) iUsuarioDesconto = dma->cdsUsua.FieldByName("USU_CODIGO").AsInteger();
    }
  }
  if (dma->lResposta) {
    uf::lConfirmado = true;
  } else {
    EscreveMensagem("Títulos Não Confirmados", "Informe uma nova operação: ");
    uf::lConfirmado = false;
  }
  // The result is mrOk even when the payment was refused, so a caller must look at uf::lConfirmado
  // and not at the modal result.
  SetModalResult(mrOk);
}

// Clears each flag that could pass for an approval and drops the changes made to the record since
// its Edit.
void TfFinanceCR::CancelaRecebimento() {
  uf::lConfirmado = false;
  uf::lTefAprovado = false;
  dma->lResposta = false;
  Fina().Cancel();
  EscreveMensagem("OPERAÇÃO CANCELADA", "Digite uma nova operação: ");
  SetModalResult(mrCancel);
}

}  // namespace till
