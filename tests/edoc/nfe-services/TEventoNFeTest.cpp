/*
 * Exercises the writing and reading of event lots and of the answers to them. The fixture holds
 * one lot; a test appends events to it, calls GerarXML, then looks at the text and alerts left in
 * lote.Gerador. Where a schema is checked for a whole lot, that text is first signed on its evento
 * elements, because GerarXML puts no signature on a new event. The opposite direction feeds signed
 * or processed text to a second TEventoNFe and compares the fields with those written. The last
 * two tests read answers through TRetEventoNFe, including texts that have to be refused.
 */
#include "edoc/nfe-services/TEventoNFe.h"

#include <gtest/gtest.h>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TRetEventoNFe.h"
#include "platform/rtl/EArgumentOutOfRangeException.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"

using namespace edoc::nfe_services;
using edoc::frame::TdfTpEvento;
using eventostest::Chave;
using eventostest::ErrosDeSchema;
using eventostest::kChaveNFCe;
using eventostest::kCNPJ;

namespace {

const char* kSuite = "edoc_nfe_services";

class TEventoNFeTest : public ::testing::Test {
 protected:
  // The time zone mode is global, not part of the lot, so it is set before each test; the -03:00
  // offsets expected below depend on it. GoogleTest builds a new fixture per test, so lote starts
  // with no events, and Versao and idLote must be set before GerarXML writes them into the
  // envelope.
  void SetUp() override {
    edoc::frame::TimeZoneConfGlobal().SetModoDeteccao(edoc::frame::TTimeZoneModoDeteccao::tzUF);
    lote.Versao = "1.00";
    lote.idLote = 1;
  }
  // Appends an event and returns a reference into the lot's own item, so what a test assigns
  // afterwards ends up in the XML. The detail fields are left for the caller. The CNPJ is given
  // with punctuation, while the XML is expected to hold its 14 digits only.
  TInfEvento& Novo(TdfTpEvento tipo, const std::string& chave = kChaveNFCe) {
    TInfEvento& ev = lote.Evento.New()->InfEvento;
    ev.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
    ev.CNPJ = "11.222.333/0001-81";
    ev.chNFe = chave;
    ev.dhEvento = eventostest::Momento(2026, 12, 21, 10, 15, 0);
    ev.tpEvento = tipo;
    ev.nSeqEvento = 1;
    return ev;
  }
  // Joins the alerts one per line, serving both as the failure message of GerarXML and as the text
  // searched by the bad-field test.
  std::string Alertas() const {
    std::string s;
    for (const auto& a : lote.Gerador.ListaDeAlertas) s += a + "\n";
    return s;
  }
  TEventoNFe lote;
};

TEST_F(TEventoNFeTest, SignedCancellationOfAnNFCeMatchesTheOfficialSchemasAndVerifies) {
  TInfEvento& ev = Novo(TdfTpEvento::teCancelamento);
  ev.detEvento.nProt = "135260000012345";
  ev.detEvento.xJust = "Venda cancelada a pedido do cliente";
  ASSERT_TRUE(lote.GerarXML()) << Alertas();
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;

  // GerarXML fills in the id: "ID", the type code 110111, the 44-digit key and the sequence in two
  // digits, so 1 becomes "01". That makes 2 + 6 + 44 + 2 = 54 characters.
  EXPECT_EQ(ev.id, std::string("ID110111") + kChaveNFCe + "01");
  // The moment set in Novo carries no zone; the offset is added while writing.
  EXPECT_NE(xml.find("<dhEvento>2026-12-21T10:15:00-03:00</dhEvento>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CNPJ>11222333000181</CNPJ>"), std::string::npos);
  EXPECT_NE(xml.find("<descEvento>Cancelamento</descEvento>"), std::string::npos);
  EXPECT_EQ(xml.find("Signature"), std::string::npos);  // not signed yet

  auto ssl = eventostest::Servico();
  const std::string assinado = ssl->Assinar(xml, "evento", "infEvento");
  testsupport::SaveArtifact(kSuite, "cancelamento-envEvento.xml", assinado);
  EXPECT_EQ(ErrosDeSchema(assinado, "envEventoCancNFe_v1.00.xsd"), "");
  EXPECT_EQ(ErrosDeSchema(assinado, "envEvento_v1.00.xsd"), "");
  const std::string det = eventostest::Elemento(xml, "detEvento");
  // Cut out of the lot, detEvento loses the namespace it inherited from envEvento and its schema
  // would not recognise it. The opening tag is therefore replaced by one that declares the
  // namespace, keeping everything after the first '>'.
  const std::string detComNs = "<detEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                               det.substr(det.find('>') + 1);
  EXPECT_EQ(ErrosDeSchema(detComNs, "e110111_v1.00.xsd"), "");
  // Two separate checks have to accept the signature: XmlSec1 with status 0, and the
  // VerificarAssinatura of the service that signed.
  const auto r = eventostest::XmlSec1(assinado, "infEvento");
  EXPECT_EQ(r.status, 0) << r.output;
  std::string msg;
  EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infEvento")) << msg;
}

TEST_F(TEventoNFeTest, CorrectionLetterWithTheFixedConditionOfUseMatchesItsSchema) {
  TInfEvento& ev = Novo(TdfTpEvento::teCCe);
  // A two-digit sequence goes into the id without padding, so the id ends in "10", not "010".
  ev.nSeqEvento = 10;
  ev.detEvento.xCorrecao = "Endereco do destinatario: Rua das Flores, 100";
  ev.detEvento.SetxCondUso("");
  // The test types no condition of use, so the length shows that the fixed text is in place.
  // size() counts bytes, not characters.
  ASSERT_EQ(ev.detEvento.xCondUso().size(), 525u);
  ASSERT_TRUE(lote.GerarXML()) << Alertas();
  EXPECT_EQ(ev.id, std::string("ID110110") + kChaveNFCe + "10");
  auto ssl = eventostest::Servico();
  const std::string assinado = ssl->Assinar(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
  testsupport::SaveArtifact(kSuite, "cce-envEvento.xml", assinado);
  EXPECT_EQ(ErrosDeSchema(assinado, "envCCe_v1.00.xsd"), "");
}

TEST_F(TEventoNFeTest, HeadRulesForStateCodeZoneAndAuthorDocument) {
  // An 11-digit CPF fills the key's 14-digit document field behind three zeros: 00011144477735.
  const std::string cpf = "11144477735";
  // Each row pairs a key and head fields with the text they must produce. The last two rows pass
  // the same 14 digits, 00011144477735: a cancellation drops the three zeros and writes a CPF, a
  // manifestation writes all 14 as a CNPJ. So the event type decides, not the document alone.
  struct Caso {
    const char* nome;
    std::string chave;
    // 0 leaves the code to be taken from the first two digits of the key, 23 in the first row. Any
    // other value is written as given: 91 stays 91 although the key starts with 35.
    int cOrgao;
    TdfTpEvento tipo;
    std::string cnpj;
    // The pieces are separated by '|' and may appear anywhere in the XML. In the first row
    // descEvento is directly followed by the end of detEvento, which shows that the justification
    // set for every row is not written for that type.
    std::string esperado;  // fragments the XML must hold
  } casos[] = {
      {"orgao from the key", Chave(23, kCNPJ, 55, 1), 0, TdfTpEvento::teManifDestCiencia, kCNPJ,
       "<cOrgao>23</cOrgao>|T10:15:00-03:00|<CNPJ>11222333000181</CNPJ>|<descEvento>Ciencia da Operacao</descEvento></detEvento>"},
      {"national body takes DF", Chave(35, kCNPJ, 55, 1), 91, TdfTpEvento::teManifDestCiencia, kCNPJ,
       "<cOrgao>91</cOrgao>|T10:15:00-03:00"},
      {"author from the key, CPF series", Chave(35, "000" + cpf, 55, 920), 0, TdfTpEvento::teCancelamento, "",
       "<CPF>11144477735</CPF>"},
      {"CPF behind three zeros", Chave(35, "000" + cpf, 55, 910), 0, TdfTpEvento::teCancelamento, "000" + cpf,
       "<CPF>11144477735</CPF>"},
      {"manifestation keeps 14 digits", Chave(35, "000" + cpf, 55, 910), 0, TdfTpEvento::teManifDestConfirmacao,
       "000" + cpf, "<CNPJ>00011144477735</CNPJ>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Without this the XML would still hold the events of earlier rows, and a fragment could be
    // found in the wrong one.
    lote.Evento.Clear();
    TInfEvento& ev = Novo(c.tipo, c.chave);
    ev.SetcOrgao(c.cOrgao);
    ev.CNPJ = c.cnpj;
    ev.detEvento.nProt = "135260000012345";
    ev.detEvento.xJust = "Justificativa com mais de quinze";
    // The result is not looked at; a row is judged only by the fragments in the text.
    lote.GerarXML();
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    std::string esperado = c.esperado;
    // Walks the pieces between bars. For the second row the bar is at 19, so the first piece is
    // characters 0 to 18 and p becomes 20; the next find gives npos, substr then takes the rest,
    // and p = npos ends the loop.
    for (std::size_t p = 0; p != std::string::npos;) {
      const std::size_t q = esperado.find('|', p);
      const std::string parte = esperado.substr(p, q == std::string::npos ? q : q - p);
      EXPECT_NE(xml.find(parte), std::string::npos) << parte << "\n" << xml;
      p = q == std::string::npos ? q : q + 1;
    }
  }
}

TEST_F(TEventoNFeTest, BadFieldsBecomeAlertsAndTheXmlIsStillWritten) {
  TInfEvento& ev = Novo(TdfTpEvento::teCCe);
  ev.detEvento.xCorrecao = "curta demais!!";  // 14 characters
  ev.detEvento.SetxCondUso("");
  // This key has 43 digits, one short of 44. The id built from it is short as well, which is why
  // one bad field gives two alerts, one for the id and one for the key.
  TInfEvento& ruim = Novo(TdfTpEvento::teCancelamento, "3526121122233300018165001000000123112345678");
  ruim.detEvento.nProt = "135260000012345";
  ruim.detEvento.xJust = "Justificativa com mais de quinze";
  // False reports alerts, not an abandoned document: the closing tag of the lot is still looked
  // for below.
  EXPECT_FALSE(lote.GerarXML());
  const std::string alertas = Alertas();
  EXPECT_NE(alertas.find("xCorrecao"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("Tamanho menor que o mínimo permitido [curta demais!!]"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("ID de Evento inválido"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("Chave de NFe inválida"), std::string::npos) << alertas;
  EXPECT_NE(lote.Gerador.ArquivoFormatoXML.find("</envEvento>"), std::string::npos);
}

TEST_F(TEventoNFeTest, EmptyLotAndOtherEventKindsAgainstTheirSchemas) {
  // A lot without events is no error: the result is true and the envelope holds just the lot
  // number.
  ASSERT_TRUE(lote.GerarXML());
  EXPECT_EQ(lote.Gerador.ArquivoFormatoXML,
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote></envEvento>");

  // An interested party with three documents, and an EPEC of an NFC-e without recipient.
  TInfEvento& ator = Novo(TdfTpEvento::teAtorInteressadoNFe);
  ator.detEvento.cOrgaoAutor = 35;
  ator.detEvento.verAplic = "Lumivendo-e 1.0";
  // The length of each document picks its tag: 14 digits give CNPJ, 11 give CPF. The order of
  // insertion is kept.
  for (const char* d : {kCNPJ, "11144477735", "11444777000161"}) ator.detEvento.autXML.New()->CNPJCPF = d;
  ator.detEvento.tpAutorizacao = edoc::nfe::TAutorizacao::taNaoPermite;
  ASSERT_TRUE(lote.GerarXML()) << Alertas();
  // A reference, not a copy: after the second GerarXML below it shows the new text, and that is
  // what gets signed.
  const std::string& xml = lote.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>11144477735</CPF></autXML>"
                     "<autXML><CNPJ>11444777000161</CNPJ></autXML><tpAutorizacao>0</tpAutorizacao></detEvento>"),
            std::string::npos)
      << xml;
  // The official schema takes one party per event.
  ator.detEvento.autXML.Clear();
  ator.detEvento.autXML.New()->CNPJCPF = kCNPJ;
  ator.detEvento.tpAutorizacao = edoc::nfe::TAutorizacao::taPermite;
  lote.Gerador.Opcoes.RetirarAcentos = false;  // the fixed condition of use keeps its accent
  ASSERT_TRUE(lote.GerarXML()) << Alertas();
  auto ssl = eventostest::Servico();
  const std::string atorAssinado = ssl->Assinar(xml, "evento", "infEvento");
  EXPECT_EQ(ErrosDeSchema(atorAssinado, "envEventoAtorInteressado_v1.00.xsd"), "");
  TEventoNFe lido;
  ASSERT_TRUE(lido.LerXMLFromString(atorAssinado));
  EXPECT_EQ(lido.Evento.Items(0)->InfEvento.detEvento.autXML.Items(0)->CNPJCPF, kCNPJ);
  EXPECT_EQ(lido.Evento.Items(0)->InfEvento.detEvento.tpAutorizacao, edoc::nfe::TAutorizacao::taPermite);
  // The signature points at the signed element by "#" and its Id, so the URI read must match the
  // id GerarXML gave the event.
  EXPECT_EQ(lido.Evento.Items(0)->signature.URI, "#" + ator.id);

  lote.Evento.Clear();
  TInfEvento& epec = Novo(TdfTpEvento::teEPECNFe);
  epec.detEvento.vNF = Currency::FromDouble(10.5);
  // The result is ignored here too. With no recipient data the dest group is left out altogether,
  // whereas an amount never set is still written, as 0.00.
  lote.GerarXML();
  EXPECT_EQ(lote.Gerador.ArquivoFormatoXML.find("<dest>"), std::string::npos);
  EXPECT_NE(lote.Gerador.ArquivoFormatoXML.find("<vNF>10.50</vNF><vICMS>0.00</vICMS></detEvento>"), std::string::npos)
      << lote.Gerador.ArquivoFormatoXML;
}

TEST_F(TEventoNFeTest, FileNamesAndTitlesOfTheEventTypes) {
  lote.idLote = 5;
  EXPECT_EQ(lote.ObterNomeArquivo(TdfTpEvento::teCCe), "5-cce.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(TdfTpEvento::teCancelamento), "5-can-eve.xml");
  EXPECT_EQ(lote.ObterNomeArquivo(TdfTpEvento::teManifDestCiencia), "5-man-des.xml");
  // The EPEC file is named after the key of an event in the lot, not after idLote. With the list
  // still empty there is no item to take it from, so the call throws until Novo has added one.
  EXPECT_THROW(lote.ObterNomeArquivo(TdfTpEvento::teEPECNFe), platform::rtl::EArgumentOutOfRangeException);
  Novo(TdfTpEvento::teEPECNFe);
  EXPECT_EQ(lote.ObterNomeArquivo(TdfTpEvento::teEPECNFe), std::string(kChaveNFCe) + "-ped-epec.xml");
  EXPECT_RAISES(lote.ObterNomeArquivo(TdfTpEvento::teComprEntregaNFe), EventoException,
                "Obter nome do arquivo de Evento não Implementado!");

  // These titles are separate from the descEvento written in the XML, where a cancellation reads
  // "Cancelamento". An unknown type gives "Não Definido" here but an empty text from DescEvento.
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TdfTpEvento::teCancelamento), "CANCELAMENTO DE NF-e");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TdfTpEvento::teCancSubst), "Cancelamento por substituicao");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TdfTpEvento::teGTV), "Não Definido");
  TInfEvento ev;
  ev.tpEvento = TdfTpEvento::teGTV;
  EXPECT_EQ(ev.DescEvento(), "");
}

// A processed cancellation as the event service saves it: the signed event and the answer.
std::string ProcEventoCancelamento(const std::string& eventoAssinado) {
  // Only the evento element is taken from the signed lot; the new root declares the same namespace
  // as envEvento, so the event stays in it.
  const std::string evento = eventostest::Elemento(eventoAssinado, "evento");
  return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + evento +
         "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000099999\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
         "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
         std::string(kChaveNFCe) +
         "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
         "<CPFDest>11144477735</CPFDest><dhRegEvento>2026-12-21T10:15:30-03:00</dhRegEvento>"
         "<nProt>135260000099999</nProt></infEvento></retEvento></procEventoNFe>";
}

TEST_F(TEventoNFeTest, ReadingBackAProcessedEventFillsTheEventAndItsReply) {
  TInfEvento& ev = Novo(TdfTpEvento::teCancelamento);
  ev.detEvento.nProt = "135260000012345";
  // The ampersand is already escaped when assigned, and the same escaped text must come back from
  // the reading, neither decoded nor escaped twice.
  ev.detEvento.xJust = "Venda cancelada &amp; devolvida";
  ASSERT_TRUE(lote.GerarXML());
  auto ssl = eventostest::Servico();
  const std::string proc = ProcEventoCancelamento(ssl->Assinar(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento"));
  testsupport::SaveArtifact(kSuite, "cancelamento-procEventoNFe.xml", proc);
  EXPECT_EQ(ErrosDeSchema(proc, "procEventoCancNFe_v1.00.xsd"), "");

  TEventoNFe lido;
  ASSERT_TRUE(lido.LerXMLFromString(proc));
  ASSERT_EQ(lido.Evento.Count(), 1);
  const TInfEventoCollectionItem& item = *lido.Evento.Items(0);
  // The item keeps the whole text that was read, wrapper and answer included, not just its own
  // event.
  EXPECT_EQ(item.XML, proc);
  EXPECT_EQ(item.InfEvento.id, ev.id);
  EXPECT_EQ(item.InfEvento.cOrgao(), 35);
  EXPECT_EQ(item.InfEvento.CNPJ, kCNPJ);
  EXPECT_EQ(item.InfEvento.chNFe, kChaveNFCe);
  EXPECT_EQ(item.InfEvento.tpEvento, TdfTpEvento::teCancelamento);
  EXPECT_EQ(item.InfEvento.dhEvento, ev.dhEvento);
  // The document says versao="1.00", but the field reads back as "1".
  EXPECT_EQ(item.InfEvento.versaoEvento, "1");
  // The text holds two nProt values: this one belongs to the event's details, while the one ending
  // in 99999 comes from the answer and goes to RetInfEvento.
  EXPECT_EQ(item.InfEvento.detEvento.nProt, "135260000012345");
  EXPECT_EQ(item.InfEvento.detEvento.xJust, "Venda cancelada &amp; devolvida");
  EXPECT_EQ(item.signature.URI, "#" + ev.id);
  EXPECT_FALSE(item.signature.SignatureValue.empty());
  EXPECT_FALSE(item.signature.X509Certificate.empty());
  const TRetInfEvento& r = item.RetInfEvento;
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(r.nProt, "135260000099999");
  // The answer carries a CPFDest tag, yet the value lands in CNPJDest: one field serves both kinds
  // of document.
  EXPECT_EQ(r.CNPJDest, "11144477735");
  EXPECT_EQ(r.tpEvento, TdfTpEvento::teCancelamento);
  EXPECT_EQ(r.dhRegEvento, eventostest::Momento(2026, 12, 21, 10, 15, 30));
  // rfind with position 0 tests for a prefix. Event and answer both have an infEvento, and the Id
  // proves that the answer's one was kept.
  EXPECT_EQ(r.XML.rfind("<infEvento Id=\"ID135260000099999\">", 0), 0u) << r.XML;

  // Reading it back and writing it again with its signature gives the same signed event.
  lido.Versao = "1.00";
  lido.idLote = 1;
  ASSERT_TRUE(lido.GerarXML());
  // Nothing signs lido again, so equality requires the signature read to be written back
  // unchanged. The comparison is limited to evento because the roots differ, envEvento against
  // procEventoNFe.
  EXPECT_EQ(eventostest::Elemento(lido.Gerador.ArquivoFormatoXML, "evento"), eventostest::Elemento(proc, "evento"));
}

TEST(TRetEventoNFeTest, LotAnswerWithTwoAnswersAndPendingKeys) {
  // A key different from kChaveNFCe lets the test tell which answer a piece of XML came from.
  const std::string k2 = Chave(35, kCNPJ, 65, 1, 124);
  const std::string xml =
      "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>7</idLote><tpAmb>2</tpAmb>"
      "<verAplic>SP1</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
      "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cOrgao>35</cOrgao>"
      "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + std::string(kChaveNFCe) +
      "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><nProt>135260000000001</nProt></infEvento></retEvento>"
      "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cOrgao>35</cOrgao>"
      "<cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de Evento</xMotivo><chNFe>" + k2 +
      "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><chNFePend>1</chNFePend><chNFePend>2</chNFePend>"
      "<chNFePend>3</chNFePend></infEvento></retEvento></retEnvEvento>";

  TRetEventoNFe ret;
  ret.Leitor.Arquivo = xml;
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.idLote, 7);
  // The lot and each answer use the same tag names. 128 is the lot's own status and must not be
  // overwritten by the 135 or 573 of the events inside it.
  EXPECT_EQ(ret.cStat, 128);
  EXPECT_EQ(ret.versao, "1.00");
  ASSERT_EQ(ret.retEvento.Count(), 2);
  const TRetInfEvento& a = ret.retEvento.Items(0)->RetInfEvento;
  const TRetInfEvento& b = ret.retEvento.Items(1)->RetInfEvento;
  EXPECT_EQ(a.cStat, 135);
  EXPECT_EQ(a.nProt, "135260000000001");
  // Each answer keeps only its own slice of the text: the first key is present and the second one
  // absent.
  EXPECT_NE(a.XML.find(kChaveNFCe), std::string::npos);
  EXPECT_EQ(a.XML.find(k2), std::string::npos);
  EXPECT_EQ(b.cStat, 573);
  EXPECT_EQ(b.chNFe, k2);
  ASSERT_EQ(b.chNFePend.Count(), 3);
  EXPECT_EQ(b.chNFePend.Items(2)->ChavePend, "3");
}

TEST(TRetEventoNFeTest, TextsThatAreNoEventAppendNothing) {
  TEventoNFe lote;
  EXPECT_FALSE(lote.LerXMLFromString("<NFe><infNFe/></NFe>"));
  EXPECT_FALSE(lote.LerXMLFromString(""));
  EXPECT_EQ(lote.Evento.Count(), 0);

  // A malformed date ends the reading: false, and still nothing to send later.
  const std::string ruim = "<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat>"
                           "<dhRegEvento>2026-13-45T99:00:00</dhRegEvento></infEvento></retEvento>";
  TRetEventoNFe ret;
  ret.Leitor.Arquivo = ruim;
  // Month 13, day 45 and hour 99 cannot be converted. LerXml answers false instead of letting an
  // exception out, and cStat, which comes before the date, has been stored by then.
  EXPECT_FALSE(ret.LerXml());
  EXPECT_EQ(ret.cStat, 135);  // what was read before the error stays
  // The same text given to a lot must not leave a half-read event in the list.
  EXPECT_FALSE(lote.LerXMLFromString(ruim));
  EXPECT_EQ(lote.Evento.Count(), 0);
}

}  // namespace
