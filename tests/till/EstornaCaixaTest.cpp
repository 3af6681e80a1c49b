// "06*": a withdrawal or supply of the logged user's open till reversed from the till search under a
// supervisor's release, its audit line written and the row deleted in one transaction; everything
// else refused, and a failing step leaving nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TfCapturaDigital.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "tests/sale/DigitalTeste.h"
#include "tests/till/MovimentosTeste.h"
#include "till/PesquisaCaixas.h"

namespace tilltest {
namespace {

namespace uf = foundation::uFuncoes;

// Drives the reversal command from the sale screen and checks its traces in the database. A test
// inserts a till row with Movimento, puts the till search on it with Procura, queues the password
// and dialog answers, and only then types the command, since the answers are consumed while Digita
// runs. Existe and Logs query CAIXAS and LOGS directly, so they judge what was stored and not what
// a dataset shows. A derived fixture at the end repeats the release with a finger instead of a
// password.
class EstornaCaixaTest : public MovimentosTeste {
 protected:
  // The till search on that one row, as the tab leaves it.
  static void Procura(int numero) {
    till::TFiltroCaixas filtro;
    filtro.Numero = numero;
    ASSERT_EQ(till::AbreCaixas(filtro), 1);
  }
  static bool Existe(int numero) {
    return Valor("select count(*) from CAIXAS where CXA_NUMERO = " + std::to_string(numero)) == "1";
  }
  static std::string Logs(int numero) {
    return Valor("select count(*) from LOGS where LOG_NOREGISTRO = " + std::to_string(numero));
  }
};

TEST_F(EstornaCaixaTest, ASupplyIsReversedWithItsAuditLine) {
  int numero = Movimento({.tipo = "'C'", .tipodoc = "'E'", .historico = "'SUPRIMENTO'", .valor = "75.5"});
  Procura(numero);
  std::string pergunta;
  RespondeSenha("1");
  // Answer 6 confirms the question, whose text is kept in pergunta; answer 7, used further down,
  // declines it.
  RespondeDialogo(6, &pergunta);
  Digita("06*");
  EXPECT_EQ(pergunta, "Estorna ?");
  EXPECT_EQ(Linha(), "Documento excluído com sucesso.");
  EXPECT_FALSE(Existe(numero));
  // The casts fix two decimals, so 75.5 compares as 75.50. For row 12 the expected text is
  // 1|CXA-C12|1.00|75.50|C12|1|1.
  EXPECT_EQ(Valor("select USU_CODIGO || '|' || LOG_DESCRICAO || '|' || cast(LOG_QTDE as numeric(18,2)) || '|' || "
                  "cast(LOG_VALOR as numeric(18,2)) || '|' || LOG_DOC || '|' || USU_CODIGL || '|' || LOG_OPERACAO "
                  "from LOGS where LOG_NOREGISTRO = " +
                  std::to_string(numero)),
            "1|CXA-C" + std::to_string(numero) + "|1.00|75.50|C" + std::to_string(numero) + "|1|1");
  // The search shows the row no more.
  EXPECT_TRUE(p_->cdsPesqCaix.Active());
  EXPECT_TRUE(p_->cdsPesqCaix.IsEmpty());
  EXPECT_FALSE(foundation::TransacaoAtual);
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

TEST_F(EstornaCaixaTest, TheAuditLineNamesTheReleasingSupervisorAndTheOperator) {
  Loga(2);
  Direito(a_->cdsLogin, 2, 199, 'S');  // may ask a supervisor's password
  int numero = Movimento({.usuario = 2});
  Procura(numero);
  RespondeSenha("1");
  RespondeDialogo(6);
  Digita("06*");
  EXPECT_EQ(Linha(), "Documento excluído com sucesso.");
  // With supervisor 1 releasing and operator 2 logged in the two columns differ: USU_CODIGO takes
  // the supervisor, USU_CODIGL the operator.
  EXPECT_EQ(Valor("select USU_CODIGO || '|' || USU_CODIGL from LOGS where LOG_NOREGISTRO = " + std::to_string(numero)),
            "1|2");
}

TEST_F(EstornaCaixaTest, AnyUsersRowOfAnyDayFoundIsReversedAfterTheRelease) {
  // One row is from yesterday and the other belongs to user 2; neither the day nor the owner stops
  // a released reversal.
  for (Mov mov : {Mov{.data = "CURRENT_DATE - 1"}, Mov{.usuario = 2}}) {
    int numero = Movimento(mov);
    Procura(numero);
    RespondeSenha("1");
    RespondeDialogo(6);
    Digita("06*");
    EXPECT_EQ(Linha(), "Documento excluído com sucesso.");
    EXPECT_FALSE(Existe(numero));
  }
}

TEST_F(EstornaCaixaTest, ASupervisorWithoutRight166ReleasesNothing) {
  int numero = Movimento({});
  Procura(numero);
  std::vector<std::string> mensagens;
  // No dialog answer is queued, because the refusal comes before the confirmation question.
  RespondeSenha("2", "1234", &mensagens);
  Digita("06*");
  EXPECT_EQ(mensagens, std::vector<std::string>{"Usuário sem autorização para efetuar esta operação!!!"});
  EXPECT_EQ(Linha(), "Operação não Autorização");
  EXPECT_TRUE(Existe(numero));
  EXPECT_EQ(Logs(numero), "0");
}

TEST_F(EstornaCaixaTest, WhatIsNotReversed) {
  struct Caso {
    const char* nome;
    Mov mov;
    std::string linha;
    int perfil103 = 0;
    bool pedeSenha = false, senhaNegada = false, pedeConfirmacao = false;
  };
  // Sales and receipts are refused with the message line left empty; an abandoned password and a
  // declined confirmation share one message.
  const Caso casos[] = {
      {"venda", {.tipo = "'C'", .tipodoc = "'V'", .historico = "'VENDA'"}, "", 0},
      {"recebimento", {.tipo = "'C'", .tipodoc = "'R'", .historico = "'RECEBIMENTO'"}, "", 0},
      {"perfil 103", {}, "PDV configurado somente para venda", 1},
      {"sem liberação", {}, "Operação não Autorização", 0, true, true},
      {"não confirmado", {}, "Operação não Autorização", 0, true, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Set in both directions on each pass, so the S of one case does not reach the next.
    a_->loj_perfil103 = c.perfil103 ? "S" : "N";
    int numero = Movimento(c.mov);
    Procura(numero);
    // Cleared so that a text left by the previous pass is not taken for this one's.
    tela_->LbMensagens->SetCaption("");
    if (c.pedeSenha) RespondeSenha(c.senhaNegada ? "" : "1");
    if (c.pedeConfirmacao) RespondeDialogo(7);
    Digita("06*");
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_TRUE(Existe(numero));
    EXPECT_EQ(Logs(numero), "0");
  }
}

TEST_F(EstornaCaixaTest, WithoutASearchThereIsNothingToReverse) {
  std::string caixa;
  RespondeMensagem(&caixa);
  Digita("06*");
  EXPECT_EQ(caixa, "Nenhum registro aberto ");
}

TEST_F(EstornaCaixaTest, AFailingProcedureLeavesTheRowAndNoAuditLine) {
  // Without a document the receivables procedure finds no movement and raises, after the audit line.
  int numero = Movimento({});
  Executa("update CAIXAS set CXA_DOC = NULL where CXA_NUMERO = " + std::to_string(numero));
  Procura(numero);
  RespondeSenha("1");
  RespondeDialogo(6);
  tela_->LbMensagens->SetCaption("");
  Digita("06*");
  EXPECT_NE(Linha(), "Documento excluído com sucesso.");
  EXPECT_FALSE(foundation::TransacaoAtual);
  EXPECT_TRUE(Existe(numero));
  // The audit line was inserted before the failure, so a count of 0 shows that the rollback took
  // it back.
  EXPECT_EQ(Logs(numero), "0");
  // The dataset is either closed or holds no pending change; a deletion left in it could be sent
  // by a later apply.
  EXPECT_FALSE(r_->cdsCaix.Active() && r_->cdsCaix.ChangeCount() > 0);
}

// The release by fingerprint on libfprint's virtual reader.
class EstornaPorDigitalTest : public EstornaCaixaTest {
 protected:
  // The base suite goes first, as Prepara needs its connection; TearDownTestSuite undoes the two
  // in reverse order.
  static void SetUpTestSuite() {
    EstornaCaixaTest::SetUpTestSuite();
    saletest::LeitorDigitalTeste::Prepara(con_->sqlCon);
  }
  static void TearDownTestSuite() {
    saletest::LeitorDigitalTeste::Libera();
    EstornaCaixaTest::TearDownTestSuite();
  }
};

TEST_F(EstornaPorDigitalTest, TheSupervisorsFingerReleasesTheReversal) {
  uf::sBiometria = "SIM";
  int numero = Movimento({});
  Procura(numero);
  saletest::LeitorDigitalTeste::PoeDedo(77);  // nobody's finger
  Digita("06*");
  EXPECT_EQ(Linha(), "Operação não Autorização");
  EXPECT_TRUE(Existe(numero));
  // The capture screen is gone after the refusal, so the second attempt starts with none left
  // over.
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);

  saletest::LeitorDigitalTeste::PoeDedo(11);  // the supervisor's
  // Only the confirmation is queued: the finger takes the place of the password.
  RespondeDialogo(6);
  Digita("06*");
  EXPECT_EQ(Linha(), "Documento excluído com sucesso.");
  EXPECT_FALSE(Existe(numero));
  EXPECT_EQ(Valor("select USU_CODIGO from LOGS where LOG_NOREGISTRO = " + std::to_string(numero)), "1");
}

}  // namespace
}  // namespace tilltest
