/*
 * Sets up the barcode reader from the [LE] section of DROVALEX.INI and opens or closes it on the
 * serial line. FormCreate fills the controls, bAtivarClick switches the reader held by fSh and
 * calls Grava to save, and MudaFluxo keeps the three flow control settings in step with each
 * other. The flag preenchendo_ marks the times when code, not the user, changes the controls; the
 * handlers that would restart the reader or change its flow control test it first. Changing a line
 * setting while a serial reader is open closes it, and the button opens it again with the new
 * values.
 */
#include "foundation/TfConfigLeitorSerial.h"

#include "foundation/DialogosConfig.h"
#include "foundation/PaginaConfig.h"
#include "foundation/TfSh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;

TfConfigLeitorSerial::TfConfigLeitorSerial(TComponent* Owner) : TForm(Owner) {
  SetName("fConfigLeitorSerial");
  SetCaption("[ Configuração Leitor ] ");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 690, 260);
  TPaginaConfig p(this, this);
  cbxModelo = p.Campo<TComboBox>("cbxModelo", "Modelo", 0, 0);
  ItensLista(cbxModelo, {"SERIAL", "USB", "NENHUM"}, false);
  cbxPorta = p.Campo<TComboBox>("cbxPorta", "Porta", 0, 1);
  ItensLista(cbxPorta, {"COM1", "COM2", "COM3", "COM4", "COM5", "LPT1", "LPT2", "LPT3"}, true);
  cbxBaud = p.Campo<TComboBox>("cbxBaud", "Velocidade", 0, 2);
  ItensLista(cbxBaud, {"1200", "2400", "3600", "4800", "9600", "19200"}, true);
  edData = p.Campo<TEdit>("edData", "Bits de dados", 0, 3);
  cbxParidade = p.Campo<TComboBox>("cbxParidade", "Paridade", 0, 4);
  ItensLista(cbxParidade, {"pNone", "pOdd", "pEven", "pMark", "pSpace"}, false);
  cbxStop = p.Campo<TComboBox>("cbxStop", "Stop bits", 0, 5);
  ItensLista(cbxStop, {"s1", "s1eMeio", "s2"}, false);
  edIntervalo = p.Campo<TEdit>("edIntervalo", "Intervalo (ms)", 0, 6);
  edSufixo = p.Campo<TEdit>("edSufixo", "Sufixo", 1, 0);
  cbExcluirSufixo = p.Caixa("cbExcluirSufixo", "Excluir Sufixo", 1, 1);
  edPrefixo = p.Campo<TEdit>("edPrefixo", "Prefixo a remover", 1, 2);
  cbxHandShake = p.Campo<TComboBox>("cbxHandShake", "Handshake", 1, 3);
  ItensLista(cbxHandShake, {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"}, false);
  chbHard = p.Caixa("chbHard", "HardFlow", 1, 4);
  chbSoft = p.Caixa("chbSoft", "SoftFlow", 1, 5);
  bAtivar = p.Botao("bAtivar", "&Ativar", 1, 7, 100);
  btnCancelar = p.Botao("btnCancelar", "&Fechar", 1, 7, 100);
  btnCancelar->SetLeft(bAtivar->Left() + 110);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);

  bAtivar->OnClick = [this](TComponent*) { bAtivarClick(); };
  // A setting of the line changed while the reader is open: the button's work again.
  auto reativa = [this](TComponent*) {
    // With SERIAL selected and the reader open, bAtivarClick takes its closing branch. The new
    // value thus reaches the reader at the next press of the button, not while the line is in use.
    if (!preenchendo_ && fSh != nullptr && fSh->VUDaLCB1.Ativo()) bAtivarClick();
  };
  for (TComboBox* c : {cbxModelo, cbxPorta, cbxBaud, cbxParidade, cbxStop}) c->OnChange = reativa;
  for (TEdit* e : {edData, edSufixo, edPrefixo}) e->OnChange = reativa;
  cbExcluirSufixo->OnClick = [this](TComponent*) {
    // This option is handed to the reader at once, open or closed, without a restart.
    if (fSh != nullptr) fSh->VUDaLCB1.ExcluirSufixo = cbExcluirSufixo->Checked();
  };
  cbxHandShake->OnChange = [this](TComponent*) { cbxHandShakeChange(); };
  chbHard->OnClick = [this](TComponent*) { chbHardClick(); };
  chbSoft->OnClick = [this](TComponent*) { chbSoftClick(); };
  // The handlers are already attached when the controls are filled, which is why FormCreate raises
  // preenchendo_ first.
  FormCreate();
}

void TfConfigLeitorSerial::FormCreate() {
  preenchendo_ = true;
  // Lowers the flag when the method ends, also by an exception; left raised, it would keep the
  // handlers silent for good.
  struct Fim {
    bool& flag;
    ~Fim() { flag = false; }
  } fim{preenchendo_};
  rtl::TIniFile ini(ArquivoDispositivo("DROVALEX.INI"));
  EscolheTexto(cbxModelo, "USB");
  EscolheTexto(cbxModelo, ini.ReadString("LE", "MODELO", "USB"));
  EscolheTexto(cbxPorta, "COM1");
  EscolheTexto(cbxPorta, ini.ReadString("LE", "PORTA", "COM1"));
  EscolheTexto(cbxBaud, ini.ReadString("LE", "BAUD", "9600"));
  edData->SetText(ini.ReadString("LE", "DATA", "8"));
  edSufixo->SetText(ini.ReadString("LE", "SUFIXO", ""));
  cbExcluirSufixo->SetChecked(ini.ReadBool("LE", "EXCLUIRSUFIXO", true));
  // The first item is selected before the file's position is applied, so the list has a starting
  // choice. Parity and stop bits below are handled the same way.
  cbxHandShake->SetItemIndex(0);
  EscolheIndice(cbxHandShake, ini.ReadInteger("LE", "HANDSHAKE", 0));
  chbHard->SetChecked(ini.ReadBool("LE", "HARDFLOW", true));
  chbSoft->SetChecked(ini.ReadBool("LE", "SOFTFLOW", true));
  cbxParidade->SetItemIndex(0);
  EscolheIndice(cbxParidade, ini.ReadInteger("LE", "PARITY", 0));
  cbxStop->SetItemIndex(0);
  EscolheIndice(cbxStop, ini.ReadInteger("LE", "STOP", 0));
  edIntervalo->SetText(ini.ReadString("LE", "INTERVALO", "300"));
  edPrefixo->SetText(ini.ReadString("LE", "PREFIXOAREMOVER", ""));
  // The line's flow control as the reader has it now (set from the file at the start).
  if (fSh != nullptr) MostraFluxo();
  // The caption tells what the next press does to a serial reader, so it follows the reader's
  // state and not the file.
  bAtivar->SetCaption(fSh != nullptr && fSh->VUDaLCB1.Ativo() ? "&Desativar" : "&Ativar");
}

// Called from bAtivarClick, after a serial reader has opened or straight away for the other
// models. Lists such as HANDSHAKE, PARITY and STOP are saved by position, so "pEven" is written as
// 2 and the order of the items must stay.
void TfConfigLeitorSerial::Grava() {
  rtl::TIniFile ini(ArquivoDispositivo("DROVALEX.INI"));
  ini.BeginUpdate();
  ini.WriteString("LE", "MODELO", cbxModelo->Text());
  ini.WriteString("LE", "PORTA", cbxPorta->Text());
  // Spaces are trimmed before the conversion, so " 9600 " is saved as 9600. Text that is not a
  // number raises here, and the keys after it are not reached.
  ini.WriteInteger("LE", "BAUD", rtl::StrToInt(rtl::Trim(cbxBaud->Text())));
  ini.WriteInteger("LE", "DATA", rtl::StrToInt(rtl::Trim(edData->Text())));
  ini.WriteString("LE", "SUFIXO", edSufixo->Text());
  ini.WriteBool("LE", "EXCLUIRSUFIXO", cbExcluirSufixo->Checked());
  ini.WriteInteger("LE", "HANDSHAKE", cbxHandShake->ItemIndex());
  ini.WriteBool("LE", "HARDFLOW", chbHard->Checked());
  ini.WriteBool("LE", "SOFTFLOW", chbSoft->Checked());
  ini.WriteInteger("LE", "PARITY", cbxParidade->ItemIndex());
  ini.WriteInteger("LE", "STOP", cbxStop->ItemIndex());
  ini.WriteInteger("LE", "INTERVALO", rtl::StrToInt(rtl::Trim(edIntervalo->Text())));
  ini.WriteString("LE", "PREFIXOAREMOVER", edPrefixo->Text());
  ini.EndUpdate();
}

void TfConfigLeitorSerial::bAtivarClick() {
  // USB and NENHUM need no serial line: the choice is saved and the reader object is left alone.
  if (cbxModelo->Text() != "SERIAL") {
    bAtivar->SetCaption("&Desativar");
    Grava();
    return;
  }
  if (fSh == nullptr) return;
  platform::devices::TVUDaLCB& leitor = fSh->VUDaLCB1;
  // For SERIAL the button is a switch. An open reader is closed and nothing is saved; a closed one
  // goes on to be set up and opened.
  if (leitor.Ativo()) {
    leitor.Desativar();
    bAtivar->SetCaption("&Ativar");
    return;
  }
  leitor.Porta = cbxPorta->Text();
  leitor.Baud = rtl::StrToInt(rtl::Trim(cbxBaud->Text()));
  leitor.Data = rtl::StrToInt(rtl::Trim(edData->Text()));
  leitor.Sufixo = edSufixo->Text();
  leitor.ExcluirSufixo = cbExcluirSufixo->Checked();
  leitor.PrefixoAExcluir = edPrefixo->Text();
  // ItemIndex is -1 when nothing is selected, and max turns that into 0, the first item.
  leitor.HandShake = std::max(cbxHandShake->ItemIndex(), 0);
  leitor.HardFlow = chbHard->Checked();
  leitor.SoftFlow = chbSoft->Checked();
  leitor.Parity = std::max(cbxParidade->ItemIndex(), 0);
  leitor.Stop = std::max(cbxStop->ItemIndex(), 0);
  leitor.Ativar();
  // The file is written when the reader really opened. Settings that fail to open the port leave
  // the saved ones as they were.
  if (leitor.Ativo()) {
    bAtivar->SetCaption("&Desativar");
    Grava();
  }
}

// Runs when the user changes one of the three flow controls; mudou says which one. An open serial
// reader is closed first, then the controls' values go to the reader, AjustaFluxo settles them
// according to what changed, and MostraFluxo shows the reader's values again.
void TfConfigLeitorSerial::MudaFluxo(char mudou) {
  if (preenchendo_ || fSh == nullptr) return;
  if (fSh->VUDaLCB1.Ativo()) bAtivarClick();
  platform::devices::TVUDaLCB& leitor = fSh->VUDaLCB1;
  leitor.HandShake = std::max(cbxHandShake->ItemIndex(), 0);
  leitor.HardFlow = chbHard->Checked();
  leitor.SoftFlow = chbSoft->Checked();
  AjustaFluxo(mudou, leitor.HandShake, leitor.HardFlow, leitor.SoftFlow);
  MostraFluxo();
}

// The letters tell AjustaFluxo the source of the change: H for the handshake list, F for HardFlow,
// S for SoftFlow.
void TfConfigLeitorSerial::cbxHandShakeChange() { MudaFluxo('H'); }
void TfConfigLeitorSerial::chbHardClick() { MudaFluxo('F'); }
void TfConfigLeitorSerial::chbSoftClick() { MudaFluxo('S'); }

// Needs fSh, which both callers check beforehand. The flag is raised so that setting the controls
// does not start MudaFluxo again.
void TfConfigLeitorSerial::MostraFluxo() {
  const bool antes = preenchendo_;
  preenchendo_ = true;
  const platform::devices::TVUDaLCB& leitor = fSh->VUDaLCB1;
  cbxHandShake->SetItemIndex(leitor.HandShake);
  chbHard->SetChecked(leitor.HardFlow);
  chbSoft->SetChecked(leitor.SoftFlow);
  // Puts back the earlier value instead of false: FormCreate calls this with the flag already
  // raised and still needs it raised afterwards.
  preenchendo_ = antes;
}

}  // namespace foundation
