/*
 * Edits the serial settings of the scale held in the [BAL] section of Grambel.ini. The constructor
 * builds the lists and then calls FormCreate, which sets defaults and lays the file's values over
 * them; btnGravarClick writes the controls back under the same keys. Some keys hold the chosen
 * text and others the position in the list, so reading and writing have to agree key by key. No
 * scale is touched from here.
 */
#include "foundation/TfConfigBal.h"

#include "foundation/DialogosConfig.h"
#include "foundation/PaginaConfig.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/IniFiles.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;

TfConfigBal::TfConfigBal(TComponent* Owner) : TForm(Owner) {
  SetName("fConfigBal");
  SetCaption("Configuração Balança");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 360, 300);
  TPaginaConfig p(this, this);
  cbModelo = p.Campo<TComboBox>("cbModelo", "Modelo", 0, 0);
  ItensLista(cbModelo, {"NENHUMA", "FILIZOLA", "TOLEDO", "TOLEDO2180", "URANO", "LUCASTEC", "MAGNA", "DIGITRON",
                        "MAGELLAN", "URANOPOP", "LIDER"}, false);
  cbPorta = p.Campo<TComboBox>("cbPorta", "Porta", 0, 1);
  ItensLista(cbPorta, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}, true);
  cbBaudRate = p.Campo<TComboBox>("cbBaudRate", "Velocidade", 0, 2);
  ItensLista(cbBaudRate, {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                          "57600"}, false);
  cbParidade = p.Campo<TComboBox>("cbParidade", "Paridade", 0, 3);
  // PARITY stores the position, not the word: "even" is saved as 2. Reordering the items, or
  // inserting one before the end, would change the meaning of files already saved. The same holds
  // for the handshaking and stop bits lists.
  ItensLista(cbParidade, {"none", "odd", "even", "mark", "space"}, false);
  cbHandShaking = p.Campo<TComboBox>("cbHandShaking", "Handshaking", 0, 4);
  ItensLista(cbHandShaking, {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}, false);
  cbDataBits = p.Campo<TComboBox>("cbDataBits", "Bits de dados", 0, 5);
  ItensLista(cbDataBits, {"5", "6", "7", "8"}, false);
  cbStopBits = p.Campo<TComboBox>("cbStopBits", "Stop bits", 0, 6);
  ItensLista(cbStopBits, {"s1", "s1,5", "s2", ""}, false);
  cbFormulaPrecoEtiqueta = p.Campo<TComboBox>("cbFormulaPrecoEtiqueta", "Fórmula da etiqueta", 0, 7);
  ItensLista(cbFormulaPrecoEtiqueta, {"1", "2", "3"}, false);
  // Both buttons are made with the same position (0, 8), so the left edges set afterwards are what
  // keeps them side by side.
  btnGravar = p.Botao("btnGravar", "&Gravar", 0, 8, 100);
  btnGravar->SetLeft(140);
  btnCancelar = p.Botao("btnCancelar", "&Fechar", 0, 8, 100);
  btnCancelar->SetLeft(250);
  btnCancelar->SetModalResult(mrCancel);
  btnCancelar->SetCancel(true);
  btnGravar->OnClick = [this](TComponent*) { btnGravarClick(); };
  // Comes last because it fills the controls created above.
  FormCreate();
}

// The defaults are set first since the text then in each control is passed as the fallback for its
// key. With no BAUDRATE in the file, ReadString returns the "9600" already chosen and the
// selection stays. The three position keys fall back to 0, the first item.
void TfConfigBal::FormCreate() {
  EscolheTexto(cbModelo, "NENHUMA");
  cbPorta->SetText("COM1");
  EscolheTexto(cbBaudRate, "9600");
  EscolheIndice(cbParidade, 0);
  EscolheIndice(cbHandShaking, 0);
  EscolheTexto(cbDataBits, "8");
  EscolheIndice(cbStopBits, 0);
  EscolheTexto(cbFormulaPrecoEtiqueta, "1");
  rtl::TIniFile ini(ArquivoDispositivo("Grambel.ini"));
  EscolheTexto(cbModelo, ini.ReadString("BAL", "MODELO", cbModelo->Text()));
  EscolheTexto(cbPorta, ini.ReadString("BAL", "PORTA", cbPorta->Text()));
  EscolheTexto(cbBaudRate, ini.ReadString("BAL", "BAUDRATE", cbBaudRate->Text()));
  EscolheIndice(cbParidade, ini.ReadInteger("BAL", "PARITY", 0));
  EscolheIndice(cbHandShaking, ini.ReadInteger("BAL", "HANDSHAKING", 0));
  EscolheTexto(cbDataBits, ini.ReadString("BAL", "DATABITS", cbDataBits->Text()));
  EscolheIndice(cbStopBits, ini.ReadInteger("BAL", "STOPBITS", 0));
  EscolheTexto(cbFormulaPrecoEtiqueta, ini.ReadString("BAL", "FORMULAPRECOETIQUETA", cbFormulaPrecoEtiqueta->Text()));
}

// Writes the eight keys that FormCreate reads. The button has no modal result, so the dialog stays
// open after saving until it is closed with Fechar.
void TfConfigBal::btnGravarClick() {
  rtl::TIniFile ini(ArquivoDispositivo("Grambel.ini"));
  ini.BeginUpdate();
  ini.WriteString("BAL", "MODELO", cbModelo->Text());
  ini.WriteString("BAL", "PORTA", cbPorta->Text());
  ini.WriteString("BAL", "BAUDRATE", cbBaudRate->Text());
  ini.WriteInteger("BAL", "PARITY", cbParidade->ItemIndex());
  ini.WriteInteger("BAL", "HANDSHAKING", cbHandShaking->ItemIndex());
  ini.WriteString("BAL", "DATABITS", cbDataBits->Text());
  ini.WriteInteger("BAL", "STOPBITS", cbStopBits->ItemIndex());
  ini.WriteString("BAL", "FORMULAPRECOETIQUETA", cbFormulaPrecoEtiqueta->Text());
  ini.EndUpdate();
  // Reached after EndUpdate, so an exception while writing skips the message.
  uFuncoes::MostraMensagem("Configurações Salvas com sucesso!", 2);
}

}  // namespace foundation
