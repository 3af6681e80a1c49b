// The vendor's library as the SAT component finds, binds and releases it, and the frame's owner
// checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/sat/TVUDaSAT.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Raises.h"

namespace {

namespace fs = std::filesystem;
using namespace edoc::sat;
using sattest::AmbienteSAT;

// Follows the vendor's library from a configured name to bound functions and back to the released
// state. The model and the name are only stored by the setters; the file is looked for and its
// functions bound in Inicializar, which raises EVUDaSATErro and leaves the component uninitialised
// when either is missing. The model has to be chosen before that call, since it cannot change
// afterwards. The later tests send commands to the emulated device and read the outcome from
// Resposta.
void Biblioteca(TVUDaSAT& sat, const std::string& nome) {
  sat.SetModelo(TVUDaSATModelo::satDinamico_stdcall);
  sat.SetNomeDLL(nome);
}

TEST(TVUDaSATBiblioteca, AMissingFileIsNamedBeforeAnyLoad) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  Biblioteca(sat, (amb.Raiz() / "nada/SAT.DLL").string());
  EXPECT_RAISES(sat.Inicializar(), EVUDaSATErro, "Arquivo não encontrado: " + (amb.Raiz() / "nada/SAT.DLL").string());
  EXPECT_FALSE(sat.Inicializado());
  // A Windows path of the settings is looked for below the root.
  Biblioteca(sat, "c:\\sat\\");
  // A name ending in a separator gets SAT.DLL appended. The name is kept in its Windows form; only
  // the lookup turns c:\sat into C/sat under the root, as the next error shows.
  EXPECT_EQ(sat.NomeDLL(), "c:\\sat\\SAT.DLL");
  EXPECT_RAISES(sat.Inicializar(), EVUDaSATErro, "Arquivo não encontrado: " + (amb.Raiz() / "C/sat/SAT.DLL").string());
}

TEST(TVUDaSATBiblioteca, TheFirstMissingExportIsNamed) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  std::vector<std::string> log;
  sat.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  Biblioteca(sat, LV_SAT_INCOMPLETO);
  // This library gets past AssociarAssinatura, the name reported when a library has none of the
  // functions, and stops at the first one it lacks.
  EXPECT_RAISES(sat.Inicializar(), EVUDaSATErro,
                std::string("Erro ao carregar a função: ConfigurarInterfaceDeRede na Biblioteca: ") + LV_SAT_INCOMPLETO);
  EXPECT_FALSE(sat.Inicializado());
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("ConfigurarInterfaceDeRede"), std::string::npos) << log.back();
}

TEST(TVUDaSATBiblioteca, ABareNameIsTakenInTheProgramsFolderNeverOnTheSearchPath) {
  AmbienteSAT amb;
  const fs::path exec = amb.Raiz() / "Lumivendo/exec";
  fs::create_directories(exec);
  {
    // A library every process can find by name is not found by that name.
    TVUDaSAT sat;
    Biblioteca(sat, "libc.so.6");
    // No such file exists in exec, yet the error is about a function and not "Arquivo não
    // encontrado": a bare name skips the file check, and the failure surfaces at the first
    // function looked up, with the full path in the message.
    EXPECT_RAISES(sat.Inicializar(), EVUDaSATErro,
                  "Erro ao carregar a função: AssociarAssinatura na Biblioteca: " + (exec / "libc.so.6").string());
  }
  fs::copy_file(sattest::Emulador(), exec / "SAT.DLL");
  // Both spellings must reach the copy just placed in exec, and the blanks added around the name
  // below must not matter.
  for (const std::string nome : {"SAT.DLL", "c:\\Quenrivosa\\Lumivendo\\exec\\SAT.DLL"}) {
    TVUDaSAT sat;
    Biblioteca(sat, " " + nome + " ");
    sat.Inicializar();
    EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico");
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000) << nome;
  }
}

TEST(TVUDaSATBiblioteca, DeinitialisingReleasesAndInitialisingBindsAgain) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // Set only to show that deinitialising clears the network settings along with the last answer.
  sat.Rede().lanIP = "10.0.0.1";
  sat.DesInicializar();
  EXPECT_FALSE(sat.Inicializado());
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
  EXPECT_EQ(sat.Rede().lanIP, "");
  // A command does not initialise by itself; it is refused until the library is bound again.
  EXPECT_RAISES(sat.ConsultarSAT(), EVUDaSATErro, "VUDaSAT não foi inicializado corretamente");
  // Setting the flag does the work of Inicializar, as the answered query proves.
  sat.SetInicializado(true);
  sat.ConsultarSAT();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 8000);
}

TEST(TVUDaSATBiblioteca, ModelChecks) {
  TVUDaSAT sat;
  EXPECT_EQ(sat.ModeloStr(), "Não Definido");
  EXPECT_RAISES(sat.Inicializar(), EVUDaSATErro, "Modelo de SAT não definido");
  EXPECT_RAISES(sat.SetModelo(TVUDaSATModelo::mfe_Integrador_XML), EVUDaSATErro,
                "Componente VUZuDezerarezi não atribuido a VUDaSAT");
  // Set before the model is chosen, so the check after Biblioteca shows that choosing a model
  // keeps a log name already given.
  sat.ArqLOG = "LogSatMFe";
  Biblioteca(sat, sattest::Emulador());
  EXPECT_EQ(sat.ArqLOG, "LogSatMFe");
  sat.Inicializar();
  EXPECT_RAISES(sat.SetModelo(TVUDaSATModelo::satDinamico_cdecl), EVUDaSATErro,
                "Não é possível mudar o Modelo com o SAT Inicializado");
  // The abstract back-end knows no device.
  TVUDaSATClass base(&sat);
  try {
    base.AtivarSAT(1, "", 35);
    FAIL();
  } catch (const EVUDaSATErro& e) {
    // Only the beginning of the message is compared; what follows it is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Procedure: AtivarSAT \r\n não implementada para o SAT: Não Definido", 0), 0u);
  }
}

TEST(TVUDaSATBiblioteca, ActivationCodeChangeSendsTheConfiguredCodeAndTheNewOneTwice) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // The empty first argument stands for the configured code.
  sat.TrocarCodigoDeAtivacao("", 1, "Novo@Codigo1");
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 18000) << sat.RespostaComando();
  // The device has the new code by now but the component still sends the old one, hence 10001
  // until the callback below supplies the new one.
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 10001);
  sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = "Novo@Codigo1"; };
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 10000);
  // Here the current code is passed explicitly and is no longer valid, so the device refuses the
  // change with 18001.
  sat.TrocarCodigoDeAtivacao(sattest::kCodigoAtivacao, 1, "Outro@Codigo2");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 18001);
}

TEST(TVUDaSATBiblioteca, ANullAnswerIsAnEmptyAnswer) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  amb.Controle({"perdida"});
  EXPECT_EQ(sat.ConsultarSAT(), "");
  EXPECT_EQ(sat.RespostaComando(), "");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
  // A lost answer must also end the waiting state.
  EXPECT_FALSE(sat.AguardandoResposta());
}

}  // namespace
