// Sales and checks shared by the CF-e tests.
#include "tests/edoc/sat/CFeTestSupport.h"

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

namespace cfetest {

namespace rtl = platform::rtl;
using edoc::sat::TCFe;
using namespace edoc::sat::cfe;

namespace {

// Shorthand for amounts with a fraction; whole amounts are built from Currency directly.
Currency C(double v) { return Currency::FromDouble(v); }

}  // namespace

// Fills only the header and the issuer. The caller still has to add items and payment, as
// VendaSimples does.
void Loja(TCFe& cfe, TdfRegTrib regime, int versao) {
  cfe.infCFe.versaoDadosEnt = VersaoCFe(versao);
  cfe.ide.CNPJ = "16716114000172";
  cfe.ide.signAC = std::string(344, 'A');
  cfe.ide.numeroCaixa = 1;
  cfe.Emit.CNPJ = "11222333000181";
  cfe.Emit.IE = "111072115110";
  cfe.Emit.cRegTrib = regime;
  cfe.Emit.indRatISSQN = TdfindRatISSQN::irNao;
}

// One item of 2 x 5.00, paid with exactly 10.00. Items and payments are appended, so a document
// that already holds some keeps them, and the new item is numbered 1 regardless.
void VendaSimples(TCFe& cfe, TdfRegTrib regime, int versao) {
  Loja(cfe, regime, versao);
  TDetCollectionItem& d = *cfe.Det.New();
  d.nItem = 1;
  d.Prod.cProd = "7891000100103";
  d.Prod.cEAN = "7891000100103";
  d.Prod.xProd = "LEITE INTEGRAL 1L";
  d.Prod.NCM = "04012010";
  d.Prod.CFOP = "5102";
  d.Prod.uCom = "UN";
  d.Prod.qCom = Currency(2);
  d.Prod.vUnCom = 5;
  // The normal regime states a CST with its rate; the other regimes state a CSOSN and no rate.
  if (regime == TdfRegTrib::RTRegimeNormal) {
    d.Imposto.ICMS.CST = TdfCSTIcms::cst00;
    d.Imposto.ICMS.pICMS = Currency(18);
  } else {
    d.Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn102;
  }
  d.Imposto.PIS.CST = TdfCstPis::pis01;
  d.Imposto.PIS.vBC = Currency(10);
  // PIS and COFINS rates are fractions, 0.0165 for 1.65%, whereas the ICMS rate above is written
  // as a percentage, 18.
  d.Imposto.PIS.pPIS = C(0.0165);
  d.Imposto.COFINS.CST = TdfCstCofins::cof01;
  d.Imposto.COFINS.vBC = Currency(10);
  d.Imposto.COFINS.pCOFINS = C(0.076);
  TMPCollectionItem& mp = *cfe.Pagto.New();
  mp.vMP = Currency(10);
}

// A sale with three differently taxed items, whose amounts add up to the totals below. versao
// selects the layout: from 8 on the first item has a CEST, and the fiscal observations are stored
// elsewhere.
void VendaCompleta(TCFe& cfe, int versao) {
  cfe.infCFe.versao = VersaoCFe(versao);
  cfe.infCFe.versaoDadosEnt = VersaoCFe(versao);
  cfe.infCFe.versaoSB = 10203;
  // The digits repeat fields set below: 35, year and month 2108, the issuer's CNPJ and model 59,
  // and at the end 000123, 123456 and 8 for nCFe, cNF and cDV. Change them together.
  cfe.infCFe.ID = "35210811222333000181590001234560001231234568";
  Tide& ide = cfe.ide;
  ide.cUF = 35;
  ide.cNF = 123456;
  ide.modelo = 59;
  ide.nserieSAT = 900001234;
  ide.nCFe = 123;
  ide.SetDataHoraEmissao(rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 30, 5, 0));
  ide.cDV = 8;
  ide.tpAmb = TdfTipoAmbiente::taProducao;
  ide.CNPJ = "16716114000172";
  ide.signAC = std::string(344, 'S');
  ide.assinaturaQRCODE = std::string(344, 'Q');
  ide.numeroCaixa = 7;
  TEmit& e = cfe.Emit;
  e.CNPJ = "11222333000181";
  e.xNome = "PADARIA SÃO JOSÉ LTDA";
  e.xFant = "PADARIA SÃO JOSÉ";
  { auto& g = e.EnderEmit; g = {}; g.xLgr = "AVENIDA PAULISTA"; g.nro = "1000"; g.xCpl = "LOJA 2"; g.xBairro = "BELA VISTA"; g.xMun = "SÃO PAULO"; g.CEP = 1310100; }
  e.IE = "111072115110";
  e.IM = "12345";
  e.cRegTrib = TdfRegTrib::RTRegimeNormal;
  e.cRegTribISSQN = TdfRegTribISSQN::RTISSMEEPP;
  e.indRatISSQN = TdfindRatISSQN::irNao;
  cfe.Dest.CNPJCPF = "11144477735";
  cfe.Dest.xNome = "MARIA DA SILVA";
  { auto& g = cfe.Entrega; g = {}; g.xLgr = "RUA AUGUSTA"; g.nro = "250"; g.xCpl = "APTO 12"; g.xBairro = "CONSOLAÇÃO"; g.xMun = "SÃO PAULO"; g.UF = "SP"; }

  TDetCollectionItem& pao = *cfe.Det.New();
  pao.nItem = 1;
  pao.Prod.cProd = "P1";
  pao.Prod.cEAN = "7891000100103";
  pao.Prod.xProd = "PÃO FRANCÊS KG";
  pao.Prod.NCM = "19052090";
  if (versao >= 8) pao.Prod.CEST = "1706200";
  pao.Prod.CFOP = "5102";
  pao.Prod.uCom = "KG";
  // 1.254 x 12.90 is 16.1766, rounded to 16.18; less the 0.18 of discount the item is worth 16.00,
  // the base of its taxes.
  pao.Prod.qCom = C(1.254);
  pao.Prod.vUnCom = 12.9;
  pao.Prod.vProd = C(16.18);
  pao.Prod.vDesc = C(0.18);
  pao.Prod.vItem = Currency(16);
  pao.Prod.vRatDesc = C(0.5);
  TobsFiscoDetCollectionItem& od = *pao.Prod.obsFiscoDet.New();
  od.xCampoDet = "Cod. Produto ANP";
  od.xTextoDet = "820101001";
  pao.Imposto.vItem12741 = C(2.45);
  pao.Imposto.ICMS.orig = TdfOrigemMercadoria::oeEstrangeiraImportacaoDireta;
  pao.Imposto.ICMS.CST = TdfCSTIcms::cst20;
  // 7% of 16.00 is the 1.12 below, and the only ICMS in the totals.
  pao.Imposto.ICMS.pICMS = Currency(7);
  pao.Imposto.ICMS.vICMS = C(1.12);
  { auto& g = pao.Imposto.PIS; g = {}; g.CST = TdfCstPis::pis01; g.vBC = Currency(16); g.pPIS = C(0.0165); g.vPIS = C(0.26); }
  { auto& g = pao.Imposto.PISST; g = {}; g.vBc = Currency(16); g.pPis = C(0.0165); g.vPIS = C(0.26); }
  { auto& g = pao.Imposto.COFINS; g = {}; g.CST = TdfCstCofins::cof02; g.vBC = Currency(16); g.pCOFINS = C(0.076); g.vCOFINS = C(1.22); }
  pao.infAdProd = "Validade 3 dias";

  TDetCollectionItem& gasolina = *cfe.Det.New();
  gasolina.nItem = 2;
  gasolina.Prod.cProd = "G1";
  gasolina.Prod.xProd = "GASOLINA COMUM";
  gasolina.Prod.NCM = "27101259";
  gasolina.Prod.CFOP = "5656";
  gasolina.Prod.uCom = "L";
  gasolina.Prod.EhCombustivel = true;
  gasolina.Prod.indRegra = TdfindRegra::irTruncamento;
  gasolina.Prod.qCom = Currency(10);
  // A price with three decimals: 10 x 5.129 is exactly 51.29, so truncating and rounding agree.
  // The 1.00 of other charges brings the item to 52.29.
  gasolina.Prod.vUnCom = 5.129;
  gasolina.Prod.vProd = C(51.29);
  gasolina.Prod.vOutro = Currency(1);
  gasolina.Prod.vItem = C(52.29);
  gasolina.Prod.vRatAcr = C(0.25);
  // Taxed by quantity rather than by value: 10 litres x 0.15 give 1.50 of PIS, and 10 x 0.70 give
  // 7.00 of COFINSST.
  gasolina.Imposto.ICMS.CST = TdfCSTIcms::cst60;
  { auto& g = gasolina.Imposto.PIS; g = {}; g.CST = TdfCstPis::pis03; g.vPIS = C(1.5); g.qBCProd = Currency(10); g.vAliqProd = C(0.15); }
  { auto& g = gasolina.Imposto.COFINS; g = {}; g.CST = TdfCstCofins::cof04; }
  { auto& g = gasolina.Imposto.COFINSST; g = {}; g.qBCProd = Currency(10); g.vAliqProd = C(0.7); g.vCOFINS = Currency(7); }

  // A service carries ISSQN and sets no ICMS: 8.00 less 1.00 of deduction leaves a base of 7.00,
  // and 5% of that is 0.35.
  TDetCollectionItem& servico = *cfe.Det.New();
  servico.nItem = 3;
  servico.Prod.cProd = "S1";
  servico.Prod.xProd = "ENTREGA EM DOMICÍLIO";
  servico.Prod.CFOP = "5933";
  servico.Prod.uCom = "SV";
  servico.Prod.qCom = Currency(1);
  servico.Prod.vUnCom = 8;
  servico.Prod.vProd = Currency(8);
  servico.Prod.vItem = Currency(8);
  { auto& g = servico.Imposto.ISSQN; g = {}; g.vDeducISSQN = Currency(1); g.vBC = Currency(7); g.vAliq = Currency(5); g.vISSQN = C(0.35); g.cMunFG = 3550308; g.cListServ = "16.01"; g.cServTribMun = "12345678901234567890"; g.cNatOp = 1; g.indIncFisc = TdfindIncentivo::iiNao; }
  { auto& g = servico.Imposto.PIS; g = {}; g.CST = TdfCstPis::pis99; g.vBC = Currency(8); g.pPIS = C(0.0065); g.vPIS = C(0.05); }
  { auto& g = servico.Imposto.COFINS; g = {}; g.CST = TdfCstCofins::cof49; }

  // The product total is 16.18 + 51.29 + 8.00 = 75.47, and PIS is 0.26 + 1.50 + 0.05 = 1.81.
  TTotal& t = cfe.Total;
  { auto& g = t.ICMSTot; g = {}; g.vICMS = C(1.12); g.vProd = C(75.47); g.vDesc = C(0.18); g.vPIS = C(1.81); g.vCOFINS = C(1.22); g.vPISST = C(0.26); g.vCOFINSST = Currency(7); g.vOutro = Currency(1); }
  // The items' 16.00 + 52.29 + 8.00 make 76.29; less the subtotal discount of 0.50 that is 75.79.
  t.vCFe = C(75.79);
  { auto& g = t.ISSQNtot; g = {}; g.vBC = Currency(7); g.vISS = C(0.35); g.vPIS = C(0.05); g.vCOFINS = Currency(0); g.vPISST = C(0.02); }
  t.DescAcrEntr.vDescSubtot = C(0.5);
  t.vCFeLei12741 = C(9.81);
  // No means of payment is set, so the cash entry relies on the default of cMP.
  TMPCollectionItem& dinheiro = *cfe.Pagto.New();
  dinheiro.vMP = Currency(50);
  TMPCollectionItem& cartao = *cfe.Pagto.New();
  cartao.cMP = TdfCodigoMP::mpCartaodeCredito;
  cartao.vMP = C(30.79);
  cartao.cAdmC = 5;
  // 50.00 + 30.79 is 80.79, which exceeds the total by 5.00.
  cfe.Pagto.vTroco = Currency(5);
  // The carriage return and the double blank make comparisons of this text sensitive to how such
  // characters are treated.
  cfe.InfAdic.infCpl = "Trib aprox R$ 9,81\rOperador:  JOAO";
  for (const char* campo : {"xCampo1", "xCampo2"}) {
    // From version 8 on the observations go only to the document's own list. Below that they go to
    // InfAdic and are copied to the document, so both lists end up with two entries.
    TobsFiscoCollection& lista = versao >= 8 ? cfe.obsFisco : cfe.InfAdic.obsFisco;
    TobsFiscoCollectionItem& obs = *lista.New();
    obs.xCampo = campo;
    obs.xTexto = std::string("texto de ") + campo;
    // A 0.07 coupon's observations are also the document's.
    if (versao < 8) *cfe.obsFisco.New() = obs;
  }
  cfe.signature.DigestValue = "ZGlnZXN0";
  cfe.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
  cfe.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
}

// LV_SHARED_DIR must be defined as a string by the build.
std::string Schema(const std::string& nome) { return std::string(LV_SHARED_DIR) + "/schemas/cfe/" + nome; }

// The three zeros are fixed, so the version has to be a single digit: 8 gives
// emissao_cfe_0008.xsd.
std::string SchemaEmissao(int versao) { return Schema("emissao_cfe_000" + std::to_string(versao) + ".xsd"); }

std::string SchemaCancelamento(int versao) { return Schema("cancelamento_000" + std::to_string(versao) + ".xsd"); }

// Puts each alert on its own line for failure messages; an empty list gives an empty string.
std::string Alertas(const std::vector<std::string>& alertas) {
  std::string r;
  for (const auto& a : alertas) r += a + "\n";
  return r;
}

// Compares group by group so that a failure names the part that differs instead of just reporting
// two unequal documents.
void EsperarIguais(const TCFe& a, const TCFe& b) {
  EXPECT_TRUE(a.infCFe == b.infCFe) << "infCFe";
  EXPECT_TRUE(a.ide == b.ide) << "ide";
  EXPECT_TRUE(a.Emit == b.Emit) << "Emit";
  EXPECT_TRUE(a.Dest == b.Dest) << "Dest";
  EXPECT_TRUE(a.Entrega == b.Entrega) << "Entrega";
  // Both lists are read with the same index below, so unequal counts must end the comparison. The
  // assertion leaves only this function; the calling test goes on.
  ASSERT_EQ(a.Det.Count(), b.Det.Count());
  for (int i = 0; i < a.Det.Count(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    EXPECT_TRUE(a.Det.Items(i)->Prod == b.Det.Items(i)->Prod) << "Prod";
    EXPECT_TRUE(a.Det.Items(i)->Imposto == b.Det.Items(i)->Imposto) << "Imposto";
    // The whole item again, to catch fields outside Prod and Imposto, such as infAdProd.
    EXPECT_TRUE(*a.Det.Items(i) == *b.Det.Items(i));
  }
  EXPECT_TRUE(a.Total == b.Total) << "Total";
  EXPECT_TRUE(a.Pagto == b.Pagto) << "Pagto";
  EXPECT_TRUE(a.InfAdic == b.InfAdic) << "InfAdic";
  EXPECT_TRUE(a.obsFisco == b.obsFisco) << "obsFisco";
  // Compared field by field, so a mismatch prints both values.
  EXPECT_EQ(a.signature.URI, b.signature.URI);
  EXPECT_EQ(a.signature.DigestValue, b.signature.DigestValue);
  EXPECT_EQ(a.signature.SignatureValue, b.signature.SignatureValue);
  EXPECT_EQ(a.signature.X509Certificate, b.signature.X509Certificate);
}

}  // namespace cfetest
