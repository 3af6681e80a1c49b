// The answers of the tax authorities as the servers of the various states write them: the same
// content with line breaks or tabs after element names, namespace prefixes, attributes in
// another order, a SOAP 1.1 envelope without XML declaration, the message escaped as text. Every
// service reads each form the same, over HTTPS from the loopback authority.
#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using tools::sefazpeer::AnswerStyle;

// Puts one component through a full round of operations (status, synchronous sending, a lot with a
// receipt, consultation, cancellation, voiding of numbers) for each way the loopback peer can
// write its answers. The fixture starts the peer with the test certificates, writes a services
// list that points to its port and configures the component from that list. The test sets the
// peer's style at the start of a round and then expects the same status codes and protocols
// whatever the form. Peer, component and folders last through the rounds, so a round uses numbers
// of its own, and its later steps build on the document authorised before them.
class RespostasDasAutoridades : public ::testing::Test {
 protected:
  RespostasDasAutoridades() {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    peer_ = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
    tools::sefazpeer::AddNFeServices(*peer_, cenarios_);
    tools::sefazpeer::AddEventServices(*peer_);
    peer_->Start();
    // The addresses are built from the port of the started peer, so Start has to come before the
    // services list is written.
    const std::string base = "https://127.0.0.1:" + std::to_string(peer_->Port()) + "/ws/";
    std::string servicos = nfeservicostest::ServicosDoPar(base);
    const std::string secao = "[NFCe_SP_H]\r\n";
    // The two extra entries go directly after the header, which puts them inside [NFCe_SP_H]. The
    // header must be in the list exactly as spelled here, CR LF included.
    servicos.insert(servicos.find(secao) + secao.size(), "RecepcaoEvento_4.00=" + base + "NFeRecepcaoEvento4.asmx\r\n"
                                                         "NfeInutilizacao_4.00=" + base + "NFeInutilizacao4.asmx\r\n");
    testsupport::WriteFile(dir_ / "servicos.ini", servicos);
    nfeservicostest::ConfigurarComponente(c_, (dir_ / "docs").string(), (dir_ / "servicos.ini").string());
    c_.Configuracoes().Arquivos().SetSalvar(true);
  }

  // Clearing first means that Enviar finds just this document. A reference from an earlier call
  // must not be used after the next one.
  NotaFiscal& Venda(int nNF) {
    c_.NotasFiscais().Clear();
    NotaFiscal* n = c_.NotasFiscais().Add();
    nfeservicostest::VendaNFCe(n->NFe(), nNF);
    return *n;
  }

  // What xmllint says of the document's saved file against the processed-NF-e schema.
  std::string ErrosDoArquivo(const NotaFiscal& n) const {
    const fs::path arquivo = dir_ / "docs" / "NFCe" / (n.NumID() + "-nfe.xml");
    const auto r = testsupport::RunProgram(
        {"xmllint", "--noout", "--schema", eventostest::Schema("procNFe_v4.00.xsd"), arquivo.string()});
    // The exit status decides, not the text. On failure the output is returned, so a comparison
    // with "" prints what xmllint found.
    return r.status == 0 ? std::string() : r.output;
  }

  // Members are destroyed in reverse order: the component first, then the peer, and the folder
  // that holds their files last.
  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> peer_;
  TDUZaZIv c_;
};

TEST_F(RespostasDasAutoridades, EveryFormOfEveryAnswerIsReadTheSame) {
  struct Forma {
    const char* nome;
    AnswerStyle estilo;
  };
  // Fields left out keep the default of AnswerStyle, so {} is the plain form and the mixed rows
  // show that the variations also work together.
  const Forma formas[] = {
      {"compacta", {}},
      {"quebra de linha depois do nome", {.afterName = "\n"}},
      {"tabulacao e CR LF depois do nome", {.afterName = "\t\r\n"}},
      {"prefixo ns2", {.prefix = "ns2"}},
      {"SOAP 1.1 sem declaracao", {.soap11 = true, .declaration = false}},
      {"atributos invertidos, prefixo e quebra", {.prefix = "ns1", .afterName = "\n  ", .attributesReversed = true}},
      {"mensagem escapada como texto", {.escaped = true}},
      {"resposta sem envelope", {.bare = true}},
      {"resposta sem envelope nem declaracao, com prefixo", {.declaration = false, .prefix = "ns3", .bare = true}},
      {"SOAP 1.2 com a resposta direto no Body", {.inBody = true}},
      {"SOAP 1.1 com a resposta direto no Body e quebras", {.soap11 = true, .afterName = "\r\n", .inBody = true}},
  };
  int i = 0;
  for (const Forma& forma : formas) {
    SCOPED_TRACE(forma.nome);
    peer_->SetAnswerStyle(forma.estilo);
    // Counting from 1 keeps the rounds apart: round 1 sells notes 101 and 201 and voids 1000 to
    // 1009, round 11 sells 111 and 211 and voids 11000 to 11009.
    ++i;

    TNFeStatusServico& status = c_.WebServices().StatusServico();
    EXPECT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat(), 107);
    EXPECT_EQ(status.cUF(), 35);
    EXPECT_NE(status.dhRecbto(), 0);

    NotaFiscal& sincrona = Venda(100 + i);
    EXPECT_TRUE(c_.Enviar(std::to_string(i), false, true));
    EXPECT_TRUE(sincrona.Confirmada());
    EXPECT_EQ(sincrona.cStat(), 100);
    EXPECT_FALSE(sincrona.NFe().procNFe.nProt.empty());
    EXPECT_EQ(sincrona.NFe().procNFe.Id, "ID" + sincrona.NFe().procNFe.nProt);
    EXPECT_EQ(ErrosDoArquivo(sincrona), "");

    // A lot answered with a receipt: the lot answer, then the receipt's answer.
    NotaFiscal& comRecibo = Venda(200 + i);
    // The scenario is filed under the access key, so the note is signed first to have one. With
    // async set, the peer answers this key with a receipt.
    comRecibo.Assinar();
    cenarios_->Set(comRecibo.NumID(), {.cStat = 100, .async = true});
    EXPECT_TRUE(c_.Enviar(std::to_string(20 + i), false, false));
    const TNFeRecepcao& lote = c_.WebServices().Enviar();
    EXPECT_EQ(lote.cStat(), 103);
    EXPECT_FALSE(lote.Recibo().empty());
    EXPECT_NE(lote.dhRecbto(), 0) << "the receipt time of the lot answer";
    // The lot answer itself carries only status 103, so a confirmed note shows that Enviar also
    // fetched the result of the receipt.
    EXPECT_TRUE(comRecibo.Confirmada());
    EXPECT_EQ(comRecibo.NFe().procNFe.Id, "ID" + comRecibo.NFe().procNFe.nProt);
    EXPECT_EQ(ErrosDoArquivo(comRecibo), "");

    TNFeConsulta& consulta = c_.WebServices().Consulta();
    consulta.SetNFeChave(comRecibo.NumID());
    EXPECT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), comRecibo.NFe().procNFe.nProt);

    // A lot number of 14 digits, as stores number them by date and time.
    c_.EventoNFe().Evento.Clear();
    TInfEvento& ev = c_.EventoNFe().Evento.New()->InfEvento;
    ev.chNFe = comRecibo.NumID();
    ev.dhEvento = platform::rtl::Now();
    ev.tpEvento = frame::TdfTpEvento::teCancelamento;
    ev.nSeqEvento = 1;
    ev.detEvento.xJust = "Venda cancelada a pedido do cliente";
    // The lot number is far above the 32-bit limit of 4294967295, so it has to stay in a 64-bit
    // type all the way to the answer's idLote.
    EXPECT_TRUE(c_.EnviarEvento(20211101182251));
    const TNFeEnvEvento& envio = c_.WebServices().EnvEvento();
    EXPECT_EQ(envio.cStat(), 128);
    EXPECT_EQ(envio.EventoRetorno().idLote, 20211101182251);
    // The list was cleared at the start of this step, so one entry is expected in every round. The
    // assertion stops the test before Items(0) is read from an empty list.
    ASSERT_EQ(c_.EventoNFe().Evento.Count(), 1);
    EXPECT_EQ(c_.EventoNFe().Evento.Items(0)->RetInfEvento.cStat, 135);
    EXPECT_FALSE(c_.EventoNFe().Evento.Items(0)->RetInfEvento.nProt.empty());

    EXPECT_TRUE(c_.Inutilizar(eventostest::kCNPJ, "Numeracao pulada por falha no sistema", 2026, 1, 1000 * i,
                              1000 * i + 9));
    EXPECT_EQ(c_.WebServices().Inutilizacao().cStat(), 102);
    EXPECT_FALSE(c_.WebServices().Inutilizacao().Protocolo().empty());
  }
}

}  // namespace
}  // namespace edoc::nfe_services
