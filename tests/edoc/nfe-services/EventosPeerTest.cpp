// Signed event lots and voiding requests sent over HTTPS to the loopback tax-authority peer, and
// its answers read back.
#include <gtest/gtest.h>

#include "edoc/nfe-services/TEventoNFe.h"
#include "edoc/nfe-services/TRetEventoNFe.h"
#include "edoc/nfe-services/TinutNFe.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

using namespace edoc::nfe_services;
using edoc::frame::TdfTpEvento;
using eventostest::kChaveNFCe;

namespace {

const char* kSuite = "edoc_nfe_services";

// The message goes in as it is, with no escaping or reformatting, since a change to signed content
// would break its signature. The service name completes the namespace of the body element.
std::string Envelope(const std::string& servico, const std::string& dados) {
  return "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
         "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + servico + "\">" + dados +
         "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// The start tag is searched without its closing bracket because it may carry attributes; the
// content begins after the next bracket. The result is empty when either tag is missing, so a
// failed exchange shows up as a reply that cannot be read.
std::string Resultado(const std::string& resposta) {
  const std::size_t a = resposta.find("<nfeResultMsg");
  const std::size_t b = resposta.find('>', a);
  const std::size_t c = resposta.find("</nfeResultMsg>");
  return a == std::string::npos || c == std::string::npos ? std::string() : resposta.substr(b + 1, c - b - 1);
}

// Runs the peer without the component: lots are written, signed and sent by hand through ssl_. The
// book_ pointer is shared with the peer, so a test can script answers before a call and read the
// counts after it.
class EventosPeerTest : public ::testing::Test {
 protected:
  // The services are registered before the peer starts to answer.
  EventosPeerTest() : peer_(Opcoes()) {
    tools::sefazpeer::AddEventServices(peer_, book_);
    peer_.Start();
  }
  // Static because the constructor's initialiser list calls it while the members are still being
  // built.
  static tools::sefazpeer::PeerOptions Opcoes() {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    return o;
  }
  // A signed lot of one cancellation per key, in order.
  std::string LoteAssinado(const std::vector<std::string>& chaves, int nSeq = 1) {
    TEventoNFe lote;
    lote.Versao = "1.00";
    lote.idLote = 1;
    for (const auto& chave : chaves) {
      TInfEvento& ev = lote.Evento.New()->InfEvento;
      ev.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
      ev.chNFe = chave;
      ev.dhEvento = eventostest::Momento(2026, 12, 21, 10, 15, 0);
      ev.tpEvento = TdfTpEvento::teCancelamento;
      ev.nSeqEvento = nSeq;
      ev.detEvento.nProt = "135260000012345";
      ev.detEvento.xJust = "Venda cancelada a pedido do cliente";
    }
    EXPECT_TRUE(lote.GerarXML());
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // The writer produces the lot unsigned. Everything before the first event is kept as the head,
    // and then each event is cut out, signed by itself and appended, which keeps the order of the
    // keys.
    const std::size_t inicio = xml.find("<evento ");
    std::string assinado = xml.substr(0, inicio);
    for (std::size_t p = inicio; p < xml.size();) {
      const std::size_t fim = xml.find("</evento>", p);
      if (fim == std::string::npos) break;
      // The 9 is the length of the event's closing tag, so the piece signed includes it and the
      // next search starts right behind it.
      assinado += ssl_->Assinar(xml.substr(p, fim + 9 - p), "evento", "infEvento");
      p = fim + 9;
    }
    // The loop copies nothing after the last event, so the lot's own closing tag is put back here.
    return assinado + "</envEvento>";
  }
  std::string EnviarEventos(const std::string& lote) {
    return Resultado(ssl_->Enviar(Envelope("NFeRecepcaoEvento4", lote), peer_.Url("NFeRecepcaoEvento4"), ""));
  }

  std::shared_ptr<tools::sefazpeer::EventosBook> book_ = std::make_shared<tools::sefazpeer::EventosBook>();
  tools::sefazpeer::TaxAuthorityPeer peer_;
  std::unique_ptr<platform::dfe::TDFeSSL> ssl_ = eventostest::Servico();
};

TEST_F(EventosPeerTest, CancellationIsRegisteredOnceThenADuplicate) {
  const std::string lote = LoteAssinado({kChaveNFCe});
  EXPECT_EQ(eventostest::ErrosDeSchema(lote, "envEventoCancNFe_v1.00.xsd"), "");
  const std::string resposta = EnviarEventos(lote);
  testsupport::SaveArtifact(kSuite, "peer-retEnvEvento-135.xml", resposta);
  EXPECT_EQ(eventostest::ErrosDeSchema(resposta, "retEnvEvento_v1.00.xsd"), "");
  TRetEventoNFe ret;
  ret.Leitor.Arquivo = resposta;
  ASSERT_TRUE(ret.LerXml());
  // The lot and its events have separate statuses: 128 for the lot that was processed, 135 for the
  // event registered in it.
  EXPECT_EQ(ret.cStat, 128);
  ASSERT_EQ(ret.retEvento.Count(), 1);
  EXPECT_EQ(ret.retEvento.Items(0)->RetInfEvento.cStat, 135);
  EXPECT_EQ(ret.retEvento.Items(0)->RetInfEvento.nProt.size(), 15u);

  // Same key, type and sequence, signed again. The lot is still 128; the refusal 573 is on the
  // event, which gets no protocol and does not raise the count.
  TRetEventoNFe dup;
  dup.Leitor.Arquivo = EnviarEventos(LoteAssinado({kChaveNFCe}));
  ASSERT_TRUE(dup.LerXml());
  EXPECT_EQ(dup.cStat, 128);
  EXPECT_EQ(dup.retEvento.Items(0)->RetInfEvento.cStat, 573);
  EXPECT_EQ(dup.retEvento.Items(0)->RetInfEvento.nProt, "");
  EXPECT_EQ(book_->EventosRegistrados(), 1);
}

TEST_F(EventosPeerTest, ForcedAndSignatureRejections) {
  const std::string k2 = eventostest::Chave(35, eventostest::kCNPJ, 65, 1, 124);
  book_->ForcarEvento(k2, 218, "Rejeicao: NF-e ja esta cancelada na base de dados da SEFAZ");
  // With the answers reversed, k2 was sent second but is answered first, so the forced 218 is at
  // index 0.
  book_->InverterRespostas(true);
  TRetEventoNFe ret;
  ret.Leitor.Arquivo = EnviarEventos(LoteAssinado({kChaveNFCe, k2}));
  ASSERT_TRUE(ret.LerXml());
  ASSERT_EQ(ret.retEvento.Count(), 2);
  EXPECT_EQ(ret.retEvento.Items(0)->RetInfEvento.chNFe, k2);
  EXPECT_EQ(ret.retEvento.Items(0)->RetInfEvento.cStat, 218);
  EXPECT_EQ(ret.retEvento.Items(1)->RetInfEvento.cStat, 135);

  std::string adulterado = LoteAssinado({eventostest::Chave(35, eventostest::kCNPJ, 65, 1, 125)});
  // Changes the case of eight characters inside the signed part, leaving the length alone, so the
  // digest no longer matches. Key 125 is new here, so 297 cannot be confused with a duplicate.
  adulterado.replace(adulterado.find("a pedido"), 8, "A PEDIDO");
  TRetEventoNFe ruim;
  ruim.Leitor.Arquivo = EnviarEventos(adulterado);
  ASSERT_TRUE(ruim.LerXml());
  EXPECT_EQ(ruim.retEvento.Items(0)->RetInfEvento.cStat, 297);

  book_->ForcarLote(491, "Rejeicao: O tpEvento informado invalido");
  TRetEventoNFe lote;
  // Sequence 2 is used because sequence 1 of this key was registered above. A refusal of the whole
  // lot carries no event replies.
  lote.Leitor.Arquivo = EnviarEventos(LoteAssinado({kChaveNFCe}, 2));
  ASSERT_TRUE(lote.LerXml());
  EXPECT_EQ(lote.cStat, 491);
  EXPECT_EQ(lote.retEvento.Count(), 0);
}

TEST_F(EventosPeerTest, VoidingIsGrantedThenTheSameRangeIs563AndAnOverlap241) {
  auto enviar = [&](int ini, int fin) {
    TinutNFe inut;
    inut.Versao = "4.00";
    inut.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
    inut.cUF = 35;
    inut.ano = 26;
    inut.CNPJ = eventostest::kCNPJ;
    inut.modelo = 65;
    inut.serie = 1;
    inut.nNFIni = ini;
    inut.nNFFin = fin;
    inut.xJust = "Numeracao pulada por falha no sistema";
    // The result is not checked, so a range such as 40 to 39 still goes out and the peer itself
    // can refuse it.
    inut.GerarXML();
    const std::string assinado = ssl_->Assinar(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut");
    const std::string resposta =
        Resultado(ssl_->Enviar(Envelope("NFeInutilizacao4", assinado), peer_.Url("NFeInutilizacao4"), ""));
    auto ret = std::make_unique<TRetInutNFe>();
    ret->Leitor.Arquivo = resposta;
    EXPECT_TRUE(ret->LerXml());
    EXPECT_EQ(eventostest::ErrosDeSchema(resposta, "retInutNFe_v4.00.xsd"), "") << resposta;
    return ret;
  };
  // The granted range 10 to 20 is the reference: repeating it gives 563, and 15 to 30 gives 241
  // because 15 to 20 are already voided. A reversed range gives 242. One range is recorded in the
  // end.
  auto r = enviar(10, 20);
  EXPECT_EQ(r->cStat, 102);
  EXPECT_EQ(r->nProt.size(), 15u);
  EXPECT_EQ(enviar(10, 20)->cStat, 563);
  EXPECT_EQ(enviar(15, 30)->cStat, 241);
  EXPECT_EQ(enviar(40, 39)->cStat, 242);
  EXPECT_EQ(book_->FaixasInutilizadas(), 1);
}

}  // namespace
