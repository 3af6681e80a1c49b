// Card lines of a receivables settlement through TEF, over the file exchange with tools/tef-manager:
// an approved card settles the batch and its row carries the batch, its voucher confirmed only after
// the commit; a declined card or a refused settlement undoes the pending cards and settles nothing;
// a program killed between the approval and the commit, once started again, undoes the card and
// leaves the instalment open (killed after the commit, it confirms the card).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checkout/AdmTEF.h"
#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/TefTeste.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "till/BaixaTitulos.h"
#include "till/TfBaixasCR.h"
#include "till/TfFinanceCR.h"
#include "till/core/Tdmr.h"

namespace tilltest {
namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using till::TfBaixasCR;
using till::TfFinanceCR;

const char* const kAprovado = "transacao CRT\n  via 1 CARTAO RECEBIMENTO\n  aprova rede VISANET\nfim\n";

// Queues the answers of F5 for customer 2's instalments paid whole on line 1 with payment form 3 (a
// TEF form); `antes` runs on the payment screen before it is confirmed.
void RespondeF5(const std::function<void()>& antes = nullptr) {
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<TfBaixasCR&>(form);
    test::Activate(f);
    f.edtCodigoCli->SetText("2");
    Word enter = VK_RETURN;
    f.edtCodigoCliKeyDown(enter);
    test::PressKey(f, VK_F6);
    if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
  });
  test::AnswerNextModal([antes](TForm& form) {
    auto& f = dynamic_cast<TfFinanceCR&>(form);
    test::Activate(f);
    f.edtCodigoFor[0]->SetFocus();
    f.edtCodigoFor[0]->SelectAll();
    test::TypeText(f, "3");
    test::PressKey(f, VK_RETURN);
    if (antes) antes();
    f.edtObs->SetFocus();
    test::PressKey(f, VK_RETURN);
    if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
  });
}

// The instalment of the tests: 100,00 of customer 2 due today (no interest).
template <class F>
void Instalment(F executa) {
  executa("delete from CONTASRECEBER where CLI_CODIGO = 2");
  executa("insert into CONTASRECEBER (REC_NUMERO, CLI_CODIGO, FPG_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_DATALANC, "
          "REC_DATAVENC, REC_VALOR, REC_VALORPAGO, REC_JUROS) values (20, 2, 5, 1, 'A', CURRENT_DATE - 30, "
          "CURRENT_DATE, 100, 100, 2)");
}

void Terminal() {
  uf::sTefRecebimento = "S";
  uf::sUsaGaveta = "NAO";
  uf::sModeloDisplay = "DISNENHUM";
  uf::sClientSitef = "S";
}

class BaixasTEFTest : public checkouttest::TefTeste {
 protected:
  static void SetUpTestSuite() {
    TefTeste::SetUpTestSuite();
    till::InstalaBaixas(*tela_);
  }
  void SetUp() override {
    TefTeste::SetUp();
    Terminal();
    checkout::ReciboQuitado = till::ReciboQuitado;
    Instalment([](const std::string& sql) { Executa(sql); });
  }
  static std::string Estado() {
    return Valor("select REC_SITUACAO from CONTASRECEBER where REC_NUMERO = 20") + " | " +
           Valor("select count(*) from CAIXAS where CXA_TIPODOC = 'R'") + " | " +
           Valor("select count(*) from TEFCXA");
  }
};

TEST_F(BaixasTEFTest, AnApprovedCardSettlesTheBatchAndIsConfirmedAfterTheCommit) {
  Discado(kAprovado);
  std::vector<std::string> passos;
  platform::rtl::TEST_AoPasso = [&](const std::string& passo) {
    // The manager has confirmed nothing until the settlement is committed.
    if (passo.rfind("f5-", 0) == 0)
      passos.push_back(passo + ":" + std::to_string(checkouttest::Conta(LeDiario(), "CONFIRMADA")));
  };
  RespondeF5();
  Tecla(VK_F5);
  platform::rtl::TEST_AoPasso = nullptr;
  EXPECT_EQ(passos, (std::vector<std::string>{"f5-aprovado:0", "f5-gravado:0", "f5-quitado:0"}));
  std::string lote = Valor("select max(CXA_LOTE) from CAIXAS");
  EXPECT_EQ(Estado(), "L | 1 | 1");
  EXPECT_EQ(Valor("select FPG_CODIGO || ' ' || CXA_VALORPAGO from CAIXAS where CXA_LOTE = " + lote), "3 100.00");
  EXPECT_EQ(Valor("select TEF_LOTE || ' ' || CLI_CODIGO || ' ' || FPG_CODIGO || ' ' || USU_CODIGO || ' ' || "
                  "TEF_VALOR || ' ' || TEF_REDE || ' ' || TEF_SITUACAO from TEFCXA"),
            lote + " 2 3 1 100.00 VISANET A");
  auto d = LeDiario();
  EXPECT_EQ(checkouttest::Conta(d, "CONFIRMADA"), 1);
  EXPECT_EQ(checkouttest::Conta(d, "DESFEITA"), 0);
  EXPECT_EQ(Pendentes(), 0);
  // The card's voucher, then the receipt of the batch.
  std::string papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "till", "baixa-cartao").decodificado.transcricao;
  std::size_t via = papel.find("CARTAO RECEBIMENTO"), recibo = papel.find("Comprovante de Recebimento");
  ASSERT_NE(via, std::string::npos) << papel;
  ASSERT_NE(recibo, std::string::npos) << papel;
  EXPECT_LT(via, recibo);
}

TEST_F(BaixasTEFTest, ADeclinedCardSettlesNothing) {
  Discado("transacao CRT\n  via 1 NAO AUTORIZADA\n  recusa Saldo insuficiente\nfim\n");
  RespondeF5();
  test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });  // the manager's refusal
  Tecla(VK_F5);
  EXPECT_EQ(Linha(), "Operação Cancelada");
  EXPECT_EQ(Estado(), "A | 0 | 0");
  EXPECT_EQ(checkouttest::Conta(LeDiario(), "CONFIRMADA"), 0);
  EXPECT_EQ(Pendentes(), 0);
  EXPECT_EQ(Impresso().find("Comprovante de Recebimento"), std::string::npos);
}

TEST_F(BaixasTEFTest, ASettlementRefusedAfterTheApprovalUndoesTheCard) {
  Discado(kAprovado);
  // Settled at another till while this one took the card.
  RespondeF5([] { Executa("update CONTASRECEBER set REC_SITUACAO = 'L', REC_LOTE = 999 where REC_NUMERO = 20"); });
  RespondeMensagem();  // "Transações não efetivadas no banco"
  Tecla(VK_F5);
  EXPECT_EQ(Estado(), "L | 0 | 0");
  auto d = LeDiario();
  EXPECT_EQ(checkouttest::Conta(d, "CONFIRMADA"), 0);
  EXPECT_EQ(checkouttest::Conta(d, "DESFEITA"), 1);
  EXPECT_EQ(Pendentes(), 0);
}

// The child program: the main screen with its TEF part and the settlement on the database of
// LV_QUEDA_DIR, supervisor 1 logged in; F5 paid by card under the crash harness (LV_QUEDA_PASSO), or
// started again ("reinicio") to resolve what was left.
TEST(QuedaBaixaFilho, DISABLED_Roda) {
  fs::path dir = checkouttest::Ambiente("LV_QUEDA_DIR");
  std::string passo = checkouttest::Ambiente("LV_QUEDA_PASSO");
  ASSERT_FALSE(dir.empty());
  checkouttest::ModulosFilho m(dir);
  till::core::Tdmr r;
  till::core::dmr = &r;
  auto tela = std::make_unique<foundation::TfPrincipal>(nullptr);
  foundation::fPrincipal = tela.get();
  tela->OnShow = nullptr;
  checkout::InstalaTEF(*tela);
  till::InstalaBaixas(*tela);
  // The supervisor logged in on the local files of the database (the main screen has read its own
  // settings by now).
  uf::sPastaBase = (dir / "base").string() + "/";
  {
    foundation::TdmBin bin;
    std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
    for (auto* t : bin.Auxiliares()) todas.push_back(t);
    bin.GeraArquivos(todas, uf::sPastaBase);
  }
  m.a->AtribuiArquivos(uf::sPastaBase);
  m.a->cdsUsua.Open();
  m.a->cdsLogin.Open();
  ASSERT_TRUE(m.a->cdsLogin.Locate("USU_CODIGO", platform::data::Variant(int64_t{1})));
  m.a->Usu_CodigoI = 1;
  m.a->Loj_CodigoI = 1;
  m.a->loj_perfil103 = "N";
  uf::dDataServidor = m.con->DataServidor();
  checkout::TempoDestaqueViaMs = 0;
  dev::TVUDaTEFD& tef = *tela->VUDaTEFD1;
  checkouttest::TefDiscadoFilho(tef, dir);
  testsupport::ImpressoraDeRecibos(*tela, "FILE:" + (dir / "impressora.prn").string());
  Terminal();
  if (passo == "reinicio") {
    // The operator reads what was resolved.
    test::AnswerNextModal([](TForm& f) { dynamic_cast<foundation::TFCaixaMensagem&>(f).btnOk->Click(); });
    tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
    test::ClearAnswers();
  } else {
    tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
    checkouttest::InstalaQueda(dir);
    RespondeF5();
    Word f5 = VK_F5;
    tela->Operacoes.ExecutaTecla(f5, 0);
    test::ClearAnswers();
  }
  foundation::fPrincipal = nullptr;
  tela.reset();
  till::core::dmr = nullptr;
}

int Roda(const fs::path& dir, const std::string& passo) {
  return checkouttest::EsperaFilho(checkouttest::IniciaFilho(
      "QuedaBaixaFilho.DISABLED_Roda", {{"LV_QUEDA_DIR", dir.string()}, {"LV_QUEDA_PASSO", passo}}));
}

// Killed at each step F5 and the TEF component name, then started again: the card is confirmed once
// exactly when the instalment is settled with its TEFCXA row, else undone once with nothing recorded.
TEST(QuedaBaixa, KilledAtEachStepTheCardIsConfirmedOnlyWithTheSettlement) {
  testsupport::TempDir dir;
  testsupport::UsePrivateFirebirdEnvironment();  // the children use this process's engine folders
  testsupport::CreateDatabase(dir / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  fs::create_directories(dir / "dial" / "req");
  fs::create_directories(dir / "dial" / "resp");
  testsupport::WriteFile(dir / "roteiro.txt", kAprovado);
  testsupport::BackgroundProgram gerenciador(
      {LV_TEF_MANAGER_EXE, "--roteiro", (dir / "roteiro.txt").string(), "--pasta", (dir / "dial").string()}, "");
  const std::string diario = (dir / "dial" / "diario.txt").string();
  int crt = 0;
  auto roda = [&](const std::string& passo) {
    if (passo != "reinicio") {
      checkouttest::ModulosFilho m(dir.Path());
      m.Executa("update USUARIOS set USU_DTABERT = CURRENT_DATE, USU_DTFECH = NULL");
      Instalment([&m](const std::string& sql) { m.Executa(sql); });
      m.Executa("delete from TEFCXA");
    }
    return Roda(dir.Path(), passo);
  };
  auto confere = [&](const std::string&) {
    // This settlement's card at the manager: confirmed once or undone once.
    auto d = dev::TTEFGerenciadorRoteiro::LeDiario(diario);
    std::string finalizacao;
    int n = 0;
    for (const auto& e : d)
      if (e.size() >= 4 && e[0] == "TRANSACAO" && e[1] == "CRT" && n++ == crt) finalizacao = "CRT-" + e[2] + "-" + e[3];
    ++crt;
    ASSERT_FALSE(finalizacao.empty());
    int confirmadas = 0, desfeitas = 0;
    for (const auto& e : d)
      if (e.size() >= 4 && e[3] == finalizacao) {
        confirmadas += e[0] == "CONFIRMADA";
        desfeitas += e[0] == "DESFEITA";
      }
    EXPECT_EQ(confirmadas + desfeitas, 1);
    const bool quitado = confirmadas == 1;
    checkouttest::ModulosFilho m(dir.Path());
    EXPECT_EQ(m.Valor("select REC_SITUACAO from CONTASRECEBER where REC_NUMERO = 20"), quitado ? "L" : "A");
    EXPECT_EQ(m.Valor("select count(*) from TEFCXA where TEF_SITUACAO = 'A' and TEF_LOTE = (select REC_LOTE from "
                      "CONTASRECEBER where REC_NUMERO = 20)"),
              quitado ? "1" : "0");
    EXPECT_EQ(m.Valor("select count(*) from TEFCXA"), quitado ? "1" : "0");
    int pendentes = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "pendentes", ec)) pendentes += e.path().extension() == ".tef";
    EXPECT_EQ(pendentes, 0);
  };
  const auto passos = checkouttest::CadaPasso(dir.Path(), roda, confere);
  // Approved, its batch row written, settled, and the component's confirmation steps.
  EXPECT_GE(passos.size(), 5u);
  // The steps before the settlement's commit undo the card; from it on, it is confirmed.
  EXPECT_NE(std::find(passos.begin(), passos.end(), "f5-quitado"), passos.end());
}

}  // namespace
}  // namespace tilltest
