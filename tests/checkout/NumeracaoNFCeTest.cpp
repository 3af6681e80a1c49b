// The NFC-e numbering of the demo store against the loopback authority: 23* voids a range (the pending
// sales cancelled with its numbers marked voided, an audit line) and refuses what it must before
// anything is sent; 78* shows the store's generator without advancing it; 79* restarts it (the
// engine's restart semantics pinned) and refuses a restart onto an issued number; every one of them
// only after a supervisor's release, and typed codes reach the database only as integers.
#include <gtest/gtest.h>

#include <functional>

#include "checkout/CancelaDocumento.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/NumeracaoNFCe.h"
#include "checkout/PosVenda.h"
#include "foundation/TdmCon.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/NFCeTeste.h"

namespace checkouttest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

constexpr const char* kJustificativa = "Numeros pulados por falha";  // 25 characters
constexpr const char* kInjecao = "1' or '1'='1";

class NumeracaoNFCeTest : public NFCeTeste {
 protected:
  static void SetUpTestSuite() {
    NFCeTeste::SetUpTestSuite();
    checkout::InstalaPosVenda(*tela_);
  }
  void SetUp() override {
    NFCeTeste::SetUp();
    uf::sBiometria = "NAO";
    gerador_ = Gerador();
  }
  void TearDown() override {
    Executa("alter sequence GEN_NUMERONFCE1 restart with " + std::to_string(gerador_));
    NFCeTeste::TearDown();
  }
  static long long Gerador() { return std::stoll(Valor("select gen_id(GEN_NUMERONFCE1, 0) from RDB$DATABASE")); }
  static int Logs(int operacao) {
    return std::stoi(Valor("select count(*) from LOGS where LOG_OPERACAO = " + std::to_string(operacao)));
  }
  // A sale of the store holding NFC-e number `numero` in the state given by the SQL set list.
  int VendaNumerada(int numero, const std::string& estado) {
    const int venda = Venda({{}}, 1, numero);
    Executa("update SAIDAS_APOIO set SDA_ESPECIE = '9', " + estado + " where SDA_NUMERO = " + std::to_string(venda));
    return venda;
  }
  // The boxes of a 23* after the release: store, year, model, series, first, last, justification.
  static void RespondeInutilizacao(const std::string& primeiro, const std::string& ultimo,
                                   const char* justificativa = kJustificativa, const char* serie = "1") {
    RespondeSenha("1");
    RespondeEntrada("1");
    RespondeEntrada(std::to_string(rtl::YearOf(uf::dDataServidor)).c_str());
    RespondeEntrada("65");
    RespondeEntrada(serie);
    RespondeEntrada(primeiro.c_str());
    RespondeEntrada(ultimo.c_str());
    RespondeEntrada(justificativa);
  }

  long long gerador_ = 0;
};

// Without a supervisor's release nothing is asked, read, changed or sent.
TEST_F(NumeracaoNFCeTest, EachOperationIsRefusedWithoutTheReleaseBeforeAnythingRuns) {
  struct Caso {
    const char* nome;
    std::function<void()> operacao;
  };
  const Caso casos[] = {{"23*", checkout::InutilizaNFCe},
                        {"78*", checkout::ListaSequenciaNFCe},
                        {"79*", checkout::DefineSequenciaNFCe}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // An operator without right 204, then the supervisor's box left with Esc.
    std::vector<std::string> mensagens;
    RespondeSenha("2", "1234", &mensagens);
    c.operacao();
    EXPECT_EQ(mensagens, std::vector<std::string>{"Usuário sem autorização para efetuar esta operação!!!"});
    EXPECT_EQ(Linha(), "Operação Cancelada");
    RespondeSenha("");
    c.operacao();
    EXPECT_EQ(Linha(), "Operação Cancelada");
    EXPECT_EQ(test::PendingAnswers(), 0);
  }
  EXPECT_EQ(eventos_->Pedidos(), 0);
  EXPECT_EQ(Gerador(), gerador_);
  EXPECT_EQ(Logs(checkout::kLogInutilizacaoNFCe) + Logs(checkout::kLogSequenciaNFCe), 0);
}

TEST_F(NumeracaoNFCeTest, AVoidedRangeMarksThePendingSalesCancelledWithItsNumbersAndIsLogged) {
  // Cancelled pending holding numbers: inside the range, outside it, of another series.
  const int dentro = VendaNumerada(701, "SIT_CODIGO = 3, CSD_CODIGO = 0");
  const int fora = VendaNumerada(704, "SIT_CODIGO = 3, CSD_CODIGO = 0");
  const int outraSerie = VendaNumerada(702, "SIT_CODIGO = 3, CSD_CODIGO = 0, SDA_SERIE = '2'");
  const int pendente = VendaNumerada(703, "SIT_CODIGO = 1");

  // The boxes' presets: the user's store, the server's year, model 65, series 1, the rest empty.
  std::vector<std::string> presets;
  RespondeSenha("1");
  const std::string respostas[] = {"1", std::to_string(rtl::YearOf(uf::dDataServidor)), "65", "1", "700", "703",
                                   kJustificativa};
  for (const std::string& r : respostas) {
    test::AnswerNextModal([&presets, r](TForm& f) {
      presets.push_back(test::Find<TEdit>(f, "Value").Text());
      test::Find<TEdit>(f, "Value").SetText(r);
      test::Find<TButton>(f, "OK").Click();
    });
  }
  Digita("23*");

  const std::vector<std::string> esperados{"1", std::to_string(rtl::YearOf(uf::dDataServidor)), "65", "1", "", "", ""};
  EXPECT_EQ(presets, esperados);
  EXPECT_EQ(eventos_->FaixasInutilizadas(), 1);
  EXPECT_EQ(Linha(), "Inutilizacao de numero homologado");
  EXPECT_NE(tela_->sbMensagensRodape->PanelText(1).find("<cStat>102</cStat>"), std::string::npos);
  EXPECT_EQ(Campo(dentro, "CSD_CODIGO"), "5");
  EXPECT_EQ(Campo(fora, "CSD_CODIGO"), "0");
  EXPECT_EQ(Campo(outraSerie, "CSD_CODIGO"), "0");
  EXPECT_EQ(Campo(pendente, "SIT_CODIGO"), "1");
  EXPECT_EQ(Campo(pendente, "CSD_CODIGO"), "0");
  EXPECT_EQ(Logs(checkout::kLogInutilizacaoNFCe), 1);
  EXPECT_EQ(Valor("select USU_CODIGO from LOGS where LOG_OPERACAO = 4"), "1");
  EXPECT_EQ(Valor("select LOG_NOREGISTRO from LOGS where LOG_OPERACAO = 4"), "700");
  EXPECT_FALSE(Valor("select LOG_DOC from LOGS where LOG_OPERACAO = 4").empty());
}

TEST_F(NumeracaoNFCeTest, ARangeThatCannotBeVoidedIsRefusedBeforeAnythingIsSent) {
  VendaNumerada(720, "SIT_CODIGO = 2");
  VendaNumerada(730, "SIT_CODIGO = 3, CSD_CODIGO = 2");
  VendaNumerada(740, "SIT_CODIGO = 3, CSD_CODIGO = 4");
  VendaNumerada(750, "SIT_CODIGO = 2, SDA_SERIE = '2'");
  struct Caso {
    const char* nome;
    const char* primeiro;
    const char* ultimo;
    const char* justificativa;
    const char* linha;
  };
  const Caso casos[] = {
      {"first above last", "712", "711", kJustificativa, "Número Inicial maior que o Número Final"},
      {"an issued NFC-e inside", "719", "721", kJustificativa, "A NFCe 720 desta faixa foi emitida: faixa não inutilizada"},
      {"a cancelled NFC-e at its end", "725", "730", kJustificativa,
       "A NFCe 730 desta faixa foi emitida: faixa não inutilizada"},
      {"a denied NFC-e at its start", "740", "745", kJustificativa,
       "A NFCe 740 desta faixa foi emitida: faixa não inutilizada"},
      {"a justification of 14 characters", "760", "760", "Numeros pulado", "Informe na justificativa no mínino 15 letras"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    RespondeInutilizacao(c.primeiro, c.ultimo, c.justificativa);
    checkout::InutilizaNFCe();
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(test::PendingAnswers(), 0);
  }
  EXPECT_EQ(eventos_->Pedidos(), 0);

  // The same number of another series does not stop the range; 15 characters are enough.
  RespondeInutilizacao("750", "750", "Numero pulado x");
  checkout::InutilizaNFCe();
  EXPECT_EQ(eventos_->FaixasInutilizadas(), 1);

  // A store that is not there.
  std::string caixa;
  RespondeSenha("1");
  RespondeEntrada("77");
  RespondeMensagem(&caixa);
  checkout::InutilizaNFCe();
  EXPECT_EQ(caixa, "LOJA não cadastrada");
  EXPECT_EQ(Logs(checkout::kLogInutilizacaoNFCe), 1);
}

TEST_F(NumeracaoNFCeTest, TextThatIsNoWholeNumberStopsWithTheConversionError) {
  // As the store code of 23* and 79*, and as a number of the range.
  RespondeSenha("1");
  RespondeEntrada(kInjecao);
  EXPECT_THROW(checkout::InutilizaNFCe(), rtl::EConvertError);
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeEntrada("2026");
  RespondeEntrada("65");
  RespondeEntrada("1");
  RespondeEntrada(kInjecao);
  EXPECT_THROW(checkout::InutilizaNFCe(), rtl::EConvertError);
  RespondeSenha("1");
  RespondeEntrada(kInjecao);
  EXPECT_THROW(checkout::DefineSequenciaNFCe(), rtl::EConvertError);
  EXPECT_EQ(test::PendingAnswers(), 0);
  EXPECT_EQ(eventos_->Pedidos(), 0);

  // 78* and the new number of 79* end in their failure boxes.
  std::string caixa;
  RespondeSenha("1");
  RespondeEntrada(kInjecao);
  RespondeMensagem(&caixa);
  checkout::ListaSequenciaNFCe();
  EXPECT_EQ(caixa.rfind("Problemas ao tentar lista o número do sequenciador. ", 0), 0u) << caixa;
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeEntrada(kInjecao);
  RespondeMensagem(&caixa);
  checkout::DefineSequenciaNFCe();
  EXPECT_EQ(caixa, "ATENÇÃO: transações não efetivadas no banco de dados");
  EXPECT_EQ(Gerador(), gerador_);
}

TEST_F(NumeracaoNFCeTest, TheAuthoritysRefusalOfARangeRaisesAndMarksNothing) {
  const int venda = VendaNumerada(780, "SIT_CODIGO = 3, CSD_CODIGO = 0");
  eventos_->ForcarInutilizacao(241, "Rejeicao: Um numero da faixa ja foi utilizado");
  RespondeInutilizacao("780", "781");
  try {
    checkout::InutilizaNFCe();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Um numero da faixa ja foi utilizado"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "0");
  EXPECT_EQ(Logs(checkout::kLogInutilizacaoNFCe), 0);
}

TEST_F(NumeracaoNFCeTest, TheGeneratorIsShownWithoutAdvancingAndAStoreWithoutOneFails) {
  std::string caixa;
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeMensagem(&caixa);
  Digita("78*");
  EXPECT_EQ(caixa, "Número do Sequenciador: " + std::to_string(gerador_));
  EXPECT_EQ(Gerador(), gerador_);

  RespondeSenha("1");
  RespondeEntrada("77");
  RespondeMensagem(&caixa);
  checkout::ListaSequenciaNFCe();
  EXPECT_EQ(caixa.rfind("Problemas ao tentar lista o número do sequenciador. ", 0), 0u) << caixa;
  EXPECT_NE(caixa.find("GEN_NUMERONFCE77"), std::string::npos) << caixa;
}

TEST_F(NumeracaoNFCeTest, ARestartTakesEffectOnTheNextNumberAndIsLogged) {
  std::string caixa;
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeEntrada("800");
  RespondeMensagem(&caixa);
  Digita("79*");
  EXPECT_EQ(caixa, "Sequenciador atualizado com sucesso");
  EXPECT_EQ(Logs(checkout::kLogSequenciaNFCe), 1);
  EXPECT_EQ(Valor("select LOG_DESCRICAO from LOGS where LOG_OPERACAO = 5"), "SEQ-NFCE LOJA 1 REINICIADO EM 800");
  // The engine's semantics: after RESTART WITH 800 the next number taken is 801.
  EXPECT_EQ(Gerador(), 800);
  const int venda = Venda({{}});
  Abre(venda);
  ASSERT_TRUE(checkout::AtribuiNumeroNFCe(false));
  EXPECT_EQ(Campo(venda, "SDA_NUMERONF"), "801");

  // 801 is issued now: a restart whose numbering would reach it is refused, one past it is not.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda));
  for (const char* valor : {"800", "700"}) {
    SCOPED_TRACE(valor);
    RespondeSenha("1");
    RespondeEntrada("1");
    RespondeEntrada(valor);
    RespondeMensagem(&caixa);
    checkout::DefineSequenciaNFCe();
    EXPECT_EQ(caixa, "A NFCe 801 da loja 1 já foi emitida: sequenciador não alterado");
    EXPECT_EQ(Gerador(), 801);
  }
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeEntrada("801");
  RespondeMensagem(&caixa);
  checkout::DefineSequenciaNFCe();
  EXPECT_EQ(caixa, "Sequenciador atualizado com sucesso");

  // An abandoned number box and an unknown store change nothing.
  RespondeSenha("1");
  RespondeEntrada("1");
  RespondeEntrada(nullptr);
  checkout::DefineSequenciaNFCe();
  RespondeSenha("1");
  RespondeEntrada("77");
  RespondeMensagem(&caixa);
  checkout::DefineSequenciaNFCe();
  EXPECT_EQ(caixa, "LOJA não cadastrada");
  EXPECT_EQ(test::PendingAnswers(), 0);
  EXPECT_EQ(Gerador(), 801);
  EXPECT_EQ(Logs(checkout::kLogSequenciaNFCe), 2);
}

}  // namespace
}  // namespace checkouttest
