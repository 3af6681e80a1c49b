// Cancellations, correction letters and voidings through the NF-e component against the loopback
// tax authority over HTTPS: the signed requests checked by the official schemas and xmlsec1, the
// processed event and voiding saved as their own files, every refusal reported as a failure.
#include "edoc/nfe-services/NFeEventosWebServices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tools/sefaz-peer/EventosPeer.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
using edoc::frame::EROReVIzException;
using edoc::frame::TdfTpEvento;
using eventostest::ErrosDeSchema;

const char* kSuite = "edoc_nfe_services_eventos";

// Drives the whole component rather than the messages alone. The constructor starts a peer with
// both the authorisation and the event services, writes a service list pointing at it and
// configures c_ from that list. Tests authorise a sale with Autorizada, add events to the
// component's lot and send them, then compare the component's state, the saved files and the
// counts in book_.
class EventosWebServices : public ::testing::Test {
 protected:
  EventosWebServices() {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    peer_ = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
    tools::sefazpeer::AddNFeServices(*peer_, cenarios_);
    tools::sefazpeer::AddEventServices(*peer_, book_);
    // The peer must be running before its port is read, and the port goes into every address
    // written to the service list below.
    peer_->Start();
    const std::string base = "https://127.0.0.1:" + std::to_string(peer_->Port()) + "/ws/";
    // The two services join the NFC-e section of the shared list.
    std::string servicos = nfeservicostest::ServicosDoPar(base);
    const std::string secao = "[NFCe_SP_H]\r\n";
    // Inserted right behind the section's header line so that both entries belong to that section.
    // This relies on ServicosDoPar writing the header exactly as in secao, line ending included.
    servicos.insert(servicos.find(secao) + secao.size(), "RecepcaoEvento_4.00=" + base + "NFeRecepcaoEvento4.asmx\r\n"
                                                         "NfeInutilizacao_4.00=" + base + "NFeInutilizacao4.asmx\r\n");
    // Events of the national environment (manifestations, unknown types) go to its own section.
    servicos += "[NFCe_AN_H]\r\nRecepcaoEvento_4.00=" + base + "NFeRecepcaoEvento4.asmx\r\n";
    // The list has to be on disk before the component is given its path.
    testsupport::WriteFile(dir_ / "servicos.ini", servicos);
    nfeservicostest::ConfigurarComponente(c_, (dir_ / "docs").string(), (dir_ / "servicos.ini").string());
    c_.Configuracoes().Arquivos().SetSalvar(true);
  }

  // An NFC-e authorised by the peer; its saved file's text.
  NotaFiscal& Autorizada(int nNF, std::string& arquivo) {
    // What arquivo receives is the path of the saved file; tests read the content themselves. The
    // path is computed when the document has no name of its own yet. The reference returned is to
    // the component's own document, which must stay loaded because events are checked against it.
    NotaFiscal* n = c_.NotasFiscais().Add();
    nfeservicostest::VendaNFCe(n->NFe(), nNF);
    EXPECT_TRUE(c_.Enviar("1", false, true));
    const std::string nome = n->NomeArq().empty() ? n->CalcularNomeArquivoCompleto() : n->NomeArq();
    EXPECT_TRUE(fs::exists(nome)) << nome;
    arquivo = nome;
    return *n;
  }

  // Adds to the component's current lot, so a test that sends several lots must clear it in
  // between. Protocol and author are left out on purpose: sending fills them from the loaded
  // document. The sequence ends up as the last two digits of the event's Id.
  TInfEvento& Cancelamento(const NotaFiscal& nota, int nSeq = 1) {
    TInfEvento& ev = c_.EventoNFe().Evento.New()->InfEvento;
    ev.chNFe = nota.NumID();
    ev.dhEvento = platform::rtl::Now();
    ev.tpEvento = TdfTpEvento::teCancelamento;
    ev.nSeqEvento = nSeq;
    ev.detEvento.xJust = "Venda cancelada a pedido do cliente";
    return ev;
  }

  // Members are destroyed in reverse order, so the component goes first, then the peer it talks
  // to, and the temporary folder last.
  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::shared_ptr<tools::sefazpeer::EventosBook> book_ = std::make_shared<tools::sefazpeer::EventosBook>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> peer_;
  TDUZaZIv c_;
};

TEST_F(EventosWebServices, CancellationOfAnAuthorisedNFCeSavesItsProcessedEventApart) {
  std::string arquivoNFe;
  NotaFiscal& nota = Autorizada(101, arquivoNFe);
  // Kept for the comparison at the end: cancelling must not rewrite the authorised document's
  // file.
  const std::string nfeAntes = testsupport::ReadFile(arquivoNFe);
  Cancelamento(nota);

  ASSERT_TRUE(c_.EnviarEvento(7));
  const TNFeEnvEvento& envio = c_.WebServices().EnvEvento();
  const std::string& lote = envio.DadosMsg();
  testsupport::SaveArtifact(kSuite, "7-ped-eve.xml", lote);
  EXPECT_EQ(ErrosDeSchema(lote, "envEvento_v1.00.xsd"), "");
  // The first schema is the general one for event lots; this one is specific to cancellations.
  EXPECT_EQ(ErrosDeSchema(lote, "envEventoCancNFe_v1.00.xsd"), "");
  const std::string det = eventostest::Elemento(lote, "detEvento");
  // Inside the lot this element takes its namespace from its parents, so cut out on its own it
  // would not match the schema. Its start tag is therefore replaced by one that declares the
  // namespace, and the find skips the original tag.
  EXPECT_EQ(ErrosDeSchema("<detEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                              det.substr(det.find('>') + 1),
                          "e110111_v1.00.xsd"),
            "");
  auto r = eventostest::XmlSec1(lote, "infEvento");
  EXPECT_EQ(r.status, 0) << r.output;
  // The protocol came from the authorised document, the author from its issuer.
  EXPECT_NE(lote.find("<nProt>" + nota.NFe().procNFe.nProt + "</nProt>"), std::string::npos);
  EXPECT_NE(lote.find("<CNPJ>" + std::string(eventostest::kCNPJ) + "</CNPJ>"), std::string::npos);

  const TInfEventoCollectionItem& item = *c_.EventoNFe().Evento.Items(0);
  EXPECT_EQ(envio.cStat(), 128);
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  // The Id is ID, the type 110111, the key and the sequence 1 as 01. The saved file's name uses
  // the same parts without the ID.
  EXPECT_EQ(item.InfEvento.id, "ID110111" + nota.NumID() + "01");
  const std::string arquivo = item.RetInfEvento.NomeArquivo;
  EXPECT_EQ(fs::path(arquivo).filename().string(), "110111" + nota.NumID() + "01-procEventoNFe.xml");
  const std::string proc = testsupport::ReadFile(arquivo);
  testsupport::SaveArtifact(kSuite, fs::path(arquivo).filename().string(), proc);
  // The file is the processed event kept in memory with an XML declaration in front. Nothing else
  // may differ.
  EXPECT_EQ(proc, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + item.XML);
  EXPECT_EQ(ErrosDeSchema(proc, "procEventoCancNFe_v1.00.xsd"), "");
  // Verified a second time because the event has been moved into another document, and its signed
  // content must have come through unchanged.
  r = eventostest::XmlSec1(proc, "infEvento");
  EXPECT_EQ(r.status, 0) << r.output;

  // The authorised document's file is left as it was.
  EXPECT_NE(arquivo, arquivoNFe);
  EXPECT_EQ(testsupport::ReadFile(arquivoNFe), nfeAntes);

  // Reading the processed event back fills the event and its reply.
  TEventoNFe lido;
  // A fresh object, so that whatever it holds was read from the file.
  ASSERT_TRUE(lido.LerXML(arquivo));
  const TInfEventoCollectionItem& l = *lido.Evento.Items(0);
  EXPECT_EQ(l.InfEvento.chNFe, nota.NumID());
  EXPECT_EQ(l.InfEvento.tpEvento, TdfTpEvento::teCancelamento);
  EXPECT_EQ(l.InfEvento.detEvento.xJust, "Venda cancelada a pedido do cliente");
  EXPECT_EQ(l.RetInfEvento.cStat, 135);
  EXPECT_EQ(l.RetInfEvento.nProt, item.RetInfEvento.nProt);
  EXPECT_FALSE(l.signature.SignatureValue.empty());
}

// Whether the refusal concerns the event or the whole lot, the caller gets an exception with the
// authority's reason, and the event is left without processed XML and without a file.
TEST_F(EventosWebServices, RefusedEventsAndLotsAreFailures) {
  std::string arquivo;
  NotaFiscal& nota = Autorizada(102, arquivo);
  struct Caso {
    const char* nome;
    int cStatEvento;  // forced for the key (0: none)
    int cStatLote;    // forced for the lot (0: none)
    const char* motivo;
  } casos[] = {
      {"duplicate", 573, 0, "Rejeicao: Duplicidade de Evento"},
      {"already cancelled", 218, 0, "Rejeicao: NF-e ja esta cancelada na base de dados da SEFAZ"},
      {"protocol differs", 222, 0, "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado"},
      {"lot refused", 0, 489, "Rejeicao: CNPJ informado invalido (DV ou zeros)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.cStatEvento) book_->ForcarEvento(nota.NumID(), c.cStatEvento, c.motivo);
    if (c.cStatLote) book_->ForcarLote(c.cStatLote, c.motivo);
    // The refused event of the previous pass is still in the lot and would be sent again with the
    // new one.
    c_.EventoNFe().Evento.Clear();
    Cancelamento(nota);
    EXPECT_RAISES(c_.EnviarEvento(1), EROReVIzException, c.motivo);
    const TInfEventoCollectionItem& item = *c_.EventoNFe().Evento.Items(0);
    // When the lot is refused there is no reply for the event, so its status stays 0, which is
    // also cStatEvento in that case.
    EXPECT_EQ(item.RetInfEvento.cStat, c.cStatEvento);
    EXPECT_EQ(item.XML, "");
    EXPECT_EQ(item.RetInfEvento.NomeArquivo, "");
  }
  EXPECT_EQ(book_->EventosRegistrados(), 0);
  EXPECT_FALSE(fs::exists(fs::path(arquivo).parent_path() / ("110111" + nota.NumID() + "01-procEventoNFe.xml")));
}

TEST_F(EventosWebServices, AnswersAreMatchedByKeyTypeAndSequence) {
  std::string arquivo;
  NotaFiscal& nota = Autorizada(103, arquivo);
  // Two corrections of one document share key and type and differ in sequence alone. With the
  // replies reversed, pairing them by position would give event 1 the answer for event 2.
  book_->InverterRespostas(true);
  for (int seq : {1, 2}) {
    TInfEvento& ev = c_.CartaCorrecao().CCe.Evento.New()->InfEvento;
    ev.chNFe = nota.NumID();
    ev.dhEvento = platform::rtl::Now();
    ev.nSeqEvento = seq;
    ev.detEvento.xCorrecao = "Correcao numero " + std::to_string(seq) + " do endereco";
    ev.detEvento.SetxCondUso("");
  }
  ASSERT_TRUE(c_.EnviarCartaCorrecao(2));
  // The corrections were added through CartaCorrecao(), but the results are read from EventoNFe(),
  // where the component puts them for sending.
  const auto& eventos = c_.EventoNFe().Evento;
  ASSERT_EQ(eventos.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TInfEventoCollectionItem& item = *eventos.Items(i);
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nSeqEvento, i + 1);
    // Each processed event holds its own correction and the answer for it.
    EXPECT_NE(item.XML.find("Correcao numero " + std::to_string(i + 1)), std::string::npos);
    // The event has a sequence element as well, so the search is limited to the part from the
    // reply onwards. Otherwise a wrongly paired reply would go unnoticed.
    const std::string resposta = item.XML.substr(item.XML.find("<retEvento"));
    EXPECT_NE(resposta.find("<nSeqEvento>" + std::to_string(i + 1) + "</nSeqEvento>"), std::string::npos) << resposta;
    EXPECT_EQ(ErrosDeSchema(item.XML, "procCCeNFe_v1.00.xsd"), "");
  }
  EXPECT_NE(eventos.Items(0)->RetInfEvento.nProt, eventos.Items(1)->RetInfEvento.nProt);
}

TEST_F(EventosWebServices, CancellationOfTheLoadedDocumentsConsultsThemFirst) {
  std::string arquivo;
  NotaFiscal& nota = Autorizada(105, arquivo);
  const std::string chave = nota.NumID();
  // The test adds no event itself: the component builds one for the loaded document. The state in
  // cOrgao, 35, matches the first two digits of the key.
  ASSERT_TRUE(c_.Cancelamento("Venda cancelada a pedido do cliente", 3));
  const TInfEventoCollectionItem& item = *c_.EventoNFe().Evento.Items(0);
  EXPECT_EQ(item.InfEvento.chNFe, chave);
  EXPECT_EQ(item.InfEvento.cOrgao(), 35);
  EXPECT_EQ(item.RetInfEvento.cStat, 135);
  EXPECT_EQ(ErrosDeSchema(item.XML, "procEventoCancNFe_v1.00.xsd"), "");

  // A second cancellation is refused with the authority's reason.
  EXPECT_RAISES(c_.Cancelamento("Venda cancelada a pedido do cliente", 4), EROReVIzException,
                "Rejeicao: Duplicidade de Evento");
}

TEST_F(EventosWebServices, ALotOfEventsWithoutASchemaIsRefusedBeforeSending) {
  std::string arquivo;
  NotaFiscal& nota = Autorizada(106, arquivo);
  TInfEvento& ev = c_.EventoNFe().Evento.New()->InfEvento;
  ev.chNFe = nota.NumID();
  ev.dhEvento = platform::rtl::Now();
  ev.tpEvento = TdfTpEvento::teVistoriaSuframa;
  // Shows that the type does have its six-character code, so the refusal below is about the
  // missing schema and not an unknown type.
  ASSERT_EQ(ev.TipoEvento().size(), 6u);
  EXPECT_RAISES(c_.EnviarEvento(1), nfe::EDUZaZIvException,
                "Falha na validação da Mensagem do Evento: Schema do Evento não foi definido");
  // The sale was sent to the same peer and is not counted here, so 0 means that no event request
  // arrived.
  EXPECT_EQ(book_->Pedidos(), 0);
}

TEST_F(EventosWebServices, LotChecksOfTheComponent) {
  EXPECT_RAISES(c_.EnviarEvento(1), EROReVIzException, "ERRO: Nenhum Evento adicionado ao Lote");
  // One more than the maximum of 20. Blank events are enough, because the size of the lot is
  // checked before the content.
  for (int i = 0; i < 21; ++i) c_.EventoNFe().Evento.New();
  EXPECT_RAISES(c_.EnviarEvento(1), EROReVIzException,
                "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  // Without this the lot would still hold 21 events and fail for its size again, hiding the check
  // of the key.
  c_.EventoNFe().Evento.Clear();
  std::string arquivo;
  // A document is loaded, so the next refusal is caused by key 999 not matching it rather than by
  // an empty list.
  Autorizada(104, arquivo);
  TInfEvento& ev = c_.EventoNFe().Evento.New()->InfEvento;
  ev.chNFe = eventostest::Chave(35, eventostest::kCNPJ, 65, 1, 999);
  EXPECT_RAISES(c_.EnviarEvento(1), EROReVIzException,
                "Não existe NFe com a chave [" + eventostest::Chave(35, eventostest::kCNPJ, 65, 1, 999) + "] carregada");
  EXPECT_EQ(book_->Pedidos(), 0);
}

TEST_F(EventosWebServices, VoidingIsGrantedAndSavedThenTheSameRangeIsRefused) {
  // Takes the CNPJ with punctuation and the year in four digits. The later call passes bare digits
  // and 26 and is answered as the same range, so both forms must lead to the same request.
  ASSERT_TRUE(c_.Inutilizar("11.222.333/0001-81", "Numeracao pulada por falha no sistema", 2026, 1, 10, 20));
  const TNFeInutilizacao& inut = c_.WebServices().Inutilizacao();
  const std::string& pedido = inut.DadosMsg();
  // The first two characters of the ID are dropped to form the file name, as in the name of the
  // processed voiding below.
  testsupport::SaveArtifact(kSuite, inut.ID().substr(2) + "-ped-inu.xml", pedido);
  EXPECT_EQ(ErrosDeSchema(pedido, "inutNFe_v4.00.xsd"), "");
  const auto r = eventostest::XmlSec1(pedido, "infInut");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(inut.cStat(), 102);
  EXPECT_EQ(inut.Protocolo().size(), 15u);
  EXPECT_EQ(fs::path(inut.NomeArquivo()).filename().string(), inut.ID().substr(2) + "-procInutNFe.xml");
  const std::string proc = testsupport::ReadFile(inut.NomeArquivo());
  testsupport::SaveArtifact(kSuite, fs::path(inut.NomeArquivo()).filename().string(), proc);
  EXPECT_EQ(ErrosDeSchema(proc, "procInutNFe_v4.00.xsd"), "");
  TinutNFe lido;
  ASSERT_TRUE(lido.LerXML(inut.NomeArquivo()));
  // The protocol read from the file must be the one the service kept after the call.
  EXPECT_EQ(lido.RetInutNFe.nProt, inut.Protocolo());

  // The same range: 563, refused, the processed voiding still kept.
  EXPECT_RAISES(c_.Inutilizar(eventostest::kCNPJ, "Numeracao pulada por falha no sistema", 26, 1, 10, 20),
                EROReVIzException, "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao");
  // The status stays readable after the exception, so a caller can tell a repeated range from
  // other refusals. The count in book_ remains at the one range granted.
  EXPECT_EQ(c_.WebServices().Inutilizacao().cStat(), 563);
  EXPECT_FALSE(c_.WebServices().Inutilizacao().XML_ProcInutNFe().empty());
  EXPECT_EQ(book_->FaixasInutilizadas(), 1);
}

TEST_F(EventosWebServices, VoidingRefusesBadInputBeforeSending) {
  const std::string justa = "Numeracao pulada por falha no sistema";
  // Each row breaks one rule and keeps the other values valid. "curta demais!!" has 14 characters
  // without its outer spaces and 18 with them, so the row fails just because the length is
  // measured after trimming.
  struct Caso {
    const char* nome;
    std::string cnpj, justificativa;
    int modelo, inicial, final;
    std::string mensagem;
  } casos[] = {
      {"no justification", eventostest::kCNPJ, "   ", 65, 1, 2,
       "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
      {"14 characters after trimming", eventostest::kCNPJ, "  curta demais!!  ", 65, 1, 2,
       "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"},
      {"13-digit CNPJ", "1122233300018", justa, 65, 1, 2, "CNPJ: 1122233300018, inválido."},
      {"model 57", eventostest::kCNPJ, justa, 57, 1, 2, "Modelo Inválido: 57"},
  };
  // Calls the service directly because it takes the model as an argument, which c_.Inutilizar does
  // not. That is how model 57 can be tried.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      c_.WebServices().Inutiliza(c.cnpj, c.justificativa, 26, c.modelo, 1, c.inicial, c.final);
      ADD_FAILURE() << "no exception";
    } catch (const EROReVIzException& e) {
      EXPECT_EQ(e.Message(), c.mensagem);
    }
  }
  // A range whose last number is below the first is refused with the writer's alert.
  try {
    // The message is searched rather than compared whole, since the alert is one part of a longer
    // text.
    c_.Inutilizar(eventostest::kCNPJ, justa, 26, 1, 20, 10);
    ADD_FAILURE() << "no exception";
  } catch (const EROReVIzException& e) {
    EXPECT_NE(e.Message().find("O numero final não pode ser menor que o inicial"), std::string::npos) << e.Message();
  }
  // A refusal the log handler marks handled still sends nothing.
  std::vector<std::string> log;
  // With the handler setting tratado, the refusal comes back as false instead of an exception. The
  // log line carries the prefix ERRO: in front of the message.
  c_.OnGerarLog = [&](const std::string& m, bool& tratado) {
    log.push_back(m);
    tratado = true;
  };
  EXPECT_FALSE(c_.Inutilizar(eventostest::kCNPJ, "curta demais!!", 26, 1, 30, 31));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "ERRO: A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
            "caracteres");
  // Covers the refusals above, raised or handled: none of them reached the peer.
  EXPECT_EQ(book_->Pedidos(), 0);
  // The handler holds a reference to the local log, while the component belongs to the fixture and
  // outlives it, so it is removed before the test ends.
  c_.OnGerarLog = nullptr;
  // Fifteen characters once trimmed are enough.
  EXPECT_TRUE(c_.Inutilizar(eventostest::kCNPJ, "  quinze letras!!  ", 26, 1, 30, 31));
  // The one request is the last call's: "quinze letras!!" is exactly 15 characters. Its range 30
  // to 31 was still free, because the earlier attempt at it was refused before sending.
  EXPECT_EQ(book_->Pedidos(), 1);
}

}  // namespace
}  // namespace edoc::nfe_services
