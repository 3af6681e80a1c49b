/*
 * Runs calls of TDFeWebService through a small status service derived from it, which supplies
 * address, action, message and reply handling while Executar of the base controls the sequence.
 * Replies come from a local HTTPS peer, from an OnTransmit handler on the component, or from an
 * integrator object. The fixture holds the component with its settings and log. Its tratar_ flag
 * is the log handler's answer and decides whether a failure leaves Executar as an exception or as
 * a false result. URL, handlers and settings have to be in place before Executar is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TDFeWebService.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

using edoc::frame::EROReVIzException;
using edoc::frame::TDFeWebService;
using edoc::frame::TROReVIz;

namespace {

// Serves both as the namespace of the message and, through TNFeComponente, as the stem of the
// service and action names expected below.
const char* kNs = "http://www.portalfiscal.inf.br/nfe";

// A status call as the NF-e services will write it, over this base.
class TStatusTeste : public TDFeWebService {
 public:
  // Clear is called here because a base constructor cannot reach an override in a derived class;
  // without this call the names for the saved files would not be set by it.
  explicit TStatusTeste(TROReVIz& owner) : TDFeWebService(owner) { Clear(); }
  std::string url;
  // A value of * is passed on as the bare action, which ends up being sent as an empty one.
  std::string acao = "nfeStatusServicoNF";
  std::string cStat;

  void Clear() override {
    // The base goes first, so that the names and the empty status set afterwards are what remains.
    TDFeWebService::Clear();
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    cStat.clear();
  }
  void SetHeaderElement(const std::string& h) { FPHeaderElement = h; }
  void SetArqResp(const std::string& a) { FPArqResp = a; }
  using TDFeWebService::AjustarOpcoes;

 protected:
  void DefinirURL() override {
    // Stays empty until a test assigns url, which is how the missing address is provoked.
    FPURL = url;
    FPVersaoServico = "4.00";
  }
  void DefinirServicoEAction() override {
    // The service must be set before the action, which is built from it: the namespace,
    // /wsdl/NFeStatusServico4 and then /nfeStatusServicoNF.
    FPServico = GerarPrefixoServico() + "NFeStatusServico4";
    FPSoapAction = acao == "*" ? "*" : FPServico + "/" + acao;
  }
  void DefinirDadosMsg() override {
    FPDadosMsg = std::string("<consStatServ xmlns=\"") + kNs +
                 "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
  }
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
  // Cuts the status element out of the raw reply, so that RetWS holds it without any envelope,
  // then reads the status from it. Only 107 counts as success.
  bool TratarResposta() override {
    const auto ini = FPRetornoWS.find("<retConsStatServ");
    const auto fim = FPRetornoWS.find("</retConsStatServ>");
    // Both tags must be present. The 18 is the length of the closing tag, which keeps it in the
    // result.
    if (ini != std::string::npos && fim != std::string::npos)
      FPRetWS = FPRetornoWS.substr(ini, fim + 18 - ini);
    // Has to come before the status is read: it raises when no reply element was found. Without
    // it, the failed search plus 7 would wrap round to position 6 and read nonsense or throw.
    VerificarSemResposta();
    const auto c = FPRetWS.find("<cStat>");
    // Skips the 7 characters of the opening tag and takes the three digits after it.
    cStat = FPRetWS.substr(c + 7, 3);
    FPMsg = "Status: " + cStat;
    return cStat == "107";
  }
  std::string GerarMsgLog() override { return "cStat " + cStat; }
};

class TNFeComponente : public TROReVIz {
 public:
  std::string GetNameSpaceURI() override { return kNs; }
};

// Plays the integrator: it writes down each call as text in the order received and returns
// whatever answer fields the test has put in respostas.
class Integrador : public edoc::frame::TROReVIzIntegrador {
 public:
  std::vector<std::string> respostas;
  std::vector<std::string> feito;
  void Clear() override { feito.push_back("clear"); }
  void SetParametro(const std::string& n, const std::string& v) override { feito.push_back(n + "=" + v); }
  void SetNomeComponente(const std::string& n) override { feito.push_back("componente " + n); }
  // An H before the method name marks that the flag was set.
  void SetNomeMetodo(const std::string& n, bool h) override { feito.push_back("metodo " + std::string(h ? "H" : "") + n); }
  void Enviar(bool sessao) override { feito.push_back(sessao ? "enviar com sessao" : "enviar"); }
  std::vector<std::string> Respostas() const override { return respostas; }
};

class TDFeWebServiceTeste : public ::testing::Test {
 protected:
  TDFeWebServiceTeste() {
    const auto& pki = testsupport::TestPki::Get();
    auto& conf = c_.Configuracoes();
    conf.Arquivos().SetPathSalvar((tmp_ / "Docs").string());
    // Tests that replace the transport need a certificate as well, because its validity is checked
    // before anything is sent.
    conf.Certificados().SetArquivoPFX(pki.clientPfx);
    conf.Certificados().SetSenha(pki.clientPassword);
    conf.WebServices().SetSalvar(true);
    // This CA comes from the same test PKI as the certificate the local peer presents.
    conf.Certificados().SetArquivoCA(pki.caCert);
    // The handler reads tratar_ at the time of the call, so a test can change the treatment of
    // errors halfway through.
    c_.OnGerarLog = [this](const std::string& m, bool& tratado) {
      log_.push_back(m);
      tratado = tratar_;
    };
  }
  // Lists the saved files without their time stamps. The result is sorted, as directory iteration
  // has no fixed order.
  std::vector<std::string> Salvos() const {
    std::vector<std::string> r;
    const auto pasta = tmp_ / "Docs";
    // Without this test the iterator would throw when nothing has been saved and the folder was
    // never made.
    if (!std::filesystem::exists(pasta)) return r;
    for (const auto& e : std::filesystem::directory_iterator(pasta)) {
      const std::string n = e.path().filename().string();
      // The 14-digit time stamp (with a counter when taken), then the name.
      EXPECT_TRUE(std::all_of(n.begin(), n.begin() + 14, [](char ch) { return ch >= '0' && ch <= '9'; })) << n;
      // Cuts after the first hyphen only: 20210315101112-ped-sta.xml becomes ped-sta.xml. A
      // counter sits before that hyphen and is cut off with the stamp.
      r.push_back(n.substr(n.find('-') + 1));
    }
    std::sort(r.begin(), r.end());
    return r;
  }
  testsupport::TempDir tmp_;
  TNFeComponente c_;
  std::vector<std::string> log_;
  bool tratar_ = false;
};

TEST_F(TDFeWebServiceTeste, CallsThePeerOverHttpsAndSavesTheExchange) {
  tools::sefazpeer::PeerOptions o;
  const auto& pki = testsupport::TestPki::Get();
  o.certFile = pki.serverCert;
  o.keyFile = pki.serverKey;
  o.caFile = pki.caCert;
  tools::sefazpeer::TaxAuthorityPeer peer(o);
  tools::sefazpeer::AddStandardServices(peer);
  peer.Start();
  TStatusTeste ws(c_);
  ws.url = peer.Url("NFeStatusServico4");
  EXPECT_TRUE(ws.Executar());
  EXPECT_EQ(ws.cStat, "107");
  EXPECT_EQ(ws.Msg(), "Status: 107");
  EXPECT_EQ(ws.RetWS().rfind("<retConsStatServ", 0), 0u);
  EXPECT_EQ(log_, (std::vector<std::string>{"Inicio TStatusTeste", "cStat 107"}));
  // Four files for one call: request and reply, each in a plain and a -soap form.
  EXPECT_EQ(Salvos(), (std::vector<std::string>{"ped-sta-soap.xml", "ped-sta.xml", "sta-soap.xml", "sta.xml"}));
  for (const auto& e : std::filesystem::directory_iterator(tmp_ / "Docs"))
    testsupport::SaveArtifact("edoc_frame_webservice", e.path().filename().string(), testsupport::ReadFile(e.path()));
  // Same second, same service: the second call keeps the first one's files.
  EXPECT_TRUE(ws.Executar());
  // Salvos drops the counters, so the names now appear in pairs; an overwritten file would make
  // the total less than 8.
  EXPECT_EQ(Salvos().size(), 8u);
}

TEST_F(TDFeWebServiceTeste, EnvelopeWithAndWithoutHeader) {
  std::string enviado, acao;
  // Takes the place of the HTTP transport. It captures locals by reference while the component
  // outlives them, so no call may be made after the test body ends.
  c_.OnTransmit = [&](const std::string& dados, const std::string&, const std::string& a, const std::string&,
                      std::string& retorno, int&, int&) {
    enviado = dados;
    acao = a;
    // A bare element without an envelope will do, since TratarResposta only looks for its tags.
    retorno = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
  };
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  ASSERT_TRUE(ws.Executar());
  const std::string ns = std::string(kNs) + "/wsdl/NFeStatusServico4";
  const std::string dados = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                            "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
  const std::string abre =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
  // The header carries the state code, 35 for the default SP, followed by the text from
  // GerarVersaoDadosSoap.
  EXPECT_EQ(enviado, abre + "<soap12:Header><nfeCabecMsg xmlns=\"" + ns +
                         "\"><cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header><soap12:Body>"
                         "<nfeDadosMsg xmlns=\"" + ns + "\">" + dados +
                         "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
  EXPECT_EQ(acao, ns + "/nfeStatusServicoNF");
  // An empty header element removes the whole soap12:Header, not just its content.
  ws.SetHeaderElement("");
  ws.acao = "*";
  ASSERT_TRUE(ws.Executar());
  EXPECT_EQ(enviado, abre + "<soap12:Body><nfeDadosMsg xmlns=\"" + ns + "\">" + dados +
                         "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
  EXPECT_EQ(acao, "");
}

TEST_F(TDFeWebServiceTeste, NothingIsSavedWithBothSaveSettingsOff) {
  // Both switches have to be off; the fixture has turned the one for web services on.
  c_.Configuracoes().Geral().SetSalvar(false);
  c_.Configuracoes().WebServices().SetSalvar(false);
  c_.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&, std::string& r,
                     int&, int&) { r = "<retConsStatServ><cStat>107</cStat></retConsStatServ>"; };
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  EXPECT_TRUE(ws.Executar());
  EXPECT_TRUE(Salvos().empty());
}

TEST_F(TDFeWebServiceTeste, ANameFromAnAnswerNeverLeavesTheFolder) {
  c_.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&, std::string& r,
                     int&, int&) { r = "<retConsStatServ><cStat>107</cStat></retConsStatServ>"; };
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  struct Reply : TStatusTeste {
    using TStatusTeste::TStatusTeste;
    bool TratarResposta() override {
      // The name changes after the reply has arrived but before it is saved, so it has to be
      // cleaned when the file is written and not when the call starts.
      SetArqResp("../../etc/x");
      return TStatusTeste::TratarResposta();
    }
  } ruim(c_);
  ruim.url = ws.url;
  EXPECT_TRUE(ruim.Executar());
  const auto salvos = Salvos();
  // Slashes become underscores while the dots stay, so ../../etc/x turns into one plain file name
  // inside the folder.
  EXPECT_NE(std::find(salvos.begin(), salvos.end(), ".._.._etc_x.xml"), salvos.end());
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "etc"));
}

TEST_F(TDFeWebServiceTeste, TransportFailuresBecomeTheComponentsException) {
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  int chamadas = 0;
  c_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&, std::string& r,
                      int&, int& interno) {
    ++chamadas;
    r = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
    // A nonzero internal error makes the transmission fail even though a usable reply is supplied
    // with it.
    interno = 7;
  };
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "\r\nErro ao Transmitir");
  // The log receives the same text as the exception, line break included, behind the prefix ERRO.
  EXPECT_EQ(log_.back(), "ERRO: \r\nErro ao Transmitir");

  // A handler that always asks again is asked at most Tentativas times.
  int perguntas = 0;
  c_.OnTransmitError = [&](int, int interno, const std::string&, const std::string&, const std::string&, bool& retentar,
                           bool&) {
    EXPECT_EQ(interno, 7);
    ++perguntas;
    retentar = true;
  };
  chamadas = 0;
  c_.Configuracoes().WebServices().SetTentativas(3);
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "\r\nErro ao Transmitir");
  // The handler is asked after each failed attempt, the last one too, but its third request to
  // retry is no longer followed: 3 sendings and 3 questions.
  EXPECT_EQ(chamadas, 3);
  EXPECT_EQ(perguntas, 3);

  // Handled: no reply, and the service says what is missing.
  c_.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&, bool& tratado) {
    // Marking the error handled lets the call go on without a reply, so it fails later, in
    // VerificarSemResposta, with a different message.
    tratado = true;
  };
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "\r\nErro ao obter resposta do webservice.");
  // The log handler marking errors handled turns them into a false result.
  tratar_ = true;
  EXPECT_FALSE(ws.Executar());
}

TEST_F(TDFeWebServiceTeste, HandledStartFailuresStopTheCall) {
  bool transmitiu = false;
  c_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&, std::string&,
                      int&, int&) { transmitiu = true; };
  TStatusTeste ws(c_);
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "URL não definida para: TStatusTeste");
  // A failure that the log handler accepts must still end the call: the result is false and
  // nothing is transmitted.
  tratar_ = true;
  EXPECT_FALSE(ws.Executar());
  EXPECT_FALSE(transmitiu);
  EXPECT_EQ(log_.back(), "ERRO: URL não definida para: TStatusTeste");

  // Used directly, the base fails at DefinirURL, its first missing step, and the message names the
  // actual class. As tratar_ is still true, this too comes back as false.
  TDFeWebService base(c_);
  EXPECT_FALSE(base.Executar());
  EXPECT_EQ(log_.back(), "ERRO: DefinirURL não implementado para: TDFeWebService");
}

TEST_F(TDFeWebServiceTeste, IntegradorAnswers) {
  Integrador integrador;
  c_.SetIntegrador(&integrador);
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  const std::string resposta = "<retConsStatServ><cStat>107</cStat><xMotivo>Operação</xMotivo></retConsStatServ>";
  struct Caso {
    // The number of fields decides. One, two or six are invalid, with three or five the third is
    // the error text, and with seven the last is the reply, either in Base64 or as plain text.
    std::vector<std::string> campos;
    std::string erro;  // empty: success
  } casos[] = {
      {{"1"}, "\r\nResposta do Integrador inválida"},
      {{"1", "2"}, "\r\nResposta do Integrador inválida"},
      {{"1", "2", "Erro no Integrador"}, "\r\nErro no Integrador"},
      {{"1", "2", "Outro erro", "4", "5"}, "\r\nOutro erro"},
      {{"1", "2", "3", "4", "5", "6"}, "\r\nResposta do Integrador inválida"},
      {{"1", "2", "3", "4", "5", "6", platform::dfe::EncodeBase64(resposta)}, ""},
      {{"1", "2", "3", "4", "5", "6", resposta}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campos.size());
    integrador.respostas = c.campos;
    // The checks below go by position, so the calls of the previous case have to be removed.
    integrador.feito.clear();
    if (c.erro.empty()) {
      EXPECT_TRUE(ws.Executar());
      EXPECT_EQ(ws.RetornoWS(), resposta);
    } else {
      EXPECT_RAISES(ws.Executar(), EROReVIzException, c.erro);
    }
    ASSERT_GE(integrador.feito.size(), 5u);
    EXPECT_EQ(integrador.feito[1], "clear");
    EXPECT_EQ(integrador.feito[2], "versaoDados=4.00");
    EXPECT_EQ(integrador.feito[3], "cUF=35");
    // The first 6 characters are the parameter's name and its equals sign; what follows is the
    // complete envelope in Base64.
    EXPECT_EQ(platform::dfe::DecodeBase64(integrador.feito[4].substr(6)), ws.EnvelopeSoap());
    EXPECT_EQ(integrador.feito.back(), "enviar com sessao");
  }
  // The integrator is a local and is destroyed before the component, which must not keep a pointer
  // to it.
  c_.SetIntegrador(nullptr);
}

TEST_F(TDFeWebServiceTeste, AnExpiredCertificateStopsTheCallBeforeSending) {
  const auto& pki = testsupport::TestPki::Get();
  c_.Configuracoes().Certificados().SetArquivoPFX(pki.expiredPfx);
  bool transmitiu = false;
  c_.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&, std::string&,
                      int&, int&) { transmitiu = true; };
  TStatusTeste ws(c_);
  ws.url = "https://sefaz.exemplo/ws";
  // The date is read from the configured certificate, so the expected text follows whatever the
  // test PKI issued.
  const std::string data = platform::rtl::FormatDateTime("dd/mm/yyyy", c_.SSL().CertDataVenc());
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "\r\nData de Validade do Certificado já expirou: " + data);
  EXPECT_FALSE(transmitiu);
  c_.Configuracoes().Certificados().SetVerificarValidade(false);
  // With the check off the same certificate gets as far as sending. The handler leaves the reply
  // empty, hence the other error.
  EXPECT_RAISES(ws.Executar(), EROReVIzException, "\r\nErro ao obter resposta do webservice.");
  EXPECT_TRUE(transmitiu);
}

}  // namespace
