// An event lot described in INI form: numbered events up to the first gap, the correction-letter
// flag, the EPEC recipient shared by the lot, the interested parties, the lot number; the lot read
// is signed and valid against the official schemas; a text that fails leaves the lot as it was.
#include <gtest/gtest.h>

#include "edoc/nfe-services/TEventoNFe.h"
#include "platform/rtl/Exception.h"
#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/support/Artifacts.h"

namespace edoc::nfe_services {
namespace {

using edoc::frame::TdfTpEvento;
using eventostest::kChaveNFCe;

std::string Evento(int n, const std::string& chaves, const std::string& chave = kChaveNFCe) {
  return "[EVENTO" + edoc::frame::NumeroComZeros(n, 3) + "]\nchNFe=" + chave +
         "\nCNPJ=11222333000181\ndhEvento=21/12/2026 10:15:00\n" + chaves;
}

// The lot written and signed with the test certificate (left under artifacts/).
std::string Assinado(TEventoNFe& lote, const std::string& nome) {
  lote.Versao = "1.00";
  edoc::frame::TimeZoneConfGlobal().SetModoDeteccao(edoc::frame::TTimeZoneModoDeteccao::tzUF);
  EXPECT_TRUE(lote.GerarXML());
  const std::string assinado = eventostest::Servico()->Assinar(lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
  testsupport::SaveArtifact("TEventoNFeIni", nome + "-envEvento.xml", assinado);
  return assinado;
}

TEST(TEventoNFeIni, EventsUpToTheFirstGapTheLotNumberAndTheCorrectionLetterFlag) {
  TEventoNFe lote;
  lote.Evento.New();
  ASSERT_TRUE(lote.LerFromIni("[CCE]\nidLote=7\n" + Evento(1, "tpEvento=110111\nnProt=135260000012345\n"
                                                               "xJust=Venda cancelada a pedido\n") +
                              Evento(2, "tpEvento=110110\nnSeqEvento=2\nxCorrecao=Endereco do destinatario\n") +
                              Evento(4, "tpEvento=110111\n")));
  EXPECT_EQ(lote.idLote, 7);  // only in CCE
  ASSERT_EQ(lote.Evento.Count(), 2);  // replaced, and EVENTO003 missing ends the list
  const TInfEvento& cancelamento = lote.Evento.Items(0)->InfEvento;
  EXPECT_EQ(cancelamento.tpEvento, TdfTpEvento::teCancelamento);
  EXPECT_EQ(cancelamento.chNFe, kChaveNFCe);
  EXPECT_EQ(cancelamento.cOrgao(), 35);
  EXPECT_EQ(cancelamento.nSeqEvento, 1);
  EXPECT_EQ(cancelamento.versaoEvento, "1.00");
  EXPECT_DOUBLE_EQ(cancelamento.dhEvento, eventostest::Momento(2026, 12, 21, 10, 15, 0));
  EXPECT_EQ(cancelamento.detEvento.nProt, "135260000012345");
  EXPECT_EQ(cancelamento.detEvento.verAplic, "1.0");
  const TInfEvento& cce = lote.Evento.Items(1)->InfEvento;
  EXPECT_EQ(cce.tpEvento, TdfTpEvento::teCCe);
  EXPECT_EQ(cce.nSeqEvento, 2);
  EXPECT_EQ(cce.detEvento.xCondUso(), kCondicaoUsoCCe);

  // With the flag every event is a correction letter; EVENTO's lot number wins over CCE's.
  ASSERT_TRUE(lote.LerFromIni("[EVENTO]\nidLote=9\n[CCE]\nidLote=7\n" +
                                  Evento(1, "tpEvento=110111\nxCorrecao=Quantidade do item 2 e 3 caixas\n"),
                              true));
  EXPECT_EQ(lote.idLote, 9);
  ASSERT_EQ(lote.Evento.Count(), 1);
  EXPECT_EQ(lote.Evento.Items(0)->InfEvento.tpEvento, TdfTpEvento::teCCe);

  // Signed, the lot read is what the authority takes.
  const std::string assinado = Assinado(lote, "cce");
  EXPECT_EQ(eventostest::ErrosDeSchema(assinado, "envEvento_v1.00.xsd"), "");
  EXPECT_EQ(eventostest::ErrosDeSchema(assinado, "envCCe_v1.00.xsd"), "");
  EXPECT_EQ(eventostest::XmlSec1(assinado, "infEvento").status, 0);
}

TEST(TEventoNFeIni, EpecEventsShareTheRecipientAndAnInterestedPartyListsItsDocuments) {
  TEventoNFe lote;
  const std::string epec = "tpEvento=110140\ncOrgaoAutor=35\ntpAutor=1\nverAplic=LV 1.0\n"
                           "dhEmi=21/12/2026 10:00:00\ntpNF=1\nIE=111072115110\nvNF=1.234,56\nvICMS=abc\n";
  ASSERT_TRUE(lote.LerFromIni("[DEST]\nDestUF=SP\nDestCNPJCPF=12345678909\nDestIE=\n" + Evento(1, epec) +
                              Evento(2, epec) +
                              Evento(3, "tpEvento=110150\ncOrgaoAutor=91\ntpAutorizacao=1\n") +
                              "[autXML01]\nCNPJCPF=60.746.948/0001-12\n[autXML02]\nCNPJCPF=./-\n"
                              "[autXML03]\nCNPJCPF=11144477735\n"));
  ASSERT_EQ(lote.Evento.Count(), 3);
  for (int i = 0; i < 2; ++i) {
    const TDetEvento& d = lote.Evento.Items(i)->InfEvento.detEvento;
    EXPECT_EQ(lote.Evento.Items(i)->InfEvento.tpEvento, TdfTpEvento::teEPECNFe);
    EXPECT_EQ(d.dest.UF, "SP");
    EXPECT_EQ(d.dest.CNPJCPF, "12345678909");
    EXPECT_EQ(d.vNF, Currency::FromDouble(1234.56));
    EXPECT_EQ(d.vICMS, Currency());
    EXPECT_EQ(d.tpNF, TdfTipoNFe::tnSaida);
    EXPECT_EQ(d.cOrgaoAutor, 35);
  }
  const TDetEvento& ator = lote.Evento.Items(2)->InfEvento.detEvento;
  EXPECT_EQ(lote.Evento.Items(2)->InfEvento.tpEvento, TdfTpEvento::teAtorInteressadoNFe);
  EXPECT_EQ(ator.tpAutorizacao, edoc::nfe::TAutorizacao::taPermite);
  ASSERT_EQ(ator.autXML.Count(), 1);  // autXML02 holds no digits: the list ends there
  EXPECT_EQ(ator.autXML.Items(0)->CNPJCPF, "60746948000112");

  // The EPEC of an NF-e, signed, is valid against its schemas.
  ASSERT_TRUE(lote.LerFromIni("[DEST]\nDestUF=SP\nDestCNPJCPF=12345678909\n" +
                              Evento(1, epec, eventostest::Chave(35, eventostest::kCNPJ, 55, 1))));
  const std::string assinado = Assinado(lote, "epec");
  EXPECT_EQ(eventostest::ErrosDeSchema(assinado, "envEvento_v1.00.xsd"), "");
  EXPECT_EQ(eventostest::ErrosDeSchema(assinado, "envEPEC_v1.00.xsd"), "");
}

TEST(TEventoNFeIni, ATextThatFailsLeavesTheEventsReadUntilThen) {
  TEventoNFe lote;
  ASSERT_TRUE(lote.LerFromIni("[EVENTO]\nidLote=3\n" + Evento(1, "tpEvento=110111\nnProt=1\n")));
  EXPECT_THROW(lote.LerFromIni("[EVENTO]\nidLote=4\n" + Evento(1, "tpEvento=110111\n") +
                               "[EVENTO002]\nchNFe=" + kChaveNFCe + "\ndhEvento=ontem\n"),
               platform::rtl::EConvertError);
  EXPECT_EQ(lote.idLote, 4);
  ASSERT_EQ(lote.Evento.Count(), 2);
  EXPECT_EQ(lote.Evento.Items(0)->InfEvento.detEvento.nProt, "");
  EXPECT_EQ(lote.Evento.Items(1)->InfEvento.chNFe, kChaveNFCe);
  // The list is cleared before the text is loaded.
  EXPECT_THROW(lote.LerFromIni("<evento>"), platform::rtl::Exception);
  EXPECT_EQ(lote.Evento.Count(), 0);
}

}  // namespace
}  // namespace edoc::nfe_services
