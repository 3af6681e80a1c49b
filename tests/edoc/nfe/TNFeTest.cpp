// The NF-e model: defaults, version text, owned lists and deep copies.
#include "edoc/nfe/TNFe.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/Raises.h"

namespace edoc::nfe {
namespace {

using platform::rtl::Currency;

// The values pinned here are what a caller gets without setting anything. Changing one in the
// model alters documents whose callers rely on the default.
TEST(TNFe, NewDocumentDefaults) {
  TNFe nfe;
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 2.0);
  EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Emit.CRT, TdfCRT::crtRegimeNormal);
  EXPECT_EQ(nfe.Ide.tpNF, TdfTipoNFe::tnEntrada);
  EXPECT_EQ(nfe.Ide.tpAmb, TdfTipoAmbiente::taProducao);
  EXPECT_EQ(nfe.Ide.indIntermed, TindIntermed::iiSemOperacao);
  EXPECT_EQ(nfe.Transp.modFrete, TdfModalidadeFrete::mfContaEmitente);
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.pag.Count(), 0);
  EXPECT_EQ(nfe.pag.vTroco, Currency(0));
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(0));
  EXPECT_TRUE(nfe.infNFeSupl.qrCode.empty());
  EXPECT_TRUE(nfe.infNFeSupl.urlChave.empty());
}

TEST(TNFe, NewItemAndPaymentDefaults) {
  TNFe nfe;
  // The list owns the item and New() returns a plain pointer for filling it in, so the test must
  // not delete it.
  TDetCollectionItem* item = nfe.Det.New();
  EXPECT_EQ(item->Prod.indEscala, TdfIndEscala::ieNenhum);
  EXPECT_EQ(item->Prod.IndTot, TdfIndicadorTotal::itSomaTotalNFe);
  // Counts cannot be negative, so a sum of zero proves that each of the six lists is empty.
  EXPECT_EQ(item->Prod.DI.Count() + item->Prod.NVE.Count() + item->Prod.detExport.Count() +
                item->Prod.rastro.Count() + item->Prod.med.Count() + item->Prod.arma.Count(),
            0);
  EXPECT_EQ(item->Prod.comb.encerrante.nBico, 0);
  const TICMS& icms = item->Imposto.ICMS;
  // A new item starts with a real CST, cst00, and an empty CSOSN. Code that uses CSOSN therefore
  // has to clear the CST itself.
  EXPECT_EQ(icms.CST, TdfCSTIcms::cst00);
  EXPECT_EQ(icms.CSOSN, TdfCSOSNIcms::csosnVazio);
  EXPECT_EQ(icms.modBC, TdfDeterminacaoBaseIcms::dbiMargemValorAgregado);
  EXPECT_EQ(icms.modBCST, TdfDeterminacaoBaseIcmsST::dbisPrecoTabelado);
  EXPECT_EQ(icms.motDesICMSST, TdfMotivoDesoneracaoICMS::mdiTaxi);
  EXPECT_EQ(item->Imposto.IPI.CST, TdfCstIpi::ipi00);
  EXPECT_EQ(item->Imposto.PIS.CST, TdfCstPis::pis01);
  EXPECT_EQ(item->Imposto.COFINS.CST, TdfCstCofins::cof01);
  EXPECT_EQ(item->Imposto.ISSQN.indISSRet, TdfindISSRet::iirSim);
  EXPECT_EQ(item->Imposto.ISSQN.cSitTrib, TdfISSQNcSitTrib::ISSQNcSitTribVazio);

  TpagCollectionItem* pag = nfe.pag.Add();
  EXPECT_EQ(pag->indPag, TdfIndicadorPagamento::ipNenhum);
  EXPECT_EQ(pag->tPag, TdfFormaPagamento::fpDinheiro);
  EXPECT_EQ(pag->tpIntegra, TtpIntegra::tiNaoInformado);
  EXPECT_EQ(pag->tBand, TdfBandeiraCartao::bcVisa);
}

TEST(TNFe, VersionText) {
  // A stored zero or negative version reads as 2, so an unset version becomes 2.00. The text has
  // two decimals: 3.1 gives "3.10".
  struct Case {
    double stored;
    double read;
    const char* text;
  } cases[] = {
      {0, 2, "versao=\"2.00\""}, {-1, 2, "versao=\"2.00\""}, {3.1, 3.1, "versao=\"3.10\""},
      {4, 4, "versao=\"4.00\""}, {2, 2, "versao=\"2.00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TInfNFe inf;
    inf.SetVersao(c.stored);
    EXPECT_DOUBLE_EQ(inf.Versao(), c.read);
    EXPECT_EQ(inf.VersaoStr(), c.text);
    // A copy must give the same version as its source, also when the stored value was 0 or -1.
    TInfNFe copy;
    copy.Assign(inf);
    EXPECT_DOUBLE_EQ(copy.Versao(), c.read);
  }
}

TEST(TNFe, ListIndexOutOfRangeRaises) {
  TNFe nfe;
  // The list is still empty, so even index 0 is out of range.
  EXPECT_RAISES(nfe.Det.Items(0), platform::rtl::EArgumentOutOfRangeException,
                "Argument out of range");
  TDetCollectionItem* a = nfe.Det.New();
  TDetCollectionItem* b = nfe.Det.New();
  EXPECT_EQ(nfe.Det.Count(), 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(nfe.Det.Items(1), b);
  EXPECT_RAISES(nfe.Det.Items(-1), platform::rtl::EArgumentOutOfRangeException,
                "Argument out of range");
  // With two items the valid positions are 0 and 1. Setting position 2, equal to the count, raises
  // instead of appending.
  EXPECT_RAISES(nfe.Det.SetItems(2, std::make_unique<TDetCollectionItem>()),
                platform::rtl::EArgumentOutOfRangeException, "Argument out of range");
}

TEST(TNFe, ReplacingAnItemOwnsTheNewOneAndKeepsTheSameOne) {
  TDetCollection det;
  det.New()->Prod.cProd = "1";
  // Giving the slot its own item back must not destroy it.
  det.SetItems(0, std::unique_ptr<TDetCollectionItem>(det.Items(0)));
  // The temporary pointer above and the list both claimed the same item. SetItems has to notice
  // this and keep one owner; deleting the old item first would leave the slot pointing at freed
  // memory.
  EXPECT_EQ(det.Items(0)->Prod.cProd, "1");
  auto replacement = std::make_unique<TDetCollectionItem>();
  replacement->Prod.cProd = "2";
  // Ownership moves into the list, and the old item is replaced in place, so the count stays at
  // one.
  det.SetItems(0, std::move(replacement));
  EXPECT_EQ(det.Count(), 1);
  EXPECT_EQ(det.Items(0)->Prod.cProd, "2");
}

TEST(TNFe, AssignIsADeepCopy) {
  TNFe a;
  {
    // The source lives in this inner block so that it is destroyed before the checks. If Assign
    // copied pointers instead of items, the checks would read freed memory.
    auto b = std::make_unique<TNFe>();
    b->infNFe.SetVersao(4);
    b->Ide.nNF = 77;
    for (int i = 0; i < 2; ++i) {
      TDetCollectionItem* item = b->Det.New();
      item->Prod.cProd = "P" + std::to_string(i);
      item->Imposto.ICMS.pFCPDif = Currency(3);
      item->Imposto.ICMS.vFCPEfet = Currency(4);
      item->Imposto.ICMS.motDesICMSST = TdfMotivoDesoneracaoICMS::mdiOutros;
      // Lists inside lists: each item holds an import entry, which holds two additions. Assign has
      // to copy every level, not just the outer list.
      TDICollectionItem* di = item->Prod.DI.New();
      di->adi.New()->nAdicao = 1;
      di->adi.New()->nAdicao = 2;
    }
    for (int i = 0; i < 3; ++i) b->Ide.NFref.New()->refNFe = "K" + std::to_string(i);
    b->pag.vTroco = Currency(5);
    b->pag.New()->vPag = Currency(10);
    b->procNFe.nProt = "135";
    a.Assign(*b);
    // Changing the source after the copy must not reach the copy, which still has "P0" and 10
    // below.
    b->Det.Items(0)->Prod.cProd = "changed";
    b->pag.Items(0)->vPag = Currency(1);
  }
  EXPECT_DOUBLE_EQ(a.infNFe.Versao(), 4.0);
  EXPECT_EQ(a.Ide.nNF, 77);
  ASSERT_EQ(a.Det.Count(), 2);
  EXPECT_EQ(a.Det.Items(0)->Prod.cProd, "P0");
  EXPECT_EQ(a.Det.Items(1)->Imposto.ICMS.pFCPDif, Currency(3));
  EXPECT_EQ(a.Det.Items(1)->Imposto.ICMS.vFCPEfet, Currency(4));
  EXPECT_EQ(a.Det.Items(1)->Imposto.ICMS.motDesICMSST, TdfMotivoDesoneracaoICMS::mdiOutros);
  ASSERT_EQ(a.Det.Items(0)->Prod.DI.Items(0)->adi.Count(), 2);
  EXPECT_EQ(a.Det.Items(0)->Prod.DI.Items(0)->adi.Items(1)->nAdicao, 2);
  ASSERT_EQ(a.Ide.NFref.Count(), 3);
  // The copy keeps the order of the items: the third reference is still "K2".
  EXPECT_EQ(a.Ide.NFref.Items(2)->refNFe, "K2");
  EXPECT_EQ(a.pag.vTroco, Currency(5));
  EXPECT_EQ(a.pag.Items(0)->vPag, Currency(10));
  EXPECT_EQ(a.procNFe.nProt, "135");
}

// An Assign that clears its target before copying would empty the source too when both are the
// same object. The document, its lists and a single item are each tried separately.
TEST(TNFe, SelfAssignmentKeepsEverything) {
  TNFe nfe;
  nfe.Det.New()->Prod.cProd = "X";
  nfe.pag.vTroco = Currency(2);
  nfe.pag.New();
  nfe.Assign(nfe);
  nfe.Det.Assign(nfe.Det);
  nfe.pag.Assign(nfe.pag);
  TDetCollectionItem& item = *nfe.Det.Items(0);
  item.Assign(item);
  ASSERT_EQ(nfe.Det.Count(), 1);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, "X");
  EXPECT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag.vTroco, Currency(2));
}

// Plain assignment copies the items and does not take them over: the caller's list still has two,
// and the document keeps its own after that list is destroyed.
TEST(TNFe, SettingAListCopiesTheCallersItems) {
  TNFe nfe;
  auto mine = std::make_unique<TautXMLCollection>();
  mine->New()->CNPJCPF = "11111111111";
  mine->New()->CNPJCPF = "22222222222222";
  nfe.autXML = *mine;
  EXPECT_EQ(mine->Count(), 2);
  mine.reset();
  ASSERT_EQ(nfe.autXML.Count(), 2);
  EXPECT_EQ(nfe.autXML.Items(1)->CNPJCPF, "22222222222222");
}

// A known code is padded to two digits and given its name: "2" and "02" both yield "02 -
// GASOLINA". Any other text comes back unchanged, so "0" is not padded and "2a" is not taken for
// 2.
TEST(TNFe, FuelDescription) {
  struct Case {
    const char* tpComb;
    const char* text;
  } cases[] = {
      {"2", "02 - GASOLINA"},      {"02", "02 - GASOLINA"}, {"16", "16 - ALCOOL/GASOLINA"},
      {"18", "18 - GASOLINA/ELETRICO"}, {"XY", "XY"},     {"0", "0"},
      {"19", "19"},                {"", ""},               {"2a", "2a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tpComb);
    TveicProd veic;
    veic.tpComb = c.tpComb;
    EXPECT_EQ(veic.CombDescricao(), c.text);
  }
}

// The unit price is a double and keeps its ten decimals, while the quantity is Currency, stored as
// a whole number of ten-thousandths: 1.23456 x 10000 = 12345.6, rounded to 12346.
TEST(TNFe, UnitPriceKeepsTenDecimals) {
  TProd prod;
  prod.vUnCom = 1.1234567891;
  prod.qCom = Currency::FromDouble(1.23456);
  EXPECT_DOUBLE_EQ(prod.vUnCom, 1.1234567891);
  EXPECT_EQ(prod.qCom.Raw(), 12346);
}

}  // namespace
}  // namespace edoc::nfe
