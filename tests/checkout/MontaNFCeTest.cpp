// The NFC-e built from a sale's rows on the demo store: complete sales valid against the official
// schema and, signed, verified by xmlsec1; the rules of the header, parties, items, taxes, totals,
// payments and additional information on tables of cases; sales that cannot make a valid document
// refused before anything is signed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "checkout/EmiteNFCe.h"
#include "checkout/MontaNFCe.h"
#include "edoc/nfe/TNFe.h"
#include "platform/rtl/SysUtils.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {
namespace {

namespace frame = edoc::frame;
namespace nfe = edoc::nfe;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using checkout::MontaNFCe;
using rtl::Currency;

// XPath 1.0 has no default namespace, so a path written as //det would match nothing in an NF-e.
// Each step in the paths below therefore carries the n: prefix bound here.
const std::map<std::string, std::string> kNs = {{"n", "http://www.portalfiscal.inf.br/nfe"}};

// Lets the case tables hold amounts as plain text. std::stod throws on empty text, so a table must
// say "0" for no amount, not "".
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

// Shorthands for building the sale that is open. A test makes its sale with Venda, adds payments
// or consumer data, and then calls Monta. Two outcomes must be told apart: a sale with nothing to
// send gives nullptr, while a refused sale leaves as an ENFCeVenda exception that these helpers do
// not catch.
class MontaNFCeTest : public NFCeTeste {
 protected:
  // Builds the sale in hand; the document (nullptr when the build ended early).
  nfe::TNFe* Monta(const std::string& modo = "N", int64_t numero = 123) {
    // The sale number comes from the open dataset, not from a parameter, so Monta works on
    // whichever sale was opened last. A test that makes two sales builds the second one.
    const int venda = v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
    if (!MontaNFCe(venda, numero, modo)) return nullptr;
    // Tests build several times against the same component, so a count of 1 also shows that a new
    // build replaces the earlier document and does not add to it. Take a fresh pointer from Monta
    // after each build, because it points into that list.
    EXPECT_EQ(Componente().NotasFiscais().Count(), 1);
    return &Componente().NotasFiscais().Items(0)->NFe();
  }
  // Only the item, plain, with the given change.
  nfe::TNFe* MontaItem(const Item& item, int cliente = 1) {
    // Cash goes in for the new sale before the build, so that a test can also sign the document
    // and check it against the schema.
    PagaEmDinheiro(Venda({item}, cliente));
    return Monta();
  }
  // Returns an empty text when the signature verifies and xmlsec1's own output when it does not,
  // so a failed EXPECT_EQ against "" prints the reason. The signature refers to infNFe by its Id
  // attribute, which xmlsec1 does not know as an ID without a DTD, hence --id-attr. With
  // --insecure the certificate chain is left out: what is checked is the digest and the signature
  // value.
  std::string Verifica(const std::string& xml, const std::string& nome) {
    const auto arquivo = testsupport::SaveArtifact("checkout", nome, xml);
    const auto r = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                            "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo.string()});
    return r.status == 0 ? "" : r.output;
  }
};

// Two complete sales: a company customer with a cancelled item, a fuel item, GTIN cases, cash, a
// POS card and a TEF card; and a consumer who typed a CPF, paying cash.
TEST_F(MontaNFCeTest, CompleteSalesAreValidAndTheirSignatureVerifies) {
  Produto("7891000100103", "PRO_CODIGOBAR='7891000100103', PRO_GTIN='S'");  // a right EAN-13
  Produto("7891000100104", "PRO_CODIGOBAR='7891000100103', PRO_GTIN='S'");  // wrong digit: bar code used
  Produto("GAS1", "PRO_NCM='27101259', PRO_UNIDADE='L', ANP_CODIGO='320102001', PRO_DESCRICAO_ANP='GASOLINA C COMUM', "
                  "PRO_GRUPOPRODUTOS_ANP='2'");
  Produto("ABC", "PRO_CODIGOBAR='7891000100103', PRO_GTIN='S'");  // no digits in the code: no GTIN
  // SetUp puts this back to "N" before each test. With TEF on, the payment row of form 3 is
  // expected to give way to the rows added by Tef.
  uf::sUsaTef = "S";
  // The amounts are chosen to close: without the cancelled 5, the rows add up to 20 + 10 + 63 +
  // 7.5 = 100.50; less 1 of discount plus 0.50 of surcharge gives 100.00, which the payments 50 +
  // 20 + 30 match.
  const int venda = Venda({{.produto = "7891000100103", .qtde = "2", .total = "20"},
                           {.produto = "NF1", .total = "5", .cancelado = "S"},
                           {.produto = "7891000100104", .qtde = "3", .total = "10", .desconto = "1"},
                           {.produto = "GAS1", .qtde = "10.5", .total = "63", .icm = 60, .percIcms = "0", .cfop = 5656},
                           {.produto = "ABC", .total = "7.5", .acrescimo = "0.5"}},
                          4);
  Pagamento(venda, 1, "50");
  Pagamento(venda, 6, "20", "123456");
  Pagamento(venda, 3, "30");
  Tef(venda, 3, "30", "777001");
  // Same form and amount as the approved transaction, so only the "R" and the number tell the two
  // apart. Counting it would give a fourth payment entry and 130 paid for a sale of 100.
  Tef(venda, 3, "30", "777000", "R");

  nfe::TNFe* n = Monta();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(AssinaEValida("venda-cliente.xml"), "");
  // AssinaEValida is the step that signs, so it has to run before XMLAssinado is read.
  const std::string xml = Componente().NotasFiscais().Items(0)->XMLAssinado();
  EXPECT_EQ(Verifica(xml, "venda-cliente-assinada.xml"), "");

  // The cancelled row takes no number.
  EXPECT_EQ(testsupport::XPathCount(xml, "//n:det", kNs), 4);
  // Numbering closes the gap left by the cancelled second row: the sale's rows 1, 3, 4 and 5
  // become det 1, 2, 3 and 4. The paths below count in that new order, so GAS1 is det[3] and ABC
  // is det[4].
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[2]/@nItem", kNs), "2");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[2]/n:prod/n:cProd", kNs), "7891000100104");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[1]/n:prod/n:cEAN", kNs), "7891000100103");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[2]/n:prod/n:cEAN", kNs), "7891000100103");
  // GTINDoProduto gives an empty text for a code without digits, as the GTIN table below shows,
  // yet the finished XML carries SEM GTIN, since layout 4.00 requires the cEAN element.
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[4]/n:prod/n:cEAN", kNs), "SEM GTIN");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[3]/n:prod/n:comb/n:cProdANP", kNs), "320102001");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[3]/n:prod/n:comb/n:UFCons", kNs), "CE");
  // Situation 60 with a fuel CFOP (5656) goes in the ICMSST group, where an ordinary item would
  // use ICMS60. Its retained base comes out as 0.01 although nothing in the sale row above sets
  // one.
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[3]/n:imposto/n:ICMS/n:ICMSST/n:CST", kNs), "60");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:det[3]/n:imposto/n:ICMS/n:ICMSST/n:vBCSTRet", kNs), "0.01");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:total/n:ICMSTot/n:vProd", kNs), "100.50");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:total/n:ICMSTot/n:vDesc", kNs), "1.00");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:total/n:ICMSTot/n:vOutro", kNs), "0.50");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:total/n:ICMSTot/n:vNF", kNs), "100.00");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:dest/n:CNPJ", kNs), "11444777000161");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:ide/n:indFinal", kNs), "1");
  // Cash, the POS card, the approved TEF transaction; neither the TEF form's line nor the refused one.
  ASSERT_EQ(testsupport::XPathCount(xml, "//n:pag/n:detPag", kNs), 3);
  EXPECT_EQ(testsupport::XPathText(xml, "//n:detPag[1]/n:tPag", kNs), "01");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:detPag[2]/n:card/n:cAut", kNs), "123456");
  EXPECT_EQ(testsupport::XPathText(xml, "//n:detPag[3]/n:card/n:cAut", kNs), "777001");
  // Comes from checkout::ResponsavelTecnico, which SetUp fills; it happens to be the same CNPJ as
  // the customer's, so this line and the n:dest one check different sources with equal text.
  EXPECT_EQ(testsupport::XPathText(xml, "//n:infRespTec/n:CNPJ", kNs), "11444777000161");

  // A consumer typing a CPF and a name, paying cash.
  const int consumidor = Venda({{.produto = "NF1", .total = "10"}});
  // The parentheses are there on purpose: the name is expected in Dest.xNome without them.
  Consumidor(consumidor, "12345678909", "MARIA (CLIENTE)");
  Pagamento(consumidor, 1, "10");
  ASSERT_NE(Monta(), nullptr);
  EXPECT_EQ(AssinaEValida("venda-consumidor.xml"), "");
  const std::string xml2 = Componente().NotasFiscais().Items(0)->XMLAssinado();
  EXPECT_EQ(Verifica(xml2, "venda-consumidor-assinada.xml"), "");
  EXPECT_EQ(testsupport::XPathText(xml2, "//n:dest/n:CPF", kNs), "12345678909");
  // (the writer puts the homologation text in its place in the XML)
  EXPECT_EQ(Componente().NotasFiscais().Items(0)->NFe().Dest.xNome, "MARIA CLIENTE");
}

// The product code is tried first and is taken when it has a GTIN length and a right check digit.
// Otherwise the bar code is used, with its last digit recomputed and not refused. For 789100010010
// the weights 1 and 3 in turn give 7 + 24 + 9 + 3 + 3 + 1 = 47, and 50 - 47 = 3, so 7891000100103
// is right and a bar code ending in 4 comes back ending in 3.
TEST(GTIN, ProductCodeThenBarCodeWithTheCheckDigitRecomputed) {
  struct Caso {
    const char* codigo;
    const char* barras;
    bool temGTIN;
    const char* gtin400;  // layout 4.00
    const char* gtin310;  // older layouts
  } casos[] = {
      {"7891000100103", "", true, "7891000100103", "7891000100103"},               // right EAN-13
      {"7891000100103", "", false, "SEM GTIN", ""},                                // the store and product say no GTIN
      {"7891000100104", "7891000100103", true, "7891000100103", "7891000100103"},  // wrong digit: the bar code
      {"7891000100104", "7891000100104", true, "7891000100103", "7891000100103"},  // the bar code corrected
      {"1301", "7890005039135", true, "7890005039135", "7890005039135"},           // short code: the bar code
      {"1301", "", true, "SEM GTIN", ""},                                          // short code, no bar code
      {"96385074", "", true, "96385074", "96385074"},                              // EAN-8
      {"17891000100100", "", true, "17891000100100", "17891000100100"},            // GTIN-14
      {"ABC", "7891000100103", true, "", ""},                                      // no digit: no cEAN at all
      {"", "7891000100103", true, "SEM GTIN", ""},                                 // no code: the bar code is not asked
      {"12-34", "7891000100103", true, "7891000100103", "7891000100103"},          // digits of another length
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " / " + c.barras);
    // The last argument tells layout 4.00 from the older ones. It matters just where no GTIN is
    // found: 4.00 says SEM GTIN and the older layouts leave the text empty. A found GTIN is the
    // same in both.
    EXPECT_EQ(checkout::GTINDoProduto(c.codigo, c.barras, c.temGTIN, true), c.gtin400);
    EXPECT_EQ(checkout::GTINDoProduto(c.codigo, c.barras, c.temGTIN, false), c.gtin310);
  }
}

// Two checks that need each other. The count over the whole range notices a code added or dropped
// but not one exchanged for another, which the samples below are there to catch.
TEST(CfopCombustivel, TheSixtyEightCodes) {
  int quantos = 0;
  for (int cfop = 1000; cfop <= 7999; ++cfop) quantos += checkout::CfopCombustivel(cfop) ? 1 : 0;
  EXPECT_EQ(quantos, 68);
  for (int cfop : {1651, 1656, 1664, 2949, 3653, 5656, 5667, 6655, 7667}) EXPECT_TRUE(checkout::CfopCombustivel(cfop)) << cfop;
  // Most of these sit beside accepted codes: 1654, 1655 and 1657 lie between 1651 and 1664, and
  // 5668 follows 5667. A test written as a simple range from first to last would let them through.
  for (int cfop : {1654, 1655, 1657, 2654, 2657, 3654, 6654, 5102, 5668}) EXPECT_FALSE(checkout::CfopCombustivel(cfop)) << cfop;
}

// The limit is strict: at 9999.00 the company is still a final consumer, at 9999.01 it is not. A
// customer of type J counts as a company; one of type F does so here with a CNPJ and a numeric
// CLI_IDENTIDADE, so "X" keeps it a final consumer. With a CPF the amount does not matter, as the
// row of 20000 shows.
TEST_F(MontaNFCeTest, FinalConsumerUnlessACompanyBuysAboveTheLimit) {
  struct Caso {
    const char* tipo;
    const char* documento;
    const char* identidade;
    const char* total;
    nfe::TdfConsumidorFinal indFinal;
  } casos[] = {
      {"J", "11444777000161", "", "9999.00", nfe::TdfConsumidorFinal::cfConsumidorFinal},
      {"J", "11444777000161", "", "9999.01", nfe::TdfConsumidorFinal::cfNao},
      {"F", "11444777000161", "0612345", "9999.01", nfe::TdfConsumidorFinal::cfNao},
      {"F", "11444777000161", "X", "9999.01", nfe::TdfConsumidorFinal::cfConsumidorFinal},
      {"F", "12345678909", "0612345", "20000", nfe::TdfConsumidorFinal::cfConsumidorFinal},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + c.documento + " " + c.total);
    // The customer is rewritten before MontaItem makes the sale, so that both the sale and the
    // build see this case's data.
    Executa(std::string("update CLIENTES set CLI_TIPO = '") + c.tipo + "', CLI_CPF_CNPJ = '" + c.documento +
            "', CLI_IDENTIDADE = '" + c.identidade + "' where CLI_CODIGO = 4");
    nfe::TNFe* n = MontaItem({.total = c.total}, 4);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Ide.indFinal, c.indFinal);
  }
  // Makes customer 4 a company again, which other tests rely on: the complete sale and the
  // recipient table both expect its CNPJ in the document.
  Executa("update CLIENTES set CLI_TIPO = 'J', CLI_CPF_CNPJ = '11444777000161', CLI_IDENTIDADE = NULL "
          "where CLI_CODIGO = 4");
}

// The store's LOJ_CRT is not the layout's CRT. In the layout 2 is the excess of revenue and 3 the
// normal regime; in the store's column 2 is normal and 3 is the excess. Copying the number across
// would swap the two. 0 and 4 count as Simples, 5 as normal, and an unknown code such as 9 falls
// to normal.
TEST_F(MontaNFCeTest, HeaderAndIssuerFromTheSaleAndTheStore) {
  struct Caso {
    const char* crt;
    nfe::TdfCRT esperado;
  } casos[] = {{"0", nfe::TdfCRT::crtSimplesNacional},       {"1", nfe::TdfCRT::crtSimplesNacional},
               {"4", nfe::TdfCRT::crtSimplesNacional},       {"2", nfe::TdfCRT::crtRegimeNormal},
               {"5", nfe::TdfCRT::crtRegimeNormal},          {"3", nfe::TdfCRT::crtSimplesExcessoReceita},
               {"9", nfe::TdfCRT::crtRegimeNormal}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.crt);
    a_->cdsLoja.Open();
    // Edit works on the row under the cursor, so the store has to be found first; otherwise
    // another store's regime would be changed and the build would not see this case's value.
    ASSERT_TRUE(a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    a_->cdsLoja.Edit();
    a_->cdsLoja.FieldByName("LOJ_CRT").SetAsString(c.crt);
    a_->cdsLoja.Post();
    // A Simples emitter needs CSOSN codes.
    const bool simples = c.esperado == nfe::TdfCRT::crtSimplesNacional;
    nfe::TNFe* n = MontaItem({.icm = simples ? 102 : 0});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Emit.CRT, c.esperado);
  }
  // The sale left open by the last turn of the loop is used again, with regime "9" and situation
  // 00, which go together. The series is changed straight in the table and the sale is not
  // reopened, so the build has to pick up the 7 from there.
  Executa("update SAIDAS_APOIO set SDA_SERIE = '7' where SDA_NUMERO = " + v_->cdsSaia.FieldByName("SDA_NUMERO").AsString());
  nfe::TNFe* n = Monta("N", 4567);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Ide.serie, 7);
  EXPECT_EQ(n->Ide.nNF, 4567);
  // IBGE codes: 23 is Ceará and 2304400 Fortaleza. A city code starts with its state's two digits,
  // so the two fields have to agree.
  EXPECT_EQ(n->Ide.cUF, 23);
  EXPECT_EQ(n->Ide.cMunFG, 2304400);
  EXPECT_EQ(n->Ide.natOp, "VENDA");
  EXPECT_EQ(n->Ide.verProc, "7.1");
  EXPECT_EQ(n->Ide.tpAmb, nfe::TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(n->Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(n->Emit.EnderEmit.CEP, 60325002);
  EXPECT_EQ(n->Emit.EnderEmit.xCpl, "Loja 2");
  EXPECT_EQ(n->Transp.modFrete, nfe::TdfModalidadeFrete::mfSemFrete);
  // Index 0 is production and 1, set by SetUp, is homologation. The document follows the screen's
  // choice at build time, though PreparaNFCe set the component itself to homologation. Nothing is
  // sent here, so production stays on paper.
  tela_->rgTipoAmb->SetItemIndex(0);
  n = Monta();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Ide.tpAmb, nfe::TdfTipoAmbiente::taProducao);
}

// A lost connection turns teNormal into off line, and so does teContingencia even with the network
// up. teSCAN is kept as chosen when there is a connection.
TEST_F(MontaNFCeTest, OffLineWhenTheSettingsSayContingencyOrThereIsNoConnection) {
  struct Caso {
    const char* forma;
    bool internet;
    nfe::TdfTipoEmissao tpEmis;
  } casos[] = {{"teNormal", true, nfe::TdfTipoEmissao::teNormal},
               {"teContingencia", true, nfe::TdfTipoEmissao::teOffLine},
               {"teNormal", false, nfe::TdfTipoEmissao::teOffLine},
               {"teSCAN", true, nfe::TdfTipoEmissao::teSCAN}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.forma) + (c.internet ? " on line" : " off line"));
    tela_->cbFormaEmissao->SetText(c.forma);
    // rede_ stands in for the network through TfPrincipal::Rede, set in SetUp. It and the form of
    // issue have to be in place before the build, which decides the type of issue.
    rede_.connected = c.internet;
    nfe::TNFe* n = MontaItem({});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Ide.tpEmis, c.tpEmis);
    const bool offLine = c.tpEmis == nfe::TdfTipoEmissao::teOffLine;
    // The reason and the time of entering contingency go together: both are filled for an off-line
    // document and both stay empty for the others, teSCAN included.
    EXPECT_EQ(n->Ide.xJust, offLine ? "Sem conexão com a internet" : "");
    EXPECT_EQ(n->Ide.dhCont != 0, offLine);
  }
}

// Customer 1 is the anonymous consumer: what was typed at the till identifies the buyer, with no
// address, and with nothing typed the recipient stays empty. The other customers bring their
// registered document, name and address.
TEST_F(MontaNFCeTest, RecipientFromTheTypedDocumentOrTheCustomer) {
  struct Caso {
    int cliente;
    const char* digitado;
    const char* nome;
    const char* documento;
    const char* xNome;
    bool endereco;
  } casos[] = {
      {1, "12345678909", "JOÃO", "12345678909", "JOÃO", false},
      {1, "", "", "", "", false},
      {2, "", "", "12345678909", "José de Alencar Ribeiro", true},
      // The customer's own document wins over the one typed, for a customer other than the consumer.
      {4, "98765432100", "", "11444777000161", "Bar e Restaurante Sertão Ltda", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cliente);
    // {{}} is a sale of one item with default values, not an empty sale. The default item is worth
    // 10, as the payment and ICMS tables show.
    const int venda = Venda({{}}, c.cliente);
    Consumidor(venda, c.digitado, c.nome);
    nfe::TNFe* n = Monta();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Dest.CNPJCPF, c.documento);
    EXPECT_EQ(n->Dest.xNome, c.xNome);
    EXPECT_EQ(n->Dest.EnderDest.xLgr.empty(), !c.endereco);
    // Holds for every row, the company customer included: the recipient is declared a
    // non-contributor whatever its registration.
    EXPECT_EQ(n->Dest.indIEDest, nfe::TdfindIEDest::inNaoContribuinte);
    if (c.endereco) {
      EXPECT_EQ(n->Dest.EnderDest.CEP, 60025060);
    }
  }
}

// The store's regime decides which of two fields carries the situation. In the normal regime CST
// has it and CSOSN stays csosnVazio; under Simples CSOSN has it and CST is left at cst00, which
// there does not mean taxed in full. A fuel CFOP moves 41 and 60 to their cstRep forms. Situation
// 99 is accepted and built as cst00 with no tax and no base.
TEST_F(MontaNFCeTest, ItemTaxesAndTheRunningTotals) {
  struct Caso {
    const char* nome;
    Item item;
    const char* crt;
    nfe::TdfCSTIcms cst;
    nfe::TdfCSOSNIcms csosn;
    const char* vICMS;
    const char* vBC;
  } casos[] = {
      // 10.05 × 18 % = 1.809: rounded to 1.81.
      {"tributado", {.total = "10.05"}, "2", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosnVazio, "1.81", "10.05"},
      // Exactly half a cent goes to the even cent: 0.125 → 0.12, 0.375 → 0.38.
      {"meio par", {.total = "0.625", .percIcms = "20"}, "2", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosnVazio,
       "0.12", "0.625"},
      {"meio impar", {.total = "1.875", .percIcms = "20"}, "2", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosnVazio,
       "0.38", "1.875"},
      {"isento", {.icm = 40, .percIcms = "0"}, "2", nfe::TdfCSTIcms::cst40, nfe::TdfCSOSNIcms::csosnVazio, "0", "0"},
      {"60 comum", {.icm = 60, .percIcms = "0"}, "2", nfe::TdfCSTIcms::cst60, nfe::TdfCSOSNIcms::csosnVazio, "0", "0"},
      {"60 combustível", {.icm = 60, .percIcms = "0", .cfop = 5656}, "2", nfe::TdfCSTIcms::cstRep60,
       nfe::TdfCSOSNIcms::csosnVazio, "0", "0"},
      {"41 combustível", {.icm = 41, .percIcms = "0", .cfop = 5667}, "2", nfe::TdfCSTIcms::cstRep41,
       nfe::TdfCSOSNIcms::csosnVazio, "0", "0"},
      // 102 never carries ICMS, whatever the rate.
      {"102", {.icm = 102}, "1", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosn102, "0", "0"},
      {"500", {.icm = 500, .percIcms = "0"}, "1", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosn500, "0", "0"},
      {"900 com alíquota", {.icm = 900, .percIcms = "7"}, "1", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosn900,
       "0.70", "10"},
      {"99", {.icm = 99, .percIcms = "0"}, "2", nfe::TdfCSTIcms::cst00, nfe::TdfCSOSNIcms::csosnVazio, "0", "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    a_->cdsLoja.Open();
    ASSERT_TRUE(a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    a_->cdsLoja.Edit();
    a_->cdsLoja.FieldByName("LOJ_CRT").SetAsString(c.crt);
    a_->cdsLoja.Post();
    nfe::TNFe* n = MontaItem(c.item);
    ASSERT_NE(n, nullptr);
    // Each sale has a single item, so its ICMS must equal the running totals and the document's
    // totals below.
    const nfe::TICMS& icms = n->Det.Items(0)->Imposto.ICMS;
    EXPECT_EQ(icms.CST, c.cst);
    EXPECT_EQ(icms.CSOSN, c.csosn);
    EXPECT_EQ(icms.vICMS, C(c.vICMS));
    EXPECT_EQ(icms.vBC, C(c.vBC));
    // These totals are global and outlive a build, so each build has to start them from zero. The
    // first case leaves 1.81; if that were carried over, the second would show 1.93 and not 0.12.
    EXPECT_EQ(checkout::TotalICMSNFCe, C(c.vICMS));
    EXPECT_EQ(checkout::TotalBaseCalculoNFCe, C(c.vBC));
    EXPECT_EQ(n->Total.ICMSTot.vICMS, C(c.vICMS));
    EXPECT_EQ(icms.modBC, nfe::TdfDeterminacaoBaseIcms::dbiValorOperacao);
    // The schema check runs for each situation because each is written in a group of its own, with
    // its own required fields. The case name keeps the saved files apart.
    EXPECT_EQ(AssinaEValida(std::string("icms-") + c.nome + ".xml"), "");
  }
}

// Unlike ICMS, which is rounded, these are cut at the cent. 33.33 × 3 % = 0.9999 gives 0.99, where
// rounding would give 1.00, and PIS would be 0.22.
TEST_F(MontaNFCeTest, PisAndCofinsAtTheStoreRatesTruncated) {
  // The demo store: PIS 0.65 %, COFINS 3.00 %. 33.33 × 0.65 % = 0.216645 → 0.21.
  struct Caso {
    int pis;
    nfe::TdfCstPis cst;
    const char* vPIS;
    const char* vCOFINS;
  } casos[] = {{1, nfe::TdfCstPis::pis01, "0.21", "0.99"},
               {4, nfe::TdfCstPis::pis04, "0", "0"},
               {50, nfe::TdfCstPis::pis50, "0.21", "0.99"},
               {99, nfe::TdfCstPis::pis99, "0", "0"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pis);
    // One code serves both taxes. Codes 1 and 50 are taxed at the store's rates; 4 and 99 carry no
    // value.
    nfe::TNFe* n = MontaItem({.total = "33.33", .pis = c.pis, .cofins = c.pis});
    ASSERT_NE(n, nullptr);
    const nfe::TImposto& imp = n->Det.Items(0)->Imposto;
    EXPECT_EQ(imp.PIS.CST, c.cst);
    EXPECT_EQ(imp.PIS.vPIS, C(c.vPIS));
    // The rate goes with the value: an item without PIS shows 0 and not the store's 0.65.
    EXPECT_EQ(imp.PIS.pPIS, imp.PIS.vPIS == Currency(0) ? Currency(0) : C("0.65"));
    EXPECT_EQ(imp.COFINS.vCOFINS, C(c.vCOFINS));
    EXPECT_EQ(n->Total.ICMSTot.vPIS, C(c.vPIS));
    EXPECT_EQ(n->Total.ICMSTot.vCOFINS, C(c.vCOFINS));
  }
}

TEST_F(MontaNFCeTest, ApproximateTaxesTruncatedAndShownInTheAdditionalInformation) {
  // The approximate rates are looked up by NCM. The first NCM has rates in the demo data; the
  // second has none, and its item must show zero tax and still be built.
  Produto("TRIB1", "PRO_NCM='99999901'");
  Produto("SEMNCM", "PRO_NCM='11111111'");
  Venda({{.produto = "TRIB1", .total = "10"}, {.produto = "TRIB1", .total = "10.10"}, {.produto = "SEMNCM"}});
  nfe::TNFe* n = Monta();
  ASSERT_NE(n, nullptr);
  // 10.00 × 13.45 % = 1.345 → 1.34; 10.10 × 13.45 % = 1.35845 → 1.35; state 7.77 %: 0.777 → 0.77,
  // 0.78477 → 0.78; municipal 2.05 %: 0.205 → 0.20, 0.20705 → 0.20.
  EXPECT_EQ(n->Det.Items(0)->Imposto.vTotTrib, C("2.31"));
  // The three parts are cut one by one and then added: 1.35 + 0.78 + 0.20 = 2.33. Adding the rates
  // first can differ: for the 10.00 item, 23.27 % is 2.327, cut to 2.32, while its parts give 1.34
  // + 0.77 + 0.20 = 2.31.
  EXPECT_EQ(n->Det.Items(1)->Imposto.vTotTrib, C("2.33"));
  EXPECT_EQ(n->Det.Items(2)->Imposto.vTotTrib, Currency(0));
  EXPECT_EQ(n->Total.ICMSTot.vTotTrib, C("4.64"));
  // The same cut values are added by level over the items: 1.34 + 1.35 = 2,69, 0.77 + 0.78 = 1,55
  // and 0.20 + 0.20 = 0,40. Together they make the 4.64 of the total, so the text and vTotTrib
  // agree. Lines end in a lone \r and amounts use the decimal comma.
  EXPECT_EQ(n->InfAdic.infCpl,
            "CLIENTE: CONSUMIDOR FINAL\r Tributos Federais: 2,69\r Tributos Estaduais: 1,55\r"
            " Tributos Municipais: 0,40\r (Conforme Lei Fed. 12.741/2012)");
}

// The name ANA is typed in all three cases but appears only with a document; without one the text
// says CONSUMIDOR FINAL. A registered customer gets an address line in place of the CLIENTE line,
// and its empty parts keep their separators and labels, as in "Centro -  - CIDADE" and "FONE: ".
TEST_F(MontaNFCeTest, AdditionalInformationNamesTheCustomer) {
  struct Caso {
    int cliente;
    const char* digitado;
    const char* obs;
    const char* inicio;
  } casos[] = {
      {1, "12345678909", "", "CLIENTE: ANA\r CPF: 12345678909\r Tributos Federais: "},
      {1, "", "ENTREGAR A TARDE", "CLIENTE: CONSUMIDOR FINAL\r OBS: ENTREGAR A TARDE\r Tributos Federais: "},
      {2, "", "", "END.: Rua Barão do Rio Branco,102 - CEP: 60025-060 - Centro -  - CIDADE: Fortaleza - UF: CE - "
                  "FONE: \r Tributos Federais: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.inicio);
    const int venda = Venda({{}}, c.cliente);
    Consumidor(venda, c.digitado, "ANA", c.obs);
    nfe::TNFe* n = Monta();
    ASSERT_NE(n, nullptr);
    // rfind with position 0 can match just at the start, so this is a prefix test. The rest of the
    // text, with the taxes, is checked in the test above.
    EXPECT_EQ(n->InfAdic.infCpl.rfind(c.inicio, 0), 0u) << n->InfAdic.infCpl;
  }
}

// Several forms of the store lead to one tPag: 7 and 21 both give 10, and 1 and 28 both give 01.
// Forms 25 and 26 are written as cards, 03 and 04, but without the card group, which only the POS
// forms 6, 29 and 30 fill here.
TEST_F(MontaNFCeTest, PaymentEntriesByMeansClassAndBrand) {
  struct Caso {
    int forma;
    const char* nsu;
    const char* tPag;
    int tBand;  // -1: no card group
    const char* cAut;
  } casos[] = {
      {1, "", "01", -1, ""},   {2, "", "02", -1, ""},   {5, "", "05", -1, ""},  {7, "", "10", -1, ""},
      {8, "", "17", -1, ""},   {27, "", "11", -1, ""},  {28, "", "01", -1, ""}, {20, "", "99", -1, ""},
      {21, "", "10", -1, ""},  {22, "", "11", -1, ""},  {23, "", "02", -1, ""}, {24, "", "05", -1, ""},
      {25, "", "03", -1, ""},  {26, "", "04", -1, ""},
      // POS cards: the brand table (12 is not in it), the NSU only when there is one.
      {6, "", "03", 0, ""},    {6, "998877", "03", 0, "998877"}, {29, "", "04", 27, ""}, {30, "", "03", 5, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.forma);
    const int venda = Venda({{}});
    // Pays exactly the default item's 10, so the entry's value can be compared with a constant.
    Pagamento(venda, c.forma, "10", c.nsu);
    nfe::TNFe* n = Monta();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->pag.Count(), 1);
    const nfe::TpagCollectionItem& p = *n->pag.Items(0);
    EXPECT_EQ(frame::FormaPagamentoToStr(p.tPag), c.tPag);
    EXPECT_EQ(p.vPag, Currency(10));
    if (c.tBand >= 0) {
      EXPECT_EQ(p.tBand, static_cast<frame::TdfBandeiraCartao>(c.tBand));
      EXPECT_EQ(p.tpIntegra, frame::TtpIntegra::tiPagIntegrado);
      EXPECT_EQ(p.cAut, c.cAut);
      // With profile 300 at "N", set in SetUp, the acquirer is named only along with an NSU: form
      // 6 with 998877 has the CNPJ and form 6 without it has none.
      EXPECT_EQ(p.CNPJ, *c.cAut ? "01425787000104" : "");
    }
    EXPECT_EQ(AssinaEValida("pagamento-" + std::to_string(c.forma) + ".xml"), "");
  }
  // Profile 300 "S" (typed cards need their NSU) always names the acquirer and the NSU.
  a_->loj_perfil300 = "S";
  const int venda = Venda({{}});
  // The same form 6 without an NSU that gave an empty CNPJ in the table; the profile alone makes
  // the difference.
  Pagamento(venda, 6, "10");
  nfe::TNFe* n = Monta();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->pag.Items(0)->CNPJ, "01425787000104");
}

TEST_F(MontaNFCeTest, AContingencyDocumentClaimsCashOnlyWhenTheSaleGaveNoPayment) {
  const int venda = Venda({{.total = "12.5"}});
  // Mode "S" builds the contingency document. With no payment row yet, one cash entry for the
  // sale's whole 12.5 is put in its place.
  nfe::TNFe* n = Monta("S");
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->pag.Count(), 1);
  EXPECT_EQ(n->pag.Items(0)->tPag, frame::TdfFormaPagamento::fpDinheiro);
  EXPECT_EQ(n->pag.Items(0)->vPag, C("12.5"));
  // The real payment must take the place of the assumed cash, not join it: the count stays at 1,
  // and a leftover cash entry would claim 25 for a sale of 12.5.
  Pagamento(venda, 2, "12.5");
  n = Monta("S");
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->pag.Count(), 1);
  EXPECT_EQ(n->pag.Items(0)->tPag, frame::TdfFormaPagamento::fpCheque);
}

// SDA_CNF at 0 means no code drawn yet. The first build draws one and stores it with the sale;
// later builds read it back, since the code is part of the access key and another draw would give
// the same sale number a different key.
TEST_F(MontaNFCeTest, TheNumericCodeIsDrawnOnceAndTheKeyStays) {
  const int venda = Venda({{}}, 1, 321);
  EXPECT_EQ(Valor("select SDA_CNF from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), "0");
  ASSERT_NE(Monta("N", 321), nullptr);
  const std::string cnf = Valor("select SDA_CNF from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  EXPECT_NE(cnf, "0");
  // The key is put together by GerarNFe, so NumID is read after it, here and after the second
  // build.
  Componente().NotasFiscais().GerarNFe();
  const std::string chave = Componente().NotasFiscais().Items(0)->NumID();
  ASSERT_EQ(chave.size(), 44u);
  // In the 44-digit key, state (2), year and month (4), CNPJ (14), model (2), series (3), number
  // (9) and type of issue (1) take the first 35 digits. The 8 of the numeric code follow, filled
  // with zeros on the left, and then the check digit.
  EXPECT_EQ(chave.substr(35, 8), uf::InteiroComZeros(std::stoi(cnf), 8));
  ASSERT_NE(Monta("N", 321), nullptr);
  Componente().NotasFiscais().GerarNFe();
  EXPECT_EQ(Componente().NotasFiscais().Items(0)->NumID(), chave);
  EXPECT_EQ(Valor("select SDA_CNF from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), cnf);
}

// A click on the sale screen's "TOTAL:" saves the open sale's document numbered with the sale number,
// unsigned, and leaves the sale as it was.
TEST_F(MontaNFCeTest, AClickOnTheTotalSavesTheSalesDocumentUnsigned) {
  namespace fs = std::filesystem;
  // Lists each .xml below the temporary folder, subfolders included, because documents are kept
  // apart by month. Comparing the set before and after the click finds the new file without
  // knowing its name.
  auto xmls = [this] {
    std::set<fs::path> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz_->Path()))
      if (e.path().extension() == ".xml") r.insert(e.path());
    return r;
  };
  const auto antes = xmls();
  tela_->Ganchos.SalvaNFCeSemAssinatura = [] { checkout::SalvaNFCeSemAssinatura(); };
  // The sale is made after the first listing and is the one open when the label is clicked.
  const int venda = Venda({{}});
  tela_->Label5->OnClick(tela_->Label5);
  tela_->Ganchos.SalvaNFCeSemAssinatura = nullptr;
  std::vector<fs::path> novos;
  for (const auto& p : xmls())
    if (!antes.count(p)) novos.push_back(p);
  ASSERT_EQ(novos.size(), 1u);
  const std::string xml = testsupport::ReadFile(novos[0]);
  EXPECT_NE(xml.find("<nNF>" + std::to_string(venda) + "</nNF>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<Signature"), std::string::npos);
  // The sale keeps its open status and has no document number, and the authority received no lot.
  // The scenarios are renewed in SetUp, so the zero speaks for this test alone.
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(Campo(venda, "SDA_NUMERONF"), "");
  EXPECT_EQ(cenarios_->Lots(), 0);
}

TEST_F(MontaNFCeTest, ASaleWithoutItemsToSendBuildsNothing) {
  // Without it the final count of 0 would prove little: it shows that a build ending early also
  // empties the list, so that the previous sale's document cannot be signed or sent for this one.
  ASSERT_NE(MontaItem({}), nullptr);  // an earlier document in the list
  Venda({{.cancelado = "S"}, {.cancelado = "S"}});
  EXPECT_EQ(Monta(), nullptr);
  EXPECT_EQ(Linha(), "Cupom sem item a enviar");
  EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
}

// The situation codes are checked against the table and against the store's regime: 00 is right in
// the normal regime and refused under Simples, and 102 the other way round. The message gives the
// item's number and product so the cashier can find it.
TEST_F(MontaNFCeTest, ASaleThatCannotMakeAValidDocumentIsRefusedNamingWhy) {
  struct Caso {
    const char* nome;
    Item item;
    const char* crt;
    const char* texto;
  } casos[] = {
      {"PIS 05", {.pis = 5}, "2", "Item 1 (PRODUTO NF1): situação tributária do PIS 05 fora da tabela"},
      {"COFINS 05", {.cofins = 5}, "2", "Item 1 (PRODUTO NF1): situação tributária do COFINS 05 fora da tabela"},
      {"ICMS 45", {.icm = 45}, "2", "Item 1 (PRODUTO NF1): situação tributária do ICMS 45 fora da tabela"},
      {"CSOSN 104", {.icm = 104}, "1", "Item 1 (PRODUTO NF1): CSOSN 104 fora da tabela"},
      {"CST no Simples", {.icm = 0}, "1",
       "Item 1 (PRODUTO NF1): situação do ICMS 00 não é um CSOSN, e o emitente é do Simples Nacional"},
      {"CSOSN no regime normal", {.icm = 102}, "2",
       "Item 1 (PRODUTO NF1): CSOSN 102 em emitente fora do Simples Nacional"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    a_->cdsLoja.Open();
    ASSERT_TRUE(a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    a_->cdsLoja.Edit();
    a_->cdsLoja.FieldByName("LOJ_CRT").SetAsString(c.crt);
    a_->cdsLoja.Post();
    Venda({c.item});
    try {
      Monta();
      // Reached only if the build did not throw; a nullptr would also end here, since a refusal
      // must come as an exception with its text.
      ADD_FAILURE() << "montou";
    } catch (const checkout::ENFCeVenda& e) {
      EXPECT_EQ(e.Message(), c.texto);
    }
    // The refusal comes while the document is being built, and the unfinished one must not stay in
    // the list, where a later signing would take it.
    EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
  }

  // Totals that drifted from the items.
  const int venda = Venda({{.total = "10"}, {.total = "5"}});
  // One cent is enough to refuse: the items give 15.00 and the sale now says 15.01.
  Executa("update SAIDAS_APOIO set SDA_TOTAL = 15.01 where SDA_NUMERO = " + std::to_string(venda));
  // The total was changed straight in the table, so the sale is opened again before the build.
  Abre(venda);
  try {
    Monta();
    ADD_FAILURE() << "montou";
  } catch (const checkout::ENFCeVenda& e) {
    EXPECT_EQ(e.Message(), "Totais da venda diferem dos itens: produtos 15,01 na venda, 15,00 nos itens");
  }
  EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
}

// Profile 107 picks the column sent as cProd: 1 the product's own code, 2 the accounting code, 3
// the bar code and 4 the reference. An empty profile falls back to the product's own code.
TEST_F(MontaNFCeTest, UnitValueUnroundedAndTheProductCodeByProfile) {
  Produto("COD7", "PRO_CODIGOCONTABIL='88', PRO_CODIGOBAR='7891000100103', PRO_REF='REF-7'");
  struct Caso {
    const char* perfil;
    const char* cProd;
  } casos[] = {{"1", "COD7"}, {"2", "88"}, {"3", "7891000100103"}, {"4", "REF-7"}, {"", "COD7"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.perfil);
    a_->loj_perfil107 = c.perfil;
    nfe::TNFe* n = MontaItem({.produto = "COD7", .qtde = "3", .total = "10"});
    ASSERT_NE(n, nullptr);
    const nfe::TProd& p = n->Det.Items(0)->Prod;
    EXPECT_EQ(p.cProd, c.cProd);
    // 10 / 3 is kept in full because the unit value times the quantity has to give back the total:
    // a unit value cut to 3.33 would make 9.99 for an item of 10.
    EXPECT_DOUBLE_EQ(p.vUnCom, 10.0 / 3.0);
    EXPECT_EQ(p.vProd, Currency(10));
    EXPECT_EQ(p.qCom, Currency(3));
  }
}

}  // namespace
}  // namespace checkouttest
