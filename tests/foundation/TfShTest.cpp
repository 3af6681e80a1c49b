// The devices data module made from its three settings files: the reader on a pseudo-terminal with
// its readings reaching the screen thread and the main screen's product field, the pole display the
// operator line writes to, failures that let the start go on, the calculator dialog.
#include "foundation/TfSh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Testing.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
using testsupport::PseudoTerminal;

// A temporary root with LOJA/exec stands for the installed folders. The tests write settings files
// there, tie a COM name to a pseudo-terminal and then create TfSh, whose constructor reads the
// files and starts the devices, so files, ports and message box answers must all be ready before
// that line.
class TfShTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir();
    // Only variables that are set get saved; getenv returns null for the others, which then stay
    // unset after the suite.
    for (const char* name : {"QUENRIVOSA_ROOT", "QUENRIVOSA_BASE"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    setenv("QUENRIVOSA_ROOT", root_->Path().c_str(), 1);
    setenv("QUENRIVOSA_BASE", "LOJA", 1);
    std::filesystem::create_directories(root_->Path() / "LOJA" / "exec");
  }
  static void TearDownTestSuite() {
    // Unsetting first and restoring afterwards brings back saved values and leaves no trace of
    // variables that did not exist before.
    unsetenv("QUENRIVOSA_ROOT");
    unsetenv("QUENRIVOSA_BASE");
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    delete root_;
  }
  void SetUp() override {
    uf::ResetProgramVariables();
    test::ClearAnswers();
    // Settings from an earlier test must not reach the next one. Removing a file that is not there
    // is no error.
    for (const char* f : {"DROVALEX.INI", "SELVINT.INI", "TALVORI.INI"}) std::filesystem::remove(Exec(f));
  }
  void TearDown() override {
    uf::ResetProgramVariables();
    // An answer still queued means that an expected message box or dialog never opened.
    EXPECT_EQ(test::PendingAnswers(), 0);
  }
  static std::filesystem::path Exec(const std::string& name) { return root_->Path() / "LOJA" / "exec" / name; }
  static void Write(const std::string& name, const std::string& text) { testsupport::WriteFile(Exec(name), text); }
  // The reader's file on a pseudo-terminal under COM11.
  static void ReaderOn(const PseudoTerminal& pty, const std::string& extra = "") {
    // The port name must be mapped before TfSh opens it. Text in extra goes after the [LE] keys,
    // so it can repeat one of them or begin another section.
    platform::devices::DefinirCaminhoPorta("COM11", pty.SlavePath());
    Write("DROVALEX.INI", "[LE]\r\nMODELO=SERIAL\r\nPORTA=COM11\r\nPREFIXOAREMOVER=]C1\r\nSUFIXO=#13\r\n"
                          "EXCLUIRSUFIXO=1\r\nBAUD=9600\r\nDATA=8\r\nPARITY=0\r\nSTOP=0\r\n" + extra);
  }
  static void DisplayOn(const PseudoTerminal& pty) {
    platform::devices::DefinirCaminhoPorta("COM12", pty.SlavePath());
    Write("TALVORI.INI", "[DIS]\r\nMODELO=disgertecserial\r\nPORTA=COM12\r\n");
  }
  // Runs the event loop until the condition holds or a generous time passed.
  template <class F>
  static bool RunUntil(F condition) {
    // Readings and screen changes arrive through the event loop, so it has to run while waiting.
    // The result is the condition's value at the end, false after 20 seconds without success.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < limit) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }
  // Must be called before the code that opens the box, since a modal box blocks its caller.
  void AnswerMessage() {
    test::AnswerNextModal([this](TForm& form) {
      messages.push_back(static_cast<TFCaixaMensagem&>(form).LTexto->Caption());
      test::PressKey(form, VK_RETURN);
    });
  }

  std::vector<std::string> messages;
  static inline testsupport::TempDir* root_ = nullptr;
  static inline std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(TfShTest, SettingsOfTheThreeFiles) {
  // The model is in lower case, and the keys for hardware flow, parity and stop bits are left out.
  Write("DROVALEX.INI", "[LE]\r\nMODELO=serial\r\nPORTA=COM2\r\nSUFIXO=#13\r\nBAUD=9600\r\nDATA=8\r\nSOFTFLOW=0\r\n");
  Write("SELVINT.INI", "[TEF]\r\nBANDEIRA=4-SITEF\r\nCNPJESTABELECIMENTO=11222333000181\r\nCLIENTSITEF=S\r\n"
                       "ENDERECOIPTEF=10.0.0.9\r\n");
  Write("TALVORI.INI", "[DIS]\r\nMODELO=DISNENHUM\r\n");
  TfSh sh;  // a message box here would fail the test: none is expected
  EXPECT_EQ(uf::sModeloLeitor, "serial");
  EXPECT_FALSE(sh.VUDaLCB1.Ativo());  // only "SERIAL" exactly starts the reader
  EXPECT_EQ(uf::sPortaLeitor, "COM2");
  // No key in SELVINT.INI sets this one; "N" is its default.
  EXPECT_EQ(uf::sTefRecebimento, "N");
  EXPECT_EQ(uf::sModeloTef, "4");
  EXPECT_EQ(uf::sUsaTef, "S");
  EXPECT_EQ(uf::sCnpjEstabelecimentoTef, "11222333000181");
  EXPECT_EQ(uf::sClientSitef, "S");
  EXPECT_EQ(uf::sEnderecoIpTef, "10.0.0.9");
  EXPECT_FALSE(sh.VUDaDIS1.Ativo());
  EXPECT_EQ(sh.VUDaDIS1.Porta, "COM1");  // empty port
  EXPECT_EQ(sh.VUDaDIS1.Intervalo, 200);  // no interval

  // "D" stops the reader and "A" starts it with the settings held in the program variables at that
  // moment, which is why they can be changed between the two calls. Here "A" starts it although
  // the model is still "serial": the exact spelling matters only for the start made by the
  // constructor.
  sh.AtivaLeitor("D");
  uf::sSoftFlowLeitor = "0";
  uf::sHardFlowLeitor.clear();
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  // COM2 came from the file without a device behind it, so it is mapped before the reader is
  // started.
  platform::devices::DefinirCaminhoPorta("COM2", pty.SlavePath());
  sh.AtivaLeitor("A");
  EXPECT_TRUE(sh.VUDaLCB1.Ativo());
  EXPECT_TRUE(sh.VUDaLCB1.HardFlow);  // missing: on
  EXPECT_FALSE(sh.VUDaLCB1.SoftFlow);  // "0": off
  sh.AtivaLeitor("D");
  EXPECT_FALSE(sh.VUDaLCB1.Ativo());

  // The part before the dash is the model, so "12-OUTRO" gives "12". An empty text gives "0", and
  // only "0" means not in use. The comparison is on text, not on the number: "00" stays "00" and
  // counts as in use.
  struct Caso {
    const char* bandeira;
    const char* modelo;
    const char* usa;
  } casos[] = {{"4", "4", "S"}, {"10", "10", "S"}, {"0", "0", "N"}, {"", "0", "N"},
               {"4-SITEF", "4", "S"}, {"12-OUTRO", "12", "S"}, {"00", "00", "S"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bandeira);
    std::string modelo, usa;
    uf::InterpretaBandeira(c.bandeira, modelo, usa);
    EXPECT_EQ(modelo, c.modelo);
    EXPECT_EQ(usa, c.usa);
  }
}

// The Farmácia Popular component with the module's values, the service's settings and the search's
// boxes on the message box.
TEST_F(TfShTest, FarmaciaPopular) {
  {
    // Created with no settings file present, so these are the default values. The block ends this
    // module before the second one is made from a file.
    TfSh sh;
    EXPECT_EQ(sh.FPop.DataINI, "07/07/2009");
    EXPECT_EQ(sh.FPop.DataFIM, "07/07/2009");
    EXPECT_FALSE(sh.FPop.Homologacao);
    EXPECT_EQ(sh.FPop.PathGbs, (root_->Path() / "Trumelo/FarmaPop/").string());
    EXPECT_EQ(sh.FPop.Porta, 9443);
    // OnMensagem opens a modal box and returns only after it is closed, so the answer comes first.
    AnswerMessage();
    sh.FPop.OnMensagem("2F");
    EXPECT_EQ(messages, std::vector<std::string>{"2F"});
  }
  Write("DROVALEX.INI", "[FARMPOP]\r\nHOSTPRODUCAO=fp.exemplo\r\nHOSTHOMOLOGACAO=hfp.exemplo\r\nPORTA=9444\r\n"
                        "NAMESPACE=urn:fp\r\nARQUIVOCA=/etc/fp-ca.pem\r\nPATHGBS=C:\\Gbs\\\r\n");
  TfSh sh;
  EXPECT_EQ(sh.FPop.HostProducao, "fp.exemplo");
  EXPECT_EQ(sh.FPop.HostHomologacao, "hfp.exemplo");
  EXPECT_EQ(sh.FPop.Porta, 9444);
  EXPECT_EQ(sh.FPop.NameSpace, "urn:fp");
  EXPECT_EQ(sh.FPop.ArquivoCA, "/etc/fp-ca.pem");
  EXPECT_EQ(sh.FPop.PathGbs, (root_->Path() / "C/Gbs/").string());
  // The file has no key for the program name, so the default remains.
  EXPECT_EQ(sh.FPop.ProgramaGbs, "gbasmsb.exe");
}

TEST_F(TfShTest, ReadingsReachTheScreenThreadAndTheProductField) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  ReaderOn(pty);
  TfSh sh;
  ASSERT_TRUE(sh.VUDaLCB1.Ativo());
  std::vector<std::string> lidas;
  std::thread::id thread;
  // Keeps the thread that runs the handler, to compare it with the test's own below.
  sh.OnLeituraLeitor = [&](const std::string& codigo) {
    lidas.push_back(codigo);
    thread = std::this_thread::get_id();
  };
  // One reading is split over two writes and the second write also carries a whole other one. The
  // reader must gather bytes until the carriage return and then drop the prefix "]C1" and the
  // suffix, which gives 7891234567895 and 123.
  ASSERT_TRUE(pty.Write("]C1789"));
  ASSERT_TRUE(pty.Write("1234567895\r]C1123\r"));
  ASSERT_TRUE(RunUntil([&] { return lidas.size() == 2; }));
  EXPECT_EQ(lidas, (std::vector<std::string>{"7891234567895", "123"}));
  // The handler ran on the thread that processes events, so it may touch the screen without
  // locking.
  EXPECT_EQ(thread, std::this_thread::get_id());

  // The main screen takes the reading as typed into its product field and confirmed (shown here
  // without a database).
  TdmCon con;
  Tdma a;
  TfPrincipal principal(nullptr);
  std::vector<std::string> itens;
  // The handler clears the input itself, as an item operation has to: a handler that does not
  // leaves the text in the field. It records the typed text beside sCodigoProduto to show that
  // both hold the same code.
  principal.Operacoes.RegistraItem([&](const std::string& texto) {
    itens.push_back(texto + "|" + uf::sCodigoProduto);
    principal.LimpaEntrada();
  });
  principal.Show();
  principal.edtCodigoPro->SetFocus();
  // The form becomes active only through the event loop, so the test waits for that before it
  // sends the reading.
  RunUntil([&] { return Screen->ActiveForm() == &principal; });
  uf::sModeloLeitor = "SERIAL";
  ASSERT_TRUE(pty.Write("]C17891234567895\r"));
  ASSERT_TRUE(RunUntil([&] { return !itens.empty(); }));
  EXPECT_EQ(itens, std::vector<std::string>{"7891234567895|7891234567895"});
  EXPECT_EQ(principal.edtCodigoPro->Text(), "");
  principal.Hide();
}

TEST_F(TfShTest, AReaderThatCannotStartIsReportedAndTheStartGoesOn) {
  PseudoTerminal reader, display;
  ASSERT_TRUE(reader.Ok() && display.Ok());
  struct Caso {
    const char* nome;
    // Goes into a second [LE] block after the valid settings; each case relies on the later value
    // being the one that counts.
    std::string extra;
  } casos[] = {{"BAUD not a number", "BAUD=abc\r\n"}, {"DATA not a number", "DATA=8x\r\n"},
               {"missing port", "PORTA=COM13\r\n"}};
  // The name leads to a device path that does not exist, so opening the port fails.
  platform::devices::DefinirCaminhoPorta("COM13", "/nao/existe/ttyS12");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    messages.clear();
    ReaderOn(reader, "[LE]\r\n" + c.extra);
    DisplayOn(display);
    // Exactly one box is answered for each case, before the constructor on the next line shows it.
    AnswerMessage();
    TfSh sh;
    EXPECT_EQ(messages, std::vector<std::string>{"Leitor Serial Não Inicializado"});
    EXPECT_FALSE(sh.VUDaLCB1.Ativo());
    EXPECT_TRUE(sh.VUDaDIS1.Ativo());  // the display settings were still read and applied
  }
}

TEST_F(TfShTest, TheOperatorLineIsMirroredOnThePoleDisplay) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  DisplayOn(pty);
  TfSh sh;
  ASSERT_TRUE(sh.VUDaDIS1.Ativo());
  // The model was written in lower case in the file; unlike the reader's, its spelling does not
  // have to match in case.
  EXPECT_EQ(sh.VUDaDIS1.Modelo, platform::devices::TVUDaDISModelo::disGertecSerial);
  TfPrincipal principal(nullptr);
  uf::sModeloDisplay = "disgertecserial";
  principal.Mensagens("Caixa Livre", "Digite uma nova operação: ");
  // Each line fills 20 characters: "Caixa Livre" has 11 and gets 9 blanks, and the second text is
  // cut after "oper". The pieces are joined with + because in a single literal the C of "Caixa"
  // and the D of "Digite" would be read as further digits of the hex escape before them.
  std::string esperado = std::string("\x0C\x1Bl\x01\x01") + "Caixa Livre         " + "\x1Bl\x01\x02" +
                         "Digite uma nova oper";
  EXPECT_EQ(pty.Read(esperado.size()), esperado);
  EXPECT_EQ(principal.LbMensagens->Caption(), "Caixa Livre");
  sh.MensagemDisplay("Total", "");
  // "Total" has 5 characters and is padded with 15 blanks.
  esperado = std::string("\x0C\x1Bl\x01\x01") + "Total               ";
  EXPECT_EQ(pty.Read(esperado.size(), 300), esperado);

  // A display that goes away is switched off; the operator line goes on without it.
  pty.Close();
  // Writing to the closed terminal fails inside this call. The failure switches the display off
  // and does not reach the caller, so the caption is still set.
  principal.Mensagens("Modo de Venda", "Digite uma nova operação: ");
  EXPECT_FALSE(sh.VUDaDIS1.Ativo());
  EXPECT_EQ(principal.LbMensagens->Caption(), "Modo de Venda");
}

// No answer is queued here: unlike the reader, a display that fails to start shows no message box.
TEST_F(TfShTest, ADisplayThatCannotStartLeavesTheModuleWorking) {
  platform::devices::DefinirCaminhoPorta("COM14", "/nao/existe/ttyS13");
  Write("TALVORI.INI", "[DIS]\r\nMODELO=DISSMAKTECLADO\r\nPORTA=COM14\r\nINTERVALO=50\r\n");
  TfSh sh;
  EXPECT_FALSE(sh.VUDaDIS1.Ativo());
  // The interval is taken from the file even though the port could not be opened.
  EXPECT_EQ(sh.VUDaDIS1.Intervalo, 50);
  // With the display off the call must simply return; an exception here would fail the test.
  sh.MensagemDisplay("nada", "acontece");
}

TEST_F(TfShTest, CalculatorDialog) {
  TfSh sh;
  std::string caption, visor;
  test::AnswerNextModal([&](TForm& form) {
    caption = form.Caption();
    test::TypeText(form, "12+3");
    // Removes the 3, so the expression becomes 12+4 and Enter gives 16.
    test::PressKey(form, VK_BACK);
    test::TypeText(form, "4");
    test::PressKey(form, VK_RETURN);
    // Read while the dialog is open, before Esc closes it.
    visor = test::Find<TEdit>(form, "edtVisor").Text();
    test::PressKey(form, VK_ESCAPE);
  });
  // Esc closes the dialog both times. Execute returns true here because Enter had already worked
  // out a result, and false below, where "5*5" was never confirmed.
  EXPECT_TRUE(sh.VUDaCalculadora1.Execute());
  EXPECT_EQ(caption, "Calculadora");
  EXPECT_EQ(visor, "16");
  EXPECT_DOUBLE_EQ(sh.VUDaCalculadora1.Valor(), 16);

  test::AnswerNextModal([](TForm& form) {
    test::TypeText(form, "5*5");
    test::PressKey(form, VK_ESCAPE);
  });
  EXPECT_FALSE(sh.VUDaCalculadora1.Execute());
}

TEST_F(TfShTest, SatComponentRequestsAndLogLines) {
  TfSh sh;
  EXPECT_TRUE(sh.VUDaSAT1.ValidarNumeroSessaoResposta);
  // Set after the module was created, so the component has to ask for these values when it needs
  // them instead of keeping a copy from its start.
  uf::sCodigoAtivacao = "123456789";
  uf::sAssinaturaAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
  EXPECT_EQ(sh.VUDaSAT1.codigoDeAtivacao(), "123456789");
  EXPECT_EQ(sh.VUDaSAT1.signAC(), uf::sAssinaturaAC);
  const int sorteado = sh.VUDaSAT1.GerarnumeroSessao();
  EXPECT_GE(sorteado, 1);  // no sale has set a session: the drawn one stays
  EXPECT_LE(sorteado, 999999);
  // Once a session number is set, it is returned as it is and no number is drawn.
  uf::iNumeroSessao = 4711;
  EXPECT_EQ(sh.VUDaSAT1.GerarnumeroSessao(), 4711);

  // Its log lines and the errors no screen caught reach the main screen's log.
  TdmCon con;
  Tdma a;
  TfPrincipal principal(nullptr);
  // Log lines find the main screen through this global pointer. It is set back to null before the
  // local screen is destroyed, so it never points to a dead object.
  fPrincipal = &principal;
  sh.VUDaSAT1.DoLog("ConsultarSAT");
  principal.TrataExcecao(platform::devices::EDeviceException("Porta não definida"));
  fPrincipal = nullptr;
  EXPECT_EQ(principal.mLog->Lines(),
            (std::vector<std::string>{"ConsultarSAT", "EDeviceException - Porta não definida"}));
  EXPECT_EQ(principal.StatusBar1->PanelText(0), "0");
  EXPECT_EQ(principal.StatusBar1->PanelText(1), "0");
  EXPECT_EQ(principal.LbMensagens->Caption(), "Porta não definida");
}

// The errors no screen caught, by the start of their text: the operator line and the footer say what
// the operator can act on, any other text stands as it is; the product field is cleared and the error
// logged with its class.
TEST_F(TfShTest, TheErrorHandlerMapsTheDeviceTextsItKnows) {
  // Only the start of the text counts, with exact case: a leading blank or "timeout" in lower case
  // matches nothing. The number must match whole, so 55 is not taken as 5. Codes 9997 and 9999
  // give different texts on the operator line and in the footer.
  struct Caso {
    const char* erro;
    const char* mensagem;
    const char* rodape;
  } casos[] = {
      {"Timeout: Módulo não respondeu em 30 s", "Módulo Não Respondeu", "Módulo MFe não Respondeu"},
      {"Communication error 2: porta fechada", "Impressora sem Comunicação", "Impressora sem Comunicação"},
      {"Communication error 5: sem papel", "Impressora sem Comunicação", "Impressora sem Comunicação"},
      {"Communication error 9999: desligada", "Impressora Desligada", "Impressora sem Comunicação"},
      {"Communication error 9997:", "Impressora Desligada", "Impressora sem Comunicação"},
      {"Communication error 3: outro", "Communication error 3: outro", "Communication error 3: outro"},
      {"Communication error 55: outro", "Communication error 55: outro", "Communication error 55: outro"},
      {" Communication error 5: no meio", " Communication error 5: no meio", " Communication error 5: no meio"},
      {"timeout: módulo não respondeu", "timeout: módulo não respondeu", "timeout: módulo não respondeu"},
      {"Estoque insuficiente", "Estoque insuficiente", "Estoque insuficiente"},
  };
  TfSh sh;
  TdmCon con;
  Tdma a;
  TfPrincipal principal(nullptr);
  fPrincipal = &principal;
  std::vector<std::string> log;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.erro);
    // Filled again for every error, so the empty field checked below is the handler's work each
    // time.
    principal.edtCodigoPro->SetText("7891000100103");
    principal.TrataExcecao(platform::devices::EDeviceException(c.erro));
    EXPECT_EQ(principal.LbMensagens->Caption(), c.mensagem);
    EXPECT_EQ(principal.sbMensagensRodape->PanelText(1), c.rodape);
    EXPECT_EQ(principal.edtCodigoPro->Text(), "");
    log.push_back(std::string("EDeviceException - ") + c.erro);
  }
  fPrincipal = nullptr;
  // The log gathers one line per error in the order of the table, with the original text and not
  // the one shown to the operator.
  EXPECT_EQ(principal.mLog->Lines(), log);
}

}  // namespace
