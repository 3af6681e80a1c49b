/*
 * Checks TDFeSSL::Enviar, which posts a SOAP envelope over TLS with a client certificate, against
 * local peers started by the tests. A peer takes its certificate from Opcoes and its services
 * before Start, and Url then gives the address to post to. The successful calls check the answer
 * and what the peer saw of the request. The failure test runs a table of broken conditions and
 * compares the start of the message, the HTTP code and the time taken.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/platform/dfe/DFeTestFixture.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

using platform::dfe::EDFeHTTPException;
using tools::sefazpeer::PeerOptions;
using tools::sefazpeer::TaxAuthorityPeer;

namespace {

const char* kSuite = "platform_dfe";
const char* kStatusNs = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

// Both arguments exist for the failing cases: tpAmb selects the environment that the peer may
// reject, and servico sets the namespace of nfeDadosMsg, which has to go with the service being
// called.
std::string EnvelopeStatus(int tpAmb = 2, const std::string& servico = kStatusNs) {
  return std::string("<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"") +
         servico + "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
         std::to_string(tpAmb) + "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg>"
         "</soap12:Body></soap12:Envelope>";
}

// Chooses the certificate the peer shows: one the client's authority file vouches for, one it does
// not, or one made out to another host name.
enum class Servidor { confiavel, desconhecido, outroNome };

PeerOptions Opcoes(Servidor s = Servidor::confiavel) {
  const auto& pki = testsupport::TestPki::Get();
  PeerOptions o;
  // Certificate and key are picked by the same conditions and must stay paired, since a key that
  // does not belong to the certificate cannot serve TLS.
  o.certFile = s == Servidor::confiavel ? pki.serverCert : s == Servidor::desconhecido ? pki.otherServerCert : pki.wrongNameCert;
  o.keyFile = s == Servidor::confiavel ? pki.serverKey : s == Servidor::desconhecido ? pki.otherServerKey : pki.wrongNameKey;
  // This is the same for every choice, so the cases differ only in the identity the server shows.
  o.caFile = pki.caCert;
  return o;
}

// A listener that takes connections and never says a word.
class Mudo {
 public:
  // sin_port stays zero, so the system picks a free port. accept is never called: the kernel
  // completes the TCP connection from the listen queue, and the client then waits for a TLS answer
  // that does not come.
  Mudo() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0) ADD_FAILURE() << "listen";
    socklen_t n = sizeof a;
    // Reads back the port the system chose, which arrives in network byte order and is converted
    // below.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
  }
  ~Mudo() { close(fd_); }
  int Porta() const { return porta_; }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

TEST(TDFeSSLEnviar, PostsToThePeerWithTheClientCertificateAndReadsTheAnswer) {
  TaxAuthorityPeer peer(Opcoes());
  std::string sujeito, acao;
  // The handler keeps what the server saw in local variables, so the client certificate and the
  // action can be checked after the call. It answers "ok" only if the request body arrived in
  // r.data.
  peer.AddService("NFeStatusServico4", [&](const tools::sefazpeer::SoapRequest& r) {
    sujeito = r.clientSubject;
    acao = r.action;
    return std::string("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>107"
                       "</cStat><xMotivo>Servico em Operacao</xMotivo><dados>") +
           (r.data.find("<xServ>STATUS</xServ>") != std::string::npos ? "ok" : "faltou") + "</dados></retConsStatServ>";
  });
  peer.Start();
  auto ssl = dfetest::ServicoComCertificado();
  const std::string envelope = EnvelopeStatus();
  const std::string resposta =
      ssl->Enviar(envelope, peer.Url("NFeStatusServico4"), std::string(kStatusNs) + "/nfeStatusServicoNF");
  testsupport::SaveArtifact(kSuite, "status-soap-envio.xml", envelope);
  testsupport::SaveArtifact(kSuite, "status-soap-resposta.xml", resposta);
  EXPECT_NE(resposta.find("<cStat>107</cStat>"), std::string::npos) << resposta;
  EXPECT_NE(resposta.find("<dados>ok</dados>"), std::string::npos) << resposta;
  // The handler returned only retConsStatServ, so this wrapper was added by the peer; Enviar hands
  // back the answer with it still in place.
  EXPECT_NE(resposta.find("<nfeResultMsg xmlns=\"" + std::string(kStatusNs) + "\">"), std::string::npos);
  EXPECT_EQ(ssl->HTTPResultCode(), 200);
  EXPECT_EQ(ssl->InternalErrorCode(), 0);
  EXPECT_NE(sujeito.find("CN=EMPRESA TESTE LTDA:11222333000181"), std::string::npos) << sujeito;
  EXPECT_EQ(acao, std::string(kStatusNs) + "/nfeStatusServicoNF");
}

TEST(TDFeSSLEnviar, TheStandardStatusServiceAnswersByTheLayout) {
  TaxAuthorityPeer peer(Opcoes());
  tools::sefazpeer::AddStandardServices(peer);
  peer.Start();
  auto ssl = dfetest::ServicoComCertificado();
  // The peer works as environment 2: a request with tpAmb 2 gets status 107, and one with tpAmb 1
  // gets the rejection 252.
  struct Caso {
    int tpAmb;
    const char* cStat;
  } casos[] = {{2, "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"},
               {1, "<cStat>252</cStat><xMotivo>Rejeicao: Ambiente informado diverge do Ambiente de recebimento"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tpAmb);
    const std::string resposta = ssl->Enviar(EnvelopeStatus(c.tpAmb), peer.Url("NFeStatusServico4"), "");
    EXPECT_NE(resposta.find(c.cStat), std::string::npos) << resposta;
    // The schema describes retConsStatServ alone, so the message is cut out from its opening tag
    // up to the closing tag of the wrapper.
    const auto ini = resposta.find("<retConsStatServ");
    const auto fim = resposta.find("</nfeResultMsg>");
    // Without this stop, a missing element would make substr throw out_of_range and hide the real
    // failure.
    ASSERT_NE(ini, std::string::npos);
    std::string msg;
    EXPECT_TRUE(ssl->Validar(resposta.substr(ini, fim - ini),
                             std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/retConsStatServ_v4.00.xsd", msg))
        << msg;
  }
  // The rejection counts as well: for the peer it is an answer like the other.
  EXPECT_EQ(peer.Answered(), 2);
}

TEST(TDFeSSLEnviar, FailuresSayWhichCheckFailed) {
  TaxAuthorityPeer peer(Opcoes());
  tools::sefazpeer::AddStandardServices(peer);
  peer.Start();
  TaxAuthorityPeer estranho(Opcoes(Servidor::desconhecido));
  tools::sefazpeer::AddStandardServices(estranho);
  estranho.Start();
  TaxAuthorityPeer outroNome(Opcoes(Servidor::outroNome));
  tools::sefazpeer::AddStandardServices(outroNome);
  outroNome.Start();
  Mudo mudo;
  const auto& pki = testsupport::TestPki::Get();

  // inicio holds only the predictable start of the message, since details may follow it. http
  // stays 0 where no HTTP answer was received; only the unknown service gets as far as a 404.
  struct Caso {
    const char* nome;
    std::string url;
    std::string envelope;
    bool comCertificado;
    std::string arquivoCA;
    std::string inicio;  // the message starts with this
    int http;
  } casos[] = {
      {"no client certificate", peer.Url("NFeStatusServico4"), EnvelopeStatus(), false, pki.caCert,
       "O servidor recusou a conexão: certificado do cliente ausente ou não aceito (" + peer.Url("NFeStatusServico4") +
           "): ",
       0},
      {"untrusted server", estranho.Url("NFeStatusServico4"), EnvelopeStatus(), true, pki.caCert,
       "Certificado do servidor não verificado (" + estranho.Url("NFeStatusServico4") + "): ", 0},
      {"system authorities do not know the test CA", peer.Url("NFeStatusServico4"), EnvelopeStatus(), true, "",
       "Certificado do servidor não verificado (", 0},
      {"host name differs from the certificate", outroNome.Url("NFeStatusServico4"), EnvelopeStatus(), true,
       pki.caCert, "Certificado do servidor não verificado (" + outroNome.Url("NFeStatusServico4") + "): ", 0},
      {"silent peer", "https://127.0.0.1:" + std::to_string(mudo.Porta()) + "/ws/x.asmx", EnvelopeStatus(), true, pki.caCert,
       "Tempo de espera esgotado (700 ms) ao acessar https://127.0.0.1:" + std::to_string(mudo.Porta()), 0},
      {"unknown service", peer.Url("NFeNaoExiste4"),
       EnvelopeStatus(2, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeNaoExiste4"), true, pki.caCert,
       "Erro HTTP 404 ao acessar " + peer.Url("NFeNaoExiste4") + "\r\n", 404},
      {"plain http", "http://127.0.0.1:" + std::to_string(peer.Port()) + "/ws/x.asmx", EnvelopeStatus(), true, pki.caCert,
       "Endereço do serviço deve ser https: http://127.0.0.1:", 0},
      {"missing CA file", peer.Url("NFeStatusServico4"), EnvelopeStatus(), true, pki.folder + "/nao-existe.pem",
       "Arquivo de autoridades certificadoras não encontrado: " + pki.folder + "/nao-existe.pem", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new object for each row keeps the settings and result code of one failure out of the next.
    auto ssl = dfetest::ServicoComCertificado();
    ssl->SetUseCertificateHTTP(c.comCertificado);
    // Replaces the authority file the fixture set, so each row decides which servers are trusted.
    ssl->SetArquivoCA(c.arquivoCA);
    // The "silent peer" row expects "700 ms" in its message, so the two must change together.
    ssl->SetTimeOut(700);
    const auto inicio = std::chrono::steady_clock::now();
    try {
      ssl->Enviar(c.envelope, c.url, "");
      ADD_FAILURE() << "the call succeeded";
    } catch (const EDFeHTTPException& e) {
      // The message must begin with the row's text, which tells apart failures that would
      // otherwise all look like a lost connection.
      EXPECT_EQ(std::string(e.what()).rfind(c.inicio, 0), 0u) << e.what();
      EXPECT_EQ(std::string(e.what()).find(pki.clientPassword), std::string::npos);
    }
    EXPECT_EQ(ssl->HTTPResultCode(), c.http);
    // Every failure comes back within the time-out, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  }
  // The failed handshakes are noticed on the server's side too, and the peer keeps the last one
  // under this prefix.
  EXPECT_EQ(peer.LastError().rfind("TLS: ", 0), 0u) << peer.LastError();
}

}  // namespace
