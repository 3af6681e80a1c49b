// The start of the program on a real embedded database: the modules in order, the first show of
// the main screen with its connection rules and fall-back, the second instance, the close.
#include "app/Inicio.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checkout/TForm4.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/os/Network.h"
#include "platform/os/SingleInstance.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/SessionEnd.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ReadOnly.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::vcl;
using foundation::fPrincipal;
namespace uf = foundation::uFuncoes;
namespace rtl = platform::rtl;

// The fixture hands this to TfPrincipal::Rede, so the screen doesn't depend on the test machine's
// network. The address is compared literally in the main form's caption; internet stays true
// throughout these tests.
class FakeNetwork : public platform::os::Network {
 public:
  std::string HostName() override { return "caixa01"; }
  std::string IPv4Address() override { return "10.0.0.5"; }
  bool InternetConnected() override { return internet; }
  bool internet = true;
};

// The form must hold a component of that name and it must be a TLabel: the cast is to a reference,
// so another type throws std::bad_cast instead of giving null.
std::string Label(TForm& form, const char* name) {
  return dynamic_cast<TLabel&>(*form.FindComponent(name)).Caption();
}

// Answers the next message box with Enter and keeps its text.
void AnswerMessage(std::vector<std::string>& shown) {
  // One call answers one box, so a test queues as many as it expects, before the step that opens
  // them. The text sits in a different label in a standard dialog than in the program's own box.
  // The vector is captured by reference and must outlive the answer.
  test::AnswerNextModal([&shown](TForm& form) {
    shown.push_back(Label(form, form.IsStandardDialog() ? "Message" : "LTexto"));
    test::PressKey(form, VK_RETURN);
  });
}

// The folder tree and the database are made once and shared by all tests here, while modules,
// program variables and fakes are new for each test. A test that leaves rows in the database or
// files under exec therefore changes the start of the tests after it, which is why they clean up
// behind themselves.
class Inicio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir();
    // Settings spell paths as c:\Quenrivosa\..., and this root is where they land:
    // c:\Quenrivosa\LOJA\Banco becomes LOJA/Banco below the temporary folder. The messages checked
    // further down show the translated path.
    setenv("QUENRIVOSA_ROOT", root_->Path().c_str(), 1);
    setenv("QUENRIVOSA_BASE", "LOJA", 1);
    // Instance locks of this process only: other test processes run at the same time.
    std::filesystem::create_directories(root_->Path() / "run");
    // A runtime directory named by XDG_RUNTIME_DIR must be accessible to its owner alone.
    std::filesystem::permissions(root_->Path() / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root_->Path() / "run").c_str(), 1);
    testsupport::UsePrivateFirebirdEnvironment();
    std::filesystem::create_directories(root_->Path() / "LOJA" / "Banco");
    std::filesystem::create_directories(root_->Path() / "LOJA" / "Dados");
    std::filesystem::create_directories(root_->Path() / "LOJA" / "exec");
    // The one good database of the suite. Cases that need a damaged or read-only file work on
    // copies of it, so it stays usable for later tests.
    testsupport::CreateDatabase(root_->Path() / "LOJA" / "Banco" / "CENTRAL.FDB");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  // Undoes what an earlier test may have left in process-wide state, then puts the fakes in place
  // before a test creates the modules: the start sets the clock and shows the network address.
  void SetUp() override {
    test::ClearAnswers();
    Application->TEST_ResetTerminated();
    uf::ResetProgramVariables();
    foundation::TfPrincipal::Relogio = &clock_;
    foundation::TfPrincipal::Rede = &network_;
    // The presence of this file changes how the start reads the passwords, so each test begins
    // without it; removing a missing file is no error.
    std::filesystem::remove(Exec("kelvask.DLL"));
  }
  // The modules go first, while the fakes they use still exist; the two pointers are cleared next
  // because clock_ and network_ die with the fixture. LiberaModulos also runs here after tests
  // that already freed the modules or never created them, so it has to accept that.
  void TearDown() override {
    app::LiberaModulos();
    foundation::TfPrincipal::Relogio = nullptr;
    foundation::TfPrincipal::Rede = nullptr;
    Application->TEST_ResetTerminated();
    // An answer left over means that a box the test expected never opened.
    EXPECT_EQ(test::PendingAnswers(), 0);
  }
  static std::filesystem::path Exec(const std::string& name) { return root_->Path() / "LOJA" / "exec" / name; }
  // The keys are written even when a value is empty, so an empty conexao2 gives a CONEXAO2 line
  // without a value, not a missing key. The tests below expect the fall-back to be allowed by SIM
  // in capitals and refused for sim, NAO or nothing.
  static void WriteEndereco(const std::string& conexao1, const std::string& conexao2, const std::string& atualiza) {
    testsupport::WriteFile(Exec("Endereco.ini"), "[BD]\r\nCONEXAO1=" + conexao1 + "\r\nCONEXAO2=" + conexao2 +
                                                     "\r\n[PSW]\r\nATUALIZAPDV=" + atualiza + "\r\n");
  }
  // Creates the modules and shows the main screen once, as the message loop would.
  void Start() {
    app::CriaModulos();
    fPrincipal->Show();
    // Lets messages queued by the show be handled before Start returns, so that the tests check
    // the state after them.
    Application->ProcessMessages();
  }

  // A pointer, so that the folder object begins and ends with the suite's set-up and tear-down
  // instead of living until static destruction.
  static inline testsupport::TempDir* root_ = nullptr;
  // Starts years behind the database's date, so a start that connects has to set it; the
  // connection test counts exactly one call.
  testsupport::FixedClock clock_{rtl::EncodeDate(2020, 1, 1)};
  FakeNetwork network_;
};

// Written as the settings file holds it, in Windows form. The file exists under root_; the one
// named by kMissing is never created, which makes it the database that cannot be opened.
const char* kCentral = "c:\\Quenrivosa\\LOJA\\Banco\\CENTRAL.FDB";
const char* kMissing = "c:\\Quenrivosa\\LOJA\\Banco\\NAOEXISTE.FDB";

// CriaModulos reports each name to the callback as it goes, which makes the order visible. TfSh
// comes before TfPrincipal in that order, yet the application's main form has to be fPrincipal.
TEST_F(Inicio, ModulesAreCreatedInTheProgramsOrderAndTheMainFormIsTheFirstForm) {
  std::vector<std::string> order;
  app::CriaModulos([&](const std::string& name) { order.push_back(name); });
  std::vector<std::string> expected{"TdmCon", "Tdmp",   "Tdmb",         "Tdmc",           "Tdmv",
                                    "Tdmr",   "TdmRela", "TdmRV",       "Tdma",           "TdmBin",
                                    "TfSh",   "TfPrincipal", "TFCaixaDialogo", "TFCaixaMensagem", "TfPesquisas2"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(Application->MainForm(), fPrincipal);
  // Prepared when created: the base folder and the local table files below it.
  EXPECT_EQ(uf::sPastaBase, "c:\\Quenrivosa\\LOJA\\");
  EXPECT_EQ(foundation::dma->cdsUsua.FileName(), (root_->Path() / "LOJA" / "Dados" / "Usuarios.cds").string());
  EXPECT_EQ(fPrincipal->cbFormaEmissao->ItemCount(), 9);
  EXPECT_EQ(fPrincipal->cbFormaEmissao->Text(), "teNormal");
  EXPECT_EQ(fPrincipal->cbxModelo->Item(3), "mfe_Integrador_XML");
  // The three fixed entries are looked up from the end, because the test assumes nothing about how
  // many ports are listed before them.
  const int portas = fPrincipal->cbxPorta->ItemCount();
  EXPECT_EQ(fPrincipal->cbxPorta->Item(portas - 3), "/tmp/ecf.txt");
  EXPECT_EQ(fPrincipal->cbxPorta->Item(portas - 2), "USB");
  EXPECT_EQ(fPrincipal->cbxPorta->Item(portas - 1), "BTH:");
  EXPECT_EQ(fPrincipal->cbSSLType->Text(), "LT_all");
  EXPECT_EQ(fPrincipal->edtAte->Date(), rtl::Date());
}

TEST_F(Inicio, ConnectsToTheCentralDatabaseAndSetsClockAndFormats) {
  WriteEndereco(kCentral, kMissing, "SIM");
  Start();
  EXPECT_TRUE(foundation::dmCon->sqlCon.Connected());
  // Being connected is not enough to tell the two databases apart: after a fall-back Connected()
  // is true as well, but lResposta is false and lModoOffLine true. This start on the server's
  // database needs the opposite pair.
  EXPECT_TRUE(foundation::dma->lResposta);
  EXPECT_FALSE(uf::lModoOffLine);
  EXPECT_EQ(rtl::DateToStr(uf::dDataServidor), rtl::DateToStr(rtl::Date()));
  EXPECT_EQ(foundation::dmb->Data, uf::dDataServidor);
  EXPECT_EQ(clock_.setCalls, 1);
  EXPECT_EQ(rtl::FormatSettings.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(rtl::FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(fPrincipal->Caption(), "Lumivendo-e | v7.1 | 10.0.0.5 | Suporte: ");
  EXPECT_EQ(fPrincipal->sbMensagensRodape->PanelText(1), "Terminal sem Usuário");
  EXPECT_TRUE(fPrincipal->edtCodigoPro->Focused());
  EXPECT_EQ(fPrincipal->PageControl1->ActivePage(), fPrincipal->AbaEmissor);
  // No Usuarios.cds lies in Dados at this point, and a missing file counts as out of date.
  EXPECT_TRUE(foundation::lArquivosDesatualizados);
  // No TEF manager configured: the TEF start leaves its light off and says nothing.
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Terminal sem Usuário");
  EXPECT_FALSE(fPrincipal->imgTEFVerde->Visible());
}

// The start drops the CF-e marks of a sale that holds its outcome (issued under the marked session) and
// keeps the marks still waiting on the device (a pending sale's send, the issued sale's cancellation).
TEST_F(Inicio, TheStartDropsTheCFeMarksOfASaleThatHoldsItsOutcome) {
  WriteEndereco(kCentral, kMissing, "SIM");
  {
    // A connection of its own, closed before Start, so that the rows are in the database before
    // the modules open theirs.
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (root_->Path() / "LOJA" / "Banco" / "CENTRAL.FDB").string(), "");
    // Each text fills SDA_NUMERO, SIT_CODIGO and SDA_NUMEROSESSAO: sale 901 is in situation 2 with
    // session 700, sale 902 in situation 1 with session 701.
    for (const char* venda : {"901, 2, 700", "902, 1, 701"})
      con.ExecuteDirect(std::string("insert into SAIDAS_APOIO (SDA_NUMERO, SIT_CODIGO, SDA_NUMEROSESSAO, CLI_CODIGO, "
                                    "LOJ_CODIGO, USU_CODIGO, SDA_DATA, SDA_HORA, NAF_CFOP) values (") +
                        venda + ", 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102)");
    con.Close();
  }
  // A mark is a line with sale number and session. Mark 901 700 meets the issued sale of the same
  // session and goes; 902 701 belongs to the sale still pending and stays. The same 901 700 in the
  // cancellation file stays, since being issued says nothing about the outcome of a cancellation.
  testsupport::WriteFile(Exec("CFeEmEnvio.txt"), "901 700\n902 701\n");
  testsupport::WriteFile(Exec("CFeCancEmEnvio.txt"), "901 700\n");
  Start();
  EXPECT_EQ(testsupport::ReadFile(Exec("CFeEmEnvio.txt")), "902 701\n");
  EXPECT_EQ(testsupport::ReadFile(Exec("CFeCancEmEnvio.txt")), "901 700\n");
  // Database and exec folder are shared with the other tests, so rows and mark files are taken out
  // again.
  foundation::dmCon->sqlCon.ExecuteDirect("delete from SAIDAS_APOIO where SDA_NUMERO in (901, 902)");
  for (const char* arquivo : {"CFeEmEnvio.txt", "CFeCancEmEnvio.txt"}) std::filesystem::remove(Exec(arquivo));
}

// A message as a person reads it: its first line, then fragments it must hold (the file, the
// engine's reason).
struct Texto {
  std::string inicio;
  std::vector<std::string> contem;
};

// The ASSERT leaves only this helper, not the calling test: it protects the indexing below when
// the counts differ, and the caller's own checks still run.
void ExpectMessages(const std::vector<std::string>& shown, const std::vector<Texto>& expected) {
  ASSERT_EQ(shown.size(), expected.size()) << (shown.empty() ? std::string("(none)") : shown.back());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Without a line break find gives npos, and substr then returns the whole text, so one-line
    // messages are compared in full.
    EXPECT_EQ(shown[i].substr(0, shown[i].find('\n')), expected[i].inicio) << shown[i];
    for (const std::string& parte : expected[i].contem) EXPECT_NE(shown[i].find(parte), std::string::npos) << shown[i];
  }
}

// The demo terminal's TEF settings and manager script: the start lights the TEF indicator and 60*
// shows the manager's administrative menu.
TEST_F(Inicio, TheDemoTerminalStartsTEFAndShowsTheManagersMenu) {
  WriteEndereco(kCentral, kMissing, "SIM");
  // The files have to be in place before Start, because TEF is initialised during the show; the
  // connection test above has none of them and finds the light off.
  for (const char* arquivo : {"SELVINT.INI", "RoteiroTEF.txt"})
    std::filesystem::copy_file(std::filesystem::path(LV_SOURCE_DIR) / "tools" / "tef-manager" / "demo" / arquivo,
                               Exec(arquivo), std::filesystem::copy_options::overwrite_existing);
  // The manager's library beside the program, as scripts/run installs it.
  std::filesystem::copy_file(LV_TEF_BIBLIOTECA, Exec("libclisitef.so"), std::filesystem::copy_options::overwrite_existing);
  Start();
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "TEF Inicializado");
  EXPECT_TRUE(fPrincipal->imgTEFVerde->Visible());

  std::vector<std::string> opcoes;
  // Queued before the key is pressed, since the menu is modal and opens inside that key press. The
  // items are copied out here because the form is only certain to exist while it is being
  // answered.
  test::AnswerNextModal([&](TForm& form) {
    auto& menu = dynamic_cast<checkout::TForm4&>(form);
    opcoes = menu.ListBox1->Items();
    menu.btOk->Click();
  });
  fPrincipal->edtCodigoPro->SetText("60*");
  test::PressKey(*fPrincipal, VK_RETURN);
  EXPECT_EQ(opcoes, (std::vector<std::string>{"Reimpressão do último comprovante", "Cancelamento de transação",
                                              "Resumo de vendas"}));
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "ADM executado com sucesso");
  // Left behind, these files would make later starts initialise TEF too. DiarioTEF.txt was not
  // copied by the test; it appears during the run.
  for (const char* arquivo : {"SELVINT.INI", "RoteiroTEF.txt", "DiarioTEF.txt", "libclisitef.so"})
    std::filesystem::remove(Exec(arquivo));
}

// Calls AjustaRelogio directly on modules that were created but never shown, so no database or
// settings file is needed and each case controls both clock readings.
TEST_F(Inicio, TheClockTakesTheServersMillisecondsAndIsNotSteppedWithinASecond) {
  app::CriaModulos();
  // TDateTime counts in days, so one second is 1/86400.
  const rtl::TDateTime segundo = 1.0 / 86400;
  const rtl::TDateTime data = rtl::EncodeDate(2024, 3, 15);
  const rtl::TDateTime hora = rtl::EncodeTime(10, 20, 30, 456);
  const rtl::TDateTime servidor = data + hora;
  struct Case {
    const char* name;
    rtl::TDateTime relogio;  // the PC's clock when the answer is in
    // When known, it opens a window that ends at relogio, and only a server time more than a
    // second outside it sets the clock. In the first slow case the window runs from 0.2 s before
    // the server's time to 2.8 s after it: inside, no change. In the second it runs from 4 s to
    // 1.2 s before: the server is 1.2 s past its end, so the clock is set.
    rtl::TDateTime lidoApos;  // the PC's clock when the question left (0: not known)
    bool acerta;
  } cases[] = {
      {"a day behind", servidor - 1, 0, true},
      {"half a second ahead", servidor + 0.5 * segundo, 0, false},
      {"0.9 s behind", servidor - 0.9 * segundo, 0, false},
      {"1.5 s ahead", servidor + 1.5 * segundo, 0, true},
      {"1.5 s behind", servidor - 1.5 * segundo, 0, true},
      // The server answered 3 s after the question: its time lies within the wait.
      {"a slow answer", servidor + 2.8 * segundo, servidor - 0.2 * segundo, false},
      {"a slow answer, clock behind", servidor - 1.2 * segundo, servidor - 4 * segundo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.Set(c.relogio);
    // Zeroed after the test's own Set, so that only calls made by AjustaRelogio are counted.
    clock_.setCalls = 0;
    fPrincipal->AjustaRelogio(data, hora, c.lidoApos);
    EXPECT_EQ(clock_.setCalls, c.acerta ? 1 : 0);
    if (c.acerta) {
      // A clock that is set takes the server's time as it was given, milliseconds included. The
      // time spent waiting isn't added: the slow case that sets the clock waited 2.8 s and still
      // expects 10:20:30.456.
      int h, n, seg, ms;
      rtl::DecodeTime(clock_.Now(), h, n, seg, ms);
      EXPECT_EQ(rtl::DateToStr(clock_.Now()), "15/03/2024");
      EXPECT_EQ(std::vector<int>({h, n, seg, ms}), std::vector<int>({10, 20, 30, 456}));
    }
  }
}

// Runs one whole start for each combination of the two databases and the permission. The outcome
// is one of three: on the server, off-line on the local database, or terminated with no database.
TEST_F(Inicio, FallBackToTheLocalDatabaseOnlyWhenAllowedAndNeverAMainScreenOnNothing) {
  const std::string naoExiste = (root_->Path() / "LOJA" / "Banco" / "NAOEXISTE.FDB").string();
  // A loopback port picked as free, so the connection fails for want of a server; this gives a
  // different first line than a server path whose file is missing.
  const std::string semServidor = "127.0.0.1/" + std::to_string(testsupport::FreeLoopbackPort()) + ":/dados/x.fdb";
  const Texto servidorAusente{"Não foi possível abrir o banco de dados do servidor", {naoExiste, "No such file"}};
  struct Case {
    const char* name;
    std::string conexao1;
    const char* conexao2;
    const char* atualiza;
    // resposta is true only when the first database opened. connected and terminated are opposites
    // in every case: the program either has a database or ends.
    bool resposta, connected, offLine, terminated;
    std::vector<Texto> messages;
  } cases[] = {
      {"fall-back", kMissing, kCentral, "SIM", false, true, true, false,
       {{"Não foi possível abrir o banco de dados do servidor", {naoExiste, "No such file", "O sistema em modo off-line"}}}},
      {"server not reached, fall-back", semServidor, kCentral, "SIM", false, true, true, false,
       {{"Servidor não encontrado. O sistema em modo off-line", {semServidor, "Unable to complete network request"}}}},
      {"lower-case sim is no permission", kMissing, kCentral, "sim", false, false, false, true, {servidorAusente}},
      {"no permission", kMissing, kCentral, "", false, false, false, true, {servidorAusente}},
      // Without the password library no password is right; a person is told that too.
      {"no password library", kMissing, kCentral, "", false, false, false, true,
       {{servidorAusente.inicio, {"Biblioteca de senhas não encontrada: " + Exec("kelvask.DLL").string()}}}},
      {"server not reached, no permission", semServidor, kCentral, "NAO", false, false, false, true,
       {{"Servidor não encontrado", {semServidor, "Unable to complete network request"}}}},
      {"local database missing too", kMissing, kMissing, "SIM", false, false, false, true,
       {{"Não foi possível abrir o banco de dados do servidor", {naoExiste}},
        {"Conexão modo off não encontrada", {naoExiste, "No such file"}}}},
      {"no local database named", kMissing, "", "SIM", false, false, false, true,
       {{"Não foi possível abrir o banco de dados do servidor", {naoExiste}},
        {"Conexão modo off não encontrada", {"Endereco.ini não informa o banco de dados local ([BD] CONEXAO2)"}}}},
      {"central is the local one", kCentral, kCentral, "NAO", true, true, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round is a new program start: a refused case leaves the terminated flag set, and the
    // off-line mode of one case must not reach the next.
    uf::ResetProgramVariables();
    Application->TEST_ResetTerminated();
    WriteEndereco(c.conexao1, c.conexao2, c.atualiza);
    std::vector<std::string> shown;
    // One answer is queued for each message expected; any that stays unused is caught by the check
    // in TearDown.
    for (std::size_t i = 0; i < c.messages.size(); ++i) AnswerMessage(shown);
    Start();
    ExpectMessages(shown, c.messages);
    EXPECT_EQ(foundation::dmCon->sqlCon.Connected(), c.connected);
    EXPECT_EQ(foundation::dma->lResposta, c.resposta);
    EXPECT_EQ(uf::lModoOffLine, c.offLine);
    EXPECT_EQ(Application->Terminated(), c.terminated);
    // The show went on to the item entry only on a database.
    EXPECT_EQ(fPrincipal->lItemLancado, c.connected);
    // The server's date is read from the database, so without a connection it keeps its zero.
    if (c.terminated) {
      EXPECT_EQ(uf::dDataServidor, 0);
    }
    // After a fall-back the screen says it works off-line.
    EXPECT_EQ(fPrincipal->sbMensagensRodape->PanelText(0), c.offLine && !c.resposta ? "Modo off-line" : "");
    app::LiberaModulos();
  }
}

TEST_F(Inicio, SettingsAndDatabaseFaultsAreNamedAndTheProgramEnds) {
  const std::filesystem::path banco = root_->Path() / "LOJA" / "Banco";
  const std::string endereco = Exec("Endereco.ini").string();
  const std::string grambel = Exec("Grambel.ini").string();
  // Gives the settings file's spelling of a database that the case creates under banco.
  auto windows = [](const std::string& nome) { return "c:\\Quenrivosa\\LOJA\\Banco\\" + nome; };
  // Overwrites an earlier copy, because two cases use the name DANIFICADO.FDB and each has to
  // damage a fresh one.
  auto copia = [&](const std::string& nome) {
    std::filesystem::copy_file(banco / "CENTRAL.FDB", banco / nome, std::filesystem::copy_options::overwrite_existing);
    return banco / nome;
  };
  // Opened for reading and writing, so the bytes are replaced in place and the rest of the file
  // keeps its content and length. The file must exist already.
  auto estraga = [](const std::filesystem::path& arquivo, std::size_t posicao, const std::string& bytes) {
    std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(posicao));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  std::string lixo;
  // A fixed pattern, the same in every run: it begins with the bytes 13 and 252. As 7919 is odd,
  // every 256 bytes in a row hold each byte value once, zeros and line ends among them.
  for (int i = 0; i < 65536; ++i) lixo += static_cast<char>((i * 7919 + 13) % 256);
  // The header [BD] and its line break take 6 characters, so substr(6) in a case below leaves the
  // same key with no section above it.
  const std::string centralSemLocal = std::string("[BD]\r\nCONEXAO1=") + kCentral + "\r\n";
  struct Case {
    const char* name;
    // Prepares the files of one case. Read-only guards go into the vector passed in, which keeps
    // them alive through the start; a guard local to the lambda would end before it.
    std::function<void(std::vector<std::unique_ptr<testsupport::ReadOnlyPath>>&)> prepara;
    std::vector<Texto> messages;
    // Decides three checks: connection, item entry, and whether the program was terminated. The
    // scale case shows that a message alone does not end the start.
    bool connected;
  } cases[] = {
      {"no settings file", [&](auto&) { std::filesystem::remove(endereco); },
       {{"Arquivo de configuração não encontrado: " + endereco, {}}}, false},
      {"empty settings file", [&](auto&) { testsupport::WriteFile(endereco, " \r\n\r\n"); },
       {{"O arquivo de configuração " + endereco + " está vazio", {}}}, false},
      {"garbage settings file", [&](auto&) { testsupport::WriteFile(endereco, lixo); },
       {{"O arquivo de configuração " + endereco + " não está no formato de configuração ([seção] e chave=valor)", {}}},
       false},
      {"keys without a section", [&](auto&) { testsupport::WriteFile(endereco, centralSemLocal.substr(6)); },
       {{"O arquivo de configuração " + endereco + " não está no formato de configuração ([seção] e chave=valor)", {}}},
       false},
      {"settings file is a folder", [&](auto&) { std::filesystem::create_directory(endereco); },
       {{"O arquivo de configuração " + endereco + " é uma pasta, não um arquivo", {}}}, false},
      {"no server database key", [&](auto&) { testsupport::WriteFile(endereco, "[BD]\r\nCONEXAO2=x\r\n[PSW]\r\nATUALIZAPDV=SIM\r\n"); },
       {{"O arquivo de configuração " + endereco + " não informa o banco de dados do servidor ([BD] CONEXAO1)", {}}},
       false},
      {"scale settings file is a folder: no scale", [&](auto&) {
         testsupport::WriteFile(endereco, centralSemLocal);
         std::filesystem::create_directory(grambel);
       },
       {{"O arquivo de configuração " + grambel + " é uma pasta, não um arquivo", {}}}, true},
      {"read-only database", [&](auto& travas) {
         travas.push_back(std::make_unique<testsupport::ReadOnlyPath>(copia("SOLEITURA.FDB")));
         WriteEndereco(windows("SOLEITURA.FDB"), "", "NAO");
       },
       {{"Não foi possível abrir o banco de dados do servidor",
         {(banco / "SOLEITURA.FDB").string(), "no permission for read-write access"}}}, false},
      {"damaged database", [&](auto&) {
         // The zeros fall on the beginning of the file, where a Firebird database keeps its
         // header, so the engine rejects the file when it attaches.
         estraga(copia("DANIFICADO.FDB"), 0, std::string(64, '\0'));
         WriteEndereco(windows("DANIFICADO.FDB"), "", "NAO");
       },
       {{"Não foi possível abrir o banco de dados do servidor",
         {(banco / "DANIFICADO.FDB").string(), "is not a valid database"}}}, false},
      {"not a database", [&](auto&) {
         testsupport::WriteFile(banco / "LIXO.FDB", lixo);
         WriteEndereco(windows("LIXO.FDB"), "", "NAO");
       },
       {{"Não foi possível abrir o banco de dados do servidor", {(banco / "LIXO.FDB").string(), "not a valid database"}}},
       false},
      {"damaged server database, good local one", [&](auto&) {
         estraga(copia("DANIFICADO.FDB"), 0, std::string(64, '\0'));
         WriteEndereco(windows("DANIFICADO.FDB"), kCentral, "SIM");
       },
       {{"Não foi possível abrir o banco de dados do servidor",
         {(banco / "DANIFICADO.FDB").string(), "is not a valid database", "O sistema em modo off-line"}}}, true},
      {"read-only root", [&](auto& travas) {
         // Settings and copies are written before the folders become read-only; the other way
         // round the preparation itself would fail.
         WriteEndereco(windows("SERVIDOR.FDB"), windows("LOCAL.FDB"), "SIM");
         for (const char* nome : {"SERVIDOR.FDB", "LOCAL.FDB"})
           travas.push_back(std::make_unique<testsupport::ReadOnlyPath>(copia(nome)));
         for (const std::filesystem::path& pasta : {banco, banco.parent_path() / "exec", root_->Path() / "LOJA", root_->Path()})
           travas.push_back(std::make_unique<testsupport::ReadOnlyPath>(pasta));
       },
       {{"Não foi possível abrir o banco de dados do servidor",
         {(banco / "SERVIDOR.FDB").string(), "no permission for read-write access"}},
        {"Conexão modo off não encontrada", {(banco / "LOCAL.FDB").string(), "no permission for read-write access"}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uf::ResetProgramVariables();
    Application->TEST_ResetTerminated();
    std::vector<std::unique_ptr<testsupport::ReadOnlyPath>> travas;
    // Runs after the reset and before the modules are created, so the start meets the prepared
    // files from its first step.
    c.prepara(travas);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < c.messages.size(); ++i) AnswerMessage(shown);
    Start();
    ExpectMessages(shown, c.messages);
    EXPECT_EQ(foundation::dmCon->sqlCon.Connected(), c.connected);
    // No main screen runs on nothing: without a database the start ends there.
    EXPECT_EQ(Application->Terminated(), !c.connected);
    EXPECT_EQ(fPrincipal->lItemLancado, c.connected);
    app::LiberaModulos();
    // Before the removals below: in the last case the exec folder itself is guarded, and nothing
    // could be deleted from it.
    travas.clear();
    // Depending on the case the path is a file, a folder or missing; remove_all takes all three
    // without an error.
    std::filesystem::remove_all(endereco);
    std::filesystem::remove_all(grambel);
  }
}

TEST_F(Inicio, PasswordsFromThePasswordLibraryWhenInstalled) {
  uf::DefineChaveCodifica("CHAVE DE TESTE");
  // Scrambled with the key set just above, which the start then uses to get the plain password
  // back.
  std::string scrambled = uf::Codifica("C", "masterkey");
  testsupport::WriteFile(Exec("Endereco.ini"), std::string("[BD]\r\nCONEXAO1=") + kCentral +
                                                   "\r\n[PSW]\r\nIDCONEXAO1=" + scrambled + "\r\nIDCONEXAO2=\r\n");
  // An empty file is enough: the start looks for the library's presence, not for its content.
  testsupport::WriteFile(Exec("kelvask.DLL"), "");
  Start();
  EXPECT_EQ(uf::sSenhaConexao1, "masterkey");
  EXPECT_EQ(uf::sSenhaConexao2, "0");
  // The second start needs new modules, no library and cleared variables; otherwise the password
  // found by the first start could still be there and hide a failure.
  app::LiberaModulos();
  std::filesystem::remove(Exec("kelvask.DLL"));
  uf::ResetProgramVariables();
  Start();
  EXPECT_NE(uf::sSenhaConexao1, "masterkey");
  // Neither password was taken from the settings: both variables hold one and the same substitute.
  EXPECT_EQ(uf::sSenhaConexao1, uf::sSenhaConexao2);
  uf::DefineChaveCodifica("");
}

TEST_F(Inicio, LocalFilesAreUpToDateOnlyWhenUsuariosIsFromTheServerDate) {
  WriteEndereco(kCentral, kMissing, "SIM");
  std::filesystem::path usuarios = root_->Path() / "LOJA" / "Dados" / "Usuarios.cds";
  // Empty on purpose: the file's modification date is what counts, and writing it now gives it
  // today's, the same as the database's date.
  testsupport::WriteFile(usuarios, "");
  Start();
  EXPECT_FALSE(foundation::lArquivosDesatualizados);
  app::LiberaModulos();
  // Moves the date back by a day and leaves the content alone, so the changed answer can only come
  // from the date.
  std::filesystem::last_write_time(usuarios, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  uf::ResetProgramVariables();
  Start();
  EXPECT_TRUE(foundation::lArquivosDesatualizados);
  // The connection test expects this file to be missing.
  std::filesystem::remove(usuarios);
}

TEST_F(Inicio, AnErrorInAShowStepEndsTheShowOnTheOperatorLine) {
  // An installed password library with a scrambled password but no scrambler key configured.
  unsetenv("LUMIVENDO_CHAVE_CODIFICA");
  uf::DefineChaveCodifica("");
  testsupport::WriteFile(Exec("Endereco.ini"), std::string("[BD]\r\nCONEXAO1=") + kCentral +
                                                   "\r\n[PSW]\r\nIDCONEXAO1=10AB\r\n");
  testsupport::WriteFile(Exec("kelvask.DLL"), "");
  Start();
  // The error does not leave Show, so Start returns normally and the text appears in both places.
  // It arises while the passwords are read, before the connection, which is why no database is
  // open and the item entry was not reached.
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Chave de codificação não configurada");
  EXPECT_EQ(fPrincipal->sbMensagensRodape->PanelText(1), "Chave de codificação não configurada");
  EXPECT_FALSE(foundation::dmCon->sqlCon.Connected());
  EXPECT_FALSE(fPrincipal->lItemLancado);
  std::filesystem::remove(Exec("kelvask.DLL"));
}

TEST_F(Inicio, SecondInstanceShowsTheMessageAndStartsNothing) {
  auto first = platform::os::NewSingleInstance();
  // Must be the name ExecutaPrograma itself tries to take. Both lock objects live in this process,
  // so the lock has to refuse a second holder even there.
  ASSERT_TRUE(first->TryAcquire("Lumivendo-e"));
  auto second = platform::os::NewSingleInstance();
  std::vector<std::string> shown;
  AnswerMessage(shown);
  // A second instance is a normal end for the caller: it answers 0 after the message, and the null
  // pointers below show that it returned before creating the modules.
  EXPECT_EQ(app::ExecutaPrograma(*second), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Já existe um Lumivendo-e em execução."});
  EXPECT_EQ(foundation::dmCon, nullptr);
  EXPECT_EQ(fPrincipal, nullptr);
  // Given back so that later tests can run the program under the same name.
  first->Release();
}

TEST_F(Inicio, RunsUntilTheOperatorConfirmsTheClose) {
  WriteEndereco(kCentral, kMissing, "SIM");
  auto instancia = platform::os::NewSingleInstance();
  std::vector<std::string> shown;
  int closes = 0;
  bool closing = false;
  // Once the main screen is up: a close refused with Esc, then one confirmed with Enter. The timer
  // also fires inside the confirmation's own modal loop: no second close until the first returned.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Waits for modules that exist and a show that reached the item entry, and does nothing while
    // a close is in progress or a queued answer is unused.
    if (closing || fPrincipal == nullptr || !fPrincipal->lItemLancado || test::PendingAnswers() > 0) return;
    if (closes == 0) {
      test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_ESCAPE); });
    } else if (closes == 1) {
      // A confirmed close opens two boxes in turn, the question and then the backup reminder, so
      // two answers are queued in that order.
      test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_RETURN); });
      AnswerMessage(shown);
    } else {
      return;
    }
    // Counted before Close, which returns only after its question was answered; the check after it
    // can then tell the refused close by closes being 1.
    ++closes;
    closing = true;
    fPrincipal->Close();
    closing = false;
    // After a refusal the screen must be ready for work again: still visible, with the prompt on
    // the operator line and the quantity back at 1.
    if (closes == 1) {
      EXPECT_TRUE(fPrincipal->Visible());
      EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Aguardando uma tecla de função ?");
      EXPECT_EQ(fPrincipal->edtQtde->Text(), "1");
    }
  });
  // Started before ExecutaPrograma because that call returns only when the program has ended; the
  // timer fires from the message loop inside it.
  timer.start(5);
  EXPECT_EQ(app::ExecutaPrograma(*instancia), 0);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(shown, std::vector<std::string>{"Já fez seu backup hoje? Não esqueça de fazé-lo. O maior "
                                            "patrimônio da empresa é a informação."});
  EXPECT_EQ(fPrincipal, nullptr);
  // The settings gave a first database, so an empty value shows that the program variables were
  // cleared on the way out.
  EXPECT_TRUE(uf::sConexao1.empty());
}

TEST_F(Inicio, AnEndOfSessionSignalEndsTheRunWithoutAQuestion) {
  // Has to come before the first raise: the default action of SIGTERM and SIGHUP would kill the
  // test process.
  platform::vcl::EndSessionOnSignals();
  WriteEndereco(kCentral, kMissing, "SIM");
  struct Case {
    const char* name;
    int sinal;
    bool fechando;  // the close question is open when the signal comes
  } cases[] = {{"SIGTERM on the idle main screen", SIGTERM, false},
               {"SIGHUP on the idle main screen", SIGHUP, false},
               {"SIGTERM while the close question waits", SIGTERM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uf::ResetProgramVariables();
    Application->TEST_ResetTerminated();
    auto instancia = platform::os::NewSingleInstance();
    bool enviado = false;
    int perguntas = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (enviado || fPrincipal == nullptr || !fPrincipal->lItemLancado) return;
      // Set before Close, whose question runs a modal loop in which this timer keeps firing; a
      // later assignment would let it close again.
      enviado = true;
      if (c.fechando) fPrincipal->Close();
      else raise(c.sinal);
    });
    if (c.fechando) {
      // Presses no key and sets no result: the signal itself has to end the waiting question.
      // Queued first, so the question takes this answer and not the catch-all after it.
      test::AnswerNextModal([&](TForm& form) {
        ++perguntas;
        EXPECT_EQ(Label(form, "LTexto"), "Deseja realmente fechar o Lumivendo-e ?");
        raise(c.sinal);
      });
    }
    // Any other screen that opened would take this answer (and be closed by it).
    test::AnswerNextModal([](TForm& form) {
      ADD_FAILURE() << "unexpected screen " << form.Name();
      form.SetModalResult(mrCancel);
    });
    timer.start(5);
    EXPECT_EQ(app::ExecutaPrograma(*instancia), 0);
    EXPECT_TRUE(enviado);
    EXPECT_EQ(perguntas, c.fechando ? 1 : 0);
    // The one left is the catch-all, which proves that no further question or backup reminder
    // opened. It is cleared next because TearDown accepts none pending.
    EXPECT_EQ(test::PendingAnswers(), 1);
    test::ClearAnswers();
    // The modules were freed, their connections with them.
    EXPECT_EQ(fPrincipal, nullptr);
    EXPECT_EQ(foundation::dmCon, nullptr);
  }
}

}  // namespace
