// The SAT component with the MF-e model against the tools/ Integrador, whose MF-e is the emulated
// device on the same state folder as the emulator's library.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "edoc/sat/VUDaSATMFe.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/frame/IntegradorPeer.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/XmlCheck.h"

namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
using namespace edoc::sat;
using edoc::frame::EComandoIntegradorException;
using edoc::frame::TVUZuDezerarezi;
using sattest::AmbienteSAT;
using testsupport::ArquivosEm;
using testsupport::IntegradorPeer;

// Suite name given to each SaveArtifact call here, so the saved commands, answers and logs of
// these tests are kept under one name.
constexpr const char* kSuite = "TVUDaSATMFe";

// A command as the Integrador received it.
struct ComandoRecebido {
  std::string arquivo;
  std::string texto;  // as written (Windows-1252)
  // Stays 0 when the element is missing or not numeric, because the text goes through atoi.
  int identificador = 0;
  std::string componente;
  std::string metodo;
  std::vector<std::pair<std::string, std::string>> parametros;

  // Keeps the order of the file, so comparing with an expected list checks the order of the
  // parameters as well as their names.
  std::vector<std::string> Nomes() const {
    std::vector<std::string> r;
    for (const auto& p : parametros) r.push_back(p.first);
    return r;
  }
  // Returns the first parameter with that name. An absent one gives "<ausente>", which keeps it
  // distinct from a parameter sent with an empty value.
  std::string Valor(const std::string& nome) const {
    for (const auto& [n, v] : parametros)
      if (n == nome) return v;
    return "<ausente>";
  }
};

// Text of a node and all its descendants, with references resolved and CDATA unwrapped; this is
// how a sale sent as a CDATA block comes back as plain XML text. A null node gives "". libxml2
// allocates the string, so it is copied and then freed here.
std::string Conteudo(xmlNode* n) {
  xmlChar* c = n ? xmlNodeGetContent(n) : nullptr;
  std::string r = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return r;
}

// Looks at direct element children only and returns the first match. A null parent is accepted and
// gives null, so calls can be nested without a check at each level.
xmlNode* Filho(xmlNode* n, const char* nome) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(nome)) == 0) return c;
  return nullptr;
}

// Turns one kept command file into its parts. The component and the method carry their names in a
// Nome attribute, while each parameter has Nome and Valor child elements.
ComandoRecebido LerComando(const fs::path& arquivo) {
  ComandoRecebido c;
  c.arquivo = arquivo.filename().string();
  c.texto = testsupport::ReadFile(arquivo);
  // Text that is already valid UTF-8, plain ASCII included, is used as it is; anything else is
  // taken as Windows-1252 and converted. The encoding passed to the parser then overrides whatever
  // the XML declaration says.
  const std::string utf8 = rtl::IsValidUtf8(c.texto) ? c.texto : rtl::Win1252ToUtf8(c.texto);
  xmlDoc* doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << c.texto;
  // EXPECT_NE does not stop the function, so an unparsable file returns here with only its name
  // and raw text filled in. The caller's own expectations then fail without a null document being
  // used.
  if (!doc) return c;
  xmlNode* raiz = xmlDocGetRootElement(doc);
  c.identificador = std::atoi(Conteudo(Filho(Filho(raiz, "Identificador"), "Valor")).c_str());
  xmlNode* componente = Filho(raiz, "Componente");
  xmlNode* metodo = Filho(componente, "Metodo");
  // Reads the Nome attribute. xmlGetProp returns an allocated copy that must be freed, and a
  // missing attribute becomes "".
  auto atributo = [](xmlNode* n) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Nome"));
    std::string r = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return r;
  };
  c.componente = atributo(componente);
  c.metodo = atributo(metodo);
  // Blank text nodes between the parameters are also children of Parametros, so only elements are
  // taken. Without a Parametros element the list stays empty.
  for (xmlNode* p = Filho(metodo, "Parametros") ? Filho(metodo, "Parametros")->children : nullptr; p; p = p->next)
    if (p->type == XML_ELEMENT_NODE) c.parametros.emplace_back(Conteudo(Filho(p, "Nome")), Conteudo(Filho(p, "Valor")));
  xmlFreeDoc(doc);
  return c;
}

// The device's emulator state, the Integrador's folders and a client on them, and an MF-e
// component linked to that client.
class MFe : public ::testing::Test {
 protected:
  MFe() {
    // Both exchange folders must exist before the client or the peer uses them. The folder for
    // kept commands is not created here; Recebidos copes with its absence.
    for (const fs::path& p : {entrada_, saida_}) fs::create_directories(p);
    integrador_.SetPastaInput(entrada_.string());
    integrador_.SetPastaOutput(saida_.string());
    integrador_.SetTimeout(0);
    edoc::frame::TTemposIntegrador& t = integrador_.ComandoIntegrador().Tempos;
    // Twenty seconds leave a slow machine room for an answer. The tests that lose an answer on
    // purpose lower this to 1500 ms, because they have to sit through the wait.
    t.EsperaMinimaMs = 20000;
    t.IntervaloMs = 10;
    t.PausaListagemMs = 0;
    t.PausaLeituraMs = 10;
  }

  // The Integrador with the emulator's state folder and the extra options.
  void Iniciar(std::vector<std::string> opcoes = {}) {
    // --guardar names the folder where the peer leaves the commands it took, which is where
    // Recebidos looks. --estado points it at the state folder of amb_, so the Integrador and the
    // library act on one device.
    opcoes.insert(opcoes.end(), {"--estado", amb_.Estado().string(), "--guardar", recebidos_.string()});
    peer_.emplace(entrada_, saida_, opcoes);
  }

  void Configurar(TVUDaSAT& sat) {
    // The link to the Integrador has to come before the model: choosing the MF-e model without one
    // raises an error, as TheLinkWithTheIntegrador checks. The peer must also have been started
    // with Iniciar before a command is sent.
    sattest::Configurar(sat);
    sat.SetIntegrador(&integrador_);
    sat.SetModelo(TVUDaSATModelo::mfe_Integrador_XML);
  }

  // Configured, initialised, activated and associated with the software house.
  void Preparar(TVUDaSAT& sat) {
    Configurar(sat);
    sat.Inicializar();
    sat.AtivarSAT(1, sattest::kCNPJEmitente, sattest::kUF);
    // A failed ASSERT leaves this helper only, not the test that called it, so the test goes on
    // and reports further failures after this one.
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 4000) << sat.RespostaComando();
    // The value signed is the two CNPJs joined, the software house first and the issuer second.
    sat.AssociarAssinatura(std::string(sattest::kCNPJSoftwareHouse) + sattest::kCNPJEmitente, sattest::SignAC());
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 13000) << sat.RespostaComando();
    // Throws away the activation and association commands, so a later UmRecebido sees only what
    // the test itself sent.
    Recebidos();
  }

  // The commands the Integrador took since the last call, in the order it took them.
  std::vector<ComandoRecebido> Recebidos() {
    std::vector<fs::path> arquivos;
    // With an error code instead of an exception, a folder that does not exist yet simply yields
    // no commands.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(recebidos_, ec)) arquivos.push_back(e.path());
    // Directory iteration has no defined order, so the order of arrival is taken from the write
    // time of the files.
    std::sort(arquivos.begin(), arquivos.end(),
              [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    std::vector<ComandoRecebido> r;
    for (const fs::path& a : arquivos) {
      r.push_back(LerComando(a));
      // Removing each file once it has been read is what makes the next call return only newer
      // commands.
      fs::remove(a);
    }
    return r;
  }

  ComandoRecebido UmRecebido() {
    std::vector<ComandoRecebido> r = Recebidos();
    // ASSERT cannot be used in a function that returns a value. When nothing arrived an empty
    // command is returned, so the caller's comparisons fail instead of front() being called on an
    // empty vector.
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? ComandoRecebido() : r.front();
  }

  AmbienteSAT amb_;
  testsupport::TempDir dir_;
  fs::path entrada_ = dir_ / "Input";
  fs::path saida_ = dir_ / "Output";
  fs::path recebidos_ = dir_ / "Recebidos";
  TVUZuDezerarezi integrador_;
  std::optional<IntegradorPeer> peer_;
};

// Returns the piece from the first opening mark up to and including the next closing mark. In
// "x<a>1</a>" the marks "<a>" and "</a>" are at 1 and 5, so 5 + 4 - 1 = 8 characters are taken:
// "<a>1</a>". If either mark is missing the result is "<ausente>".
std::string Entre(const std::string& texto, const std::string& de, const std::string& ate) {
  const std::size_t i = texto.find(de);
  if (i == std::string::npos) return "<ausente>";
  const std::size_t f = texto.find(ate, i);
  return f == std::string::npos ? "<ausente>" : texto.substr(i, f + ate.size() - i);
}

TEST_F(MFe, ASaleIsIssuedSignedAndItsAdditionalInformationReachesTheDeviceAsWritten) {
  Iniciar();
  TVUDaSAT sat;
  Preparar(sat);
  sattest::MontarVenda(sat);
  // A bare CR, a double space and a triple space: each would be changed by a step that normalised
  // line ends or collapsed blanks.
  sat.CFe().InfAdic.infCpl = "Trib aprox R$ 0,81\rOperador:  JOAO   fim";
  sat.CFe().IdentarXML = true;
  // Written before the sale is sent, as the reference for the comparison further down. Indentation
  // is on so that there are blanks between tags to remove; the assertion after it makes sure of
  // that, since otherwise the later checks would prove nothing.
  const std::string escrito = sat.CFe().GerarXML(true);
  ASSERT_NE(escrito.find("\n"), std::string::npos) << "an indented document";

  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  EXPECT_EQ(sat.Resposta().numeroSessao(), sat.numeroSessao());
  const std::string chave = sat.CFe().infCFe.ID;
  ASSERT_EQ(chave.size(), 44u);
  // Sending and loading the answer must leave the text in the component as it was, with the raw CR
  // and not its reference.
  EXPECT_EQ(sat.CFe().InfAdic.infCpl, "Trib aprox R$ 0,81\rOperador:  JOAO   fim");
  EXPECT_EQ(sattest::ErroAssinatura(sat.CFe().AsXMLString(), dir_.Path()), "");
  EXPECT_FALSE(sat.AguardandoResposta());

  // One command on one line: session first, the sale without the blanks between its tags.
  const ComandoRecebido c = UmRecebido();
  EXPECT_EQ(c.componente, "MF-e");
  EXPECT_EQ(c.metodo, "EnviarDadosVenda");
  EXPECT_EQ(c.identificador, sat.numeroSessao());
  EXPECT_EQ(c.Nomes(), (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "dadosVenda", "nrDocumento"}));
  EXPECT_EQ(c.Valor("numeroSessao"), std::to_string(sat.numeroSessao()));
  EXPECT_EQ(c.Valor("nrDocumento"), std::to_string(sat.numeroSessao()));
  EXPECT_EQ(c.texto.find_first_of("\r\n"), std::string::npos);
  // This is the content of the CDATA block, already unwrapped, so it can be searched and parsed as
  // a document of its own.
  const std::string venda = c.Valor("dadosVenda");
  EXPECT_EQ(venda.find("> <"), std::string::npos);
  EXPECT_EQ(venda.find(">\n"), std::string::npos);
  EXPECT_EQ(testsupport::XmlErrors(venda), "");
  // The additional information byte for byte as the writer put it: its line break as a reference
  // (a CR), its blank runs.
  EXPECT_EQ(Entre(venda, "<infCpl>", "</infCpl>"), Entre(escrito, "<infCpl>", "</infCpl>"));
  // The CR must travel as a reference because an XML parser turns a raw CR into LF. Parsing the
  // sale again, in the next check, gives the CR back.
  EXPECT_EQ(Entre(venda, "<infCpl>", "</infCpl>"), "<infCpl>Trib aprox R$ 0,81&#13;Operador:  JOAO   fim</infCpl>");
  EXPECT_EQ(testsupport::XPathText(venda, "//infCpl"), "Trib aprox R$ 0,81\rOperador:  JOAO   fim");

  testsupport::SaveArtifact(kSuite, "venda-comando.xml", c.texto);
  testsupport::SaveArtifact(kSuite, "venda-resposta.xml", integrador_.UltimaResposta());
  testsupport::SaveArtifact(kSuite, "AD" + chave + ".xml", sat.CFe().AsXMLString());
}

// Each command: the method of the Integrador, its parameters in order, the device's answer.
TEST_F(MFe, EachCommandGoesWithItsMethodAndParameters) {
  Iniciar();
  TVUDaSAT sat;
  Configurar(sat);
  sat.Inicializar();
  EXPECT_EQ(sat.ModeloStr(), "MFe_Integrador_XML");
  std::string codigo = sattest::kCodigoAtivacao;
  // The handler captures the variable by reference, so assigning codigo later in the test changes
  // the code sent with the following commands.
  sat.OnGetcodigoDeAtivacao = [&](std::string& c) { c = codigo; };

  sat.AtivarSAT(1, sattest::kCNPJEmitente, sattest::kUF);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 4000);
  ComandoRecebido c = UmRecebido();
  EXPECT_EQ(c.metodo, "AtivarMFe");
  EXPECT_EQ(c.Nomes(), (std::vector<std::string>{"numeroSessao", "subComando", "codigoDeAtivacao", "CNPJ", "cUF"}));
  EXPECT_EQ(c.Valor("subComando"), "1");
  EXPECT_EQ(c.Valor("codigoDeAtivacao"), sattest::kCodigoAtivacao);
  EXPECT_EQ(c.Valor("cUF"), "35");

  sat.AssociarAssinatura(std::string(sattest::kCNPJSoftwareHouse) + sattest::kCNPJEmitente, sattest::SignAC());
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 13000);
  c = UmRecebido();
  EXPECT_EQ(c.metodo, "AssociarAssinatura");
  EXPECT_EQ(c.Nomes(), (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "cnpjValue", "assinaturaCNPJs"}));
  EXPECT_EQ(c.Valor("assinaturaCNPJs"), sattest::SignAC());

  const std::vector<std::string> soCodigo = {"numeroSessao", "codigoDeAtivacao"};
  std::vector<std::string> linhasLog;
  // The rows run in order against one device, so the unblocking follows the blocking. The last row
  // consults session 424242, which the device does not know, hence 11003 and not the answer of an
  // earlier command.
  const struct {
    const char* metodo;
    std::function<std::string()> comando;
    int codigo;
    std::vector<std::string> parametros;
  } casos[] = {
      {"ConsultarMFe", [&] { return sat.ConsultarSAT(); }, 8000, {"numeroSessao"}},
      {"ConsultarStatusOperacionalMFE", [&] { return sat.ConsultarStatusOperacional(); }, 10000, soCodigo},
      {"BloquearMFe", [&] { return sat.BloquearSAT(); }, 16000, soCodigo},
      {"DesbloquearMFe", [&] { return sat.DesbloquearSAT(); }, 17000, soCodigo},
      {"AtualizarSoftwareMFe", [&] { return sat.AtualizarSoftwareSAT(); }, 14000, soCodigo},
      {"ComunicarCertificadoICPBRASIL", [&] { return sat.ComunicarCertificadoICPBRASIL("MIIB-certificado"); }, 5000,
       {"numeroSessao", "codigoDeAtivacao", "certificado"}},
      {"ExtrairLogs", [&] { return sat.ExtrairLogs(linhasLog); }, 15000, soCodigo},
      {"ConsultarNumeroSessao", [&] { return sat.ConsultarNumeroSessao(424242); }, 11003,
       {"numeroSessao", "codigoDeAtivacao", "cNumeroDeSessao"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.metodo);
    caso.comando();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), caso.codigo) << sat.RespostaComando();
    // Taking the command inside the loop also empties the folder, so each row is checked against
    // its own command and a second one would be reported.
    c = UmRecebido();
    EXPECT_EQ(c.componente, "MF-e");
    EXPECT_EQ(c.metodo, caso.metodo);
    EXPECT_EQ(c.Nomes(), caso.parametros);
    EXPECT_EQ(c.identificador, sat.numeroSessao());
    EXPECT_EQ(c.Valor("numeroSessao"), std::to_string(sat.numeroSessao()));
    // ConsultarMFe sends the session number alone, so there is no activation code to compare for
    // it.
    if (c.parametros.size() > 1) {
      EXPECT_EQ(c.Valor("codigoDeAtivacao"), sattest::kCodigoAtivacao);
    }
  }

  // The network set-up as one block closed by "|||]]>".
  sat.Rede().tipoInter = TTipoInterface::infETHE;
  sat.Rede().tipoLan = TTipoLan::lanIPFIX;
  sat.Rede().lanIP = "10.0.0.9";
  sat.Rede().lanMask = "255.255.255.0";
  sat.ConfigurarInterfaceDeRede();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 12000) << sat.RespostaComando();
  c = UmRecebido();
  EXPECT_EQ(c.metodo, "ConfigurarInterfaceDeRedeMFE");
  EXPECT_EQ(c.Nomes(), (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "dadosConfiguracao"}));
  EXPECT_NE(c.texto.find("<Valor><![CDATA[<?xml"), std::string::npos) << c.texto;
  EXPECT_NE(c.texto.find("</config>|||]]></Valor>"), std::string::npos) << c.texto;
  // The emulator keeps the set-up it accepted in rede.xml. Reading it back and comparing shows
  // that no field was lost and that the "|||" ending did not end up in the data.
  TRede guardada;
  guardada.SetXMLString(testsupport::ReadFile(amb_.Estado() / "rede.xml"));
  EXPECT_EQ(guardada, sat.Rede());

  // An emergency code goes as the current code; the new one twice. Then the configured code is the
  // current one, and the new code opens the device from then on.
  sat.TrocarCodigoDeAtivacao("Emergencia#1", 2, "Novo@Codigo");
  c = UmRecebido();
  EXPECT_EQ(c.metodo, "TrocarCodigoDeAtivacao");
  EXPECT_EQ(c.Nomes(),
            (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "opcao", "novoCodigo", "confNovoCodigo"}));
  EXPECT_EQ(c.Valor("codigoDeAtivacao"), "Emergencia#1");
  EXPECT_EQ(c.Valor("opcao"), "2");
  EXPECT_EQ(c.Valor("novoCodigo"), "Novo@Codigo");
  EXPECT_EQ(c.Valor("confNovoCodigo"), "Novo@Codigo");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 18001) << "the device knows no emergency code";
  // With an empty current code and option 1 the component fills in the configured code, which the
  // check two lines below confirms.
  sat.TrocarCodigoDeAtivacao("", 1, "Novo@Codigo");
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 18000) << sat.RespostaComando();
  EXPECT_EQ(UmRecebido().Valor("codigoDeAtivacao"), sattest::kCodigoAtivacao);
  // The device has changed its code, so the handler has to supply the new one from here on.
  codigo = "Novo@Codigo";
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 10000);
  EXPECT_EQ(UmRecebido().Valor("codigoDeAtivacao"), "Novo@Codigo");
}

TEST_F(MFe, ACancellationSendsTheKeysDigits) {
  Iniciar();
  TVUDaSAT sat;
  Preparar(sat);
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  const std::string chave = sat.CFe().infCFe.ID;
  // Drops the sale's own command so that UmRecebido finds just the cancellation.
  Recebidos();

  sat.CancelarUltimaVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando();
  const ComandoRecebido c = UmRecebido();
  EXPECT_EQ(c.metodo, "CancelarUltimaVenda");
  EXPECT_EQ(c.Nomes(), (std::vector<std::string>{"numeroSessao", "codigoDeAtivacao", "chave", "dadosCancelamento"}));
  // The parameter carries the 44 digits alone, while the chCanc attribute inside the cancellation
  // document has the prefix "CFe" in front of them, 47 characters in all.
  EXPECT_EQ(c.Valor("chave"), chave);
  EXPECT_EQ(testsupport::XPathText(c.Valor("dadosCancelamento"), "/CFeCanc/infCFe/@chCanc"), "CFe" + chave);
  EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, "CFe" + chave);
  EXPECT_EQ(sattest::ErroAssinatura(sat.CFeCanc().AsXMLString(), dir_.Path()), "");
  testsupport::SaveArtifact(kSuite, "cancelamento-comando.xml", c.texto);
  testsupport::SaveArtifact(kSuite, "ADC" + sat.CFeCanc().infCFe.ID + ".xml", sat.CFeCanc().AsXMLString());
}

// The Integrador took the sale and the device issued it, but no answer came: the exchange fails
// with nothing left behind; consulting the session brings the CF-e, and sending the sale again
// under its session issues nothing more.
TEST_F(MFe, ASaleTakenButNeverAnsweredIsRecoveredOnce) {
  // The peer carries out the named command but writes no answer; other commands are answered
  // normally, so the set-up and the later consultation work.
  Iniciar({"--perder", "EnviarDadosVenda"});
  integrador_.ComandoIntegrador().Tempos.EsperaMinimaMs = 1500;
  TVUDaSAT sat;
  Preparar(sat);
  // Set after Preparar, so the set-up commands use other numbers. From here every command has
  // session 5151, which lets the repeated sale be recognised as the same one.
  sat.OnGetNumeroSessao = [](int& n) { n = 5151; };
  sattest::MontarVenda(sat);
  EXPECT_RAISES(sat.EnviarDadosVenda(), EComandoIntegradorException, "Sem Resposta do Integrador");
  EXPECT_FALSE(sat.AguardandoResposta());
  EXPECT_TRUE(integrador_.ErroTimeout());
  // Neither the command nor a late answer may stay in the folders, where a later exchange could
  // meet it.
  EXPECT_TRUE(ArquivosEm(entrada_).empty());
  EXPECT_TRUE(ArquivosEm(saida_).empty());
  EXPECT_EQ(amb_.VendasEmitidas(), 1);

  sat.ConsultarNumeroSessao(5151);
  // The consultation answers with the result of the sale itself, 6000, and the CF-e is loaded from
  // it, so the key becomes available although the first answer was lost.
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  const std::string chave = sat.CFe().infCFe.ID;
  ASSERT_EQ(chave.size(), 44u);

  // The sale is built again because the component now holds the CF-e that was recovered. The same
  // key and a count still at 1 prove that the device repeated its answer and did not issue again.
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  EXPECT_EQ(sat.CFe().infCFe.ID, chave);
  EXPECT_EQ(amb_.VendasEmitidas(), 1);
  EXPECT_EQ(amb_.ValorEstado("nCFe"), "1");
  EXPECT_TRUE(ArquivosEm(entrada_).empty());
  EXPECT_TRUE(ArquivosEm(saida_).empty());
}

TEST_F(MFe, AnAnswerUnderAnotherSessionLeadsToOneConsultation) {
  Iniciar({"--outra-sessao", "EnviarDadosVenda"});
  TVUDaSAT sat;
  Preparar(sat);
  std::vector<std::string> log;
  sat.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  EXPECT_EQ(sat.CFe().infCFe.ID.size(), 44u);
  // Exactly one mismatch is logged: the consultation's own answer carries the right session, so it
  // does not lead to another consultation.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("ERRO: Sessao retornada pelo SAT") != std::string::npos; }),
            1);
  const std::vector<ComandoRecebido> r = Recebidos();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].metodo, "ConsultarNumeroSessao");
  // The consultation asks for the session under which the sale was sent, not for the foreign
  // number found in the answer.
  EXPECT_EQ(r[1].Valor("cNumeroDeSessao"), r[0].Valor("numeroSessao"));
  EXPECT_EQ(amb_.VendasEmitidas(), 1);
}

// One device, two ways in: a sale issued through the library is found through the Integrador.
TEST_F(MFe, ASaleIssuedThroughTheLibraryIsFoundThroughTheIntegrador) {
  Iniciar();
  TVUDaSAT biblioteca;
  // This is the helper from sattest, which sets up the library model, not the Preparar of the
  // fixture. It activates the device whose state the Integrador shares.
  sattest::Preparar(biblioteca);
  sattest::MontarVenda(biblioteca);
  biblioteca.EnviarDadosVenda();
  ASSERT_EQ(biblioteca.Resposta().codigoDeRetorno(), 6000) << biblioteca.RespostaComando();
  const int sessao = biblioteca.numeroSessao();

  TVUDaSAT mfe;
  // Only configured and initialised: the device is already active through the library, so no
  // activation goes through the Integrador.
  Configurar(mfe);
  mfe.Inicializar();
  mfe.ConsultarNumeroSessao(sessao);
  ASSERT_EQ(mfe.Resposta().codigoDeRetorno(), 6000) << mfe.RespostaComando();
  EXPECT_EQ(mfe.CFe().infCFe.ID, biblioteca.CFe().infCFe.ID);
  // The library's calls do not pass through the exchange folders, so the consultation is the one
  // command recorded.
  EXPECT_EQ(UmRecebido().Valor("cNumeroDeSessao"), std::to_string(sessao));
}

// The payment-validator messages share the SAT frame: the session, the busy flag and the log;
// their XML answer is no session to check or consult.
TEST_F(MFe, PaymentMessagesRunInsideTheSatFrame) {
  Iniciar({"--perder", "RespostaFiscal"});
  integrador_.ComandoIntegrador().Tempos.EsperaMinimaMs = 1500;
  TVUDaSAT sat;
  Configurar(sat);
  sat.Inicializar();
  std::vector<std::string> log;
  sat.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  bool ocupadoDurante = false;
  // The event fires when the flag is set and again when it is cleared. The OR keeps a true value
  // once seen, which the final clearing would otherwise overwrite.
  sat.OnAguardandoRespostaChange = [&](TVUDaSAT& s) { ocupadoDurante = ocupadoDurante || s.AguardandoResposta(); };
  // The payment messages belong to the MF-e back-end and not to the component. The cast to a
  // reference throws if another back-end is active.
  auto& mfe = dynamic_cast<TVUDaSATMFe_integrador_XML&>(sat.SAT());

  edoc::frame::TEnviarPagamento pagamento;
  pagamento.ChaveAcessoValidador = "chave-do-validador-secreta";
  pagamento.CNPJ = sattest::kCNPJEmitente;
  pagamento.ValorTotalVenda = rtl::Currency(25);
  const std::unique_ptr<edoc::frame::TRespostaPagamento> resposta = mfe.EnviarPagamento(pagamento);
  ASSERT_TRUE(resposta);
  EXPECT_GT(resposta->IDPagamento, 0) << resposta->XML();
  EXPECT_TRUE(ocupadoDurante);
  EXPECT_FALSE(sat.AguardandoResposta());
  // The test never sets Identificador; the back-end fills it with the session number of the frame.
  EXPECT_EQ(pagamento.Identificador, sat.numeroSessao());
  // The payment answer is XML without SAT fields, so the parsed answer keeps session 0. Treating
  // that as a mismatch would start a needless consultation.
  EXPECT_EQ(sat.Resposta().numeroSessao(), 0);
  EXPECT_EQ(sat.RespostaComando(), resposta->XML());
  const ComandoRecebido c = UmRecebido();
  EXPECT_EQ(c.componente, "VFP-e");
  EXPECT_EQ(c.metodo, "EnviarPagamento");
  EXPECT_EQ(c.identificador, sat.numeroSessao());

  // No answer: the Integrador's error, the frame closed.
  edoc::frame::TRespostaFiscal fiscal;
  fiscal.ChaveAcessoValidador = "chave-do-validador-secreta";
  fiscal.IDFila = resposta->IDPagamento;
  EXPECT_RAISES(mfe.RespostaFiscal(fiscal), EComandoIntegradorException, "Sem Resposta do Integrador");
  EXPECT_FALSE(sat.AguardandoResposta());
  // The payment command was already taken by UmRecebido, so the single file left is the
  // RespostaFiscal request.
  EXPECT_EQ(Recebidos().size(), 1u) << "no session consultation follows";

  for (const std::string& l : log) {
    EXPECT_EQ(l.find("Consultando Sessao"), std::string::npos) << l;
    EXPECT_EQ(l.find("chave-do-validador-secreta"), std::string::npos) << l;
  }
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l == "EnviarPagamento"; }));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l == "RespostaFiscal"; }));
}

// While the back-end exists the Integrador logs only into the SAT log, and never a secret; it
// gets its own handlers back when the back-end goes.
TEST_F(MFe, TheIntegradorLogsIntoTheSatLogWithoutSecrets) {
  Iniciar();
  const fs::path logIntegrador = dir_ / "integrador.log";
  const fs::path logSAT = dir_ / "sat.log";
  integrador_.ArqLOG = logIntegrador.string();
  int linhasProprias = 0;
  // The Integrador's own handlers. The counter and the number 999 serve as markers: they must not
  // show up while the back-end is linked and must work again afterwards.
  integrador_.OnGravarLog = [&](const std::string&, bool&) { ++linhasProprias; };
  integrador_.OnGetNumeroSessao = [](int& n) { n = 999; };

  {
    // The inner scope destroys the component before the last check, which tests that its
    // destruction gives the handlers back.
    TVUDaSAT sat;
    sat.ArqLOG = logSAT.string();
    Preparar(sat);
    std::vector<std::string> log;
    sat.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
    // Each secret has its own text and number, so a failure tells which field reached the log.
    TRede& rede = sat.Rede();
    rede.tipoInter = TTipoInterface::infWIFI;
    rede.SSID = "LOJA";
    rede.seg = TSegSemFio::segWPA;
    rede.codigo = "Wifi#Segredo1";
    rede.tipoLan = TTipoLan::lanPPPoE;
    rede.usuario = "loja";
    rede.senha = "PPPoE#Segredo2";
    rede.proxy = 1;
    rede.proxy_ip = "10.0.0.1";
    rede.proxy_porta = 3128;
    rede.proxy_user = "Proxy#Usuario3";
    rede.proxy_senha = "Proxy#Segredo4";
    sat.ConfigurarInterfaceDeRede();
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 12000) << sat.RespostaComando();
    sat.TrocarCodigoDeAtivacao("", 1, "Codigo#Novo5");
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 18000) << sat.RespostaComando();
    // The commands carry the SAT session, not the Integrador's own number.
    for (const ComandoRecebido& c : Recebidos()) EXPECT_NE(c.identificador, 999);

    EXPECT_EQ(linhasProprias, 0);
    EXPECT_FALSE(fs::exists(logIntegrador));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("Criando arquivo: ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
      return l.find("Dados: <Integrador>") != std::string::npos && l.find("ConfigurarInterfaceDeRedeMFE") != std::string::npos;
    }));
    // The handler was attached only after Preparar, but the file has been written since before it.
    // Adding the file as one more entry puts the set-up commands under the same search.
    log.push_back(testsupport::ReadFile(logSAT));
    for (const std::string& l : log)
      for (const char* segredo : {sattest::kCodigoAtivacao, "Codigo#Novo5", "Wifi#Segredo1", "PPPoE#Segredo2",
                                  "Proxy#Usuario3", "Proxy#Segredo4", "Segredo"})
        EXPECT_EQ(l.find(segredo), std::string::npos) << segredo << " in " << l;
    testsupport::SaveArtifact(kSuite, "sat.log", testsupport::ReadFile(logSAT));

    // Another model gives the handlers back.
    sat.DesInicializar();
    // Leaving the MF-e model must restore both handlers even though the component still exists and
    // stays linked to the Integrador.
    sat.SetModelo(TVUDaSATModelo::satDinamico_cdecl);
    int n = 0;
    integrador_.OnGetNumeroSessao(n);
    EXPECT_EQ(n, 999);
    bool tratado = false;
    integrador_.OnGravarLog("linha", tratado);
    EXPECT_EQ(linhasProprias, 1);
    // Back to the MF-e model, so that the handlers are taken over again and the destruction of the
    // component has something to give back.
    sat.SetModelo(TVUDaSATModelo::mfe_Integrador_XML);
  }
  // ... and so does the component when it goes.
  int n = 0;
  integrador_.OnGetNumeroSessao(n);
  EXPECT_EQ(n, 999);
}

TEST_F(MFe, TheLinkWithTheIntegrador) {
  TVUDaSAT sat;
  // Sets up the library model with no Integrador linked. No peer is started in this test because
  // no command is sent.
  sattest::Configurar(sat);
  EXPECT_RAISES(sat.SetModelo(TVUDaSATModelo::mfe_Integrador_XML), EVUDaSATErro,
                "Componente VUZuDezerarezi não atribuido a VUDaSAT");
  // The refused change leaves the previous model in place, so the component is still usable.
  EXPECT_EQ(sat.Modelo(), TVUDaSATModelo::satDinamico_cdecl);
  EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico_cdecl");

  // The back-end follows the link: the old Integrador gets its handlers back, the new one serves.
  TVUZuDezerarezi outro;
  // Being declared after the component, outro is destroyed before it; by then the link has moved
  // to integrador_, so nothing refers to the destroyed object.
  sat.SetIntegrador(&outro);
  sat.SetModelo(TVUDaSATModelo::mfe_Integrador_XML);
  // The handlers are taken over as soon as the model is chosen, without waiting for Inicializar.
  EXPECT_TRUE(static_cast<bool>(outro.OnGravarLog));
  sat.SetIntegrador(&integrador_);
  EXPECT_FALSE(static_cast<bool>(outro.OnGravarLog));
  EXPECT_FALSE(static_cast<bool>(outro.OnGetNumeroSessao));
  EXPECT_TRUE(static_cast<bool>(integrador_.OnGravarLog));
  // While the back-end depends on the Integrador it cannot be unlinked; the call fails and the
  // existing link is kept.
  EXPECT_RAISES(sat.SetIntegrador(nullptr), EVUDaSATErro, "Componente VUZuDezerarezi não atribuido a VUDaSAT");
  EXPECT_EQ(sat.Integrador(), &integrador_);
}

TEST(BlocoXMLMFe, OnlyTheBlanksBetweenTagsGo) {
  // A line break inside text becomes references, so "\r\n" gives "&#13;&#10;", but inside a tag or
  // comment it becomes one space: "\r\n  c" gives three spaces and then c. A ">" within quotes
  // does not end the tag. Blanks that are the whole content of an element stay. Characters outside
  // Windows-1252 become decimal references, such as "&#8805;" for U+2265.
  const struct {
    const char* caso;
    std::string xml;
    std::string bloco;
  } casos[] = {
      {"indentation", "<?xml version=\"1.0\"?>\r\n<a>\r\n  <b>1</b>\n\t<c/>\n</a>\n",
       "<![CDATA[<?xml version=\"1.0\"?><a><b>1</b><c/></a>]]>"},
      {"text kept with its blank runs", "<a> <b>  dois  espacos </b> </a>", "<![CDATA[<a><b>  dois  espacos </b></a>]]>"},
      {"line breaks inside text", "<infCpl>linha 1\rlinha 2\r\nfim\n</infCpl>",
       "<![CDATA[<infCpl>linha 1&#13;linha 2&#13;&#10;fim&#10;</infCpl>]]>"},
      {"a blank content stays", "<x>\n  <infCpl>   </infCpl>\n</x>", "<![CDATA[<x><infCpl>   </infCpl></x>]]>"},
      {"references kept", "<a>x&#13;y &amp; z</a>", "<![CDATA[<a>x&#13;y &amp; z</a>]]>"},
      {"attributes on one line", "<a\n  b=\"1\"\r\n  c='x > y'>t</a>", "<![CDATA[<a   b=\"1\"   c='x > y'>t</a>]]>"},
      {"a line break inside a value", "<a b=\"um\ndois\">t</a>", "<![CDATA[<a b=\"um dois\">t</a>]]>"},
      {"comment", "<a>\n<!-- x\ny -->\n<b/></a>", "<![CDATA[<a><!-- x y --><b/></a>]]>"},
      {"accents stay", "<a>Ação São João</a>", "<![CDATA[<a>Ação São João</a>]]>"},
      {"what the command file cannot hold", "<a v=\"≥\">Ω 5</a>", "<![CDATA[<a v=\"&#8805;\">&#937; 5</a>]]>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    EXPECT_EQ(BlocoXMLMFe(caso.xml), caso.bloco);
  }
  // The second argument replaces the usual "]]>" ending, as the network set-up needs.
  EXPECT_EQ(BlocoXMLMFe("<config>\n<tipoInter>ETHE</tipoInter>\n</config>", "|||]]>"),
            "<![CDATA[<config><tipoInter>ETHE</tipoInter></config>|||]]>");
  // "]]>" within the document would close the CDATA section too early, so it is refused in text
  // and in attribute values alike.
  for (const char* xml : {"<a>x]]>y</a>", "<a b=\"]]>\"/>"})
    EXPECT_RAISES(BlocoXMLMFe(xml), EVUDaSATErro, "O XML contém \"]]>\" e não pode ser enviado ao MF-e");
}

}  // namespace
