/*
 * Builds the serial port dialog in code and keeps its controls and Device in step. FormShow loads
 * Device's port and parameter text into the controls; after that each change runs Aplica, which
 * rebuilds the whole parameter text and stores it with the port. Both methods set preenchendo_
 * while code is filling controls, so that change events raised meanwhile write nothing back.
 * Cancel undoes nothing in Device, so the caller must look at the modal result before using its
 * values.
 */
#include "foundation/TfrConfiguraSerialSat.h"

#include "foundation/DialogosConfig.h"
#include "foundation/PaginaConfig.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace devices = platform::devices;

namespace {
// A letter's position is the item index in cbxParity, when loading and when writing, so both lists
// must keep the same order.
const char* const kParidades = "NOEMS";
// Same order as cbxHandShaking's items; FormShow also relies on 1 being the soft and 2 the hard
// handshake.
const char* const kHandshakes[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
}  // namespace

TfrConfiguraSerialSat::TfrConfiguraSerialSat(TComponent* Owner) : TForm(Owner) {
  SetName("frConfiguraSerialSat");
  SetCaption("Porta Serial");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 360, 300);
  TPaginaConfig p(this, this);
  cbxPorta = p.Campo<TComboBox>("cbxPorta", "Porta", 0, 0);
  ItensLista(cbxPorta, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}, true);
  // The speeds this system's serial lines take.
  cbxBaud = p.Campo<TComboBox>("cbxBaud", "Velocidade", 0, 1);
  ItensLista(cbxBaud, {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, false);
  cbxDataBits = p.Campo<TComboBox>("cbxDataBits", "Bits de dados", 0, 2);
  ItensLista(cbxDataBits, {"5", "6", "7", "8"}, false);
  cbxParity = p.Campo<TComboBox>("cbxParity", "Paridade", 0, 3);
  ItensLista(cbxParity, {"None", "Odd", "Even", "Mark", "Space"}, false);
  cbxStopBits = p.Campo<TComboBox>("cbxStopBits", "Stop bits", 0, 4);
  ItensLista(cbxStopBits, {"1", "1,5", "2"}, false);
  cbxHandShaking = p.Campo<TComboBox>("cbxHandShaking", "Handshaking", 0, 5);
  ItensLista(cbxHandShaking, {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}, false);
  chHardFlow = p.Caixa("chHardFlow", "HardFlow", 0, 6);
  chSoftFlow = p.Caixa("chSoftFlow", "SoftFlow", 0, 7);
  chSoftFlow->SetLeft(120);
  chSoftFlow->SetTop(chHardFlow->Top());
  btnOK = p.Botao("btnOK", "&OK", 0, 8, 90);
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnCancelar = p.Botao("btnCancelar", "Cancelar", 0, 8, 90);
  btnCancelar->SetLeft(110);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);

  // These five call Aplica with 0, which leaves the handshake and flow switches alone; the three
  // below pass a letter naming the control that moved.
  for (TComboBox* c : {cbxPorta, cbxBaud, cbxDataBits, cbxParity, cbxStopBits})
    c->OnChange = [this](TComponent*) { Aplica(); };
  cbxHandShaking->OnChange = [this](TComponent*) { Aplica('H'); };
  chHardFlow->OnClick = [this](TComponent*) { Aplica('F'); };
  chSoftFlow->OnClick = [this](TComponent*) { Aplica('S'); };
  OnShow = [this](TComponent*) { FormShow(); };
}

void TfrConfiguraSerialSat::FormShow() {
  preenchendo_ = true;
  // Lowers the flag on every way out, exceptions included; left raised, it would make Aplica
  // ignore the user's changes.
  struct Fim {
    bool& flag;
    ~Fim() { flag = false; }
  } fim{preenchendo_};
  devices::TVUDaSerialParams p;
  try {
    p = devices::LerParamsSerial(Device.ParamsString());
  } catch (const devices::EDeviceException&) {
    // The line's defaults.
  }
  EscolheTexto(cbxPorta, Device.Porta());
  EscolheTexto(cbxBaud, std::to_string(p.Baud));
  EscolheTexto(cbxDataBits, std::to_string(p.Data));
  // 'E' is found at 2, "Even"; a letter not in the list becomes -1, no selection, which Aplica
  // later writes as N.
  cbxParity->SetItemIndex(static_cast<int>(std::string(kParidades).find(p.Parity)));
  cbxStopBits->SetItemIndex(p.Stop == 2 ? 2 : 0);
  int handshake = 0;
  for (int i = 0; i < 4; ++i)
    if (p.Handshake == kHandshakes[i]) handshake = i;
  cbxHandShaking->SetItemIndex(handshake);
  chHardFlow->SetChecked(p.HardFlow || handshake == 2);
  chSoftFlow->SetChecked(p.SoftFlow || handshake == 1);
}

void TfrConfiguraSerialSat::Aplica(char mudou) {
  if (preenchendo_) return;
  int handshake = std::max(cbxHandShaking->ItemIndex(), 0);
  bool hard = chHardFlow->Checked(), soft = chSoftFlow->Checked();
  if (mudou != 0) {
    AjustaFluxo(mudou, handshake, hard, soft);
    preenchendo_ = true;
    cbxHandShaking->SetItemIndex(handshake);
    chHardFlow->SetChecked(hard);
    chSoftFlow->SetChecked(soft);
    preenchendo_ = false;
  }
  const int paridade = std::max(cbxParity->ItemIndex(), 0);
  // One and a half stop bits are two on this system's lines.
  const std::string stop = cbxStopBits->ItemIndex() > 0 ? "2" : "1";
  // For example "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=RTS/CTS HARDFLOW=ON"; a switch that is
  // off is left out.
  std::string params = "BAUD=" + cbxBaud->Text() + " DATA=" + cbxDataBits->Text() + " PARITY=" +
                       std::string(1, kParidades[paridade]) + " STOP=" + stop + " HANDSHAKE=" + kHandshakes[handshake];
  if (hard) params += " HARDFLOW=ON";
  if (soft) params += " SOFTFLOW=ON";
  Device.SetPorta(platform::rtl::Trim(cbxPorta->Text()));
  Device.SetParamsString(params);
}

}  // namespace foundation
