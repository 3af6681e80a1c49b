// The sale screen's answers to the TEF component.
#include "checkout/EventosTEF.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <thread>

#include "checkout/TEFVenda.h"
#include "checkout/TForm4.h"
#include "checkout/TForm5.h"
#include "checkout/TForm7.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/devices/TZXingQRCode.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/EstadoVenda.h"

namespace checkout {

namespace dev = platform::devices;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using foundation::fPrincipal;
using sale::estadoSimuladoEcf;

namespace {

// Puts the TEF component's callbacks onto the main screen: waits, messages, QR codes, menus and
// voucher printing. One routine builds the controls and another assigns the handlers, so a payment
// runs as calls coming in from the component, which reads the answers through reference
// parameters. The coupon is simulated: commands mostly move estadoSimuladoEcf, and the information
// handler reports that state back. Cancelling goes through shared flags, set by the button or ESC
// and read by the wait handler, with request events clearing old values. Several handlers pump
// screen messages, so other handlers can run inside them.
foundation::TfPrincipal& Tela() { return *fPrincipal; }

// The line is dropped when the memo has not been created, so coupon commands work without the log.
void Registra(const std::string& linha) {
  if (ControlesTEF.MemoCupomTEF != nullptr) ControlesTEF.MemoCupomTEF->AddLine(linha);
}

void ProcessaMensagens() {
  if (Application != nullptr) Application->ProcessMessages();
}

// Waits ms milliseconds with the screens alive.
void Espera(int ms) {
  // The steady clock keeps the wait unaffected by changes to the system time. The 10 ms sleep
  // stops the loop from spinning, and a slow message handler can make the wait run longer than ms.
  auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < fim) {
    ProcessaMensagens();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Turns an action into the component's numeric answer: 1 when it finishes, 0 when it throws a
// std::exception, whose text is discarded. This keeps such a printing failure from travelling up
// through the component.
int Resultado(const std::function<void()>& acao) {
  try {
    acao();
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void CriaControlesTEF(foundation::TfPrincipal& tela) {
  auto* memo = new TMemo(&tela);
  memo->SetName("MemoCupomTEF");
  memo->SetReadOnly(true);
  memo->Hide();
  auto* botao = new TButton(&tela);
  botao->SetName("bCancelarResp");
  botao->SetCaption("CancelarResp");
  botao->SetBounds(10, 10, 120, 28);
  botao->OnClick = [](TComponent*) { bCancelarRespClick(); };
  botao->Hide();
  auto* painel = new TPanel(&tela);
  painel->SetName("pQRCode");
  painel->SetBounds(200, 60, 320, 320);
  painel->Hide();
  auto* imagem = new TImage(&tela, painel);
  imagem->SetName("imgQRCode");
  imagem->SetAlign(TAlign::alClient);
  imagem->SetStretch(true);
  // Stored in one go at the end, in the field order of TControlesTEF, so handlers testing these
  // pointers for null see either no control or fully configured ones.
  ControlesTEF = {memo, botao, painel, imagem};
}

void LigaEventosTEF(dev::TVUDaTEFD& tef) {
  tef.OnAguardaResp = VUDaTEFD1AguardaResp;
  tef.OnExibeMsg = VUDaTEFD1ExibeMsg;
  tef.OnExibeQRCode = VUDaTEFD1ExibeQRCode;
  tef.OnBloqueiaMouseTeclado = VUDaTEFD1BloqueiaMouseTeclado;
  tef.OnRestauraFocoAplicacao = VUDaTEFD1RestauraFocoAplicacao;
  tef.OnComandaECF = VUDaTEFD1ComandaECF;
  tef.OnComandaECFSubtotaliza = VUDaTEFD1ComandaECFSubtotaliza;
  tef.OnComandaECFAbreVinculado = VUDaTEFD1ComandaECFAbreVinculado;
  tef.OnComandaECFImprimeVia = VUDaTEFD1ComandaECFImprimeVia;
  tef.OnInfoECF = VUDaTEFD1InfoECF;
  tef.OnAntesFinalizarRequisicao = VUDaTEFD1AntesFinalizarRequisicao;
  tef.OnDepoisConfirmarTransacoes = VUDaTEFD1DepoisConfirmarTransacoes;
  tef.OnTransacoesPendentesAoIniciar = VUDaTEFD1TransacoesPendentesAoIniciar;
  tef.OnMudaEstadoReq = VUDaTEFD1MudaEstadoReq;
  tef.OnMudaEstadoResp = VUDaTEFD1MudaEstadoResp;
  tef.TEFCliSiTef.OnExibeMenu = VUDaTEFD1CliSiTefExibeMenu;
  tef.TEFCliSiTef.OnObtemCampo = VUDaTEFD1CliSiTefObtemCampo;
  tef.TEFCliDTEF.OnExibeMenu = VUDaTEFD1CliDTEFExibeMenu;
}

// Interromper is only ever set to true here; otherwise the caller's value stands.
void VUDaTEFD1AguardaResp(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper) {
  foundation::TfPrincipal& tela = Tela();
  if (tela.TeclouEsc) {
    // The key press is used up here, so one ESC interrupts one wait and not the next as well.
    tela.TeclouEsc = false;
    Interromper = true;
    return;
  }
  dev::TVUDaTEFD& tef = VUDaTEFD1();
  using enum dev::TVUDaTEFDTipo;
  dev::TVUDaTEFDTipo gp = tef.GPAtual();
  if (gp == gpCliSiTef || gp == gpVeSPague || gp == gpPayGoWeb) {
    // The button's visibility doubles as a "done already" mark: the unlock and the message happen
    // on the first such call and are skipped while the button stays shown.
    if (Arquivo == "23" && ControlesTEF.bCancelarResp != nullptr && !ControlesTEF.bCancelarResp->Visible()) {
      // Input must be unlocked before the operator is told to press ESC, or neither the key nor
      // the button could reach the screen.
      if (tef.MouseTecladoBloqueado()) tef.BloquearMouseTeclado(false);
      tela.Mensagens("Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar", "");
      ControlesTEF.bCancelarResp->Show();
    }
  } else {
    tela.Mensagens("Aguardando: " + std::to_string(SegundosTimeOut), "");
  }
  // Messages are pumped before the flag is read, so a click on the cancel button handled in this
  // pass interrupts the wait at once.
  ProcessaMensagens();
  if (CancelarRespostaTEF) Interromper = true;
}

// AModalResult is written only by the two dialog cases; for the operator, customer and tear-off
// messages it keeps the value passed in.
void VUDaTEFD1ExibeMsg(dev::TVUDaTEFDOperacaoMensagem Operacao, const std::string& Mensagem, int& AModalResult) {
  foundation::TfPrincipal& tela = Tela();
  using enum dev::TVUDaTEFDOperacaoMensagem;
  switch (Operacao) {
    case opmOK:
      AModalResult = MessageDlg(Mensagem, TMsgDlgType::mtInformation, mbOK);
      break;
    case opmYesNo:
      AModalResult = MessageDlg(Mensagem, TMsgDlgType::mtConfirmation, mbYes | mbNo);
      break;
    case opmExibirMsgOperador:
    case opmRemoverMsgOperador:
    case opmExibirMsgCliente:
    case opmRemoverMsgCliente:
      tela.Mensagens(Mensagem, "");
      break;
    case opmDestaqueVia: {
      // The current caption is saved because the countdown overwrites it; it is put back when the
      // time ends.
      std::string guardada = tela.LbMensagens->Caption();
      tela.Mensagens(Mensagem, "");
      auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(TempoDestaqueViaMs);
      while (true) {
        double resta = std::chrono::duration<double>(fim - std::chrono::steady_clock::now()).count();
        if (resta <= 0) break;
        // The cast drops the fraction: with the default 3000 ms, 2.99 s left shows 2, and the last
        // second shows 0.
        std::string texto = Mensagem + " " + std::to_string(static_cast<int>(resta));
        tela.Mensagens(texto, "");
        tela.EscreveRodape(texto);
        // The text refreshes about every 200 ms, and the last step is cut to what remains: 0.05 s
        // left waits 50 ms. Rounding up gives at least 1 ms, so the loop never turns without
        // waiting.
        Espera(std::min(200, static_cast<int>(std::ceil(resta * 1000))));
      }
      tela.Mensagens(guardada, "");
      break;
    }
  }
  ProcessaMensagens();
}

// Tags inside texto take effect on the printer, so callers must escape any outside data first, as
// the QR code handler does.
void ImprimeTextoTEF(const std::string& texto) {
  foundation::TfPrincipal& tela = Tela();
  tela.ConfiguraImpressora(9);
  tela.VUDaPosPrinter1->Imprimir(texto + "</pular_linhas>");
}

void MostraPainelQRCode() {
  if (ControlesTEF.pQRCode != nullptr) ControlesTEF.pQRCode->Show();
}

void OcultaPainelQRCode() {
  if (ControlesTEF.pQRCode != nullptr) ControlesTEF.pQRCode->Hide();
}

void VUDaTEFD1ExibeQRCode(const std::string& Dados) {
  // Empty data is the request to take the code off the screen; nothing is printed.
  if (Dados.empty()) {
    OcultaPainelQRCode();
    return;
  }
  // The manager's data is text for the printer, never its tags.
  std::string dados = dev::TVUDaPosPrinter::EscaparTags(Dados);
  try {
    ImprimeTextoTEF("</zera></ce><qrcode>" + dados + "</qrcode></pular_linhas></lf></lf></corte_total>");
  } catch (const std::exception& e) {
    // The customer can still read the code from the screen.
    Tela().EscreveRodape(e.what());
  }
  MostraPainelQRCode();
  // On screen the symbol carries the UTF-8 byte-order mark, as the manager's screens draw it.
  dev::TZXingQRCode qr;
  qr.SetEncoding(dev::TQRCodeEncoding::qrUTF8BOM);
  qr.SetQuietZone(2);
  // The unescaped data is used here, since the escaping serves only the printer's tags and would
  // change what the symbol encodes.
  qr.SetData(Dados);
  QImage imagem(qr.Columns(), qr.Rows(), QImage::Format_RGB32);
  // Each module of the symbol becomes one pixel. IsBlack takes the row first while setPixel takes
  // the column first, hence the swapped arguments.
  for (int y = 0; y < qr.Rows(); ++y)
    for (int x = 0; x < qr.Columns(); ++x) imagem.setPixel(x, y, qr.IsBlack(y, x) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  static_cast<QLabel*>(ControlesTEF.imgQRCode->Widget())->setPixmap(QPixmap::fromImage(imagem));
}

void VUDaTEFD1BloqueiaMouseTeclado(bool Bloqueia, bool& Tratado) {
  Tela().SetEnabled(!Bloqueia);
  Tratado = false;
}

void VUDaTEFD1RestauraFocoAplicacao(bool& Tratado) {
  QWidget* janela = Tela().Widget();
  // Raising changes only the stacking order; activating is what asks for keyboard focus.
  janela->raise();
  janela->activateWindow();
  Tratado = false;
}

void VUDaTEFD1ComandaECF(dev::TVUDaTEFDOperacaoECF Operacao, dev::TVUDaTEFDResp*, int& RetornoECF) {
  RetornoECF = Resultado([&] {
    using enum dev::TVUDaTEFDOperacaoECF;
    switch (Operacao) {
      case opeAbreGerencial:
        Registra("Abre Gerencial");
        break;
      // Both closings leave the report state, so the component reads "R" until another command
      // changes it.
      case opeFechaGerencial:
      case opeFechaVinculado:
        estadoSimuladoEcf = sale::tpsRelatorio;
        break;
      case opePulaLinhas:
        Registra("PulaLinhas");
        // The pause pumps messages, so screen events can run before this command returns.
        Espera(200);
        break;
      case opeSubTotalizaCupom:
        Registra("Sub Totaliza");
        break;
      case opeFechaCupom:
        estadoSimuladoEcf = sale::tpsLivre;
        break;
      case opeCancelaCupom:
        break;
      case opeImprimePagamentos:
        Registra("ImprimePagamentos");
        break;
    }
  });
}

// Entering the payment state changes later answers: the state reads "P" and the subtotal "0". The
// amount passed is not used.
void VUDaTEFD1ComandaECFSubtotaliza(rtl::Currency, int& RetornoECF) {
  estadoSimuladoEcf = sale::tpsPagamento;
  RetornoECF = 1;
}

void VUDaTEFD1ComandaECFAbreVinculado(const std::string&, const std::string&, rtl::Currency, int& RetornoECF) {
  RetornoECF = 1;
}

// Lines are logged as received but escaped for printing. Logging comes first, so the log holds the
// voucher even when the printer throws and the answer is 0.
void VUDaTEFD1ComandaECFImprimeVia(dev::TVUDaTEFDTipoRelatorio TipoRelatorio, int Via,
                                   const std::vector<std::string>& ImagemComprovante, int& RetornoECF) {
  RetornoECF = Resultado([&] {
    Registra(std::string(TipoRelatorio == dev::TVUDaTEFDTipoRelatorio::trGerencial ? "trGerencial" : "trVinculado") +
             " Via: " + std::to_string(Via));
    std::string texto;
    for (const std::string& linha : ImagemComprovante) {
      Registra(linha);
      // Voucher lines are the manager's text: no tag of theirs reaches the printer.
      texto += dev::TVUDaPosPrinter::EscaparTags(linha) + "\n";
    }
    foundation::TfPrincipal& tela = Tela();
    tela.ConfiguraImpressora(0);
    tela.VUDaPosPrinter1->Imprimir(texto + "</pular_linhas></corte>");
  });
}

void VUDaTEFD1InfoECF(dev::TVUDaTEFDInfoECF Operacao, std::string& RetornoECF) {
  using enum dev::TVUDaTEFDInfoECF;
  switch (Operacao) {
    case ineSubTotal:
      // Outside the payment state the answer is nSubTotalTef as text; once payment has begun it is
      // "0".
      RetornoECF = estadoSimuladoEcf == sale::tpsPagamento ? "0" : rtl::CurrToStr(uf::nSubTotalTef);
      break;
    case ineEstadoECF:
      switch (estadoSimuladoEcf) {
        case sale::tpsLivre: RetornoECF = "L"; break;
        case sale::tpsVenda: RetornoECF = "V"; break;
        case sale::tpsPagamento: RetornoECF = "P"; break;
        case sale::tpsRelatorio: RetornoECF = "R"; break;
        default: RetornoECF = "O"; break;
      }
      break;
    case ineTotalAPagar:
      RetornoECF = "0";
      break;
  }
}

void VUDaTEFD1AntesFinalizarRequisicao(dev::TVUDaTEFDReq& Req) {
  // Clears an ESC pressed before this request, which would otherwise interrupt its first wait.
  Tela().TeclouEsc = false;
  // The extra field goes only into "CRT" requests, and gpPayGo is the one manager left out;
  // gpPayGoWeb is a separate value and does receive it.
  if (VUDaTEFD1().GPAtual() != dev::TVUDaTEFDTipo::gpPayGo && Req.Header() == "CRT")
    Req.GravaInformacao(777, 777, sTextoCampo777);
}

// Every change of request state drops an earlier cancel click, so it cannot interrupt the wait
// that follows.
void VUDaTEFD1MudaEstadoReq(dev::TVUDaTEFDReqEstado) { CancelarRespostaTEF = false; }

void VUDaTEFD1MudaEstadoResp(dev::TVUDaTEFDRespEstado EstadoResp) {
  if (ControlesTEF.bCancelarResp != nullptr)
    ControlesTEF.bCancelarResp->SetVisible(EstadoResp == dev::TVUDaTEFDRespEstado::respAguardandoResposta);
}

// Only raises the flag; the wait handler acts on it after pumping messages.
void bCancelarRespClick() { CancelarRespostaTEF = true; }

namespace {

// A template because the two menu forms are separate types that share ListBox1 and ShowModal.
// Retry means going back to the previous menu; ItemSelecionado changes only on OK, so any other
// way of closing keeps the caller's value.
template <class TMenu>
void ExibeMenu(TMenu& tela, const std::vector<std::string>& Opcoes, int& ItemSelecionado, bool& VoltarMenu) {
  for (const std::string& o : Opcoes) tela.ListBox1->AddItem(o);
  int r = tela.ShowModal();
  VoltarMenu = r == mrRetry;
  if (r == mrOk) ItemSelecionado = tela.ListBox1->ItemIndex();
}

}  // namespace

void VUDaTEFD1CliSiTefExibeMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                int& ItemSelecionado, bool& VoltarMenu) {
  TForm4 tela(&Tela());
  tela.Panel1->SetCaption(Titulo);
  ExibeMenu(tela, Opcoes, ItemSelecionado, VoltarMenu);
}

void VUDaTEFD1CliDTEFExibeMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                               int& ItemSelecionado, bool& VoltarMenu) {
  TForm7 tela(&Tela());
  tela.pnlInformacao->SetCaption(Titulo);
  ExibeMenu(tela, Opcoes, ItemSelecionado, VoltarMenu);
}

void VUDaTEFD1CliSiTefObtemCampo(const std::string& Titulo, int TamanhoMinimo, int TamanhoMaximo, int TipoCampo,
                                 dev::TVUDaTEFDCliSiTefOperacaoCampo Operacao, std::string& Resposta, bool& Digitado,
                                 bool& VoltarMenu) {
  TForm5 tela(&Tela());
  tela.Panel1->SetCaption(Titulo);
  tela.TamanhoMaximo = TamanhoMaximo;
  tela.TamanhoMinimo = TamanhoMinimo;
  tela.Operacao = Operacao;
  tela.TipoCampo = TipoCampo;
  // The field starts with the caller's text, and Resposta is replaced only on OK. Closing the form
  // in any way but OK or Retry leaves both Digitado and VoltarMenu false.
  tela.Edit1->SetText(Resposta);
  int r = tela.ShowModal();
  Digitado = r == mrOk;
  VoltarMenu = r == mrRetry;
  if (Digitado) Resposta = tela.Edit1->Text();
}

}  // namespace checkout
