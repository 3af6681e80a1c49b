// "19*": the till summaries on the receipt printer, read back from the printer's "FILE:" port.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Testing.h"
#include "tests/sale/DigitalTeste.h"
#include "tests/till/ListagensTeste.h"
#include "till/TfR_Caix01.h"

namespace tilltest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

class ResumoCaixaTest : public ListagensTeste {
 protected:
  static void SetUpTestSuite() {
    ListagensTeste::SetUpTestSuite();
    saletest::LeitorDigitalTeste::Prepara(con_->sqlCon);
  }
  static void TearDownTestSuite() {
    saletest::LeitorDigitalTeste::Libera();
    ListagensTeste::TearDownTestSuite();
  }
  void SetUp() override {
    ListagensTeste::SetUp();
    // Nothing is asked that the test does not answer.
    test::SetStrictModal(true);
  }
  void TearDown() override {
    test::SetStrictModal(false);
    ListagensTeste::TearDown();
  }
  // A golden summary as the printer's transcript shows it: the cut tag printed as the cut after the
  // printer's feed, the line feed of the cut's line after it.
  static std::string Transcricao(const std::string& arquivo) {
    return platform::rtl::StringReplace(Esperado(arquivo), "</corte_total>\n", kCorte + "\n", {});
  }
  // The free user's answers: start and end dates, user code (nullptr: cancelled).
  static void Perguntas(const char* de, const char* ate, const char* usuario) {
    RespondeEntrada(de);
    RespondeEntrada(ate);
    RespondeEntrada(usuario);
  }
  // The line of the transcript that starts with the text.
  static std::string Linha(const std::string& papel, const std::string& inicio) {
    const std::size_t p = papel.find("\n" + inicio);
    return p == std::string::npos ? "" : papel.substr(p + 1, papel.find('\n', p + 1) - p - 1);
  }
};

TEST_F(ResumoCaixaTest, ARestrictedUserIsAskedOnlyTheModelAndGetsItsOwnDayInBothSummaries) {
  RespondeSenha("1");
  RespondeEntrada("1");
  Digita("19*");
  EXPECT_EQ(Papel("resumo-analitico"), Transcricao("resumo-analitico.txt"));
  EXPECT_EQ(ListagensTeste::Linha(), "Impressão concluída");

  RespondeSenha("1");
  RespondeEntrada("2");
  Digita("19*");
  EXPECT_EQ(Papel("resumo-sintetico"), Transcricao("resumo-analitico.txt") + Transcricao("resumo-sintetico.txt"));
  EXPECT_FALSE(rela_->cdsCaix01.Active());
  EXPECT_FALSE(rela_->cdsCaix03.Active());
}

TEST_F(ResumoCaixaTest, TheTextSummaryAgreesWithTheAnalyticReportsBoxes) {
  a_->loj_saldoanterior = "S";
  RespondeSenha("1");
  RespondeEntrada("1");
  Digita("19*");
  const std::string papel = Papel("resumo-saldo-anterior");

  till::TSelecaoCaixa s;
  s.De = s.Ate = uf::dDataServidor;
  s.Loja = 1;
  s.Usuario = 2;
  rela_->CalculaSaldoAnterior(s);
  rela_->AbreAnalitico(s);
  till::TfR_Caix01 r;
  ASSERT_TRUE(r.qrR_Caix.Preparar());
  auto caixas = Caixas(platform::report::TextoPaginas(r.qrR_Caix.Paginas()));
  for (auto [texto, caixa] : {std::pair{"Total das Entradas(1)        R$  ", "RESUMO DO CAIXA|TOTAL ENTRADAS:"},
                              {"Total das Saídas(2)          R$  ", "RESUMO DO CAIXA|TOTAL SAÍDAS:"},
                              {"Saldo do Período(3) = (1)-(2)R$ ", "RESUMO DO CAIXA|SALDO:"},
                              {"Saldo Anterior(4)            R$  ", "RESUMO DO CAIXA|SALDO ANTERIOR:"},
                              {"Saldo Atual(5)   = (3)-(4)  R$  ", "RESUMO DO CAIXA|SALDO ATUAL:"},
                              {"Total da Venda               R$  ", "RESUMO VENDA POR FORMA PAGAMENTO|TOTAL DA VENDA:"}}) {
    EXPECT_EQ(Linha(papel, texto), texto + caixas[caixa]) << caixa;
  }
  // The text's receipts count the top-ups (10,00) as well; the report's box does not.
  EXPECT_EQ(caixas["RESUMO RECEBIMENTO POR FORMA PAG.|TOTAL DO REC:"], "55,00");
  EXPECT_EQ(Linha(papel, "Total do Recebimento         R$  "), "Total do Recebimento         R$  65,00");
  EXPECT_EQ(caixas["RESUMO DO CAIXA|SALDO ATUAL:"], "380,00");
}

// A day of amounts wider than their columns: both summaries stay within the paper's 48 columns, the
// amounts of fixed columns cut keeping their first characters, the others whole.
TEST_F(ResumoCaixaTest, AmountsWiderThanTheirColumnsStayWithinThePaper) {
  M(2, 1, 1, "CURRENT_DATE", "C", "V", "9999999.99", "VENDA GRANDE");
  M(2, 1, 1, "CURRENT_DATE", "D", "S", "9999999.99", "SANGRIA GRANDE");
  struct Remove {
    ~Remove() { Executa("delete from CAIXAS where CXA_HISTORICO in ('VENDA GRANDE', 'SANGRIA GRANDE')"); }
  } remove;
  RespondeSenha("1");
  RespondeEntrada("1");
  Digita("19*");
  RespondeSenha("1");
  RespondeEntrada("2");
  Digita("19*");
  const std::string papel = Papel("resumo-valores-largos");
  int linhas = 0;
  std::istringstream folha(papel);
  for (std::string linha; std::getline(folha, linha);) {
    EXPECT_LE(platform::rtl::Length(linha), 48) << "[" << linha << "]";
    ++linhas;
  }
  EXPECT_GT(linhas, 100);
  // The cash sales whole on their own line; the form's credits cut to the first nine characters.
  EXPECT_EQ(Linha(papel, "Dinheiro                     R$  "), "Dinheiro                     R$  10.000.129,99");
  EXPECT_EQ(Linha(papel, "Dinheiro     R$ |"), "Dinheiro     R$ |   10.000.024,99|         50,00");
  EXPECT_EQ(Linha(papel, "DINHEIRO      |"), "DINHEIRO      |10.000.20|10.000.04|   165,00|6  ");
  EXPECT_EQ(Linha(papel, "Totais        |"), "Totais        |10.000.32|10.000.04|   275,00");
}

TEST_F(ResumoCaixaTest, AFreeUserChoosesThePeriodAndTheUser) {
  struct TCaso {
    const char* nome;
    const char *de, *ate, *usuario;  // answers (nullptr: cancelled)
    const char* mensagem;            // the message box ("": none)
    const char* linha;               // the operator line afterwards
    const char* cabecalho;           // the summary's user line ("": nothing printed)
  };
  const std::string hoje = Hoje();
  const TCaso casos[] = {
      {"every user of the store", hoje.c_str(), hoje.c_str(), "", "", "Impressão concluída", "Usuário:-TODOS"},
      {"a user typed", hoje.c_str(), hoje.c_str(), "3", "", "Impressão concluída", "Usuário:3-CICERO"},
      {"the end date kept when cancelled", hoje.c_str(), nullptr, "2", "", "Impressão concluída", "Usuário:2-BEATRIZ"},
      {"an invalid start date", "31/02/2027", nullptr, nullptr, "DATA inválida", "Data Inicial(99/99/9999)", ""},
      {"an invalid end date", hoje.c_str(), "32/12/2026", nullptr, "DATA inválida", "Data Final(99/99/9999)", ""},
      {"a user code that is no number", hoje.c_str(), hoje.c_str(), "1' or '1'='1", "Código do usuário inválido",
       "Código do Usuário: ", ""},
      {"a user without movements", hoje.c_str(), hoje.c_str(), "4", "Nenhum registro a ser listado!",
       "Nenhum registro a ser listado", ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    LogaLivre();
    const std::size_t antes = Papel("resumo-livre").size();
    rela_->qrCaix01.SetSQL("-- not run");
    RespondeSenha("1");
    RespondeEntrada("1");
    RespondeEntrada(c.de);
    if (c.ate != nullptr || c.usuario != nullptr) RespondeEntrada(c.ate);
    if (c.usuario != nullptr) RespondeEntrada(c.usuario);
    std::string mensagem;
    if (*c.mensagem) RespondeMensagem(&mensagem);
    Digita("19*");
    EXPECT_EQ(mensagem, c.mensagem);
    EXPECT_EQ(ListagensTeste::Linha(), c.linha);
    const std::string novo = Papel("resumo-livre").substr(antes);
    if (*c.cabecalho) {
      EXPECT_EQ(Linha(novo, "Usuário:"), c.cabecalho);
      EXPECT_EQ(Linha(novo, "Período de "), "Período de " + hoje + " até " + hoje);
    } else {
      EXPECT_EQ(novo, "");
    }
    // A refused code never reaches a query.
    if (std::string(c.mensagem) == "Código do usuário inválido") {
      EXPECT_EQ(rela_->qrCaix01.SQL(), "-- not run");
    }
  }
}

TEST_F(ResumoCaixaTest, EveryUserOfTheStoreIsSummed) {
  LogaLivre();
  RespondeSenha("1");
  RespondeEntrada("2");
  Perguntas(Hoje().c_str(), Hoje().c_str(), "");
  Digita("19*");
  // BEATRIZ's 210,00 and CICERO's 70,00 in cash; store 2 stays out.
  const std::string papel = Papel("resumo-sintetico-todos");
  EXPECT_EQ(Linha(papel, "DINHEIRO"), "DINHEIRO          280,00      0,00      0,00   6");
  EXPECT_EQ(Linha(papel, "Total     : "), "Total     :    407,00     50,00    357,00");
}

TEST_F(ResumoCaixaTest, OnAFingerprintTerminalTheSupervisorsFingerReleasesIt) {
  uf::sBiometria = "SIM";
  saletest::LeitorDigitalTeste::PoeDedo(77);  // nobody's finger
  Digita("19*");
  EXPECT_EQ(ListagensTeste::Linha(), "Operação não autorizada");
  EXPECT_EQ(Impresso(), "");
  saletest::LeitorDigitalTeste::PoeDedo(11);  // the supervisor's
  RespondeEntrada("2");
  Digita("19*");
  EXPECT_EQ(Papel("resumo-digital"), Transcricao("resumo-sintetico.txt"));
}

TEST_F(ResumoCaixaTest, RefusalsPrintNothing) {
  // Not released.
  RespondeSenha("");
  Digita("19*");
  EXPECT_EQ(ListagensTeste::Linha(), "Operação não autorizada");
  // Cancelled model, a model other than 1 or 2.
  RespondeSenha("1");
  RespondeEntrada(nullptr);
  Digita("19*");
  EXPECT_EQ(ListagensTeste::Linha(), "Nenhuma modelo informado");
  RespondeSenha("1");
  RespondeEntrada("3");
  tela_->LbMensagens->SetCaption("");
  Digita("19*");
  EXPECT_EQ(ListagensTeste::Linha(), "LISTAGEM ");
  // A selling-only terminal.
  a_->loj_perfil103 = "S";
  Digita("19*");
  EXPECT_EQ(ListagensTeste::Linha(), "PDV configurado somente para venda. verifique o perfil 103");
  EXPECT_EQ(Impresso(), "");
}

}  // namespace
}  // namespace tilltest
