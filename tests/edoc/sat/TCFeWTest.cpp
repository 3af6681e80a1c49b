// The CF-e writer: application forms valid against the official schemas, the layout's odd cases
// written exactly, hostile text kept well-formed, and the complete form read back unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "edoc/frame/TGerador.h"
#include "edoc/sat/TCFeR.h"
#include "edoc/sat/TCFeW.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/XmlCheck.h"

namespace edoc::sat::cfe {
namespace {

using testsupport::XPathCount;
using testsupport::XPathText;

// Fractional amounts go through FromDouble; whole amounts in the tables below use the Currency
// constructor directly.
Currency C(double v) { return Currency::FromDouble(v); }

// Needs a sale that already has an item, since Items(0) throws on an empty list. It returns a
// reference, so the cases edit the sale in place.
TDetCollectionItem& Item(TCFe& cfe) { return *cfe.Det.Items(0); }

// One row of the schema test: a small sale is built for the given regime and version, preparar
// alters it, and the resulting application form is checked against the schema and against the
// listed XPath results.
struct CasoAplicacao {
  // Used both as the GoogleTest name suffix and in the artifact file name, so it must be unique in
  // the table and hold only ASCII letters, digits and underscores.
  const char* nome;
  // Selects the layout written and also the schema used to check it: 7 is written as 0.07 and 8 as
  // 0.08.
  int versao;
  TdfRegTrib regime;
  std::function<void(TCFe&)> preparar;
  // A key in the form count(path) is compared with the number of matching nodes, which is how a
  // row states that a tag must be absent.
  std::vector<std::pair<const char*, std::string>> esperado;  // XPath -> text
};

std::vector<CasoAplicacao> CasosAplicacao() {
  using enum TdfRegTrib;
  // The first row changes nothing and so documents the starting sale: 2.0000 units at 5.00 with a
  // tax base of 10.00. The other rows only state what differs from it.
  return {
      {"RegimeNormal_ICMS00_PisCofinsAliq", 7, RTRegimeNormal, [](TCFe&) {},
       {{"//ICMS00/Orig", "0"}, {"//ICMS00/CST", "00"}, {"//ICMS00/pICMS", "18.00"}, {"//PISAliq/vBC", "10.00"},
        {"//PISAliq/pPIS", "0.0165"}, {"//COFINSAliq/pCOFINS", "0.0760"}, {"count(//vPIS)", "0"},
        {"//prod/vUnCom", "5.00"}, {"//prod/qCom", "2.0000"}, {"//prod/indRegra", "A"}, {"//MP/cMP", "01"}}},
      {"RegimeNormal_ICMS40_PisCofinsNT_Cest", 8, RTRegimeNormal,
       [](TCFe& c) {
         // Group names do not match codes one to one: CST 41 is written inside ICMS40, as is CST
         // 60 in the fuel row. That group has no rate, hence the expected zero count of pICMS.
         Item(c).Imposto.ICMS.CST = TdfCSTIcms::cst41;
         Item(c).Imposto.ICMS.orig = TdfOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
         Item(c).Imposto.PIS.CST = TdfCstPis::pis04;
         Item(c).Imposto.COFINS.CST = TdfCstCofins::cof06;
         // This row uses version 8 because CEST is left out of version 7.
         Item(c).Prod.CEST = "1706200";
       },
       {{"//ICMS40/Orig", "2"}, {"//ICMS40/CST", "41"}, {"//PISNT/CST", "04"}, {"//COFINSNT/CST", "06"},
        {"//prod/CEST", "1706200"}, {"count(//pICMS)", "0"}}},
      {"Simples_ICMSSN102_PisCofinsSN", 7, RTSimplesNacional,
       [](TCFe& c) {
         // CSOSN 500 has no group of its own and goes into ICMSSN102, while 900 in the next row
         // gets ICMSSN900 with a rate.
         Item(c).Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn500;
         Item(c).Imposto.PIS.CST = TdfCstPis::pis49;
         Item(c).Imposto.COFINS.CST = TdfCstCofins::cof49;
       },
       {{"//ICMSSN102/CSOSN", "500"}, {"//PISSN/CST", "49"}, {"//COFINSSN/CST", "49"}}},
      {"Simples_ICMSSN900_PisCofinsQtde", 8, RTSimplesNacional,
       [](TCFe& c) {
         // PIS and COFINS are reset before being filled, because the starting sale already has a
         // base and a percentage there. Only quantity and value per unit should remain for the
         // Qtde groups.
         TImposto& i = Item(c).Imposto;
         i.ICMS.CSOSN = TdfCSOSNIcms::csosn900;
         i.ICMS.pICMS = C(2.5);
         { auto& g = i.PIS; g = {}; g.CST = TdfCstPis::pis03; g.qBCProd = Currency(2); g.vAliqProd = C(0.15); }
         { auto& g = i.COFINS; g = {}; g.CST = TdfCstCofins::cof03; g.vAliqProd = C(0.7); g.qBCProd = Currency(2); }
       },
       {{"//ICMSSN900/CSOSN", "900"}, {"//ICMSSN900/pICMS", "2.50"}, {"//PISQtde/qBCProd", "2.0000"},
        {"//PISQtde/vAliqProd", "0.1500"}, {"//COFINSQtde/vAliqProd", "0.7000"}}},
      {"PisOutrPorAliquota_CofinsOutrPorQuantidade_ST", 8, RTSimplesNacional,
       [](TCFe& c) {
         // PISOutr and COFINSOutr accept either base with percentage or quantity with value per
         // unit. This row uses one pair for each tax, and the resets keep the starting sale's base
         // from mixing with the quantity pair, which would raise the conflict alert.
         TImposto& i = Item(c).Imposto;
         { auto& g = i.PIS; g = {}; g.CST = TdfCstPis::pis99; g.vBC = Currency(10); g.pPIS = C(0.0165); }
         { auto& g = i.COFINS; g = {}; g.CST = TdfCstCofins::cof99; g.vAliqProd = C(0.5); g.qBCProd = Currency(2); }
         { auto& g = i.PISST; g = {}; g.vBc = Currency(10); g.pPis = C(0.01); }
         { auto& g = i.COFINSST; g = {}; g.qBCProd = Currency(2); g.vAliqProd = C(0.1); }
       },
       {{"//PISOutr/vBC", "10.00"}, {"//PISOutr/pPIS", "0.0165"}, {"//COFINSOutr/qBCProd", "2.0000"},
        {"//PISST/pPIS", "0.0100"}, {"//COFINSST/vAliqProd", "0.1000"}, {"count(//PISST/vPIS)", "0"}}},
      {"Servico_ISSQN", 7, RTSimplesNacional,
       [](TCFe& c) {
         // The municipal registration has to be filled for cRegTribISSQN to appear in the output,
         // so both are set together.
         c.Emit.IM = "12345";
         c.Emit.cRegTribISSQN = TdfRegTribISSQN::RTISSMEEPP;
         // Filling ISSQN turns the item into a service: the ICMS group disappears although its
         // fields were not cleared. Number formats differ here too, with a rate of 5 written as
         // 005.00 and cNatOp 1 as 01.
         TImposto& i = Item(c).Imposto;
         { auto& g = i.ISSQN; g = {}; g.vAliq = Currency(5); g.cMunFG = 3550308; g.cListServ = "01.01"; g.cServTribMun = "12345678901234567890"; g.cNatOp = 1; g.indIncFisc = TdfindIncentivo::iiSim; }
         i.PIS.CST = TdfCstPis::pis49;
         i.COFINS.CST = TdfCstCofins::cof49;
       },
       {{"count(//ICMS)", "0"}, {"//ISSQN/vDeducISSQN", "0.00"}, {"//ISSQN/vAliq", "005.00"},
        {"//ISSQN/cNatOp", "01"}, {"//ISSQN/indIncFisc", "1"}, {"//emit/IM", "12345"},
        {"//emit/cRegTribISSQN", "6"}}},
      {"Combustivel_TresCasas", 8, RTRegimeNormal,
       [](TCFe& c) {
         // The fuel flag changes two things in the output: the unit value keeps its third decimal,
         // 5.129, and indRegra becomes T. Without the flag the same value is written as 5.13 with
         // A, as the NaoCombustivelDuasCasas case shows.
         Item(c).Prod.EhCombustivel = true;
         Item(c).Prod.vUnCom = 5.129;
         Item(c).Imposto.ICMS.CST = TdfCSTIcms::cst60;
       },
       {{"//prod/vUnCom", "5.129"}, {"//prod/indRegra", "T"}, {"//ICMS40/CST", "60"}}},
      {"IEComPontos", 7, RTSimplesNacional, [](TCFe& c) { c.Emit.IE = " 110.042.490 "; },
       {{"//emit/IE", "110042490   "}}},
      {"InfCplComCRBrancosDuplos", 8, RTSimplesNacional,
       [](TCFe& c) { c.InfAdic.infCpl = "Linha 1\rLinha  2   fim"; },
       {{"//infAdic/infCpl", "Linha 1\rLinha  2   fim"}}},
      {"Comprador_Entrega_Desconto_Cartao", 7, RTRegimeNormal,
       [](TCFe& c) {
         // The mask is stripped and the eleven digits go to the CPF tag. The fourteen digits used
         // in the next row go to CNPJ instead.
         c.Dest.CNPJCPF = "111.444.777-35";
         c.Dest.xNome = "MARIA DA SILVA";
         { auto& g = c.Entrega; g = {}; g.xLgr = "RUA AUGUSTA"; g.nro = "25"; g.xBairro = "CONSOLACAO"; g.xMun = "SAO PAULO"; g.UF = "SP"; }
         // The amounts are kept consistent: goods of 10.00 less a discount of 0.50 leave 9.50,
         // paid as 4.50 in cash and 5.00 by debit card.
         c.Total.DescAcrEntr.vDescSubtot = C(0.5);
         c.Pagto.Items(0)->vMP = C(4.5);
         TMPCollectionItem& cartao = *c.Pagto.New();
         cartao.cMP = TdfCodigoMP::mpCartaodeDebito;
         cartao.vMP = Currency(5);
         // Written with three digits as 004. The cash entry leaves cAdmC unset and must not get
         // the tag.
         cartao.cAdmC = 4;
       },
       {{"//dest/CPF", "11144477735"}, {"//entrega/nro", "025"}, {"//DescAcrEntr/vDescSubtot", "0.50"},
        {"//MP[2]/cMP", "04"}, {"//MP[2]/cAdmC", "004"}, {"count(//MP[1]/cAdmC)", "0"}}},
      {"ObservacaoDoItem_CnpjDoComprador", 8, RTSimplesNacional,
       [](TCFe& c) {
         c.Dest.CNPJCPF = "11222333000181";
         // The field name ends up as an attribute of obsFiscoDet and the text as a child element,
         // so the two expected paths differ in form.
         TobsFiscoDetCollectionItem& o = *Item(c).Prod.obsFiscoDet.New();
         o.xCampoDet = "Cod. Produto ANP";
         o.xTextoDet = "820101001";
       },
       {{"//dest/CNPJ", "11222333000181"}, {"//obsFiscoDet/@xCampoDet", "Cod. Produto ANP"},
        {"//obsFiscoDet/xTextoDet", "820101001"}}},
  };
}

class AplicacaoValida : public testing::TestWithParam<CasoAplicacao> {};

// The writer is run directly first, because its return value and alert list are needed. The text
// is then generated again through the model, which covers the path that callers of TCFe use.
TEST_P(AplicacaoValida, ValidatesAgainstTheOfficialSchemaWithoutAlerts) {
  const CasoAplicacao& caso = GetParam();
  TCFe cfe;
  cfetest::VendaSimples(cfe, caso.regime, caso.versao);
  caso.preparar(cfe);
  TCFeW w(cfe);
  EXPECT_TRUE(w.GerarXml(true)) << cfetest::Alertas(w.Gerador().ListaDeAlertas);
  const std::string xml = cfe.GerarXML(true);
  testsupport::SaveArtifact("TCFeW", std::string("aplicacao-") + caso.nome + ".xml", xml);
  // Schema validity and the absence of alerts are separate checks: the writer's own rules could
  // pass a document that the schema rejects, and the other way round.
  EXPECT_EQ(testsupport::SchemaErrors(xml, cfetest::SchemaEmissao(caso.versao)), "") << xml;
  for (const auto& [xpath, texto] : caso.esperado) {
    const std::string_view x(xpath);
    if (x.rfind("count(", 0) == 0) {
      // Cuts the path out of the count form: count(//vPIS) has 13 characters, so 6 are taken from
      // position 6, giving //vPIS.
      const std::string alvo(x.substr(6, x.size() - 7));
      EXPECT_EQ(std::to_string(XPathCount(xml, alvo)), texto) << xpath;
    } else {
      EXPECT_EQ(XPathText(xml, xpath), texto) << xpath;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Vendas, AplicacaoValida, testing::ValuesIn(CasosAplicacao()),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(TCFeW, AnEmptySaleGivesTheBareApplicationForm) {
  TCFe cfe;
  cfetest::Loja(cfe, TdfRegTrib::RTSimplesNacional, 7);
  cfe.Emit.cRegTribISSQN = TdfRegTribISSQN::RTISSMEI;  // not written without an IM
  // The whole text is compared, so a stray empty tag would fail here. With no items there is no
  // det, yet dest, pgto and a zero vCFeLei12741 are still written, and numeroCaixa 1 is padded to
  // 001.
  EXPECT_EQ(cfe.GerarXML(true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>16716114000172"
            "</CNPJ><signAC>" + std::string(344, 'A') +
                "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ><IE>111072115110</IE>"
                "<indRatISSQN>N</indRatISSQN></emit><dest></dest><total><vCFeLei12741>0.00</vCFeLei12741></total>"
                "<pgto></pgto></infCFe></CFe>");
}

// One row of the exact text test. Unlike CasoAplicacao it may describe a faulty sale, so it pairs
// the fragment expected in the output with the alerts expected beside it.
struct CasoExato {
  const char* nome;
  // Besides choosing the form, this decides how strictly alerts are compared: as a full ordered
  // list for the application form, as a search for each expected one in the complete form.
  bool aplicacao;
  std::function<void(TCFe&)> preparar;
  std::string trecho;                   // written exactly so
  std::vector<std::string> alertas;     // each alert holds one of these, in order
};

std::vector<CasoExato> CasosExatos() {
  const std::string conflito =
      "Q06/PISOutr(Grupo PISOutr) - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
      "<qBCProd> e <vAliqProd>.";
  return {
      {"RegimeNormalCST10", true,
       [](TCFe& c) {
         // The sale starts out as a Simples Nacional one, so both the regime and the item's CSOSN
         // have to be changed. CST 10 has no group in the output: the ICMS tag is written empty
         // and no alert is raised.
         c.Emit.cRegTrib = TdfRegTrib::RTRegimeNormal;
         Item(c).Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosnVazio;  // the item's group is the CST's
         Item(c).Imposto.ICMS.CST = TdfCSTIcms::cst10;
       },
       "<imposto><ICMS></ICMS><PIS>", {}},
      {"SimplesCSOSN101", true, [](TCFe& c) { Item(c).Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn101; },
       "<imposto><ICMS></ICMS><PIS>", {}},
      // The group is the item's, whatever the issuer's regime.
      {"ItemComCSTEmEmitenteDoSimples", true,
       [](TCFe& c) {
         auto& icms = Item(c).Imposto.ICMS;
         // Only the item is switched to a CST here; the issuer stays in Simples Nacional. The
         // expected ICMS00 shows that the regime plays no part in the choice.
         icms.CSOSN = TdfCSOSNIcms::csosnVazio;
         icms.CST = TdfCSTIcms::cst00;
         icms.pICMS = Currency(12);
       },
       "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>12.00</pICMS></ICMS00></ICMS>", {}},
      {"EntregaSoComUF", true, [](TCFe& c) { c.Entrega.UF = "SP"; },
       "</dest><entrega><xLgr/><nro/><xBairro/><xMun/><UF>SP</UF></entrega><det",
       {"G02/xLgr(Logradouro) - Nenhum valor informado.", "G03/nro(Número) - Nenhum valor informado.",
        "G05/xBairro(Bairro) - Nenhum valor informado.", "G06/xMun(Município) - Nenhum valor informado."}},
      {"EntregaComUFInvalida", true,
       [](TCFe& c) { { auto& g = c.Entrega; g = {}; g.xLgr = "RUA A"; g.nro = "1"; g.xBairro = "CENTRO"; g.xMun = "SAO PAULO"; g.UF = "XX"; } },
       "<entrega><xLgr>RUA A</xLgr><nro>001</nro><xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><UF>XX</UF></entrega>",
       {"G07/UF(UF) - Conteúdo inválido."}},
      {"PisOutrEmConflito", true,
       [](TCFe& c) {
         { auto& g = Item(c).Imposto.PIS; g = {}; g.CST = TdfCstPis::pis99; g.vBC = Currency(10); g.pPIS = C(1.65); g.qBCProd = Currency(2); }
       },
       "<PIS><PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.0000</vAliqProd></PISOutr></PIS>",
       {conflito}},
      {"CofinsOutrEmConflito", true,
       [](TCFe& c) {
         { auto& g = Item(c).Imposto.COFINS; g = {}; g.CST = TdfCstCofins::cof98; g.vBC = Currency(1); g.vAliqProd = C(0.5); }
       },
       "<COFINS><COFINSOutr><CST>98</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.5000</vAliqProd></COFINSOutr></COFINS>",
       {"S06/COFINSOutr(Grupo COFINSOutr) - As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as "
        "TAG <qBCProd> e <vAliqProd>."}},
      {"ServicoSemValores", true, [](TCFe& c) { Item(c).Imposto.ISSQN.cNatOp = 1; },
       "<imposto><PIS>", {}},
      {"ServicoSemMunicipio", true,
       [](TCFe& c) {
         { auto& g = Item(c).Imposto.ISSQN; g = {}; g.vAliq = Currency(5); g.cNatOp = 1; }
       },
       "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc>"
       "</ISSQN>",
       {"U06/cMunFG(Município do fato gerador) - Conteúdo inválido."}},
      {"PisSTSoComBase", false, [](TCFe& c) { Item(c).Imposto.PISST.vBc = Currency(10); },
       "<PISST><vBC>10.00</vBC><vPIS>0.00</vPIS></PISST>", {}},
      {"CofinsSTSoComBase", false, [](TCFe& c) { Item(c).Imposto.COFINSST.vBC = Currency(10); },
       "<COFINSST><vBC>10.00</vBC></COFINSST>", {}},
      {"PisAliqSemValorNaAplicacao", true, [](TCFe&) {},
       "<PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISAliq>", {}},
      {"AliquotaICMSSemZerosAEsquerda", true,
       [](TCFe& c) {
         c.Emit.cRegTrib = TdfRegTrib::RTRegimeNormal;
         Item(c).Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosnVazio;
         // The ICMS rate is written without padding, 7.00, in contrast to the ISSQN rate, where 5
         // becomes 005.00.
         Item(c).Imposto.ICMS.pICMS = Currency(7);
       },
       "<pICMS>7.00</pICMS>", {}},
      {"NaoCombustivelDuasCasas", true, [](TCFe& c) { Item(c).Prod.vUnCom = 5.129; },
       "<vUnCom>5.13</vUnCom><indRegra>A</indRegra>", {}},
      {"CUFInvalidoNoCompleto", false, [](TCFe& c) { c.ide.cUF = 99; },
       "<ide><cUF>99</cUF>", {"B02/cUF(Código da UF) - Conteúdo inválido."}},
  };
}

class FormaExata : public testing::TestWithParam<CasoExato> {};

// Each case checks that problems are reported through the alert list while the text is still
// produced, so a caller has to look at the result of GerarXml and not just at whether there is
// XML.
TEST_P(FormaExata, IsWrittenAsTheLayoutSaysWithItsAlerts) {
  const CasoExato& caso = GetParam();
  TCFe cfe;
  // Every case starts from a Simples Nacional sale in version 7; one that needs another regime
  // sets it in preparar.
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  caso.preparar(cfe);
  TCFeW w(cfe);
  const bool semAlertas = w.GerarXml(caso.aplicacao);
  // A reference into the writer's generator, not a copy, so it shows the result of the latest
  // GerarXml call on this writer.
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  EXPECT_NE(xml.find(caso.trecho), std::string::npos) << xml;
  const auto& alertas = w.Gerador().ListaDeAlertas;
  // The complete form of this small sale raises alerts of its own (no key, no SAT data); only
  // the application form is checked for an empty list.
  if (caso.aplicacao) {
    EXPECT_EQ(semAlertas, caso.alertas.empty()) << cfetest::Alertas(alertas);
    // This must stop the test on a mismatch, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(alertas.size(), caso.alertas.size()) << cfetest::Alertas(alertas);
    for (std::size_t i = 0; i < alertas.size(); ++i)
      EXPECT_NE(alertas[i].find(caso.alertas[i]), std::string::npos) << alertas[i];
  } else {
    for (const auto& esperado : caso.alertas) {
      bool achou = false;
      for (const auto& a : alertas) achou = achou || a.find(esperado) != std::string::npos;
      EXPECT_TRUE(achou) << esperado << "\n" << cfetest::Alertas(alertas);
    }
  }
  // Holds for the faulty sales too: an alert must not come with broken XML.
  EXPECT_EQ(testsupport::XmlErrors(xml), "");
}

INSTANTIATE_TEST_SUITE_P(Casos, FormaExata, testing::ValuesIn(CasosExatos()),
                         [](const auto& info) { return std::string(info.param.nome); });

// Covers the values on both sides of each limit, 500 items and 10 payments, and then both limits
// exceeded at once.
TEST(TCFeW, ListLimitsRaiseOneAlertAndEveryEntryIsStillWritten) {
  struct Caso {
    int itens, pagamentos;
    std::size_t alertas;
  } casos[] = {{500, 10, 0}, {501, 10, 1}, {1, 11, 1}, {501, 11, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.itens) + " itens, " + std::to_string(c.pagamentos) + " pagamentos");
    TCFe cfe;
    cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 8);
    // Starts at 2 because the sale already has one item and one payment; the payment loop does the
    // same.
    for (int i = 2; i <= c.itens; ++i) {
      TDetCollectionItem& d = *cfe.Det.New();
      d = *cfe.Det.Items(0);
      // The copy brings the number of the first item along, so it has to be replaced. Consecutive
      // numbers are what make the last nItem equal to the item count in the final check.
      d.nItem = i;
    }
    for (int p = 2; p <= c.pagamentos; ++p) *cfe.Pagto.New() = *cfe.Pagto.Items(0);
    TCFeW w(cfe);
    EXPECT_EQ(w.GerarXml(true), c.alertas == 0);
    const auto& alertas = w.Gerador().ListaDeAlertas;
    EXPECT_EQ(alertas.size(), c.alertas) << cfetest::Alertas(alertas);
    // Items are written before payments, so with 501 items and 11 payments the item alert comes
    // first and the payment alert last. That is why the checks use the first and the last entry.
    if (c.itens > 500) {
      EXPECT_NE(alertas[0].find("H02/nItem(Item) - Número de ocorrências maior que o máximo permitido - Máximo 500"),
                std::string::npos);
    }
    if (c.pagamentos > 10) {
      EXPECT_NE(alertas.back().find("WA02/MP(Meio de pagamento) - Número de ocorrências maior que o máximo "
                                    "permitido - Máximo 10"),
                std::string::npos);
    }
    const std::string& xml = w.Gerador().ArquivoFormatoXML;
    // Exceeding a limit must not shorten the document: with 501 items all 501 are counted in the
    // output.
    EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/det"), c.itens);
    EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/pgto/MP"), c.pagamentos);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[last()]/@nItem"), std::to_string(c.itens));
  }
}

// Writing has a side effect on the model: GerarXML overwrites indRegra according to EhCombustivel.
// A value set by the caller is lost in both directions, as the second half shows by presetting
// truncation on an item that is not fuel.
TEST(TCFeW, FuelSetsTheTruncationRuleOnTheModel) {
  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  TProd& p = Item(cfe).Prod;
  p.EhCombustivel = true;
  p.vUnCom = 5.129;
  cfe.GerarXML(true);
  EXPECT_EQ(p.indRegra, TdfindRegra::irTruncamento);
  p.EhCombustivel = false;
  p.indRegra = TdfindRegra::irTruncamento;
  cfe.GerarXML(true);
  EXPECT_EQ(p.indRegra, TdfindRegra::irArredondamento);
}

TEST(TCFeW, ObservationsFollowTheLayoutVersion) {
  for (int versao : {7, 8}) {
    SCOPED_TRACE(versao);
    TCFe cfe;
    cfetest::VendaCompleta(cfe, versao);
    const std::string xml = cfe.GerarXML(false);
    EXPECT_EQ(testsupport::XmlErrors(xml), "");
    // Version 7 places the observations inside infAdic, version 8 directly under infCFe. Both
    // paths are counted, so that an entry written in both places would also fail.
    EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/infAdic/obsFisco"), versao == 7 ? 2 : 0);
    EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/obsFisco"), versao == 7 ? 0 : 2);
    EXPECT_EQ(XPathCount(xml, "//prod/CEST"), versao == 7 ? 0 : 1);
    if (versao == 8) {
      // Checks order as well as place: the two obsFisco elements close infCFe, which puts infAdic
      // third from the end, at last()-2.
      EXPECT_EQ(XPathText(xml, "/CFe/infCFe/*[last()]/@xCampo"), "xCampo2");
      EXPECT_EQ(XPathText(xml, "/CFe/infCFe/*[last()-2]/self::infAdic/infCpl"), cfe.InfAdic.infCpl);
    }
    // In the application form the observations are left to the device.
    const std::string app = cfe.GerarXML(true);
    EXPECT_EQ(XPathCount(app, "//obsFisco"), 0);
    EXPECT_EQ(XPathCount(app, "/CFe/infCFe/infAdic/infCpl"), 1);
  }
}

TEST(TCFeW, ObservationFieldNamesAreChecked) {
  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 8);
  // Three names for three outcomes: surrounding blanks are trimmed, an empty name raises the
  // missing value alert, and an overlong one raises the length alert.
  for (const char* campo : {"  curto  ", "", "um nome de campo longo demais"}) {
    TobsFiscoCollectionItem& o = *cfe.obsFisco.New();
    o.xCampo = campo;
    o.xTexto = "texto";
  }
  TCFeW w(cfe);
  // The result is ignored because alerts are expected. The complete form is needed, as
  // observations are not written in the application form.
  w.GerarXml(false);
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  EXPECT_NE(xml.find("<obsFisco xCampo=\"curto\"><xTexto>texto</xTexto></obsFisco>"), std::string::npos);
  // The alerts are joined and searched by text because this small sale raises others of its own in
  // the complete form, so positions and counts would say little.
  const std::string todos = cfetest::Alertas(w.Gerador().ListaDeAlertas);
  EXPECT_NE(todos.find("ZA02/xCampo(Identificação do campo) - Nenhum valor informado."), std::string::npos) << todos;
  EXPECT_NE(todos.find("ZA02/xCampo(Identificação do campo) - Tamanho maior que o máximo permitido."),
            std::string::npos)
      << todos;
}

// One 44-digit key appears in three shapes: bare in the file name before -cfe.xml, with the prefix
// CFe in the Id, and with #CFe in the signature's Reference. The last two must agree, or the
// signature would not point at infCFe.
TEST(TCFeW, TheCompleteFormCarriesTheKeyAsTheDeviceWritesIt) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 8);
  TCFeW w(cfe);
  w.GerarXml(false);
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  testsupport::SaveArtifact("TCFeW", w.ObterNomeArquivo(), xml);
  EXPECT_EQ(w.ObterNomeArquivo(), "35210811222333000181590001234560001231234568-cfe.xml");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/@Id"), "CFe35210811222333000181590001234560001231234568");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/@versao"), "0.08");
  // The number 10203 is padded to six digits, just as nCFe 123 becomes 000123 below.
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/@versaoSB"), "010203");
  // The signature elements are in the XML signature namespace, so a plain element name in the path
  // would not match them; local-name() gets round that.
  EXPECT_EQ(XPathText(xml, "//*[local-name()='Reference']/@URI"), "#CFe35210811222333000181590001234560001231234568");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/ide/dEmi"), "20210831");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/ide/hEmi"), "143005");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/ide/nCFe"), "000123");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/emit/cRegTrib"), "3");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/vTroco"), "5.00");
  EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/total/ICMSTot/*"), 8);
  EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/total/ISSQNtot/*"), 6);

  // Without signature values the block is left out, unless the option asks for it always.
  cfe.signature.Clear();
  // The writer works on the live model, so the cleared signature takes effect without building a
  // new writer, and each run replaces the earlier text.
  w.GerarXml(false);
  EXPECT_EQ(XPathCount(w.Gerador().ArquivoFormatoXML, "//*[local-name()='Signature']"), 0);
  w.Opcoes().GerarTagAssinatura = frame::TdfTagAssinatura::taSomenteParaNaoAssinada;
  w.GerarXml(false);
  EXPECT_EQ(XPathCount(w.Gerador().ArquivoFormatoXML, "//*[local-name()='Signature']"), 1);
}

// Runs four combinations, versions 7 and 8 each with and without indentation, so that a field lost
// by either the writer or the reader shows up as a difference between the two models.
TEST(TCFeW, TheCompleteFormReadsBackIntoAnEqualModel) {
  for (int versao : {7, 8}) {
    for (bool identar : {false, true}) {
      SCOPED_TRACE("versão " + std::to_string(versao) + (identar ? ", indentado" : ""));
      TCFe original;
      cfetest::VendaCompleta(original, versao);
      // Accent removal has to be off, otherwise names such as the issuer's would come back changed
      // and the models could not be equal.
      original.RetirarAcentos = false;
      // Indentation adds blanks between the tags, and the reader must not take them into the field
      // values.
      original.IdentarXML = identar;
      const std::string xml = original.GerarXML(false);
      testsupport::SaveArtifact("TCFeW", "completo-0.0" + std::to_string(versao) + (identar ? "-indentado" : "") + ".xml",
                                xml);
      EXPECT_EQ(testsupport::XmlErrors(xml), "");

      TCFe lido;
      lido.SetXMLString(xml);
      cfetest::EsperarIguais(original, lido);
      // The reader keeps the text exactly as received, indentation included, and does not generate
      // it again.
      EXPECT_EQ(lido.XMLOriginal(), xml);
    }
  }
}

TEST(TCFeW, HostileTextInEveryFieldStaysWellFormed) {
  // Combines markup characters, the sequence ]]> that XML forbids in plain text, both kinds of
  // quotes for the attributes, an opened comment, and control characters, of which 01 and 1F
  // cannot appear in XML 1.0 even as references.
  const std::string hostil = "A & B < C > D ]]> E \" ' \x01\x1F\x7F <!-- F";
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 8);
  // Fields meant for digits are included on purpose: numbers, codes and registrations are strings
  // in the model, so arbitrary text can reach their formatting as well. A new text field should be
  // added to these lists.
  for (std::string* campo :
       {&cfe.infCFe.ID, &cfe.ide.CNPJ, &cfe.ide.signAC, &cfe.ide.assinaturaQRCODE, &cfe.Emit.CNPJ, &cfe.Emit.xNome,
        &cfe.Emit.xFant, &cfe.Emit.EnderEmit.xLgr, &cfe.Emit.EnderEmit.nro, &cfe.Emit.EnderEmit.xCpl,
        &cfe.Emit.EnderEmit.xBairro, &cfe.Emit.EnderEmit.xMun, &cfe.Emit.IE, &cfe.Emit.IM, &cfe.Dest.CNPJCPF,
        &cfe.Dest.xNome, &cfe.Entrega.xLgr, &cfe.Entrega.nro, &cfe.Entrega.xCpl, &cfe.Entrega.xBairro,
        &cfe.Entrega.xMun, &cfe.Entrega.UF, &cfe.InfAdic.infCpl, &cfe.signature.DigestValue,
        &cfe.signature.SignatureValue, &cfe.signature.X509Certificate})
    *campo = hostil;
  for (TDetCollectionItem& d : cfe.Det) {
    for (std::string* campo : {&d.Prod.cProd, &d.Prod.cEAN, &d.Prod.xProd, &d.Prod.NCM, &d.Prod.CEST, &d.Prod.CFOP,
                               &d.Prod.uCom, &d.infAdProd, &d.Imposto.ISSQN.cListServ, &d.Imposto.ISSQN.cServTribMun})
      *campo = hostil;
    // Appended after any observation the item already has. The first item of the complete sale has
    // one, so the hostile entry is the second there, which is the index read below.
    TobsFiscoDetCollectionItem& o = *d.Prod.obsFiscoDet.New();
    o.xCampoDet = hostil;
    o.xTextoDet = hostil;
  }
  for (TobsFiscoCollectionItem& o : cfe.obsFisco) o.xCampo = o.xTexto = hostil;
  for (bool aplicacao : {true, false}) {
    SCOPED_TRACE(aplicacao ? "aplicação" : "completo");
    const std::string xml = cfe.GerarXML(aplicacao);
    testsupport::SaveArtifact("TCFeW", std::string("hostil-") + (aplicacao ? "aplicacao" : "completo") + ".xml", xml);
    // Stops here when the text cannot be parsed, since the XPath checks that follow would then
    // mean nothing.
    ASSERT_EQ(testsupport::XmlErrors(xml), "") << xml;
    // Control characters become blanks; everything else reads back as it was.
    EXPECT_EQ(XPathText(xml, "//det[1]/prod/xProd").rfind("A & B < C > D ]]> E \" ' ", 0), 0u);
    // Checks an attribute in addition to element text, because quotes have to be escaped there.
    // The comparison covers only the beginning, up to the control characters.
    EXPECT_EQ(XPathText(xml, "//det[1]/prod/obsFiscoDet[2]/@xCampoDet").rfind("A & B < C > D ]]> E \" ' ", 0), 0u);
    if (!aplicacao) {
      EXPECT_EQ(XPathText(xml, "/CFe/infCFe/@Id").rfind("CFeA & B < C > D ]]> E", 0), 0u) << xml;
    }
    // Still three items, so no hostile value has opened, closed or swallowed an element.
    EXPECT_EQ(XPathCount(xml, "/CFe/infCFe/det"), 3);
  }
}

}  // namespace
}  // namespace edoc::sat::cfe
