// The till check on a table of states, and opening ("33*") and closing ("44*") a user's till on the main
// screen, answered as the operator answers: the user's row on the server and the local users file.
#include "till/core/Caixa.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/support/TempDir.h"
#include "tests/till/core/TillFixture.h"

namespace {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::fPrincipal;
using platform::vcl::TForm;
using rtl::TDateTime;
using till::core::ChecaCaixa;

TEST(ChecaCaixa, OneTableOfStatesForTheThreeChecks) {
  // T plays the server's day and Y the day before; a date of 0 means that none is set. T + 0.75 in
  // the table is 18:00 of the same day and must give the same answers as midnight.
  const TDateTime T = rtl::EncodeDate(2024, 3, 15), Y = T - 1;
  const std::string hoje = "15/03/2024", ontem = "14/03/2024";
  // Each state pairs an opening date A and a closing date F with the answers to opening, closing
  // and selling. The dates in the messages differ on purpose: an open till is named by its own
  // opening day, while "ainda não foi aberto" names the current day.
  struct Case {
    const char* estado;
    TDateTime A, F;
    std::string abrir, fechar, vender;  // "" = allowed, else the message
  } cases[] = {
      {"never opened", 0, 0, "", "", "CAIXA ainda não foi aberto"},
      {"open today", T, 0, "CAIXA do dia: " + hoje + " está aberto", "", ""},
      {"open today, opened in the evening", T + 0.75, 0, "CAIXA do dia: " + hoje + " está aberto", "", ""},
      {"closed today", T, T, "CAIXA de " + hoje + " já foi fechado", "CAIXA de " + hoje + " está fechado",
       "CAIXA de " + hoje + " já foi fechado"},
      {"open since yesterday", Y, 0, "CAIXA do dia: " + ontem + " está aberto", "",
       "CAIXA do dia: " + ontem + " está aberto"},
      {"opened and closed yesterday", Y, Y, "", "CAIXA de " + hoje + " ainda não foi aberto",
       "CAIXA " + hoje + " ainda não foi aberto"},
      // A closing date set lets a sale go on (only an empty opening date refuses it).
      {"closed after its opening", Y, T, "", "", ""},
      {"closed after an opening today", T, T + 1, "", "", ""},
      {"closing date without an opening", 0, Y, "", "", "CAIXA ainda não foi aberto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.estado);
    // The pairs point at the texts of the case, so one loop runs the three checks against the same
    // two dates.
    for (auto [tipo, esperado] : {std::pair{"A", &c.abrir}, {"F", &c.fechar}, {"V", &c.vender}}) {
      SCOPED_TRACE(tipo);
      till::core::TChecagemCaixa r = ChecaCaixa(tipo, c.A, c.F, T);
      // Permission and message must agree: an allowed check carries no text, and a refused one
      // carries the exact text.
      EXPECT_EQ(r.permitido, esperado->empty());
      EXPECT_EQ(r.mensagem, *esperado);
    }
  }
  // An unknown check type is refused without a text, so a caller has to look at permitido and not
  // at an empty message.
  till::core::TChecagemCaixa outro = ChecaCaixa("X", T, 0, T);
  EXPECT_FALSE(outro.permitido);
  EXPECT_EQ(outro.mensagem, "");
}

// Runs the till on a real main screen over the fixture's database and local files. Tests set a
// state with Estado, queue answers with Responde, call the operation and then compare the server
// row, the local file and the login row.
class CaixaTelaTest : public tilltest::TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    fPrincipal = new foundation::TfPrincipal(nullptr);
    // The screen takes the base folder of the executable; the test keeps its own.
    uf::sPastaBase = base;
    // Has to follow the creation of the screen, so that the data module and the global folder both
    // end up on the test's own base.
    a->AtribuiArquivos(base);
    // As the program does: what the data modules tell the operator comes in the message box.
    foundation::AvisoOperador = [](const std::string& texto) { uf::MostraMensagem(texto, 2); };
  }
  // Undoes SetUp in reverse: the notice hook goes first, then the screen, then the base fixture.
  // Answers left in the queue are dropped so that they cannot answer a box of the next test.
  void TearDown() override {
    foundation::AvisoOperador = nullptr;
    delete fPrincipal;
    fPrincipal = nullptr;
    platform::vcl::test::ClearAnswers();
    TillTest::TearDown();
  }

  // The user's till dates on the server, then the local files written again and the user logged in.
  void Estado(int usuario, const std::string& abertura, const std::string& fechamento) {
    // An empty date becomes SQL NULL, any other a quoted literal. Inside this function the name
    // hides the namespace alias data.
    auto data = [](const std::string& d) { return d.empty() ? std::string("NULL") : "'" + d + "'"; };
    Exec("UPDATE USUARIOS SET USU_DTABERT = " + data(abertura) + ", USU_DTFECH = " + data(fechamento) +
         " WHERE USU_CODIGO = " + std::to_string(usuario));
    // Both datasets are closed before the files are regenerated, and Entra opens the login again
    // afterwards, so that the login row is read with the new dates.
    a->cdsLogin.Close();
    a->cdsUsua.Close();
    RegenerateFiles();
    Entra(usuario);
  }
  void Entra(int usuario) {
    a->cdsLogin.Open();
    // Being logged in means that cdsLogin stands on the user's row. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(a->cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{usuario})));
  }

  // Gives a date in the same form as the server's cast to varchar(10), with "-" for none, so that
  // the states read from server, file and login compare as plain text.
  static std::string Dia(TDateTime d) { return d == 0 ? "-" : rtl::FormatDateTime("yyyy-mm-dd", d); }
  std::string Hoje() const { return Dia(uf::dDataServidor); }
  std::string Ontem() const { return Dia(uf::dDataServidor - 1); }

  // "opening|closing" of the user's row on the server, of the local users file and of the login row.
  std::string NoServidor(int usuario) {
    return Rows("select coalesce(cast(USU_DTABERT as varchar(10)), '-') || '|' || "
                "coalesce(cast(USU_DTFECH as varchar(10)), '-') from USUARIOS where USU_CODIGO = " +
                std::to_string(usuario));
  }
  // Loads the file into a dataset of its own, so the answer is what lies on disk and not what the
  // program holds in memory. A user missing from the file gives "ausente".
  std::string NoArquivo(int usuario) {
    data::TClientDataSet f;
    f.LoadFromFile(DadosFile("Usuarios.cds"));
    if (!f.Locate("USU_CODIGO", data::Variant(int64_t{usuario}))) return "ausente";
    return Dia(f.FieldByName("USU_DTABERT").AsDateTime()) + "|" + Dia(f.FieldByName("USU_DTFECH").AsDateTime());
  }
  // Reads the current row of cdsLogin without searching for a user, so it also shows where the
  // login stands after an operation.
  std::string NoLogin() {
    return Dia(a->cdsLogin.FieldByName("USU_DTABERT").AsDateTime()) + "|" +
           Dia(a->cdsLogin.FieldByName("USU_DTFECH").AsDateTime());
  }
  std::string Tela() const { return fPrincipal->LbMensagens->Caption(); }

  // Answers the next confirmation with "Sim" or "Não"; keeps its text and the operator line meanwhile.
  struct Confirmacao {
    std::string texto, tela;
  };
  // Must be called before the operation that asks, since it only queues the answer. The texts stay
  // empty until the box appears.
  std::shared_ptr<Confirmacao> Responde(bool sim) {
    auto c = std::make_shared<Confirmacao>();
    // The handler holds its own share of the record, so a test may ignore the returned pointer. A
    // form other than the confirmation box makes the cast throw.
    platform::vcl::test::AnswerNextModal([c, sim](TForm& form) {
      auto& box = dynamic_cast<foundation::TFCaixaDialogo&>(form);
      c->texto = box.LTexto->Caption();
      c->tela = fPrincipal->LbMensagens->Caption();
      (sim ? box.btnSim : box.btnNao)->Click();
    });
    return c;
  }
};

TEST_F(CaixaTelaTest, OpeningAndClosingTodayWriteTheServerRowAndTheLocalFile) {
  Estado(7, "", "");
  auto abre = Responde(true);
  till::core::AbreCaixa();
  EXPECT_EQ(abre->texto, "Confirma Abertura do Caixa 007");
  EXPECT_EQ(abre->tela, "Confirma Abertura do Caixa 007");
  EXPECT_EQ(Tela(), "Caixa Livre");
  // Opening leaves the user's code in the global return value.
  EXPECT_EQ(uf::iRetorno, 7);
  const std::string aberto = Hoje() + "|-";
  EXPECT_EQ(NoServidor(7), aberto);
  EXPECT_EQ(Count("select count(*) from USUARIOS where USU_CODIGO = 7 and USU_HRABERT is not null"), 1);
  EXPECT_EQ(NoArquivo(7), aberto);
  EXPECT_EQ(NoLogin(), aberto);
  EXPECT_EQ(a->cdsLogin.FieldByName("USU_CODIGO").AsInteger(), 7);
  EXPECT_TRUE(till::core::VerificaCaixa("V"));

  const std::string diaHoje = rtl::DateToStr(uf::dDataServidor);
  till::core::AbreCaixa();  // no confirmation is asked: none is queued
  EXPECT_EQ(Tela(), "CAIXA do dia: " + diaHoje + " está aberto");

  auto fecha = Responde(true);
  till::core::FechaCaixa();
  EXPECT_EQ(fecha->texto, "Confirma Fechamento do Caixa 007");
  EXPECT_EQ(Tela(), "Caixa Fechado");
  const std::string fechado = Hoje() + "|" + Hoje();
  EXPECT_EQ(NoServidor(7), fechado);
  EXPECT_EQ(NoArquivo(7), fechado);
  EXPECT_EQ(NoLogin(), fechado);

  // Once closed, the day's till can be neither opened nor closed again. No answers are queued for
  // these calls, because they are refused before a confirmation.
  till::core::AbreCaixa();
  EXPECT_EQ(Tela(), "CAIXA de " + diaHoje + " já foi fechado");
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "CAIXA de " + diaHoje + " está fechado");
  EXPECT_FALSE(till::core::VerificaCaixa("V"));
  EXPECT_EQ(Tela(), "CAIXA de " + diaHoje + " já foi fechado");
  EXPECT_EQ(platform::vcl::test::PendingAnswers(), 0);
}

TEST_F(CaixaTelaTest, ATillOfAnEarlierDayIsClosedUnderItsOwnDayAndANewOneOpensToday) {
  const std::string diaHoje = rtl::DateToStr(uf::dDataServidor);
  Estado(7, Ontem(), "");
  EXPECT_FALSE(till::core::VerificaCaixa("V"));
  EXPECT_EQ(Tela(), "CAIXA do dia: " + rtl::DateToStr(uf::dDataServidor - 1) + " está aberto");
  Responde(true);
  // The closing date written is the till's own opening day: yesterday's till ends as
  // yesterday|yesterday, which leaves today free for a new opening.
  till::core::FechaCaixa();
  EXPECT_EQ(NoServidor(7), Ontem() + "|" + Ontem());
  EXPECT_EQ(NoLogin(), Ontem() + "|" + Ontem());

  EXPECT_FALSE(till::core::VerificaCaixa("V"));
  EXPECT_EQ(Tela(), "CAIXA " + diaHoje + " ainda não foi aberto");
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "CAIXA de " + diaHoje + " ainda não foi aberto");
  Responde(true);
  till::core::AbreCaixa();
  EXPECT_EQ(Tela(), "Caixa Livre");
  EXPECT_EQ(NoServidor(7), Hoje() + "|-");
  EXPECT_EQ(NoArquivo(7), Hoje() + "|-");

  // Closed after the opening (data written elsewhere): selling goes on; it opens again.
  Estado(7, Ontem(), Hoje());
  EXPECT_TRUE(till::core::VerificaCaixa("V"));
  // The check alone allows this closing (the "closed after its opening" state in the table above),
  // yet FechaCaixa still finds no open till, as the row already has a closing date.
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "Nenhum CAIXA aberto!");
  Responde(true);
  till::core::AbreCaixa();
  // Opening replaces the old opening date and also clears the closing date, though that one was
  // today.
  EXPECT_EQ(NoServidor(7), Hoje() + "|-");
}

TEST_F(CaixaTelaTest, NoLoginNoOpenTillAndNaoChangeNothing) {
  till::core::AbreCaixa();
  EXPECT_EQ(Tela(), "Nenhum Usuário Logado");
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "Nenhum Usuário Logado");
  // Without a login the sale check answers as for a till with no dates.
  EXPECT_FALSE(till::core::VerificaCaixa("V"));
  EXPECT_EQ(Tela(), "CAIXA ainda não foi aberto");

  Estado(7, "", "");
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "Nenhum CAIXA aberto!");
  // The file's content is kept to show that a "Não" does not even rewrite it.
  std::string arquivo = testsupport::ReadFile(DadosFile("Usuarios.cds"));
  auto nao = Responde(false);
  till::core::AbreCaixa();
  EXPECT_EQ(nao->texto, "Confirma Abertura do Caixa 007");
  EXPECT_EQ(Tela(), "Confirma Abertura do Caixa 007");
  EXPECT_EQ(NoServidor(7), "-|-");
  EXPECT_EQ(testsupport::ReadFile(DadosFile("Usuarios.cds")), arquivo);
  // No edit may stay pending in the dataset, or a later update could send the opening the operator
  // declined.
  EXPECT_EQ(b->cdsUsua.ChangeCount(), 0);

  Estado(1, Hoje(), "");
  Responde(false);
  till::core::FechaCaixa();
  EXPECT_EQ(Tela(), "Confirma Fechamento do Caixa 001");
  EXPECT_EQ(NoServidor(1), Hoje() + "|-");
}

TEST_F(CaixaTelaTest, ARefusedChangeShowsNoSuccessAndKeepsRowAndFile) {
  Estado(7, "", "");
  std::string arquivo = testsupport::ReadFile(DadosFile("Usuarios.cds"));
  // The trigger makes the server refuse any update of USUARIOS, so the opening fails after the
  // operator has confirmed it.
  Exec("CREATE TRIGGER LV_TESTE_USUARIO FOR USUARIOS BEFORE UPDATE AS BEGIN "
       "EXCEPTION E_RECEBER 'Alteração recusada'; END");
  // Answers are used in the order they are queued: first the confirmation, then the message box
  // that reports the server's error.
  Responde(true);
  auto erro = std::make_shared<std::string>();
  platform::vcl::test::AnswerNextModal([erro](TForm& form) {
    auto& box = dynamic_cast<foundation::TFCaixaMensagem&>(form);
    *erro = box.LTexto->Caption();
    box.btnOk->Click();
  });
  till::core::AbreCaixa();
  // Dropped before the checks, so that later updates of the table are not refused as well.
  Exec("DROP TRIGGER LV_TESTE_USUARIO");
  EXPECT_NE(erro->find("Alteração recusada"), std::string::npos) << *erro;
  // The operator line still shows the question: "Caixa Livre" may appear only once the server has
  // accepted the change.
  EXPECT_EQ(Tela(), "Confirma Abertura do Caixa 007");
  EXPECT_EQ(NoServidor(7), "-|-");
  EXPECT_EQ(testsupport::ReadFile(DadosFile("Usuarios.cds")), arquivo);
  EXPECT_EQ(NoLogin(), "-|-");
  EXPECT_EQ(b->cdsUsua.ChangeCount(), 0);
  EXPECT_EQ(platform::vcl::test::PendingAnswers(), 0);
}

TEST_F(CaixaTelaTest, WhenTheLocalFileCannotBeWrittenTheLoginStillReadsTheNewState) {
  Estado(7, "", "");
  std::string arquivo = testsupport::ReadFile(DadosFile("Usuarios.cds"));
  // Pointing the users query at a missing table makes the rewriting of the local file fail, while
  // the update of the server row still goes through.
  bin->Usua.qr.SetSQL("select * from TABELA_AUSENTE");
  Responde(true);
  till::core::AbreCaixa();
  EXPECT_EQ(Tela(), "Caixa Livre");
  EXPECT_EQ(NoServidor(7), Hoje() + "|-");
  EXPECT_EQ(testsupport::ReadFile(DadosFile("Usuarios.cds")), arquivo);
  EXPECT_EQ(a->cdsLogin.FieldByName("USU_CODIGO").AsInteger(), 7);
  EXPECT_EQ(NoLogin(), Hoje() + "|-");
  // The failure is not silent: its text, with the name of the missing table, goes to the footer of
  // the main screen.
  EXPECT_NE(fPrincipal->sbMensagensRodape->PanelText(1).find("TABELA_AUSENTE"), std::string::npos)
      << fPrincipal->sbMensagensRodape->PanelText(1);
  EXPECT_TRUE(till::core::VerificaCaixa("V"));
}

TEST_F(CaixaTelaTest, AUserNoLongerInTheUsersFileIsLoggedOutNotMovedToAnother) {
  Estado(7, "", "");
  // Deactivated on the server after the login, the user drops out of the file when the opening
  // writes it again.
  Exec("UPDATE USUARIOS SET USU_SITUACAO = 'I' WHERE USU_CODIGO = 7");
  Responde(true);
  till::core::AbreCaixa();
  EXPECT_EQ(NoServidor(7), Hoje() + "|-");
  EXPECT_EQ(NoArquivo(7), "ausente");
  // With the user's row gone, the login must end. Staying on whichever row is current would charge
  // the next sales to somebody else.
  EXPECT_FALSE(a->UsuarioLogado());
  Exec("UPDATE USUARIOS SET USU_SITUACAO = 'A' WHERE USU_CODIGO = 7");
}

TEST_F(CaixaTelaTest, InstalledOnTheMainScreenTheCodesRunFromTheProductField) {
  data::TClientDataSet pagamentos;
  // Set before InstalaCaixa, which adds its own answer in front: "CAIXA" gives the till's dataset,
  // other types go on to this earlier hook, and a type neither knows gives null.
  fPrincipal->Ganchos.DataSetDesfeito = [&pagamentos](const std::string& tipo) {
    return tipo == "FINA" ? &pagamentos : nullptr;
  };
  till::core::InstalaCaixa(*fPrincipal);
  EXPECT_EQ(fPrincipal->Ganchos.DataSetDesfeito("CAIXA"), &r->cdsCaix);
  EXPECT_EQ(fPrincipal->Ganchos.DataSetDesfeito("FINA"), &pagamentos);
  EXPECT_EQ(fPrincipal->Ganchos.DataSetDesfeito("VENDA"), nullptr);

  fPrincipal->Show();
  platform::vcl::Application->ProcessMessages();
  // Sends real keys through the screen, so focus, the text typed and the Enter key are exercised
  // as well. The field is emptied first, or the code would be joined to an earlier text.
  auto digita = [](const std::string& texto) {
    fPrincipal->edtCodigoPro->SetFocus();
    fPrincipal->edtCodigoPro->SetText("");
    platform::vcl::test::TypeText(*fPrincipal, texto);
    platform::vcl::test::PressKey(*fPrincipal, platform::vcl::VK_RETURN);
  };
  Estado(7, "", "");
  EXPECT_FALSE(fPrincipal->VerificaCaixa("V"));
  EXPECT_EQ(Tela(), "CAIXA ainda não foi aberto");
  auto abre = Responde(true);
  digita("33*");
  EXPECT_EQ(abre->texto, "Confirma Abertura do Caixa 007");
  EXPECT_EQ(Tela(), "Caixa Livre");
  EXPECT_EQ(fPrincipal->edtCodigoPro->Text(), "");
  EXPECT_TRUE(fPrincipal->VerificaCaixa("V"));
  Responde(true);
  digita("44*");
  EXPECT_EQ(Tela(), "Caixa Fechado");
  EXPECT_EQ(fPrincipal->edtCodigoPro->Text(), "");
  // Typed with no answer queued, as the same-day reopening is refused before any confirmation.
  digita("33*");
  EXPECT_EQ(Tela(), "CAIXA de " + rtl::DateToStr(uf::dDataServidor) + " já foi fechado");
  EXPECT_EQ(NoServidor(7), Hoje() + "|" + Hoje());
}

}  // namespace
