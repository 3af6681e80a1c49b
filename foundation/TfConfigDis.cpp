/*
 * Edits the customer display's model, port and interval and applies them to the running program.
 * FormCreate loads the [DIS] section of TALVORI.INI; btnGravarClick saves it and then calls
 * AtivaDisplay, which restarts the display object held by fSh. The demonstration and clear buttons
 * work on that same object, not on unsaved choices in the dialog. Without fSh the dialog still
 * reads and saves the file.
 */
#include "foundation/TfConfigDis.h"

#include "foundation/DialogosConfig.h"
#include "foundation/PaginaConfig.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

TfConfigDis::TfConfigDis(TComponent* Owner) : TForm(Owner) {
  SetName("fConfigDis");
  SetCaption("Configuração de Teclado de Display");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 360, 180);
  TPaginaConfig p(this, this);
  cbModelo = p.Campo<TComboBox>("cbModelo", "Modelo", 0, 0);
  ItensLista(cbModelo, {"disNenhum", "disGertecSerial", "disGertecTeclado", "disKeytecTeclado", "disSmakTeclado"},
             false);
  cbPorta = p.Campo<TComboBox>("cbPorta", "Porta", 0, 1);
  ItensLista(cbPorta, {"COM1", "COM2", "COM3", "COM4"}, true);
  seIntervalo = p.Campo<TSpinEdit>("seIntervalo", "Intervalo", 0, 2);
  seIntervalo->SetMinValue(0);
  seIntervalo->SetMaxValue(1000);
  seIntervalo->SetIncrement(10);
  btnGravar = p.Botao("btnGravar", "&Gravar", 0, 4, 80);
  bDemo = p.Botao("bDemo", "&Demonstração", 0, 4, 110);
  bDemo->SetLeft(96);
  bLimpar = p.Botao("bLimpar", "&Limpar Display", 0, 4, 110);
  bLimpar->SetLeft(214);
  btnCancelar = p.Botao("btnCancelar", "&Fechar", 0, 5, 80);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);
  btnGravar->OnClick = [this](TComponent*) { btnGravarClick(); };
  bDemo->OnClick = [this](TComponent*) { bDemoClick(); };
  bLimpar->OnClick = [this](TComponent*) { bLimparClick(); };
  FormCreate();
}

// Defaults come first so that a missing key keeps them: disNenhum, COM1 and an interval of 200.
void TfConfigDis::FormCreate() {
  EscolheTexto(cbModelo, "disNenhum");
  cbPorta->SetText("COM1");
  seIntervalo->SetValue(200);
  rtl::TIniFile ini(ArquivoDispositivo("TALVORI.INI"));
  EscolheTexto(cbModelo, ini.ReadString("DIS", "MODELO", cbModelo->Text()));
  EscolheTexto(cbPorta, ini.ReadString("DIS", "PORTA", cbPorta->Text()));
  seIntervalo->SetValue(ini.ReadInteger("DIS", "INTERVALO", 200));
}

// The file is written before the display is touched. An exception while writing therefore leaves
// the running display and the program's settings unchanged.
void TfConfigDis::btnGravarClick() {
  rtl::TIniFile ini(ArquivoDispositivo("TALVORI.INI"));
  ini.BeginUpdate();
  ini.WriteString("DIS", "MODELO", cbModelo->Text());
  ini.WriteString("DIS", "PORTA", cbPorta->Text());
  ini.WriteInteger("DIS", "INTERVALO", seIntervalo->Value());
  ini.EndUpdate();
  uf::MostraMensagem("Configurações Salvas com sucesso!", 2);
  AtivaDisplay();
}

void TfConfigDis::AtivaDisplay() {
  if (fSh == nullptr) return;
  // The program's display settings follow the dialog, as they would at the next start.
  uf::sModeloDisplay = cbModelo->Text();
  uf::sPortaDisplay = cbPorta->Text();
  uf::sIntervaloDisplay = seIntervalo->Text();
  try {
    platform::devices::TVUDaDIS& display = fSh->VUDaDIS1;
    // The display is shut down before its model, port and interval change, so that Ativar starts
    // from one complete new set.
    display.Desativar();
    display.Modelo = platform::devices::ModeloDisplay(cbModelo->Text());
    // A blank port becomes COM1, and spaces around a name are cut: " COM2 " is used as "COM2".
    display.Porta = rtl::Trim(cbPorta->Text()).empty() ? "COM1" : rtl::Trim(cbPorta->Text());
    // An interval text that is not a number counts as 200, the same default as in FormCreate.
    display.Intervalo = rtl::StrToIntDef(seIntervalo->Text(), 200);
    // When no display is configured the device stays deactivated, and the user sees just the
    // message about the saved settings.
    if (TfSh::DisplayConfigurado()) {
      display.Ativar();
      uf::MostraMensagem("Teclado de Display Ativado com sucesso!", 2);
    }
  } catch (const std::exception&) {
    // The file is already saved at this point; a failed activation is told to the user and does
    // not undo it.
    uf::MostraMensagem("Problemas na Ativação do Teclado de Display!", 2);
  }
}

// Shows its text with the settings in force. A model or port just picked in the dialog has no
// effect here until Gravar has been pressed.
void TfConfigDis::bDemoClick() {
  if (fSh != nullptr) fSh->MensagemDisplay("SEJA BEM VINDO(A)", "Quenrivosa o software completo.");
}

// Clearing is sent to an active display; otherwise the click does nothing.
void TfConfigDis::bLimparClick() {
  if (fSh != nullptr && fSh->VUDaDIS1.Ativo()) fSh->VUDaDIS1.LimparDisplay();
}

}  // namespace foundation
