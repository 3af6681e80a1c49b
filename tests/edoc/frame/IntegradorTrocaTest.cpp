// The Integrador command exchange against the tools/ Integrador on temporary folders.
#include <gtest/gtest.h>

#include <thread>

#include "edoc/frame/IntegradorSeguranca.h"
#include "edoc/frame/TROReVIz.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "tests/edoc/frame/IntegradorPeer.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace {

using namespace edoc::frame;
using testsupport::ArquivosEm;
using testsupport::IntegradorPeer;
namespace fs = std::filesystem;

class IntegradorTroca : public ::testing::Test {
 protected:
  // The folders must exist before an exchange: the client does not create a missing input folder,
  // as a test below shows.
  IntegradorTroca() {
    fs::create_directories(entrada_);
    fs::create_directories(saida_);
    Configurar(cliente_);
  }

  // Also used for a second client that shares the folders. With the timeout at zero, the tests
  // steer the deadline through EsperaMinimaMs, for example 700 ms where no answer is expected.
  void Configurar(TVUZuDezerarezi& c) {
    c.SetPastaInput(entrada_.string());
    c.SetPastaOutput(saida_.string());
    c.SetTimeout(0);
    TTemposIntegrador& t = c.ComandoIntegrador().Tempos;
    t.EsperaMinimaMs = 5000;
    // As long as the whole wait, so an ordinary exchange is not expected to write its command
    // twice; tests that want a rewrite lower it to 200.
    t.ReenvioMs = 5000;
    t.IntervaloMs = 10;
    t.PausaListagemMs = 0;
    t.PausaLeituraMs = 10;
    // Must stay longer than the pause of a slow writer, or half an answer would be refused as
    // malformed.
    t.EstabilidadeMs = 1500;
  }

  // The session query: its answer carries the number asked about.
  std::string Consultar(TVUZuDezerarezi& c, int n) { return c.ConsultarNumeroSessaoIntegrador(n); }

  // Declared first because the paths below are built from it; being destroyed last, it also
  // outlives the client that uses them.
  testsupport::TempDir dir_;
  fs::path entrada_ = dir_ / "Input";
  fs::path saida_ = dir_ / "Output";
  // Not created here. Where nothing was stored, ArquivosEm simply returns an empty list for it.
  fs::path guardados_ = dir_ / "Recebidos";
  TVUZuDezerarezi cliente_;
};

TEST_F(IntegradorTroca, CommandAndItsAnswer) {
  IntegradorPeer peer(entrada_, saida_, {"--guardar", guardados_.string()});
  cliente_.SetPastaBackup((dir_ / "Backup").string());
  std::vector<std::string> log;
  // The command file carries secrets by protocol: only its owner may read it.
  const auto privado = [](const fs::path& p) {
    // The mask drops bits beyond the ordinary nine, and the comparison demands exactly 0600: an
    // extra group or other bit fails, and so does a missing owner bit.
    return (fs::status(p).permissions() & fs::perms::all) == (fs::perms::owner_read | fs::perms::owner_write);
  };
  int comandosVistos = 0;
  // The handler serves as a probe into the middle of the exchange: the rename is logged while the
  // temporary file still exists under its first name, which is the moment to look at its
  // permissions.
  cliente_.OnGravarLog = [&](const std::string& l, bool&) {
    log.push_back(l);
    const std::string renomeando = "Renomeando arquivo: ";
    if (l.rfind(renomeando, 0) == 0) {
      // Cuts out the path between the prefix and " para: ". In "Renomeando arquivo: /a/x.tmp para:
      // /a/x.xml" the prefix has 20 characters and the separator starts at 28, so 8 characters are
      // taken: "/a/x.tmp".
      const fs::path tmp = l.substr(renomeando.size(), l.find(" para: ") - renomeando.size());
      EXPECT_TRUE(privado(tmp)) << tmp;
      ++comandosVistos;
    }
  };

  const std::string r = Consultar(cliente_, 4321);
  // Proves that the permission check above really ran; had the log wording changed, the check
  // would otherwise be skipped without notice.
  EXPECT_EQ(comandosVistos, 1);
  EXPECT_EQ(r, "Sessao 4321 nao encontrada");
  EXPECT_EQ(cliente_.Respostas(), std::vector<std::string>{r});
  EXPECT_EQ(cliente_.ComandoIntegrador().IntegradorResposta().Identificador, cliente_.NumeroSessao());
  EXPECT_EQ(cliente_.ComandoIntegrador().IntegradorResposta().Codigo, "AP");
  EXPECT_FALSE(cliente_.ErroTimeout());
  // The command was taken by the peer and the answer was removed by the client, so a finished
  // exchange leaves both folders empty.
  EXPECT_TRUE(ArquivosEm(entrada_).empty());
  EXPECT_TRUE(ArquivosEm(saida_).empty());

  // What the Integrador received: one single-line command named after method and session.
  const auto recebidos = ArquivosEm(guardados_);
  // An assertion that stops the test, because the lines below index the first element.
  ASSERT_EQ(recebidos.size(), 1u);
  const std::string sufixo = "-" + std::to_string(cliente_.NumeroSessao()) + ".xml";
  EXPECT_EQ(recebidos[0].rfind("numerosessao-", 0), 0u) << recebidos[0];
  EXPECT_TRUE(recebidos[0].ends_with(sufixo)) << recebidos[0];
  const std::string comando = testsupport::ReadFile(guardados_ / recebidos[0]);
  // Compared as a whole, so an added declaration, a line break or a different element order would
  // show up.
  EXPECT_EQ(comando, "<Integrador><Identificador><Valor>" + std::to_string(cliente_.NumeroSessao()) +
                         "</Valor></Identificador><Componente Nome=\"ConsultaNumeroSessao\"><Metodo "
                         "Nome=\"numeroSessao\"><Parametros><Parametro><Nome>numeroSessao</Nome><Valor>4321</"
                         "Valor></Parametro></Parametros></Metodo></Componente></Integrador>");
  testsupport::SaveArtifact("integrador", "consulta-sessao-comando.xml", comando);
  testsupport::SaveArtifact("integrador", "consulta-sessao-resposta.xml", cliente_.UltimaResposta());

  // Backups of the command and of the answer, in the day's folder.
  std::vector<std::string> copias;
  // Recursive, since the copies lie in a subfolder whose name depends on the day.
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "Backup"))
    if (e.is_regular_file()) {
      copias.push_back(e.path().filename().string());
      EXPECT_TRUE(privado(e.path())) << e.path();
    }
  ASSERT_EQ(copias.size(), 2u);
  EXPECT_EQ(std::count(copias.begin(), copias.end(), recebidos[0]), 1);
  // The command's copy keeps the name the peer saw, while the answer's copy is recognised by its
  // ending, which carries the session number.
  EXPECT_EQ(std::count_if(copias.begin(), copias.end(),
                          [&](const std::string& c) {
                            return c.ends_with("-resposta-" + std::to_string(cliente_.NumeroSessao()) + ".xml");
                          }),
            1);

  const auto achou = [&](const std::string& trecho) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(trecho) != std::string::npos; });
  };
  EXPECT_TRUE(achou("Sessão: " + std::to_string(cliente_.NumeroSessao()) + ", Dados: <Integrador>"));
  EXPECT_TRUE(achou("Renomeando arquivo: "));
  EXPECT_TRUE(achou("RespostaIntegrador: "));
}

// The answer comes late (within the wait), or is written in place in two halves: only the
// complete document is taken.
TEST_F(IntegradorTroca, LateOrSlowlyWrittenAnswerIsTakenWhole) {
  const struct {
    const char* nome;
    std::vector<std::string> opcoes;
  } casos[] = {
      {"late", {"--atraso", "400"}},
      {"written in two halves", {"--escrita-lenta", "400"}},
  };
  // Each case starts its own peer, which ends with the iteration; two programs would otherwise
  // compete for the same command. The client is reused, so this also shows that one exchange
  // leaves nothing behind that upsets the next.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    IntegradorPeer peer(entrada_, saida_, caso.opcoes);
    EXPECT_EQ(Consultar(cliente_, 77), "Sessao 77 nao encontrada");
    EXPECT_EQ(cliente_.ComandoIntegrador().IntegradorResposta().Codigo, "AP");
    // Nothing may remain, neither the answer nor a first half taken for a separate file.
    EXPECT_TRUE(ArquivosEm(saida_).empty());
  }
}

// Nobody answers: the call ends at its deadline with the message and leaves no file behind,
// also when the command was never taken and had to be written again.
TEST_F(IntegradorTroca, NoAnswerEndsAtTheDeadlineWithoutStrayFiles) {
  // The second delay of 600000 ms lies far beyond the 700 ms deadline below, so that peer never
  // gets to the command.
  const struct {
    const char* nome;
    std::vector<std::string> opcoes;
  } casos[] = {
      {"taken, never answered", {"--sem-resposta"}},
      {"never taken", {"--espera-tomar", "600000"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    IntegradorPeer peer(entrada_, saida_, caso.opcoes);
    // Several rewrite intervals of 200 ms fit into the 700 ms wait, which leaves room for at least
    // one rewrite of an untaken command before the deadline.
    cliente_.ComandoIntegrador().Tempos.EsperaMinimaMs = 700;
    cliente_.ComandoIntegrador().Tempos.ReenvioMs = 200;
    std::vector<std::string> log;
    // The handler refers to this iteration's log, so it has to be set again for each case before
    // the next exchange.
    cliente_.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };

    EXPECT_RAISES(Consultar(cliente_, 1), EComandoIntegradorException, "Sem Resposta do Integrador");
    EXPECT_TRUE(cliente_.ErroTimeout());
    EXPECT_TRUE(ArquivosEm(entrada_).empty());
    EXPECT_TRUE(ArquivosEm(saida_).empty());
    // The exception itself is the last thing logged, after any clean-up messages.
    EXPECT_EQ(log.back(), "EComandoIntegradorException: Sem Resposta do Integrador");
    const bool reescrito = std::any_of(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("Apagando arquivo não processado: ", 0) == 0;
    });
    // Only a command still lying in the folder is deleted and written again. Once the peer has
    // taken it, a repeat could make it run twice, so no such line is expected.
    EXPECT_EQ(reescrito, std::string(caso.nome) == "never taken");
  }
}

// A malformed answer of this session is refused once it stays unchanged, or at the deadline.
TEST_F(IntegradorTroca, MalformedAnswerIsAClearErrorAndIsKept) {
  const struct {
    const char* nome;
    int estabilidadeMs;
    int esperaMs;
  } casos[] = {{"stays unchanged", 200, 5000}, {"deadline first", 60000, 600}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Removes the refused answer kept by the previous case, which would spoil the count of one
    // file below.
    fs::remove_all(saida_);
    fs::create_directories(saida_);
    // Held by pointer so that it can be stopped in the middle of the iteration, before the
    // well-behaved peer starts.
    auto peer = std::make_unique<IntegradorPeer>(entrada_, saida_, std::vector<std::string>{"--malformada"});
    cliente_.ComandoIntegrador().Tempos.EstabilidadeMs = caso.estabilidadeMs;
    cliente_.ComandoIntegrador().Tempos.EsperaMinimaMs = caso.esperaMs;
    try {
      Consultar(cliente_, 5);
      FAIL() << "no exception";
    } catch (const EComandoIntegradorException& e) {
      // Only the beginning is compared, because the rest of the message holds a file name chosen
      // during the exchange.
      EXPECT_EQ(
          std::string(e.what()).rfind("Resposta do Integrador inválida (XML mal formado): " + saida_.string(), 0), 0u)
          << e.what();
    }
    // Even when the deadline decides, this is not a timeout: an answer did arrive, it was just
    // unreadable.
    EXPECT_FALSE(cliente_.ErroTimeout());
    EXPECT_TRUE(ArquivosEm(entrada_).empty());
    const auto guardadas = ArquivosEm(saida_);
    ASSERT_EQ(guardadas.size(), 1u);
    // The added ending takes the file out of the names ending in .xml, while its content stays
    // available for diagnosis.
    EXPECT_TRUE(guardadas[0].ends_with(".xml.invalido")) << guardadas[0];
    testsupport::SaveArtifact("integrador", "resposta-malformada-invalid.xml",
                              testsupport::ReadFile(saida_ / guardadas[0]));

    // The next exchange is not disturbed by the kept file.
    peer.reset();
    IntegradorPeer bom(entrada_, saida_);
    // Restores a generous wait, since the second case had cut it to 600 ms.
    cliente_.ComandoIntegrador().Tempos.EsperaMinimaMs = 5000;
    EXPECT_EQ(Consultar(cliente_, 6), "Sessao 6 nao encontrada");
  }
}

TEST_F(IntegradorTroca, TwoCommandsInFlightGetTheirOwnAnswers) {
  // An answer of some other client, already waiting in the folder, is left alone.
  const std::string alheia =
      "<Integrador><Identificador><Valor>999999</Valor></Identificador><Resposta><retorno>alheia</retorno>"
      "</Resposta></Integrador>";
  // Written before either client starts, so both meet a complete answer with a foreign session
  // number while looking for their own.
  testsupport::WriteFile(saida_ / "outro-999999-resposta.xml", alheia);

  // The delay keeps both commands pending together; with instant answers the two exchanges might
  // merely follow each other.
  IntegradorPeer peer(entrada_, saida_, {"--atraso", "300"});
  TVUZuDezerarezi outro;
  Configurar(outro);
  std::string r1, r2, e1, e2;
  // An exception leaving a thread function would terminate the whole program, so its text is
  // stored and checked after the join. Each thread has its own client and its own result strings,
  // so no lock is needed.
  auto rodar = [this](TVUZuDezerarezi& c, int n, std::string& r, std::string& e) {
    try {
      r = Consultar(c, n);
    } catch (const std::exception& x) {
      e = x.what();
    }
  };
  std::thread t1(rodar, std::ref(cliente_), 111, std::ref(r1), std::ref(e1));
  std::thread t2(rodar, std::ref(outro), 222, std::ref(r2), std::ref(e2));
  t1.join();
  t2.join();
  // The errors are checked before the results, so that a failure shows its cause first.
  EXPECT_EQ(e1, "");
  EXPECT_EQ(e2, "");
  EXPECT_EQ(r1, "Sessao 111 nao encontrada");
  EXPECT_EQ(r2, "Sessao 222 nao encontrada");
  EXPECT_EQ(cliente_.ComandoIntegrador().IntegradorResposta().Identificador, cliente_.NumeroSessao());
  EXPECT_EQ(outro.ComandoIntegrador().IntegradorResposta().Identificador, outro.NumeroSessao());
  // Each client removed its own answer and nothing else; the next check shows that the foreign
  // file was not rewritten either.
  EXPECT_EQ(ArquivosEm(saida_), std::vector<std::string>{"outro-999999-resposta.xml"});
  EXPECT_EQ(testsupport::ReadFile(saida_ / "outro-999999-resposta.xml"), alheia);
}

// A command file that cannot be removed is never written a second time: the call fails with a
// clear error and the one copy stays.
TEST_F(IntegradorTroca, CommandFileThatCannotBeRemovedIsNotWrittenAgain) {
  IntegradorPeer peer(entrada_, saida_, {"--espera-tomar", "600000", "--guardar", guardados_.string()});
  // Leaves room for several attempts to write the command again, 200 ms apart, before the deadline
  // at 900 ms.
  cliente_.ComandoIntegrador().Tempos.EsperaMinimaMs = 900;
  cliente_.ComandoIntegrador().Tempos.ReenvioMs = 200;
  std::vector<std::string> log;
  cliente_.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  // Has three states: empty while no command was seen, "-" when locking failed, otherwise the path
  // of the locked file.
  fs::path travado;
  std::string erroTrava;
  // Called while the client waits, which is when the command lies in the folder. The first call
  // that finds it locks it, and later calls return at once.
  cliente_.SetOnAguardar([&] {
    if (!travado.empty()) return;
    for (const auto& nome : ArquivosEm(entrada_)) {
      // Passes over the temporary file, which has yet to be renamed and would fail to be if its
      // folder were locked.
      if (!nome.ends_with(".xml")) continue;
      travado = entrada_ / nome;
      if (!testsupport::TravarArquivo(travado, erroTrava)) travado = "-";
    }
  });

  std::string mensagem;
  try {
    Consultar(cliente_, 9);
  } catch (const EComandoIntegradorException& e) {
    mensagem = e.what();
  }
  // Unlocked before the assertions that can leave the test, because the temporary folder could not
  // be cleaned up with a locked file in it.
  if (travado != "-" && !travado.empty()) testsupport::DestravarArquivo(travado);
  ASSERT_NE(travado, fs::path("-")) << "cannot make a file undeletable here: " << erroTrava;
  ASSERT_FALSE(travado.empty());

  EXPECT_EQ(mensagem,
            "Sem Resposta do Integrador. O arquivo de comando não pôde ser apagado e ainda pode ser processado: " +
                travado.string());
  EXPECT_EQ(ArquivosEm(entrada_), std::vector<std::string>{travado.filename().string()});
  // The peer stores what it takes, so an empty folder confirms that the command was never
  // processed.
  EXPECT_TRUE(ArquivosEm(guardados_).empty());
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("o comando não será reenviado") != std::string::npos;
  }));
  const auto criados = std::count_if(log.begin(), log.end(),
                                     [](const std::string& l) { return l.rfind("Criando arquivo: ", 0) == 0; });
  // The decisive check: with the old copy still in place, a second file could make the same
  // command run twice.
  EXPECT_EQ(criados, 1);
}

TEST_F(IntegradorTroca, ErrorAnswerIsReturnedWhole) {
  IntegradorPeer peer(entrada_, saida_);
  cliente_.Clear();
  // A component and method the peer does not know, which makes it reply with an error document
  // instead of a result.
  cliente_.NomeComponente = "Desconhecido";
  cliente_.NomeMetodo = "Qualquer";
  const std::string r = cliente_.Enviar(true);
  EXPECT_EQ(cliente_.ComandoIntegrador().IntegradorResposta().Codigo, "EE");
  // The caller receives the complete XML, and it is also the single entry of the answer list, not
  // split into parts.
  EXPECT_EQ(r, cliente_.UltimaResposta());
  EXPECT_NE(r.find("<Erro><Valor>Metodo nao suportado: Desconhecido/Qualquer</Valor></Erro>"), std::string::npos);
  EXPECT_EQ(cliente_.Respostas(), std::vector<std::string>{r});
}

TEST_F(IntegradorTroca, NoMethodNameWritesNothing) {
  cliente_.Clear();
  cliente_.NomeComponente = "MF-e";
  // Refused before anything is written, so no peer is needed and the input folder must stay empty.
  EXPECT_RAISES(cliente_.Enviar(true), EIntegradorException, "NomeMetodo não definido");
  EXPECT_TRUE(ArquivosEm(entrada_).empty());
}

TEST_F(IntegradorTroca, MissingInputFolderIsAClearError) {
  cliente_.SetPastaInput((dir_ / "naoexiste").string());
  // Fixes the session number, so that the file name in the message has a predictable ending,
  // "-808.tmp".
  cliente_.OnGetNumeroSessao = [](int& n) { n = 808; };
  try {
    Consultar(cliente_, 1);
    FAIL() << "no exception";
  } catch (const EComandoIntegradorException& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Erro ao criar o arquivo: " + (dir_ / "naoexiste").string() + "/numerosessao-", 0), 0u) << m;
    EXPECT_TRUE(m.ends_with("-808.tmp")) << m;
  }
  // The client reports the missing folder and does not create it, so a mistyped path stays
  // visible.
  EXPECT_FALSE(fs::exists(dir_ / "naoexiste"));
}

// Answers placed in the output folder for a known session: how the result text is taken.
TEST_F(IntegradorTroca, ResultTextOfTheAnswer) {
  const struct {
    const char* nome;
    std::string corpo;
    std::string resultado;       // empty: Enviar raises EIntegradorException with `erro`
    std::string erro;
    std::vector<std::string> respostas;
  } casos[] = {
      {"retorno first", "<Resposta><retorno>a|b|c</retorno></Resposta>", "a|b|c", "", {"a", "b", "c"}},
      {"Resposta without retorno", "<Resposta>texto &amp; mais</Resposta>", "texto & mais", "", {"texto & mais"}},
      {"CDATA", "<retorno><![CDATA[1|<x>]]></retorno>", "1|<x>", "", {"1", "<x>"}},
      {"leading backslash-quote removed", "<retorno>\\\"9|8</retorno>", "9|8", "", {"9", "8"}},
      {"Erro group only", "<Erro><Valor>falhou</Valor></Erro>", "", "<Erro><Valor>falhou</Valor></Erro>", {}},
  };
  // No peer runs here. The answer is in place before the command is sent, and it is found by the
  // session number in its content, since a name like r.xml tells nothing.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The same number as in the prepared answer; with a drawn one the client would treat the file
    // as someone else's.
    cliente_.OnGetNumeroSessao = [](int& n) { n = 4242; };
    const std::string resposta =
        "<Integrador><Identificador><Valor>4242</Valor></Identificador>" + caso.corpo + "</Integrador>";
    testsupport::WriteFile(saida_ / "r.xml", resposta);
    cliente_.Clear();
    cliente_.NomeComponente = "X";
    cliente_.NomeMetodo = "Y";
    // The result text is split at each bar, so "a|b|c" gives three answers. Text in CDATA is taken
    // literally and "&amp;" is decoded first. An answer with nothing but an Erro group has no
    // result and raises with that group as the message.
    if (caso.resultado.empty()) {
      EXPECT_RAISES(cliente_.Enviar(false), EIntegradorException, caso.erro);
    } else {
      EXPECT_EQ(cliente_.Enviar(false), caso.resultado);
      EXPECT_EQ(cliente_.Respostas(), caso.respostas);
    }
    EXPECT_EQ(cliente_.NumeroSessao(), 4242);
    // The answer is consumed in the raising case too, so it cannot be picked up by the next one.
    EXPECT_FALSE(fs::exists(saida_ / "r.xml"));
    // With nobody to take the commands, anything left in the input folder is cleared before the
    // next case.
    fs::remove_all(entrada_);
    fs::create_directories(entrada_);
  }
}

TEST_F(IntegradorTroca, AnswerWithoutResultIsTheWholeAnswer) {
  cliente_.OnGetNumeroSessao = [](int& n) { n = 17; };
  const std::string resposta = "<Integrador><Identificador><Valor>17</Valor></Identificador><Outro>x</Outro></Integrador>";
  testsupport::WriteFile(saida_ / "r.xml", resposta);
  cliente_.NomeMetodo = "Y";
  // There is no retorno, Resposta or Erro to take a result from, so the text comes back unchanged
  // instead of raising an error.
  EXPECT_EQ(cliente_.Enviar(false), resposta);
}

TEST(IntegradorSessao, NumberFromTheHandlerOrDrawn) {
  TVUZuDezerarezi c;
  // Zero from the handler means that it has no number to offer, and one is drawn. The draw is
  // random, so twenty attempts check only its range, 0 to 999998.
  c.OnGetNumeroSessao = [](int& n) { n = 0; };
  for (int i = 0; i < 20; ++i) {
    const int n = c.GerarNumeroSessao();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 999998);
  }
  // A negative number is treated like zero, while a positive one such as 31337 is used as it is.
  c.OnGetNumeroSessao = [](int& n) { n = -5; };
  EXPECT_GE(c.GerarNumeroSessao(), 0);
  c.OnGetNumeroSessao = [](int& n) { n = 31337; };
  EXPECT_EQ(c.GerarNumeroSessao(), 31337);

  // The flag puts an "H" in front of the name. The second call replaces the whole name, so the
  // prefix does not stick.
  c.SetNomeMetodo("NfeStatusServico2Soap12", true);
  EXPECT_EQ(c.NomeMetodo, "HNfeStatusServico2Soap12");
  c.SetNomeMetodo("NfeStatusServico2Soap12", false);
  EXPECT_EQ(c.NomeMetodo, "NfeStatusServico2Soap12");
}

TEST(IntegradorSessao, FoldersAreNormalised) {
  TComandoIntegrador c;
  // Surrounding blanks go and a closing slash is added, so that file names can be appended
  // directly. An empty folder stays empty: a lone slash would mean the root directory.
  c.SetPastaInput("  /tmp/entrada ");
  EXPECT_EQ(c.PastaInput(), "/tmp/entrada/");
  c.SetPastaOutput("");
  EXPECT_EQ(c.PastaOutput(), "");
  // The backup path is expected back exactly as given, with no slash added.
  c.SetPastaBackup("c:\\Backup");
  EXPECT_EQ(c.PastaBackup(), "c:\\Backup");
  EXPECT_TRUE(c.PastaInput().ends_with("/"));
  // A new object shows the defaults, untouched by the setters called above.
  TComandoIntegrador padrao;
  EXPECT_TRUE(padrao.PastaInput().ends_with("C/Integrador/Input/")) << padrao.PastaInput();
  EXPECT_EQ(padrao.Timeout(), 30);
}

// Values placed in a command: escaped, accents removed, a lone CDATA section kept but unable to
// end early, attribute values escaped.
TEST(IntegradorComando, ValuesAreEscaped) {
  // The flag affects less than it seems: with false, plain text is still escaped, and only a value
  // that is one CDATA section passes as markup. An inner end mark is split over two sections: the
  // content a]]><x/> is written as "a]]" in the first and "><x/>" in the second, which a parser
  // joins again. Text before the section makes the whole value plain text.
  const struct {
    const char* nome;
    std::string valor;
    bool escapar;
    std::string escrito;
  } casos[] = {
      {"ampersand", "a & b", true, "<Valor>a &amp; b</Valor>"},
      {"markup", "</Valor><x>", true, "<Valor>&lt;/Valor&gt;&lt;x&gt;</Valor>"},
      {"accents", "Ação São", true, "<Valor>Acao Sao</Valor>"},
      {"CDATA section", "<![CDATA[<CFe>1</CFe>]]>", false, "<Valor><![CDATA[<CFe>1</CFe>]]></Valor>"},
      {"CDATA with inner end", "<![CDATA[a]]><x/>]]>", false, "<Valor><![CDATA[a]]]]><![CDATA[><x/>]]></Valor>"},
      {"CDATA after text", "x<![CDATA[y]]>", false, "<Valor>x&lt;![CDATA[y]]&gt;</Valor>"},
      {"plain text unescaped on request", "a<b", false, "<Valor>a&lt;b</Valor>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new generator for each case, because the writers add to its text and the comparison covers
    // all of it.
    TGerador g;
    TParametro(g).GerarParametro("dados", caso.valor, TdfTipoCampo::tcStr, caso.escapar);
    EXPECT_EQ(g.ArquivoFormatoXML, "<Parametro><Nome>dados</Nome>" + caso.escrito + "</Parametro>");
  }

  TGerador g;
  TMetodo m(g);
  // GerarMetodo leaves the elements open for parameters and FinalizarMetodo closes them, so the
  // text is complete only after both. The quote in the component name would end the attribute
  // early if it were not escaped.
  m.GerarMetodo(5, "MF-e\"><x", "M&M");
  m.FinalizarMetodo();
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<Integrador><Identificador><Valor>5</Valor></Identificador><Componente Nome=\"MF-e&quot;&gt;&lt;x\">"
            "<Metodo Nome=\"M&amp;M\"><Parametros></Parametros></Metodo></Componente></Integrador>");
  EXPECT_TRUE(XmlBemFormado(g.ArquivoFormatoXML));
}

// A value is masked when the Nome beside it is a listed one, in either order, and so are elements
// and attributes that carry such a name themselves. Case, namespace prefixes, blanks around the
// name and comments inside it make no difference, but the name must match as a whole: Bin is
// masked, Binario is not. Character references are decoded first: &#99; is c and &#x41; is A, so
// that name becomes codigoDeAtivacao.
TEST(IntegradorComando, SecretsAreMaskedInLogText) {
  const struct {
    std::string texto;
    std::string mascarado;
  } casos[] = {
      {"<Parametro><Nome>codigoDeAtivacao</Nome><Valor>12345678</Valor></Parametro>",
       "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>***</Valor></Parametro>"},
      {"<Parametro><Nome>CHAVEACESSOVALIDADOR</Nome><Valor>abc</Valor></Parametro><Parametro><Nome>x</Nome>"
       "<Valor>livre</Valor></Parametro>",
       "<Parametro><Nome>CHAVEACESSOVALIDADOR</Nome><Valor>***</Valor></Parametro><Parametro><Nome>x</Nome>"
       "<Valor>livre</Valor></Parametro>"},
      {"<Resposta><Bin>411111</Bin><DonoCartao>FULANO</DonoCartao><Binario>1</Binario></Resposta>",
       "<Resposta><Bin>***</Bin><DonoCartao>***</DonoCartao><Binario>1</Binario></Resposta>"},
      {"<Parametro><Nome>novoCodigo</Nome><Valor/></Parametro>", "<Parametro><Nome>novoCodigo</Nome><Valor/></Parametro>"},
      // The XML decides, not the shape of the text.
      {"<Parametro><Valor>12345678</Valor><Nome>codigoDeAtivacao</Nome></Parametro>",
       "<Parametro><Valor>***</Valor><Nome>codigoDeAtivacao</Nome></Parametro>"},
      {"<Parametro><Nome>&#99;odigoDe&#x41;tivacao</Nome><Valor>12345678</Valor></Parametro>",
       "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>***</Valor></Parametro>"},
      {"<Parametro><Nome>codigoDeAtivacao</Nome><!-- x --><Valor>12345678</Valor></Parametro>",
       "<Parametro><Nome>codigoDeAtivacao</Nome><!-- x --><Valor>***</Valor></Parametro>"},
      {"<Parametro><Nome>codigo<!-- x -->DeAtivacao</Nome><Valor>12345678</Valor></Parametro>",
       "<Parametro><Nome>codigo<!-- x -->DeAtivacao</Nome><Valor>***</Valor></Parametro>"},
      {"<i:Parametro xmlns:i=\"urn:i\"><i:Nome>codigoDeAtivacao</i:Nome><i:Valor>12345678</i:Valor></i:Parametro>",
       "<i:Parametro xmlns:i=\"urn:i\"><i:Nome>codigoDeAtivacao</i:Nome><i:Valor>***</i:Valor></i:Parametro>"},
      {"<Parametro><Nome><![CDATA[ codigoDeAtivacao ]]></Nome><Valor><![CDATA[12345678]]></Valor></Parametro>",
       "<Parametro><Nome><![CDATA[ codigoDeAtivacao ]]></Nome><Valor>***</Valor></Parametro>"},
      {"<Parametro><Nome>codigoDeAtivacao</Nome><Valor>12<x>34</x>56</Valor></Parametro>",
       "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>***</Valor></Parametro>"},
      // A document carried in a CDATA value is masked as one; the CDATA stays.
      {"<Parametro><Nome>dados</Nome><Valor><![CDATA[<?xml version=\"1.0\"?><a><Bin>411111</Bin><b>livre</b></a>|||]]>"
       "</Valor></Parametro>",
       "<Parametro><Nome>dados</Nome><Valor><![CDATA[<?xml version=\"1.0\"?><a><Bin>***</Bin><b>livre</b></a>|||]]>"
       "</Valor></Parametro>"},
      {"<Valor><![CDATA[<p><Nome>novoCodigo</Nome><Valor>segredo</Valor></p>]]></Valor>",
       "<Valor><![CDATA[<p><Nome>novoCodigo</Nome><Valor>***</Valor></p>]]></Valor>"},
      {"<Resposta chaveAcessoValidador=\"abc\"><x:Bin xmlns:x=\"urn:x\">411111</x:Bin></Resposta>",
       "<Resposta chaveAcessoValidador=\"***\"><x:Bin xmlns:x=\"urn:x\">***</x:Bin></Resposta>"},
      // A log line: its words kept; a declaration kept; markup cut short still masked.
      {"Sessão: 7, Dados: <Parametro><Nome>codigoDeAtivacao</Nome><Valor>12345678</Valor></Parametro> fim",
       "Sessão: 7, Dados: <Parametro><Nome>codigoDeAtivacao</Nome><Valor>***</Valor></Parametro> fim"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Bin>411111</Bin>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Bin>***</Bin>"},
      {"<Parametro><Nome>codigoDeAtivacao</Nome><Valor>12345678", "<Parametro><Nome>codigoDeAtivacao</Nome><Valor>***</Valor></Parametro>"},
      {"Erro: <codigoDeAtivacao>12345678", "Erro: <codigoDeAtivacao>***</codigoDeAtivacao>"},
      {"Erro: <codigoDeAtivacao 12345678", "Erro: ***"},
      {"Criando arquivo: /tmp/x.tmp", "Criando arquivo: /tmp/x.tmp"},
  };
  // Cut-off text errs towards hiding. An unfinished Valor is masked and its open elements are
  // closed, and a tag that never ends is replaced entirely by ***. An empty Valor has nothing to
  // hide and stays, as does a log line without markup.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(MascararSegredosIntegrador(caso.texto), caso.mascarado);
  }
}

TEST(IntegradorComando, StrictIntegers) {
  // All or nothing: "12a3" gives 0, not 12, "$10" is not read as hexadecimal, and 99999999999
  // exceeds the int range and gives 0 as well. Only outer blanks and a leading minus are accepted.
  // A caller therefore cannot tell a real zero from bad input.
  const struct {
    const char* texto;
    int valor;
  } casos[] = {{"123", 123}, {" 42 ", 42}, {"-7", -7}, {"12a3", 0}, {"", 0}, {"-", 0}, {"$10", 0}, {"99999999999", 0}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(InteiroEstrito(caso.texto), caso.valor);
  }
}

}  // namespace

namespace {

using namespace edoc::frame;

TEST(IntegradorVinculo, TheEDocumentComponentSendsThroughTheClient) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "in");
  std::filesystem::create_directories(dir / "out");
  testsupport::IntegradorPeer peer(dir / "in", dir / "out");
  // Declared outside the block on purpose, so that it outlives the client it is linked to.
  TROReVIz componente;
  {
    TVUZuDezerarezi cliente;
    cliente.SetPastaInput((dir / "in").string());
    cliente.SetPastaOutput((dir / "out").string());
    cliente.SetTimeout(0);
    cliente.ComandoIntegrador().Tempos.EsperaMinimaMs = 5000;
    cliente.ComandoIntegrador().Tempos.IntervaloMs = 10;
    // From here on the component reaches the client only through the linked interface, while the
    // test still sees the client's own fields.
    componente.SetIntegrador(cliente.Vinculo());
    TROReVIzIntegrador* integrador = componente.Integrador();
    ASSERT_NE(integrador, nullptr);
    // A leftover parameter, so that the check after Clear shows the call through the interface
    // really emptied the client's list.
    cliente.Parametros.push_back("resto=1");
    integrador->Clear();
    EXPECT_TRUE(cliente.Parametros.empty());
    cliente.NomeComponente = "ConsultaNumeroSessao";
    cliente.NomeMetodo = "numeroSessao";
    integrador->SetParametro("numeroSessao", "55");
    // The return value is not needed, because the answer is read through Respostas on the same
    // interface.
    integrador->Enviar(false);
    EXPECT_EQ(integrador->Respostas(), std::vector<std::string>{"Sessao 55 nao encontrada"});
  }
  // The client was destroyed at the end of the block. The link must report null now; a stale
  // pointer would make the component call into a dead object.
  EXPECT_EQ(componente.Integrador(), nullptr);
}

}  // namespace
