/*
 * Connects the program to its devices and services: the serial reader, the customer display, the
 * calculator window, the SAT component and the FPop settings. The constructor hooks up the
 * callbacks and defaults, then DataModuleCreate reads the INI files and starts the reader and
 * display. Settings are shared through the uFuncoes variables, which AtivaLeitor, ConfiguraDisplay
 * and the SAT callbacks read when they run. Display text passes through EscreveDisplay, which
 * checks that the display is usable.
 */
#include "foundation/TfSh.h"

#include <memory>

#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/HandleWatch.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Forms.h"

namespace foundation {

namespace devices = platform::devices;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

namespace {

// A whole number as the settings give it; EConvertError for anything else.
int Inteiro(const std::string& texto) { return rtl::StrToInt(rtl::Trim(texto)); }
// Blank or malformed text counts as 0, so a setting read this way cannot stop the reader from
// starting, unlike one read with Inteiro.
int InteiroOuZero(const std::string& texto) { return rtl::StrToIntDef(rtl::Trim(texto), 0); }

// The calculator on screen: the display, the keys typed on the keyboard, Enter or "=" for the
// result, Esc to leave.
class TfCalculadora : public TForm {
 public:
  // The calculator is held by reference and must outlive the window; its value therefore stays
  // with the caller's object after closing.
  explicit TfCalculadora(devices::TVUDaCalculadora& calculadora) : TForm(nullptr), calc_(calculadora) {
    SetName("fCalculadora");
    SetCaption(calculadora.Titulo);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetBounds(0, 0, 280, 120);
    // With key preview the form receives Backspace and Delete before the display does, which the
    // OnKeyDown handler below depends on.
    SetKeyPreview(true);
    edtVisor = new TEdit(this);
    edtVisor->SetName("edtVisor");
    edtVisor->SetBounds(10, 10, 260, 36);
    edtVisor->SetReadOnly(true);
    edtVisor->SetAlignment(TAlignment::taRightJustify);
    TFont fonte;
    fonte.Size = 16;
    fonte.Bold = true;
    edtVisor->SetFont(fonte);
    btnFechar = new TButton(this);
    btnFechar->SetName("btnFechar");
    btnFechar->SetCaption("&Fechar (esc)");
    btnFechar->SetBounds(150, 60, 120, 30);
    btnFechar->SetCancel(true);
    btnFechar->SetModalResult(mrCancel);
    // Enter must not move the focus away from the display: the button takes no tab stop.
    btnFechar->SetTabStop(false);
    // Keys go to the calculator and are then cleared, so the edit inserts nothing itself. Letters
    // are raised to upper case, Enter is sent as "=", and a character of more than one byte is
    // dropped. Enter also sets resultado_, which stays true until the window is gone.
    edtVisor->OnKeyPress = [this](TComponent*, std::string& key) {
      if (key == "\x1b") return;  // Esc goes on to the cancel button
      if (key.size() == 1) {
        char c = key[0];
        calc_.Tecla(c == '\r' ? '=' : static_cast<char>(rtl::UpperCase(key)[0]));
        if (c == '\r') resultado_ = true;
      }
      key.clear();
      Atualiza();
    };
    // Backspace reaches the calculator as "\b" and Delete as "C"; Key = 0 marks the key as
    // consumed.
    OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
      if (Key == VK_BACK) {
        calc_.Tecla('\b');
        Atualiza();
        Key = 0;
      } else if (Key == VK_DELETE) {
        calc_.Tecla('C');
        Atualiza();
        Key = 0;
      }
    };
    OnShow = [this](TComponent*) {
      Atualiza();
      edtVisor->SetFocus();
    };
  }
  TEdit* edtVisor;
  TButton* btnFechar;
  bool Resultado() const { return resultado_; }

 private:
  void Atualiza() { edtVisor->SetText(calc_.Visor()); }
  devices::TVUDaCalculadora& calc_;
  bool resultado_ = false;
};

}  // namespace

TfSh::TfSh() {
  // The first instance becomes the global one; a later instance leaves it alone, and the
  // destructor clears it just for its own instance.
  if (fSh == nullptr) fSh = this;
  // Readings and other port input arrive through the screen's event loop.
  devices::DefinirObservadorEntrada([](int fd, std::function<void()> aoChegar) -> std::shared_ptr<void> {
    // Whoever holds the returned pointer keeps the watch alive; dropping the last reference
    // destroys it.
    return std::make_shared<THandleWatch>(fd, std::move(aoChegar));
  });
  // OnLeituraLeitor is looked up at each reading, so it may be assigned or replaced after the
  // reader has started.
  VUDaLCB1.OnLeCodigo = [this](const std::string& codigo) {
    if (OnLeituraLeitor) OnLeituraLeitor(codigo);
  };
  VUDaCalculadora1.Tela = [](devices::TVUDaCalculadora& calculadora) {
    TfCalculadora tela(calculadora);
    tela.ShowModal();
    return tela.Resultado();
  };
  VUDaSAT1.ValidarNumeroSessaoResposta = true;
  VUDaSAT1.ConfigArquivos().PrefixoArqCFe = "AD";
  VUDaSAT1.ConfigArquivos().PrefixoArqCFeCanc = "ADC";
  // The codes and session number are fetched from uFuncoes when the component asks, so values
  // loaded or changed later still apply.
  VUDaSAT1.OnGetcodigoDeAtivacao = [this](std::string& Chave) { VUDaSAT1GetcodigoDeAtivacao(Chave); };
  VUDaSAT1.OnGetsignAC = [this](std::string& Chave) { VUDaSAT1GetsignAC(Chave); };
  VUDaSAT1.OnGetNumeroSessao = [this](int& NumeroSessao) { VUDaSAT1GetNumeroSessao(NumeroSessao); };
  VUDaSAT1.OnGravarLog = [this](const std::string& ALogLine, bool& Tratado) { VUDaSAT1GravarLog(ALogLine, Tratado); };
  FPop.DataINI = "07/07/2009";
  FPop.DataFIM = "07/07/2009";
  FPop.Homologacao = false;
  FPop.PathGbs = rtl::MapWindowsPath("C:\\Quenrivosa\\Trumelo\\FarmaPop\\");
  FPop.OnMensagem = [](const std::string& texto) { uf::MostraMensagem(texto, 2); };
  // Has to run last: it may start the reader, whose callback must be in place, and it uses the
  // FPop values above as defaults.
  DataModuleCreate();
}

void TfSh::VUDaSAT1GetcodigoDeAtivacao(std::string& Chave) { Chave = uf::sCodigoAtivacao; }

void TfSh::VUDaSAT1GetsignAC(std::string& Chave) { Chave = uf::sAssinaturaAC; }

void TfSh::VUDaSAT1GetNumeroSessao(int& NumeroSessao) {
  // Session 0 is no session: the component's drawn number stays until a sale sets one.
  if (uf::iNumeroSessao > 0) NumeroSessao = uf::iNumeroSessao;
}

void TfSh::VUDaSAT1GravarLog(const std::string& ALogLine, bool& Tratado) {
  // Log lines can arrive while there is no main window; they then skip the screen.
  if (fPrincipal != nullptr) {
    fPrincipal->mLog->AddLine(ALogLine);
    fPrincipal->StatusBar1->SetPanelText(0, std::to_string(VUDaSAT1.Resposta().numeroSessao()));
    fPrincipal->StatusBar1->SetPanelText(1, std::to_string(VUDaSAT1.Resposta().codigoDeRetorno()));
  }
  Tratado = false;
}

TfSh::~TfSh() {
  // Both devices stop while the members still exist, because the reader's callback uses this
  // object.
  VUDaLCB1.Desativar();
  VUDaDIS1.Desativar();
  if (fSh == this) fSh = nullptr;
}

void TfSh::DataModuleCreate() {
  std::string pasta = rtl::ExecFolder(rtl::ParamStr0());
  uf::ReadDrovalexIni(pasta);
  uf::ReadSelvintIni(pasta);
  if (uf::sModeloLeitor == "SERIAL") AtivaLeitor("A");
  uf::ReadTalvoriIni(pasta);
  ConfiguraDisplay();
  // Each key falls back to the value FPop already holds, so a missing FARMPOP entry changes no
  // setting. The folder is joined directly to the file name and must end in a separator.
  rtl::TIniFile ini(pasta + "DROVALEX.INI");
  FPop.HostProducao = ini.ReadString("FARMPOP", "HOSTPRODUCAO", FPop.HostProducao);
  FPop.HostHomologacao = ini.ReadString("FARMPOP", "HOSTHOMOLOGACAO", FPop.HostHomologacao);
  FPop.Porta = ini.ReadInteger("FARMPOP", "PORTA", FPop.Porta);
  FPop.NameSpace = ini.ReadString("FARMPOP", "NAMESPACE", FPop.NameSpace);
  FPop.ArquivoCA = ini.ReadString("FARMPOP", "ARQUIVOCA", FPop.ArquivoCA);
  FPop.PathGbs = rtl::MapWindowsPath(ini.ReadString("FARMPOP", "PATHGBS", FPop.PathGbs));
  FPop.ProgramaGbs = ini.ReadString("FARMPOP", "PROGRAMAGBS", FPop.ProgramaGbs);
}

void TfSh::AtivaLeitor(const std::string& modo) {
  // A running reader is stopped first, so new settings are applied to a closed port. Mode "D" ends
  // there; any other mode goes on to start it.
  if (VUDaLCB1.Ativo()) VUDaLCB1.Desativar();
  if (modo == "D") return;
  try {
    VUDaLCB1.Porta = uf::sPortaLeitor;
    VUDaLCB1.PrefixoAExcluir = uf::sPrefixoRemoverLeitor;
    VUDaLCB1.UsarFila = false;
    VUDaLCB1.Sufixo = uf::sSufixoLeitor;
    // The flags differ on empty text: ExcluirSufixo needs exactly "1", while HardFlow and SoftFlow
    // are on for anything but "0", an empty setting included.
    VUDaLCB1.ExcluirSufixo = uf::sExcluirSufixoLeitor == "1";
    // " 9600 " is trimmed and accepted, but an empty baud rate throws and lands in the handler
    // below.
    VUDaLCB1.Baud = Inteiro(uf::sBaudLeitor);
    VUDaLCB1.Data = Inteiro(uf::sDataBitsLeitor);
    VUDaLCB1.HandShake = InteiroOuZero(uf::sHandshakeLeitor);
    VUDaLCB1.HardFlow = uf::sHardFlowLeitor != "0";
    VUDaLCB1.SoftFlow = uf::sSoftFlowLeitor != "0";
    VUDaLCB1.Parity = InteiroOuZero(uf::sParidadeLeitor);
    VUDaLCB1.Stop = InteiroOuZero(uf::sStopBitsLeitor);
    VUDaLCB1.Ativar();
  } catch (const std::exception&) {
    // A bad BAUD or DATA is a reader that cannot start, not a failed program start.
    VUDaLCB1.Desativar();
    uf::MostraMensagem("Leitor Serial Não Inicializado", 2);
  }
}

bool TfSh::DisplayConfigurado() {
  std::string modelo = rtl::UpperCase(uf::sModeloDisplay);
  // The model name is compared in upper case, so "disNenhum" in any casing means no display, as
  // does an empty setting.
  return modelo != "DISNENHUM" && !modelo.empty();
}

void TfSh::ConfiguraDisplay() {
  try {
    VUDaDIS1.Desativar();
    VUDaDIS1.Modelo = devices::ModeloDisplay(uf::sModeloDisplay);
    // An empty port falls back to COM1 and an interval that is not a number to 200.
    VUDaDIS1.Porta = uf::sPortaDisplay.empty() ? "COM1" : uf::sPortaDisplay;
    VUDaDIS1.Intervalo = rtl::StrToIntDef(uf::sIntervaloDisplay, 200);
    if (DisplayConfigurado()) VUDaDIS1.Ativar();
  } catch (const std::exception&) {
    VUDaDIS1.Desativar();
    MensagemDisplay("Nenhum Teclado de Display Ativado", "Digite uma nova operação: ");
  }
}

void TfSh::MensagemDisplay(const std::string& linha1, const std::string& linha2) {
  EscreveDisplay([&] {
    VUDaDIS1.Escrever(1, linha1);
    // The display was cleared beforehand, so skipping an empty second line leaves it blank.
    if (!linha2.empty()) VUDaDIS1.Escrever(2, linha2);
  });
}

void TfSh::MensagemDisplayCentro(const std::string& texto) {
  EscreveDisplay([&] { VUDaDIS1.Escrever(1, texto, devices::TVUDaDISAlinhamento::alCentro); });
}

void TfSh::EscreveDisplay(const std::function<void()>& escreve) {
  // Without a configured, active display the call does nothing, so callers need not check first.
  if (!DisplayConfigurado() || !VUDaDIS1.Ativo()) return;
  try {
    VUDaDIS1.LimparDisplay();
    escreve();
  } catch (const devices::EDeviceException&) {
    // A device failure switches the display off instead of reaching the caller; later messages are
    // skipped until it is activated again. Other exceptions pass through.
    VUDaDIS1.Desativar();
  }
}

}  // namespace foundation
