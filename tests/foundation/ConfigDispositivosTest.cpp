// The device settings dialogs: their files written and read back, the TEF dialog's two files and
// the end of the program only after both were written, the reader dialog on a pseudo-terminal, the
// display applied at once on one, and the serial port dialog of the receipt printer.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/TfConfigBal.h"
#include "foundation/TfConfigDis.h"
#include "foundation/TfConfigLeitorSerial.h"
#include "foundation/TfPreConfigECF.h"
#include "foundation/TfrConfiguraSerialSat.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/IniFiles.h"
#include "tests/foundation/ConfiguracaoTeste.h"
#include "tests/support/PseudoTerminal.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace fs = std::filesystem;
using testsupport::PseudoTerminal;

// Starts each test without the five settings files and stops both serial devices at its end. The
// dialogs under test write to the program's folder and act on the shared devices reached through
// sh_, so leftovers of either kind would leak into the next test.
class ConfigDispositivosTest : public testsupport::ConfiguracaoTeste {
 protected:
  void SetUp() override {
    // Removed before the base set-up so that nothing it runs can read an earlier test's settings.
    // remove_all also clears a directory, which the TEF test leaves under the name CliSiTef.INI.
    for (const char* f : {"Grambel.ini", "TALVORI.INI", "SELVINT.INI", "CliSiTef.INI", "DROVALEX.INI"})
      fs::remove_all(Exec(f));
    ConfiguracaoTeste::SetUp();
  }
  void TearDown() override {
    // The pseudo-terminals are locals of the test bodies and are gone by now, so a port still open
    // has lost its other end and is closed before the base tears down.
    sh_->VUDaLCB1.Desativar();
    sh_->VUDaDIS1.Desativar();
    ConfiguracaoTeste::TearDown();
  }
  // Tells a missing key from one written empty: the first gives "<ausente>", the second "". The
  // checks that expect an empty PORTA or ARQREQ depend on this difference.
  std::string Chave(const char* arquivo, const char* secao, const char* chave) {
    platform::rtl::TIniFile ini(Exec(arquivo).string());
    return ini.ValueExists(secao, chave) ? ini.ReadString(secao, chave, "") : "<ausente>";
  }
  // Answers the next message box and keeps its text.
  void Mensagem() {
    // Has to be called before the action that opens the box, once for each box expected, since a
    // modal box holds up the test until it is answered.
    test::AnswerNextModal([this](TForm& form) {
      messages.push_back(static_cast<TFCaixaMensagem&>(form).LTexto->Caption());
      test::PressKey(form, VK_RETURN);
    });
  }
};

TEST_F(ConfigDispositivosTest, TheScaleDialogWritesItsChoicesAndShowsThemAgain) {
  {
    // The block destroys this dialog before the next one is built, so the values shown later can
    // only come from the file.
    TfConfigBal d(nullptr);
    EXPECT_EQ(d.cbModelo->Text(), "NENHUMA");
    EXPECT_EQ(d.cbPorta->Text(), "COM1");
    EXPECT_EQ(d.cbBaudRate->Text(), "9600");
    EXPECT_EQ(d.cbDataBits->Text(), "8");
    EXPECT_EQ(d.cbFormulaPrecoEtiqueta->Text(), "1");
    d.cbModelo->SetText("TOLEDO");
    d.cbPorta->SetText("COM3");
    d.cbBaudRate->SetText("19200");
    // Parity, handshake and stop bits are stored as the position in their list, so index 2 is
    // written as "2"; the other choices are stored as their text.
    d.cbParidade->SetItemIndex(2);
    d.cbHandShaking->SetItemIndex(2);
    d.cbDataBits->SetText("7");
    d.cbStopBits->SetItemIndex(2);
    d.cbFormulaPrecoEtiqueta->SetText("3");
    Mensagem();
    d.btnGravarClick();
  }
  EXPECT_EQ(messages, std::vector<std::string>{"Configurações Salvas com sucesso!"});
  for (auto [chave, valor] : {std::pair{"MODELO", "TOLEDO"}, {"PORTA", "COM3"}, {"BAUDRATE", "19200"},
                              {"PARITY", "2"}, {"HANDSHAKING", "2"}, {"DATABITS", "7"}, {"STOPBITS", "2"},
                              {"FORMULAPRECOETIQUETA", "3"}})
    EXPECT_EQ(Chave("Grambel.ini", "BAL", chave), valor) << chave;
  TfConfigBal d(nullptr);
  EXPECT_EQ(d.cbModelo->Text(), "TOLEDO");
  EXPECT_EQ(d.cbParidade->ItemIndex(), 2);
  EXPECT_EQ(d.cbStopBits->ItemIndex(), 2);
  // What the program reads at its start.
  uf::ReadGrambelIni(Exec("").string());
  EXPECT_EQ(uf::sModeloBalanca, "TOLEDO");

  // A model no choice has leaves the shown default.
  testsupport::WriteFile(Exec("Grambel.ini"), "[BAL]\r\nMODELO=XPTO\r\nPARITY=9\r\n");
  TfConfigBal outro(nullptr);
  EXPECT_EQ(outro.cbModelo->Text(), "NENHUMA");
  // PARITY=9 lies outside the list and falls back to the first entry, index 0.
  EXPECT_EQ(outro.cbParidade->ItemIndex(), 0);
}

TEST_F(ConfigDispositivosTest, TheDisplayDialogAppliesItsSettingsAtOnce) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  // Gives the port name COM1 the path of the pseudo-terminal, so what the display is sent can be
  // read from the other end.
  platform::devices::DefinirCaminhoPorta("COM1", pty.SlavePath());
  {
    TfConfigDis d(nullptr);
    EXPECT_EQ(d.cbModelo->Text(), "disNenhum");
    EXPECT_EQ(d.seIntervalo->Value(), 200);
    d.cbModelo->SetText("disGertecSerial");
    // An empty port: the display uses COM1, the file keeps it empty.
    d.cbPorta->SetText("");
    d.seIntervalo->SetValue(300);
    // Saving and activating each show a box during the one click, so both answers are queued
    // first.
    Mensagem();
    Mensagem();
    d.btnGravarClick();
    EXPECT_TRUE(sh_->VUDaDIS1.Ativo());
    // Discards what the activation sent, so the next read holds what the demo wrote.
    pty.Read(4096, 200);
    d.bDemoClick();
    const std::string escrito = pty.Read(64, 2000);
    EXPECT_NE(escrito.find("SEJA BEM VINDO(A)"), std::string::npos) << escrito;
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Configurações Salvas com sucesso!",
                                                "Teclado de Display Ativado com sucesso!"}));
  EXPECT_EQ(Chave("TALVORI.INI", "DIS", "PORTA"), "");
  EXPECT_EQ(Chave("TALVORI.INI", "DIS", "INTERVALO"), "300");
  TfConfigDis d(nullptr);
  EXPECT_EQ(d.cbModelo->Text(), "disGertecSerial");

  // A port that is not there: told, nothing active.
  messages.clear();
  // The path lies in the test's own folder and names nothing, so opening COM4 fails on any
  // machine.
  platform::devices::DefinirCaminhoPorta("COM4", (root_->Path() / "nao-existe").string());
  d.cbPorta->SetText("COM4");
  Mensagem();
  Mensagem();
  d.btnGravarClick();
  EXPECT_FALSE(sh_->VUDaDIS1.Ativo());
  // The saved notice comes first and the result of the activation last, so the last message is the
  // one that tells.
  EXPECT_EQ(messages.back(), "Problemas na Ativação do Teclado de Display!");
}

TEST_F(ConfigDispositivosTest, TheTefDialogWritesBothFilesAndOnlyThenEndsTheProgram) {
  // The file starts with a setting that the dialog does not edit; it must still read "7;8" after
  // the save, which shows that the dialog changes keys in place and does not replace the file.
  testsupport::WriteFile(Exec("CliSiTef.INI"), "[Geral]\r\nTransacoesAdicionaisHabilitadas=7;8\r\n");
  Login({{"1", 0}, {"1234", 0}});
  // Closed without saving: the program goes on.
  test::AnswerNextModal([](TForm& form) { dynamic_cast<TfPreConfigECF&>(form).btnCancelar->Click(); });
  // Typing 904* into the product code field and interpreting it is the operator's way into this
  // dialog.
  principal->edtCodigoPro->SetText("904*");
  principal->InterpretaOperacao();
  EXPECT_FALSE(Application->Terminated());
  test::AnswerNextModal([this](TForm& form) {
    auto& d = dynamic_cast<TfPreConfigECF&>(form);
    // A fresh terminal: nothing set, no manager, every S/N "N".
    EXPECT_EQ(d.cbBandeira->Text(), "0-NENHUMA");
    for (TComboBox* l : {d.cbTEFRecebimento, d.cbClientSitef, d.cbViaClienteReduzida}) EXPECT_EQ(l->Text(), "N");
    EXPECT_EQ(d.edArqReq->Text(), "");
    EXPECT_EQ(d.cbPortaPinPad->Text(), "07");
    d.cbBandeira->SetItemIndex(10);
    d.cbViaClienteReduzida->SetText("S");
    d.cbPortaPinPad->SetText("03");
    d.edCNPJEstabelecimento->SetText("11222333000181");
    // The saved notice opens while the dialog is still up, so its answer is queued from inside the
    // dialog's own answer.
    Mensagem();
    d.btnGravar->Click();
    // Saving leaves the dialog open; this click closes it, and having saved before is what
    // separates it from the cancelled run above.
    d.btnCancelar->Click();
  });
  // Two notices follow, one answered from here and one from inside the dialog. Both answers do the
  // same, so it does not matter which box takes which.
  Mensagem();
  principal->edtCodigoPro->SetText("904*");
  principal->InterpretaOperacao();
  EXPECT_EQ(messages, (std::vector<std::string>{"Configurações Salvas com sucesso!",
                                                "Para gravação correta, o sistema será encerrado!"}));
  EXPECT_TRUE(Application->Terminated());
  // The flag belongs to the application and not to the fixture, so left set it would make later
  // tests see a program that is ending.
  Application->TEST_ResetTerminated();
  EXPECT_EQ(Chave("SELVINT.INI", "TEF", "BANDEIRA"), "10");
  EXPECT_EQ(Chave("SELVINT.INI", "TEF", "VIACLIENTEREDUZIDA"), "S");
  EXPECT_EQ(Chave("SELVINT.INI", "TEF", "TEFR"), "N");
  EXPECT_EQ(Chave("SELVINT.INI", "TEF", "ARQREQ"), "");
  EXPECT_EQ(Chave("CliSiTef.INI", "PinPadCompartilhado", "Porta"), "03");
  EXPECT_EQ(Chave("CliSiTef.INI", "Geral", "TransacoesAdicionaisHabilitadas"), "7;8");
  // The next start takes them.
  uf::ReadSelvintIni(Exec("").string());
  EXPECT_EQ(uf::sModeloTef, "10");
  EXPECT_EQ(uf::sViaClienteReduzida, "S");

  // The library's file cannot be written: no success, the program goes on.
  fs::remove(Exec("CliSiTef.INI"));
  // A directory in the file's place makes the write fail whatever rights the tests run with.
  fs::create_directory(Exec("CliSiTef.INI"));
  messages.clear();
  // Cleared so that the check below can tell whether the failed save set it.
  uf::iRetorno = 0;
  TfPreConfigECF d(nullptr);
  EXPECT_THROW(d.btnGravarClick(), platform::rtl::EInOutError);
  EXPECT_EQ(uf::iRetorno, 0);
  // No answer was queued, because the exception must leave before any notice is shown.
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigDispositivosTest, TheReaderDialogWritesItsFileAndOpensASerialReader) {
  // Another model than SERIAL: the file is written and no port is opened.
  {
    TfConfigLeitorSerial d(nullptr);
    EXPECT_EQ(d.cbxModelo->Text(), "USB");
    EXPECT_EQ(d.edIntervalo->Text(), "300");
    d.cbxParidade->SetItemIndex(2);
    d.cbxPorta->SetText("COM9");
    d.bAtivarClick();
    EXPECT_FALSE(sh_->VUDaLCB1.Ativo());
    // The button's caption follows the press and not the port: it offers to deactivate although no
    // reader was opened.
    EXPECT_EQ(d.bAtivar->Caption(), "&Desativar");
  }
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "MODELO"), "USB");
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "PARITY"), "2");
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "EXCLUIRSUFIXO"), "1");
  {
    TfConfigLeitorSerial d(nullptr);
    // The file holds the position "2", and the dialog turns it back into the entry pEven.
    EXPECT_EQ(d.cbxParidade->Text(), "pEven");
  }
  uf::ReadDrovalexIni(Exec("").string());
  EXPECT_EQ(uf::sParidadeLeitor, "2");

  // SERIAL on a pseudo-terminal: opened, then written; pressed again: closed, nothing written.
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  platform::devices::DefinirCaminhoPorta("COM11", pty.SlavePath());
  TfConfigLeitorSerial d(nullptr);
  d.cbxModelo->SetText("SERIAL");
  d.cbxPorta->SetText("COM11");
  // Text that is no number stops the press at the conversion, before the port is opened and before
  // the file is written, so MODELO is still the USB of the first dialog.
  d.cbxBaud->SetText("abc");
  EXPECT_THROW(d.bAtivarClick(), platform::rtl::EConvertError);
  EXPECT_FALSE(sh_->VUDaLCB1.Ativo());
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "MODELO"), "USB");
  d.cbxBaud->SetText("19200");
  d.bAtivarClick();
  EXPECT_TRUE(sh_->VUDaLCB1.Ativo());
  EXPECT_EQ(sh_->VUDaLCB1.Baud, 19200);
  // Parity was not touched in this dialog; the 2 was loaded from the file that the first one
  // wrote.
  EXPECT_EQ(sh_->VUDaLCB1.Parity, 2);
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "MODELO"), "SERIAL");
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "BAUD"), "19200");
  // The handshake chosen while open: the reader stops, and the flow switches follow it.
  d.cbxHandShake->SetItemIndex(2);
  EXPECT_FALSE(sh_->VUDaLCB1.Ativo());
  EXPECT_EQ(sh_->VUDaLCB1.HandShake, 2);
  // Index 2 is the hardware handshake, so the hard switch goes on and the soft one off.
  EXPECT_TRUE(d.chbHard->Checked());
  EXPECT_FALSE(d.chbSoft->Checked());
  // The change of handshake had already stopped the reader, so this press opens it again.
  d.bAtivarClick();
  ASSERT_TRUE(sh_->VUDaLCB1.Ativo());
  // The marker replaces the saved settings while the reader is open. If the closing press wrote
  // the file, MODELO would read SERIAL again.
  testsupport::WriteFile(Exec("DROVALEX.INI"), "[LE]\r\nMODELO=marcador\r\n");
  d.bAtivarClick();
  EXPECT_FALSE(sh_->VUDaLCB1.Ativo());
  EXPECT_EQ(d.bAtivar->Caption(), "&Ativar");
  EXPECT_EQ(Chave("DROVALEX.INI", "LE", "MODELO"), "marcador");
}

TEST_F(ConfigDispositivosTest, TheSerialPortDialogEditsThePrintersLine) {
  TfPrincipal& f = *principal;
  f.cbxPorta->SetText("COM2");
  // The dialog takes its port from the tab's field and the line settings from this string, where N
  // is shown as None.
  f.VUDaPosPrinter1->Device().SetParamsString("BAUD=9600 DATA=8 PARITY=N STOP=1");
  test::AnswerNextModal([](TForm& form) {
    auto& d = dynamic_cast<TfrConfiguraSerialSat&>(form);
    EXPECT_EQ(d.cbxPorta->Text(), "COM2");
    EXPECT_EQ(d.cbxBaud->Text(), "9600");
    EXPECT_EQ(d.cbxParity->Text(), "None");
    d.cbxBaud->SetText("19200");
    // The positions turn into line values: parity 2 becomes E, stop bits 1 becomes 2, and
    // handshake 2 becomes RTS/CTS with hardware flow on.
    d.cbxParity->SetItemIndex(2);
    d.cbxStopBits->SetItemIndex(1);
    d.cbxHandShaking->SetItemIndex(2);
    // The flow switches follow the handshake.
    EXPECT_TRUE(d.chHardFlow->Checked());
    d.cbxPorta->SetText("COM5");
    d.btnOK->Click();
  });
  f.btSerialClick();
  EXPECT_EQ(f.cbxPorta->Text(), "COM5");
  // The string is parsed before it is compared, so the test does not depend on the order or
  // spelling of its parts.
  const auto p = platform::devices::LerParamsSerial(f.VUDaPosPrinter1->Device().ParamsString());
  EXPECT_EQ(p.Baud, 19200);
  EXPECT_EQ(p.Parity, 'E');
  EXPECT_EQ(p.Stop, 2);
  EXPECT_EQ(p.Handshake, "RTS/CTS");
  EXPECT_TRUE(p.HardFlow);

  // Cancelled: nothing changes.
  test::AnswerNextModal([](TForm& form) { dynamic_cast<TfrConfiguraSerialSat&>(form).btnCancelar->Click(); });
  // The port still reads COM5, the value accepted in the first round.
  f.btSerialClick();
  EXPECT_EQ(f.cbxPorta->Text(), "COM5");
}

}  // namespace
