// "16*" on a Firebird server of its own on loopback, reached through a relay that the test cuts: a
// withdrawal whose commit got no answer waits on the terminal (told once, no second movement entered
// meanwhile) and is in CAIXAS exactly once after the server answers, whether its commit took place or
// never arrived, and its receipt is printed then, once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/TdmCon.h"
#include "platform/data/Query.h"
#include "platform/vcl/Testing.h"
#include "tests/sale/ServidorCentral.h"
#include "tests/support/LoopbackRelay.h"
#include "tests/till/MovimentosTeste.h"
#include "till/TfFluxos.h"

namespace tilltest {
namespace {

using namespace platform::vcl;
using till::TfFluxos;

class FluxosServidorTest : public MovimentosTeste {
 protected:
  static void SetUpTestSuite() {
    MovimentosTeste::SetUpTestSuite();
    servidor_ = new saletest::ServidorCentral(dir_->Path(), con_->sqlCon, banco_);
    relay_ = servidor_->relay.get();
    direto_ = &servidor_->direto;
    Executa("update USUARIOS set USU_DTABERT = CURRENT_DATE, USU_DTFECH = NULL");
  }
  static void TearDownTestSuite() {
    delete servidor_;
    MovimentosTeste::TearDownTestSuite();
  }
  void TearDown() override {
    con_->sqlCon.BeforeCommit = nullptr;
    relay_->Refuse(false);
    ASSERT_TRUE(con_->ReconectaSeNecessario());
    MovimentosTeste::TearDown();
  }
  static int NoServidor(const std::string& sql) {
    platform::data::TSQLQuery q(*direto_);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }

  static inline saletest::ServidorCentral* servidor_ = nullptr;
  static inline testsupport::LoopbackRelay* relay_ = nullptr;
  static inline platform::data::TSQLConnection* direto_ = nullptr;
};

TEST_F(FluxosServidorTest, AWithdrawalWhoseCommitGotNoAnswerIsWrittenOnceWhenTheServerAnswers) {
  struct Caso {
    const char* nome;
    void (testsupport::LoopbackRelay::*corte)();
    const char* digitado;
    std::string valor;  // as the server holds it
  } casos[] = {
      {"resposta do commit perdida", &testsupport::LoopbackRelay::CutAtNextAnswer, "61,25", "61.25"},
      {"commit que não chegou", &testsupport::LoopbackRelay::CutAtNextRequest, "72,50", "72.50"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string linhas = "select count(*) from CAIXAS where CXA_VALORPAGO = " + c.valor;
    auto vez = std::make_shared<bool>(true);
    con_->sqlCon.BeforeCommit = [vez, c] {
      if (!*vez) return;
      *vez = false;
      relay_->Refuse(true);
      (relay_->*c.corte)();
    };
    std::string aviso;
    RespondeSenha("1");
    test::AnswerNextModal([&](TForm& form) {
      auto& f = dynamic_cast<TfFluxos&>(form);
      f.btnNovoClick();
      r_->cdsCaix.FieldByName("CXA_VALORPAGO").SetAsString(c.digitado);
      RespondeDialogo(6);
      RespondeMensagem(&aviso);
      f.btnGravarClick();  // told, not raised
    });
    const std::size_t antes = Impresso().size();
    Digita("16*");
    EXPECT_EQ(test::PendingAnswers(), 0);
    EXPECT_EQ(Impresso().size(), antes);  // not known as written yet: no receipt
    EXPECT_EQ(aviso, "Movimento aguardando o servidor: será gravado quando ele responder");
    ASSERT_TRUE(r_->cdsCaix.InVerification());
    EXPECT_EQ(r_->cdsCaix.ChangeCount(), 1);  // the row waits, not cancelled

    // Another movement is not entered while the first one waits.
    RespondeSenha("1");
    bool abriu = false;
    test::AnswerNextModal([&abriu](TForm& form) {
      abriu = true;
      dynamic_cast<TfFluxos&>(form).btnFecharClick();
    });
    Digita("16*");
    EXPECT_FALSE(abriu);
    test::ClearAnswers();
    EXPECT_EQ(Linha(), "Movimento aguardando o servidor: será gravado quando ele responder");

    relay_->Refuse(false);
    auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((con_->ServidorPerdido() || r_->cdsCaix.InVerification()) && std::chrono::steady_clock::now() < fim)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(r_->cdsCaix.InVerification()) << "o servidor voltou e o movimento não foi conferido";
    EXPECT_EQ(r_->cdsCaix.ChangeCount(), 0);
    EXPECT_EQ(NoServidor(linhas), 1);
    EXPECT_EQ(NoServidor("select count(*) from CAIXAS where CXA_VALORPAGO = " + c.valor + " and CXA_DOC = 'C' || CXA_NUMERO"), 1);
    const int numero = r_->cdsCaix.FieldByName("CXA_NUMERO").AsInteger();
    EXPECT_GT(numero, 0);
    // The receipt of the movement written, both copies, and nothing more; the drawer stays shut.
    const std::string papel = Papel(std::string("fluxo-servidor-") + (c.corte == casos[0].corte ? "1" : "2"));
    auto vezes = [&papel](const std::string& texto) {
      int n = 0;
      for (std::size_t i = papel.find(texto); i != std::string::npos; i = papel.find(texto, i + 1)) ++n;
      return n;
    };
    EXPECT_EQ(vezes("Número...: " + std::to_string(numero) + "\n"), 2) << papel;
    EXPECT_EQ(vezes("a Importância supra de " + std::string(c.digitado) + "\n"), 2);
    EXPECT_EQ(vezes("[GAVETA"), 0);
    r_->cdsCaix.Close();
  }
}

}  // namespace
}  // namespace tilltest
