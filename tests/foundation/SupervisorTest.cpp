// Supervisor releases on the demo store: a right by password (TfSenha10), a discount by password
// (TfSenha2), the operator's own right 199 before any dialog, and a right by fingerprint on
// libfprint's virtual reader against the users' enrolled templates.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/TfCapturaDigital.h"
#include "foundation/TfSenha10.h"
#include "foundation/TfSenha2.h"
#include "platform/fingerprint/GrFinger.h"
#include "tests/foundation/LojaDemo.h"
#include "tools/fingerprint/Cadastro.h"
#include "tools/fingerprint/DedoSintetico.h"
#include "tools/fingerprint/LeitorVirtual.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace data = platform::data;
namespace fp = platform::fingerprint;
namespace rtl = platform::rtl;
using tools::fingerprint::GeraDedo;

// Each test starts with user 2 logged in through the login screen. The password tests change
// rights and limits in the client data sets, queue the dialog's steps with Dirige, and only then
// call the code that opens the modal screen, because that call does not return until the dialog
// closes.
class SupervisorTest : public testsupport::LojaDemo {
 protected:
  // This hides the base's static method of the same name and googletest calls only this one, so
  // the base's must be called here or there would be no demo database.
  static void SetUpTestSuite() {
    LojaDemo::SetUpTestSuite();
    leitor_ = new testsupport::TempDir();
    socket_ = (leitor_->Path() / "leitor.sock").string();
    // libfprint finds the virtual reader when the capture screen starts the library.
    setenv("FP_VIRTUAL_IMAGE", socket_.c_str(), 1);
  }
  // The base's teardown is hidden in the same way and has to be called for the database folder to
  // be released.
  static void TearDownTestSuite() {
    delete leitor_;
    LojaDemo::TearDownTestSuite();
  }
  void SetUp() override {
    LojaDemo::SetUp();
    // User code, then password, each confirmed with Enter and neither bringing a message box. A
    // failed ASSERT in SetUp keeps the test body from running without a logged user.
    Login({{"2", 0}, {"1234", 0}});
    ASSERT_TRUE(a.UsuarioLogado());
  }
  // The logged operator's (or a supervisor's) right at a position, changed in memory.
  static void Direito(data::TClientDataSet& cds, int usuario, int posicao, const std::string& valor) {
    // Locate also moves the cursor to the user's record, which the reads and the Edit below act
    // on. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(cds.Locate("USU_CODIGO", data::Variant(int64_t{usuario})));
    std::string perfis = cds.FieldByName("USU_PERFIS").AsString();
    if (valor.empty()) {
      perfis.resize(static_cast<std::size_t>(posicao));  // the text ends before the position
    } else {
      // Rights are one character per position, counted from 1, so position 199 is index 198. The
      // text must already reach the position, and only the first character of valor is used.
      perfis[static_cast<std::size_t>(posicao - 1)] = valor[0];
    }
    // The change stays in this data set: no update is sent to the database from here.
    cds.Edit();
    cds.FieldByName("USU_PERFIS").SetAsString(perfis);
    cds.Post();
  }

  // A dialog still open after its steps is a failure; Fechar leaves it.
  static void Aberto(TForm& form) {
    // ADD_FAILURE does not stop the function, so the click still ends the modal loop and the
    // remaining cases can run. Dirige calls this only when ModalResult is still mrNone after the
    // last step.
    ADD_FAILURE() << "the dialog is still open";
    dynamic_cast<TButton&>(*form.FindComponent("btnFechar")).Click();
  }

  static inline testsupport::TempDir* leitor_ = nullptr;
  // The same path goes to libfprint through the environment and to the virtual finger; the file's
  // existence also tells the fingerprint test that the reader is up.
  static inline std::string socket_;
};

TEST_F(SupervisorTest, RightReleasedByPassword) {
  // Right 199 in cdsLogin belongs to the operator, while the right being asked for is looked up
  // for the supervisor, whose record the cases change in cdsUsua.
  Direito(a.cdsLogin, 2, 199, "S");  // the operator may ask a supervisor
  struct Caso {
    const char* nome;
    int posicao;
    // The number in each step is how many message boxes that step brings. In the wrong password
    // case, "1" brings none, "9" brings "SENHA Incorreta", and the dialog stays open to accept
    // "1234".
    std::vector<Passo> passos;
    std::vector<std::string> mensagens;
    bool liberado;
  } casos[] = {
      {"supervisor with S", 30, {{"1", 0}, {"1234", 0}}, {}, true},
      {"supervisor with T", 31, {{"3", 0}, {"1234", 0}}, {}, true},
      {"supervisor without the right", 30, {{"3", 0}, {"1234", 1}},
       {"Usuário sem autorização para efetuar esta operação!!!"}, false},
      {"rights shorter than the position", 40, {{"3", 0}, {"1234", 1}},
       {"Usuário sem autorização para efetuar esta operação!!!"}, false},
      {"wrong password, then the right one", 30, {{"1", 0}, {"9", 1}, {"1234", 0}}, {"SENHA Incorreta"}, true},
      {"unknown supervisor", 30, {{"88", 1}, {"<esc>", 0}}, {"USUÁRIO não cadastrado!!!"}, false},
      {"no code", 30, {{"", 1}, {"<senha>", 0}, {"1234", 1}, {"<esc>", 0}},
       {"Código a ser buscado não foi digitado!!!", "Código a ser buscado não foi digitado!!!"}, false},
      {"empty password", 30, {{"1", 0}, {"", 1}, {"<esc>", 0}}, {"SENHA não informada"}, false},
      {"Esc", 30, {{"1", 0}, {"<esc>", 0}}, {}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Position 31 lies inside the 35 characters that the next line keeps, so repeating both calls
    // for each case gives the same text. Position 40 is then past its end, which must count as a
    // refusal and not as an error.
    Direito(a.cdsUsua, 3, 31, "T");
    Direito(a.cdsUsua, 3, 35, "");  // user 3's rights end at 35 from here on
    messages.clear();
    // Starting from true, a refused case passes only if the release code itself sets the answer to
    // false.
    a.lResposta = true;
    // The steps must be queued before the call below opens the dialog. A message box that was
    // announced but never came leaves its answer pending, and TearDown reports it.
    Dirige(c.passos, Aberto);
    principal->SolicitaSenhaSupervisor("USU_PERFIS", c.posicao);
    EXPECT_EQ(messages, c.mensagens);
    EXPECT_EQ(a.lResposta, c.liberado);
    // The requested position and field stay in the data module after a refusal or Esc too, not
    // only after a release.
    EXPECT_EQ(a.iPerfil, c.posicao);
    EXPECT_EQ(a.sCampo, "USU_PERFIS");
  }

  // Without right 199 the operator never sees the dialog: refused as if the supervisor had.
  Direito(a.cdsLogin, 2, 199, "N");
  // Only a message box answer is queued from here on, with no steps for a password dialog.
  messages.clear();
  AnswerMessage();
  a.lResposta = true;
  principal->SolicitaSenhaSupervisor("USU_PERFIS", 30);
  EXPECT_EQ(messages, std::vector<std::string>{"Usuário sem permissão p/ executar esta ação!"});
  EXPECT_FALSE(a.lResposta);
}

TEST_F(SupervisorTest, DiscountReleasedByPassword) {
  // The dialog is opened below with USU_PERFIS and 199, the position granted here.
  Direito(a.cdsLogin, 2, 199, "S");
  // Sets the discount limit of user 1, the supervisor whose code the steps type. With nulo the
  // field is cleared and valor is ignored.
  auto limite = [this](double valor, bool nulo = false) {
    ASSERT_TRUE(a.cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{1})));
    a.cdsUsua.Edit();
    if (nulo) {
      a.cdsUsua.FieldByName("USU_PERCDESCPDV").Clear();
    } else {
      a.cdsUsua.FieldByName("USU_PERCDESCPDV").SetAsCurrency(rtl::Currency::FromDouble(valor));
    }
    a.cdsUsua.Post();
  };
  struct Caso {
    const char* nome;
    double limite;
    bool nulo;
    // The discount is cut, not rounded, before it is compared: 12.349 becomes 12.34 and passes a
    // limit of 12.34, where rounding would give 12.35 and refuse it. A limit of 150 counts as 100,
    // and a null one as 0.
    double desconto;
    std::string mensagem;  // empty: granted
  } casos[] = {
      {"within the limit", 10, false, 10, ""},
      {"the percentage cut to 2 decimals", 12.34, false, 12.349, ""},
      {"above the limit", 12.34, false, 12.35,
       "12,35 %  de desconto desta operação é superior  ao estabelecido para esta senha que é de 12,34 % "},
      {"a limit of 100 % grants 100 %", 100, false, 100, ""},
      {"never over 100 %", 150, false, 120,
       "120,00 %  de desconto desta operação é superior  ao estabelecido para esta senha que é de 100,00 % "},
      {"no limit", 0, true, 0.5,
       "0,50 %  de desconto desta operação é superior  ao estabelecido para esta senha que é de 0,00 % "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    limite(c.limite, c.nulo);
    messages.clear();
    a.sCampo = "USU_PERCDESCPDV";
    a.nDesconto = rtl::Currency::FromDouble(c.desconto);
    // Starts as the opposite of the expected answer, so the dialog has to set it both when it
    // grants and when it refuses.
    a.lResposta = !c.mensagem.empty();
    // A refusal brings one box and then closes the dialog as well; if it stayed open, Aberto would
    // record a failure.
    Dirige({{"1", 0}, {"1234", c.mensagem.empty() ? 0 : 1}}, Aberto);
    TfSenha2* tela = nullptr;
    uFuncoes::AbreFormulario(tela, "USU_PERFIS", 199);
    EXPECT_EQ(a.lResposta, c.mensagem.empty());
    EXPECT_EQ(messages, c.mensagem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mensagem});
  }
  // TfSenha2 has no Esc key: only Fechar leaves it.
  messages.clear();
  // Esc leaves ModalResult at mrNone, so Dirige reaches this final function, which closes the
  // screen.
  Dirige({{"<esc>", 0}}, [](TForm& form) {
    EXPECT_EQ(form.ModalResult(), mrNone);
    static_cast<TfSenha2&>(form).btnFechar->Click();
  });
  TfSenha2* tela = nullptr;
  uFuncoes::AbreFormulario(tela, "USU_PERFIS", 199);
  // The last case of the table was refused, so the answer was already false and Fechar must not
  // turn it into a release.
  EXPECT_FALSE(a.lResposta);
}

TEST_F(SupervisorTest, MatchingThresholdsComeFromTheDatabaseWithinTheirRanges) {
  ASSERT_EQ(fp::GrInitialize(), 0);
  struct Caso {
    const char* valores;
    // The expected values show the limits: a threshold of 5 is raised to 10 and one of 250 lowered
    // to 200, a rotation of 190 is lowered to 180 and one of -3 raised to 0. The third case
    // depends on the second, whose 60 and 90 are the values its nulls keep.
    int identifica, rotacaoI, verifica, rotacaoV;
  } casos[] = {{"5, 190, 250, -3", 10, 180, 200, 0},
               {"60, 180, 45, 90", 60, 180, 45, 90},
               {"null, 20, 250, null", 60, 20, 200, 90}};  // a null keeps the value in use
  // Splits the list at each comma and blank. In "5, 190, 250, -3" the first separator is at index
  // 1, so the next value starts at 3; after the last value i passes the end and the loop stops.
  // The pieces go into the SQL as text, so null becomes an SQL null.
  auto atualiza = [this](const std::string& valores) {
    std::vector<std::string> v;
    for (std::size_t i = 0, j; i <= valores.size(); i = j + 2) {
      j = valores.find(", ", i);
      if (j == std::string::npos) j = valores.size();
      v.push_back(valores.substr(i, j - i));
    }
    Executa("update CONFIG set IDENTIFY_THRESHOLD = " + v[0] + ", IDENTIFY_ROTATION_TOLERANCE = " + v[1] +
            ", VERIFY_THRESHOLD = " + v[2] + ", VERIFY_ROTATION_TOLERANCE = " + v[3]);
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valores);
    atualiza(c.valores);
    // A new object for every case, so the values a null keeps cannot come from an earlier load
    // into this one.
    TDBClass db;
    db.LoadParameters();
    int limiar = 0, rotacao = 0;
    fp::GrGetIdentifyParameters(limiar, rotacao, 0);
    EXPECT_EQ(std::make_pair(limiar, rotacao), std::make_pair(c.identifica, c.rotacaoI));
    fp::GrGetVerifyParameters(limiar, rotacao, 0);
    EXPECT_EQ(std::make_pair(limiar, rotacao), std::make_pair(c.verifica, c.rotacaoV));
  }
  fp::GrFinalize();
  // The database serves the whole suite, so the values written here are the ones later tests find
  // in CONFIG.
  atualiza("60, 180, 45, 180");
  // A code with a known text shows the text and the number; one without shows the number alone.
  EXPECT_EQ(TextoErroDigital(-997), "Invalid Template. (Error:-997)");
  EXPECT_EQ(TextoErroDigital(-4), "Error:(-4)");
}

TEST_F(SupervisorTest, RightReleasedByFingerprint) {
  // The store's own program enrolled user 1 in slot 1 and user 3 only in slot 3.
  tools::fingerprint::CadastraDigital(con.sqlCon, 1, 1, GeraDedo(11, 320, 400), 320, 400);
  // With nothing in slot 1 for user 3, the search has to look beyond the first template to find
  // this finger.
  tools::fingerprint::CadastraDigital(con.sqlCon, 3, 3, GeraDedo(33, 320, 400), 320, 400);

  // Polls the condition for up to 30 seconds while the event loop runs, since the capture's events
  // are handled on this thread. The condition is tested once more at the end, so a timeout returns
  // false.
  auto espera = [](auto condicao) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condicao() && std::chrono::steady_clock::now() < limite) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condicao();
  };
  // The capture screen: the finger placed on the reader (none for an empty image), then Ok or Esc.
  std::vector<std::string> log;
  // Only queues the handler, which runs later, when AutorizaPorDigital opens the screen. The
  // parameters are therefore captured by copy: captura has returned by then.
  auto captura = [&](std::vector<unsigned char> dedo, int largura, int altura, const char* esperado, Word tecla) {
    test::AnswerNextModal([&, dedo, largura, altura, esperado, tecla](TForm& form) {
      auto& tela = static_cast<TfCapturaDigital&>(form);
      EXPECT_EQ(form.Caption(), "[ CAPTURA DIGITAL ]");
      if (!dedo.empty()) {
        ASSERT_TRUE(espera([] { return std::filesystem::exists(socket_); }));
        // The finger is sent from a second thread because this one must keep processing events for
        // the log lines to appear. The virtual finger lives 300 ms longer, so it is not destroyed
        // right after sending.
        std::thread dono([&] {
          tools::fingerprint::TDedoVirtual virtual_(socket_, 10000);
          virtual_.Envia(dedo, largura, altura);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        const bool chegou = espera([&] {
          for (const std::string& l : tela.memoLog->Lines())
            if (l.find(esperado) != std::string::npos) return true;
          return false;
        });
        // The thread must be joined before its object goes out of scope, or the program would
        // terminate.
        dono.join();
        EXPECT_TRUE(chegou) << esperado;
      }
      log = tela.memoLog->Lines();
      test::PressKey(form, tecla);
    });
  };
  struct Caso {
    const char* nome;
    unsigned semente;  // 0: no finger placed
    int posicao;
    Word tecla;
    bool liberado;
    // An unknown finger and no finger both end in "Digital não confere" without a box. A finger
    // that is found but lacks the right keeps the caption and brings a box, and Esc keeps it
    // without one.
    std::string operador;  // the operator line afterwards
    std::vector<std::string> mensagens;
  } casos[] = {
      {"a user with only template 3 is found", 33, 1, VK_RETURN, true, "Autorização", {}},
      {"another user by template 1", 11, 30, VK_RETURN, true, "Autorização", {}},
      {"found, but without the right", 33, 30, VK_RETURN, false, "Autorização", {"Transação não autorizada!!!"}},
      {"a finger nobody enrolled", 77, 1, VK_RETURN, false, "Digital não confere", {}},
      {"Ok before a finger", 0, 1, VK_RETURN, false, "Digital não confere", {}},
      {"Esc", 33, 1, VK_ESCAPE, false, "Autorização", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    messages.clear();
    // The finger lands again, a little shifted and turned.
    captura(c.semente == 0 ? std::vector<unsigned char>{} : GeraDedo(c.semente, 320, 400, {6, 10, -8, 42}), 320, 400,
            "Template extraído com alta qualidade", c.tecla);
    // Queued after the capture screen's handler because modal screens take the answers in order:
    // first the capture, then the refusal's box.
    for (std::size_t i = 0; i < c.mensagens.size(); ++i) AnswerMessage();
    a.lResposta = true;
    principal->AutorizaPorDigital("Autorização", "USU_PERFIS", c.posicao);
    EXPECT_EQ(a.lResposta, c.liberado);
    EXPECT_EQ(principal->LbMensagens->Caption(), c.operador);
    EXPECT_EQ(messages, c.mensagens);
    EXPECT_EQ(fCapturaDigital, nullptr);  // destroyed after every use
  }

  // An image larger than the buffer is refused: nothing is copied, and Ok then finds no template.
  captura(GeraDedo(11, 1300, 1300), 1300, 1300, "Image is too larger or too short. (Error:-109)", VK_RETURN);
  principal->AutorizaPorDigital("Autorização", "USU_PERFIS", 1);
  EXPECT_FALSE(a.lResposta);
  // The Esc case left "Autorização" on this line, so the new text shows that Ok went on to the
  // comparison and found no match.
  EXPECT_EQ(principal->LbMensagens->Caption(), "Digital não confere");
  // The templates were written to the suite's shared database, so they are taken out again for the
  // tests that follow.
  Executa("update USUARIOS set USU_TEMPLATE_1 = null, USU_TEMPLATE_3 = null");
}

}  // namespace
