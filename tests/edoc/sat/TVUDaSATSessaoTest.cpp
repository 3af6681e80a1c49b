// Session numbers of the SAT component against the emulated device: the busy flag, a mismatched
// answer and its one consultation, a lost or late answer recovered without a second CF-e.
#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/sat/TVUDaSAT.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace edoc::sat;
using sattest::AmbienteSAT;

// Runs a TVUDaSAT against the emulated device and follows a session number from the command to its
// answer, which may be right, late, lost or under another number. The owner's events fix the
// numbers or stand in for the device, and Controle tells the device how to spoil an answer.
// Recovery is then judged from both sides: the files kept by the component, listed here, and the
// number of sales the device says it issued. A folder that does not exist yet gives an empty list,
// because the error_code overload does not throw.
std::vector<fs::path> Vendas(const AmbienteSAT& amb) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(amb.Raiz() / "Lumivendo/exec/Vendas", ec))
    if (e.is_regular_file()) r.push_back(e.path());
  return r;
}

// Looks for the text anywhere in a line, not just at its start, since a logged line may carry
// something before it. A line counts once even if it holds the text twice.
int Linhas(const std::vector<std::string>& log, const std::string& inicio) {
  int n = 0;
  for (const std::string& l : log)
    if (l.find(inicio) != std::string::npos) ++n;
  return n;
}

// The second command is given from inside the change event, which is a moment when the first one
// is known to be waiting.
TEST(TVUDaSATSessao, ASecondCommandWhileOneWaitsIsRefused) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  std::string erro;
  sat.OnAguardandoRespostaChange = [&](TVUDaSAT& s) {
    // The event also runs when the flag goes down; a command given then would not be refused.
    if (!s.AguardandoResposta()) return;
    // Caught inside the handler, because an exception that leaves it would end the outer command
    // too, as the second half of this test shows.
    try {
      s.ConsultarSAT();
    } catch (const EVUDaSATErro& e) {
      erro = e.what();
    }
  };
  sat.ConsultarStatusOperacional();
  // The refused command drew no number of its own: numeroSessao() is still the one named in the
  // message, that of the outer command, which goes on to finish with 10000.
  EXPECT_EQ(erro, "SAT ocupado!\r\nAguardando resposta da sessão " + std::to_string(sat.numeroSessao()));
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 10000);
  EXPECT_FALSE(sat.AguardandoResposta());
  // A handler that raises leaves nothing waiting.
  sat.OnAguardandoRespostaChange = [](TVUDaSAT& s) {
    if (s.AguardandoResposta()) throw EVUDaSATErro("recusado pelo dono");
  };
  EXPECT_RAISES(sat.ConsultarSAT(), EVUDaSATErro, "recusado pelo dono");
  sat.OnAguardandoRespostaChange = nullptr;
  // An ordinary command after the raise proves that the busy flag went down: had it stayed up,
  // this call would be refused.
  sat.ConsultarSAT();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

TEST(TVUDaSATSessao, ALateSaleAnswerLeadsToOneConsultationThatBringsTheSale) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  sattest::MontarVenda(sat);
  // This sale gives the device an older answer to deliver late in place of the second one.
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  const std::string primeira = sat.CFe().infCFe.ID;

  std::vector<std::string> log;
  // Set after the first sale, so the counts below cover the second sale alone.
  sat.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  amb.Controle({"atrasada"});
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  // After the recovery the answer carries the session of the sale, not that of the consultation.
  // The log line two checks below confirms it, as this is the number that was consulted.
  const int enviada = sat.Resposta().numeroSessao();
  EXPECT_EQ(Linhas(log, "ERRO: Sessao retornada pelo SAT"), 1);
  EXPECT_EQ(Linhas(log, "Comando: ConsultarNumeroSessao( " + std::to_string(enviada) + " )"), 1);
  EXPECT_EQ(Linhas(log, "recuperada com sucesso"), 1);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().ide.nCFe, 2);
  EXPECT_NE(sat.CFe().infCFe.ID, primeira);
  EXPECT_EQ(Vendas(amb).size(), 2u);
  // Two sales sent and two issued: the consultation fetched the second one and did not make a
  // third.
  EXPECT_EQ(amb.VendasEmitidas(), 2);
}

TEST(TVUDaSATSessao, ASecondMismatchRaisesTheMismatch) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // ConsultarSAT goes out as 100 and the consultation as 101. The answers carry 4242 and then
  // 4343, so the error text, with 4343 and 101, shows that the second mismatch is the one raised
  // and that no further consultation follows.
  int proxima = 100;
  sat.OnGetNumeroSessao = [&](int& n) { n = proxima++; };
  sat.OnConsultarSAT = [](std::string& r) { r = "4242|08000|SAT em operação.|||"; };
  sat.OnConsultarNumeroSessao = [](const std::string&, std::string& r) { r = "4343|11000|outra|||"; };
  EXPECT_RAISES(sat.ConsultarSAT(), EVUDaSATErro, "ERRO: Sessao retornada pelo SAT [4343], diferente da enviada [101].");
  EXPECT_FALSE(sat.AguardandoResposta());
}

TEST(TVUDaSATSessao, NoAnswerForTheConsultedSessionRaises) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  int proxima = 100;
  // The command takes 100 and its consultation 101, so the [100] in the error names the command
  // that got no answer and not the consultation that asked for it.
  sat.OnGetNumeroSessao = [&](int& n) { n = proxima++; };
  sat.OnConsultarSAT = [](std::string& r) { r = "4242|08000|SAT em operação.|||"; };
  // The device never kept a ConsultarSAT, so it answers 11003 under the consultation's own session.
  EXPECT_RAISES(sat.ConsultarSAT(), EVUDaSATErro, "ERRO: SAT nao respondeu a sessao [100]");
  EXPECT_FALSE(sat.AguardandoResposta());
}

TEST(TVUDaSATSessao, ALostSaleAnswerIsRecoveredAndAResendIssuesNothing) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // The number never changes, so the later resend falls on the session the device already used.
  sat.OnGetNumeroSessao = [](int& n) { n = 777; };
  sattest::MontarVenda(sat);
  amb.Controle({"perdida"});
  // The returned text is the empty answer of the send itself. What the recovery brought is read
  // from Resposta() and CFe(), so a caller can't judge the sale by the return value.
  EXPECT_EQ(sat.EnviarDadosVenda(), "");
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  const std::string chave = sat.CFe().infCFe.ID;
  // The component holds the key without "CFe", which is also how it enters the file name.
  ASSERT_EQ(chave.size(), 44u);
  ASSERT_EQ(Vendas(amb).size(), 1u);
  EXPECT_EQ(Vendas(amb)[0].filename(), "AD" + chave + ".xml");

  // The same sale sent again under its session: the device says the session was used, and the
  // component takes the sale it issued.
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().infCFe.ID, chave);
  EXPECT_EQ(Vendas(amb).size(), 1u);
  EXPECT_EQ(amb.VendasEmitidas(), 1);
  // The device's own counter is read too: a resend that issued a sale would have moved it to 2.
  EXPECT_EQ(amb.ValorEstado("nCFe"), "1");
}

TEST(TVUDaSATSessao, WithTheCheckOffAnotherSessionsPayloadIsNeverTaken) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // Without the check, an answer under another number raises no mismatch, so a sale needs its own
  // protection against taking the CF-e of a different session.
  sat.ValidarNumeroSessaoResposta = false;
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  ASSERT_EQ(Vendas(amb).size(), 1u);
  const fs::path primeira = Vendas(amb)[0];
  // The content is kept, not just the name: if the late answer were taken, it would write the
  // first sale's file again.
  const std::string conteudo = testsupport::ReadFile(primeira);

  amb.Controle({"atrasada"});
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  // The late answer carried the first sale; the second comes from consulting its own session.
  EXPECT_EQ(sat.CFe().ide.nCFe, 2);
  EXPECT_EQ(Vendas(amb).size(), 2u);
  EXPECT_EQ(testsupport::ReadFile(primeira), conteudo);
  EXPECT_EQ(amb.VendasEmitidas(), 2);
}

TEST(TVUDaSATSessao, BlankSaleDataRaisesBeforeAnySession) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  const int antes = sat.numeroSessao();
  bool sorteou = false;
  // The handler leaves the number alone and just records that it was asked for, which would be the
  // first sign of a session being opened.
  sat.OnGetNumeroSessao = [&](int&) { sorteou = true; };
  // Blanks, tabs and line ends together count as no data, the same as an empty text would.
  EXPECT_RAISES(sat.EnviarDadosVenda(" \r\n\t "), EVUDaSATErro, "Parâmetro: \"dadosVenda\" não informado");
  EXPECT_FALSE(sorteou);
  EXPECT_EQ(sat.numeroSessao(), antes);
  EXPECT_FALSE(fs::exists(amb.Raiz() / "Lumivendo/exec/Enviado"));
}

TEST(TVUDaSATSessao, TheSentFileIsNamedByTimeAndSession) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // A short number shows the padding: 42 becomes 000042 in the name.
  sat.OnGetNumeroSessao = [](int& n) { n = 42; };
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(amb.Raiz() / "Lumivendo/exec/Enviado", ec)) {
    if (!e.is_regular_file()) continue;
    const std::string nome = e.path().filename().string();
    // The time of sending isn't known here, so the length is compared instead: "AD" and 14 digits
    // make 16 characters, and the session with the ending adds 15. The ending is then read from
    // position 16.
    EXPECT_EQ(nome.size(), std::string("AD20210831140509-000042-env.xml").size()) << nome;
    EXPECT_EQ(nome.substr(16), "-000042-env.xml");
    ++n;
  }
  // Without this count an empty folder would pass, as the checks in the loop would never run.
  EXPECT_EQ(n, 1);
}

}  // namespace
