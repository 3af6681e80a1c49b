// What the SAT component never does: log a secret, take a file name from a key that is not one,
// or take an answer whose Base64 is broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "edoc/sat/TVUDaSAT.h"
#include "platform/dfe/DFeUtil.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace edoc::sat;
using sattest::AmbienteSAT;

// Drives a TVUDaSAT inside a temporary tree and judges it by what it leaves behind: log text, the
// files on disk and the waiting flag. Answers come from the emulated device or from the owner's
// events, which put a made-up answer in its place. The file tests list the tree before and after a
// command and compare the two lists. That is why this listing is sorted: directory iteration has
// no fixed order, and both the vector comparison and std::set_difference below depend on one.
std::vector<std::string> TodosOsArquivos(const fs::path& pasta) {
  std::vector<std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(pasta))
    if (e.is_regular_file()) r.push_back(e.path().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Secrets enter by several routes: the TRede fields, an XML given by the caller, the arguments of
// a command and the activation code event. The same list is then searched for in the three places
// where text comes out.
TEST(TVUDaSATSeguranca, NoLogLineHoldsANetworkSecretOrAnActivationCode) {
  AmbienteSAT amb;
  const std::vector<std::string> segredos = {"Wifi#Segredo1", "Pppoe#Segredo2", "ProxyUsr#Segredo3",
                                             "Proxy#Segredo4", sattest::kCodigoAtivacao, "Novo#Segredo5"};
  TVUDaSAT sat;
  std::vector<std::string> linhas;
  // The handler leaves its bool as it came, so the same lines also reach the log file read further
  // down. It is set before Preparar so that what the preparation logs is searched too.
  sat.OnGravarLog = [&](const std::string& l, bool&) { linhas.push_back(l); };
  // A relative log file is taken in the program's folder.
  fs::create_directories(amb.Raiz() / "Lumivendo/exec");
  sat.ArqLOG = "LogSatMFe";
  sattest::Preparar(sat);
  TRede& rede = sat.Rede();
  rede.tipoInter = TTipoInterface::infWIFI;
  rede.SSID = "LOJA";
  rede.codigo = segredos[0];
  rede.tipoLan = TTipoLan::lanPPPoE;
  rede.usuario = "usuario";
  rede.senha = segredos[1];
  rede.proxy = 1;
  rede.proxy_user = segredos[2];
  rede.proxy_senha = segredos[3];
  sat.ConfigurarInterfaceDeRede();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 12000) << sat.RespostaComando();
  // A document of the caller's, its secrets behind a prefix and a character reference.
  sat.ConfigurarInterfaceDeRede("<?xml version=\"1.0\"?><s:config xmlns:s=\"urn:x\"><tipoInter>WIFI</tipoInter>"
                                "<s:codigo>Wifi&#35;Segredo1</s:codigo><tipoLan>DHCP</tipoLan><proxy>1</proxy>"
                                "<proxy_senha><![CDATA[Proxy#Segredo4]]></proxy_senha></s:config>");
  // The return code 18000 shows the device took the new code, so from here on segredos[5] is a
  // live activation code and not just an argument.
  sat.TrocarCodigoDeAtivacao("", 1, segredos[5]);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 18000);
  // The component asks its owner for the code, so the owner must now give the new one for
  // ExtrairLogs to go on with the code the device holds.
  sat.OnGetcodigoDeAtivacao = [&](std::string& c) { c = segredos[5]; };
  std::ostringstream logDoSAT;
  sat.ExtrairLogs(static_cast<std::ostream&>(logDoSAT));
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 15000);

  const std::string arquivoLog = testsupport::ReadFile(amb.Raiz() / "Lumivendo/exec/LogSatMFe");
  testsupport::SaveArtifact("TVUDaSAT", "LogSatMFe-segredos.txt", arquivoLog);
  // The two positive searches come first: an empty log would hold no secret either, and the loop
  // below would pass without proving anything.
  EXPECT_NE(arquivoLog.find("ConfigurarInterfaceDeRede"), std::string::npos);
  EXPECT_NE(logDoSAT.str().find("rede configurada"), std::string::npos);
  for (const std::string& segredo : segredos) {
    SCOPED_TRACE(segredo);
    for (const std::string& l : linhas) EXPECT_EQ(l.find(segredo), std::string::npos) << l;
    EXPECT_EQ(arquivoLog.find(segredo), std::string::npos);
    EXPECT_EQ(logDoSAT.str().find(segredo), std::string::npos);
  }
}

// A device answer whose CF-e says its key is a path.
TEST(TVUDaSATSeguranca, AKeyThatIsNotFortyFourDigitsNamesNoFile) {
  AmbienteSAT amb;
  {
    // This component only prepares the device and is destroyed before the loop. Those inside the
    // loop are configured and initialized, without going through Preparar again.
    TVUDaSAT ativacao;
    sattest::Preparar(ativacao);
  }
  for (const std::string id : {"CFe../../../../../../tmp/lv-sat-hostil", "CFe3521081122233300018159000000001000001123456X",
                               "CFe/etc/passwd"}) {
    SCOPED_TRACE(id);
    TVUDaSAT sat;
    sattest::Configurar(sat);
    sat.Inicializar();
    // With the sent document not saved, a new file could come only from the answer, so the two
    // listings must be equal.
    sat.ConfigArquivos().SalvarEnvio = false;
    // The listing starts at the parent of the root, so a file that climbed one level out of it
    // shows up as well. The first key climbs further, to /tmp, which is why that path is checked
    // by itself at the end.
    const std::vector<std::string> antes = TodosOsArquivos(amb.Raiz().parent_path());
    const std::string cfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"" + id +
                            "\" versao=\"0.08\"><ide><nserieSAT>900000001</nserieSAT></ide><emit><CNPJ>" +
                            sattest::kCNPJEmitente + "</CNPJ></emit></infCFe></CFe>";
    // The session is read when the event runs, not when the handler is set, so the answer carries
    // the number just sent and passes the session check. The CF-e is the seventh field, after two
    // empty ones.
    sat.OnEnviarDadosVenda = [&](const std::string&, std::string& r) {
      r = std::to_string(sat.numeroSessao()) + "|06000|0000|Emitido com sucesso|||" + platform::dfe::EncodeBase64(cfe);
    };
    sattest::MontarVenda(sat);
    // The message goes on after the prefix, so it is caught and compared by its start: rfind with
    // position 0 gives 0 only when the text begins there. ADD_FAILURE does not leave the test, so
    // the file checks still run.
    try {
      sat.EnviarDadosVenda();
      ADD_FAILURE() << "no error";
    } catch (const EVUDaSATErro& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Chave do CF-e inválida para o nome do arquivo: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_EQ(TodosOsArquivos(amb.Raiz().parent_path()), antes);
    EXPECT_FALSE(fs::exists("/tmp/lv-sat-hostil.xml"));
  }
}

TEST(TVUDaSATSeguranca, ACancellationKeyThatIsNotOneNamesNoFile) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // One attribute uses backslashes and the other slashes, so neither the document's own key nor
  // the cancelled one can give a file name.
  const std::string canc = "<CFeCanc><infCFe Id=\"CFe..\\..\\x\" chCanc=\"CFe../../y\"></infCFe></CFeCanc>";
  sat.OnCancelarUltimaVenda = [&](const std::string&, std::string& r) {
    r = std::to_string(sat.numeroSessao()) + "|07000|0000|Cancelado|||" + platform::dfe::EncodeBase64(canc);
  };
  // Taken after Preparar, so files made by the preparation are on both sides of the comparison.
  const std::vector<std::string> antes = TodosOsArquivos(amb.Raiz().parent_path());
  const std::string chave = "35210811222333000181599000000010000011234567";
  // The answer says 07000, yet the call raises, because the key inside the returned document is
  // refused after the return code was read.
  EXPECT_THROW(sat.CancelarUltimaVenda("CFe" + chave, "<CFeCanc/>"), EVUDaSATErro);
  // Only the sent document was written, named after the key being cancelled.
  std::vector<std::string> depois = TodosOsArquivos(amb.Raiz().parent_path());
  ASSERT_EQ(depois.size(), antes.size() + 1);
  std::vector<std::string> novos;
  std::set_difference(depois.begin(), depois.end(), antes.begin(), antes.end(), std::back_inserter(novos));
  ASSERT_EQ(novos.size(), 1u);
  // The name takes the key without its "CFe": "CFe3521...4567" becomes "ADC3521...4567-env.xml".
  EXPECT_EQ(fs::path(novos[0]).filename(), "ADC" + chave + "-env.xml");
}

TEST(TVUDaSATSeguranca, BrokenBase64IsAnErrorAndTheSaleIsRecoveredLater) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // A fixed number serves twice: the error text must name it, and the second send must go out
  // under the same session for the device to recognize the sale.
  sat.OnGetNumeroSessao = [](int& n) { n = 9001; };
  sattest::MontarVenda(sat);
  amb.Controle({"malformada"});
  EXPECT_RAISES(sat.EnviarDadosVenda(), EVUDaSATErro, "Resposta do SAT com conteúdo Base64 inválido (sessão 9001)");
  EXPECT_FALSE(sat.AguardandoResposta());
  // The answer is decoded before anything is kept, so not even the sales folder exists after the
  // error.
  EXPECT_FALSE(fs::exists(amb.Raiz() / "Lumivendo/exec/Vendas"));
  // The device issued the sale; sending it again under its session brings that one.
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  // Two sends, one sale: the count stays at 1 and the CF-e received is number 1, so the second
  // send did not issue another.
  EXPECT_EQ(amb.VendasEmitidas(), 1);
  EXPECT_EQ(sat.CFe().ide.nCFe, 1);
}

}  // namespace
