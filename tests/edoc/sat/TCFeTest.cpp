// The CF-e model: what stays between sales, the date and time views of the emission, and the XML
// it keeps until the next sale.
#include "edoc/sat/TCFe.h"

#include <gtest/gtest.h>

#include "platform/rtl/EArgumentOutOfRangeException.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/XmlCheck.h"

namespace edoc::sat::cfe {
namespace {

namespace rtl = platform::rtl;

// Every field checked below is given a value first or has a known empty state, so the test
// separates what belongs to the store from what belongs to a single sale. A field added to the
// model has to be placed on one of the two sides.
TEST(TCFe, ClearSessaoKeepsTheStoreAndEmptiesTheSale) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 8);
  // Generating and naming the document fills XMLOriginal and NomeArquivo, so the later checks for
  // empty strings prove a reset and not just an initial state.
  cfe.GerarXML(true);
  cfe.SetNomeArquivo("venda.xml");
  cfe.RetirarAcentos = false;
  cfe.AjustarTagNro = false;
  cfe.ClearSessao();

  EXPECT_EQ(cfe.infCFe.versao, VersaoCFe(8));
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, VersaoCFe(8));
  EXPECT_EQ(cfe.infCFe.versaoSB, 10203);
  EXPECT_EQ(cfe.ide.cUF, 35);
  EXPECT_EQ(cfe.ide.modelo, 59);
  EXPECT_EQ(cfe.ide.nserieSAT, 900001234);
  EXPECT_EQ(cfe.ide.tpAmb, TdfTipoAmbiente::taProducao);
  EXPECT_EQ(cfe.ide.CNPJ, "16716114000172");
  EXPECT_EQ(cfe.ide.signAC, std::string(344, 'S'));
  EXPECT_EQ(cfe.ide.numeroCaixa, 7);
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, TdfRegTribISSQN::RTISSMEEPP);
  EXPECT_FALSE(cfe.RetirarAcentos);
  EXPECT_FALSE(cfe.AjustarTagNro);

  EXPECT_EQ(cfe.XMLOriginal(), "");
  EXPECT_EQ(cfe.NomeArquivo(), "");
  EXPECT_EQ(cfe.ide.cNF, 0);
  EXPECT_EQ(cfe.ide.nCFe, 0);
  EXPECT_EQ(cfe.ide.DataHoraEmissao(), 0);
  EXPECT_EQ(cfe.ide.cDV, 0);
  EXPECT_EQ(cfe.ide.assinaturaQRCODE, "");
  EXPECT_EQ(cfe.Det.Count(), 0);
  EXPECT_EQ(cfe.Pagto.Count(), 0);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency(0));
  EXPECT_EQ(cfe.Total, TTotal{});
  EXPECT_EQ(cfe.Dest, TDest{});
  EXPECT_EQ(cfe.Entrega, TEntrega{});
  EXPECT_EQ(cfe.InfAdic, TInfAdic{});
  EXPECT_EQ(cfe.obsFisco.Count(), 0);
  EXPECT_TRUE(cfe.signature.DigestValue.empty());

  // Clear goes further than ClearSessao: versions, issuer and software house data return to their
  // defaults, and tpAmb falls back from production to homologation.
  cfe.Clear();
  EXPECT_EQ(cfe.infCFe, TInfCFe{});
  EXPECT_EQ(cfe.Emit, TEmit{});
  EXPECT_EQ(cfe.ide.tpAmb, TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(cfe.ide.CNPJ, "");
  EXPECT_EQ(cfe.Emit.cRegTrib, TdfRegTrib::RTSimplesNacional);
  EXPECT_EQ(cfe.Emit.indRatISSQN, TdfindRatISSQN::irSim);
}

TEST(TCFe, DateAndTimeAreTwoViewsOfOneEmission) {
  Tide ide;
  // The 23:59 passed along with the date must be dropped, so the result equals plain 31 August.
  // SethEmi below does the reverse: it takes 14:30 and ignores the year 1999.
  ide.SetdEmi(rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(23, 59, 0, 0));
  EXPECT_EQ(ide.DataHoraEmissao(), rtl::EncodeDate(2021, 8, 31));
  ide.SethEmi(rtl::EncodeDate(1999, 1, 1) + rtl::EncodeTime(14, 30, 0, 0));
  EXPECT_DOUBLE_EQ(ide.DataHoraEmissao(), rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 30, 0, 0));
  ide.SetdEmi(rtl::EncodeDate(2021, 9, 1));
  EXPECT_DOUBLE_EQ(ide.DataHoraEmissao(), rtl::EncodeDate(2021, 9, 1) + rtl::EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(ide.dEmi(), rtl::EncodeDate(2021, 9, 1));
  // The time is the fraction left beside a large day count, so some digits are lost when it is
  // split off. That is why this check has a tolerance while the date is compared exactly.
  EXPECT_NEAR(ide.hEmi(), rtl::EncodeTime(14, 30, 0, 0), 1e-8);  // well below a millisecond
  EXPECT_EQ(rtl::FormatDateTime("hh:nn:ss", ide.hEmi()), "14:30:00");
}

TEST(TCFe, TheXMLWrittenOrReadIsKeptUntilTheNextSale) {
  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  const std::string completo = cfe.AsXMLString();
  EXPECT_EQ(cfe.XMLOriginal(), completo);
  EXPECT_EQ(testsupport::XPathCount(completo, "/CFe/infCFe/@versaoSB"), 1);  // the complete form
  // Editing the model does not refresh the kept text: AsXMLString still returns the first XML with
  // the old product name. To see a change, call GerarXML, which also replaces the kept text.
  cfe.Det.Items(0)->Prod.xProd = "OUTRO";
  EXPECT_EQ(cfe.AsXMLString(), completo);

  const std::string aplicacao = cfe.GerarXML(true);
  EXPECT_EQ(aplicacao.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=", 0), 0u);
  EXPECT_EQ(cfe.AsXMLString(), aplicacao);
  cfe.ClearSessao();
  // With the kept text gone, AsXMLString has to build a new one from the emptied sale.
  EXPECT_NE(cfe.AsXMLString(), aplicacao);
}

TEST(TCFe, ListsRefuseAnIndexOutOfRange) {
  TCFe cfe;
  cfe.Pagto.New();
  EXPECT_EQ(cfe.Pagto.Items(0)->cMP, TdfCodigoMP::mpDinheiro);
  EXPECT_THROW(cfe.Pagto.Items(1), rtl::EArgumentOutOfRangeException);
  // Negative indexes are refused as well as those past the end, and index 0 of an empty list
  // counts as past the end.
  EXPECT_THROW(cfe.Det.Items(-1), rtl::EArgumentOutOfRangeException);
  EXPECT_THROW(cfe.obsFisco.Items(0), rtl::EArgumentOutOfRangeException);
}

}  // namespace
}  // namespace edoc::sat::cfe
