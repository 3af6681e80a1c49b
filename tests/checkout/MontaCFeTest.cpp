// The CF-e built from a sale's rows on the demo store: complete sales valid against the official
// application schemas of both layouts; the buyer and delivery, item, tax, payment and regime rules
// on tables of cases; sales that cannot make a CF-e refused.
#include <gtest/gtest.h>

#include "checkout/MontaCFe.h"
#include "edoc/sat/TCFe.h"
#include "foundation/TfPrincipal.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Raises.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {
namespace {

namespace frame = edoc::frame;
namespace rtl = platform::rtl;
using namespace edoc::sat::cfe;
using checkout::MontaCFe;
using rtl::Currency;
using testsupport::XPathText;

// Parses with a decimal point, whatever the comma used in the screen's texts, and throws on a text
// that is not a number. The case tables keep amounts as text so that each case is written as it
// goes into the SQL; the values passed here have at most four decimals, such as 0.0065.
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

// Each test writes rows to the database, leaves one sale open in v_->cdsSaia and then calls Monta.
// A test that creates several sales has to open the wanted one with Abre first.
class MontaCFeTest : public CFeTeste {
 protected:
  // Takes the sale number from the row open in cdsSaia and returns the SAT component's CFe by
  // reference, not a copy. Check what a build produced before calling Monta again.
  TCFe& Monta() {
    MontaCFe(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), "E");
    return Sat().CFe();
  }
  // A customer row (code above 4) with its registration kind and document.
  static void Cliente(int codigo, const std::string& tipoCad, const std::string& documento = "NULL") {
    // The document and the registration kind go into the SQL as they come, so callers pass "'F'"
    // with its quotes, or "NULL". Matching on the code lets a repeated call overwrite the row. The
    // parentheses in the street are there to be removed ("Rua Nova" in the delivery), and the
    // state PI differs from the CE expected elsewhere, which shows where a delivery's state was
    // taken from.
    Executa("update or insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_ENDERECO, CLI_NUMERO, CLI_COMPL_ENDERECO, "
            "CLI_BAIRRO, MUN_CODIGO, CLI_UF, CLI_CEP, CLI_FONE, CLI_CPF_CNPJ, CLI_TIPO, CLI_TIPOCAD) values (" +
            std::to_string(codigo) + ", 'Cliente-" + std::to_string(codigo) +
            "', 'Rua (Nova)', '7', 'Casa 2', 'Meireles', 2304400, 'PI', '60160-230', '8533334444', " + documento +
            ", 'F', " + tipoCad + ") matching (CLI_CODIGO)");
  }
  // The sale row's typed buyer data (NULL for an empty text).
  static void Digitado(int venda, const std::string& documento, const std::string& nome, const std::string& endereco) {
    // Unlike Cliente, this adds the quotes itself, so callers pass plain text.
    auto literal = [](const std::string& t) { return t.empty() ? std::string("NULL") : "'" + t + "'"; };
    Executa("update SAIDAS_APOIO set SDA_CPFCNPJ = " + literal(documento) + ", SDA_NOMECLI = " + literal(nome) +
            ", SDA_ENDCLI = " + literal(endereco) + " where SDA_NUMERO = " + std::to_string(venda));
    // The update goes straight to the table, so the sale is opened again afterwards; otherwise
    // cdsSaia would stay on the row as it was read before.
    Abre(venda);
  }
  // The store's row in the local stores, changed for this test only.
  void Loja(const std::string& campo, const std::string& valor) {
    // Only the local data set is edited, not the database. The field can be assigned only between
    // Edit and Post. A failed ASSERT leaves this helper but not the calling test, which would go
    // on with the store unchanged.
    auto& loja = a_->cdsLoja;
    if (!loja.Active()) loja.Open();
    ASSERT_TRUE(loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    loja.Edit();
    loja.FieldByName(campo).SetAsString(valor);
    loja.Post();
  }
};

// Two complete sales, each written for both layouts: a consumer who typed a CPF, a name and a
// delivery address, with GTIN cases, a cancelled item, a fuel item, an item note and cash with
// change, a card and a post-dated cheque; and a registered company with a surcharge on the sale,
// paying with a form no longer in use.
TEST_F(MontaCFeTest, CompleteSalesAreValidApplicationForms) {
  Produto("7891000100103", "PRO_CODIGOBAR='7891000100103'");  // a right EAN-13
  Produto("7891000100104", "PRO_CODIGOBAR='7891000100103'");  // wrong digit: the bar code's
  // The ANP code of this product is what item 2 must carry in its obsFiscoDet, and its NCM links
  // it to the rate row inserted next.
  Produto("GAS1", "PRO_NCM='27101259', PRO_UNIDADE='L', ANP_CODIGO='320102001'");
  // Two of the four rates are zero, so the estimate for 21.00 is 2.10 + 4.20 = 6.30.
  Executa("insert into TABELA_FONTE_IBPTAX (TCI_UF, TCI_NCM, TCI_ALIQNAC, TCI_ALIQINT, TCI_ALIQEST, TCI_ALIQMUN) "
          "values ('CE', '27101259', 10, 0, 20, 0)");
  // This is the one test here that adds a row to the rate table, and the regeneration comes after
  // that insert and before the first build.
  RegeraArquivos();
  // The cancelled second row is left out and the rest are numbered without a gap: the fuel becomes
  // item 2 and the 10.00 item becomes item 3. The SQL quotes are part of the sitTrib and obs
  // texts.
  const int consumidor =
      Venda({{.produto = "7891000100103", .qtde = "2", .total = "20", .desconto = "1", .sitTrib = "'0'"},
             {.produto = "7891000100104", .total = "5", .cancelado = "S"},
             {.produto = "GAS1", .qtde = "3.5", .total = "21", .icm = 60, .percIcms = "0", .pis = 4, .cofins = 4,
              .cfop = 5656, .sitTrib = "'S'"},
             {.produto = "7891000100104", .total = "10", .percIcms = "0", .sitTrib = "'2'", .obs = "'lote 7'"}});
  // Every typed text carries punctuation that the CF-e must lose: the dots and dash of the CPF,
  // the parentheses of the name and the comma of the address.
  Digitado(consumidor, "123.456.789-09", "MARIA (CLIENTE)", "Rua das Flores, 12");
  Pagamento(consumidor, 1, "20", "", "5");
  Pagamento(consumidor, 3, "15");
  Pagamento(consumidor, 23, "14");

  // The registration kind is left NULL on purpose: the fourteen-digit document alone must send
  // this buyer to dest/CNPJ.
  Cliente(40, "NULL", "'11444777000161'");
  // The surcharge of 2.5 on 100 gives the 102.5 paid below. Situation 40 and PIS/COFINS code 7
  // bring in the untaxed groups, which the consumer's sale covers only in part.
  const int empresa = Venda({{.total = "100", .acrescimo = "2.5", .icm = 40, .percIcms = "0", .pis = 7, .cofins = 7}}, 40);
  Executa("update SAIDAS_APOIO set SDA_OBS = 'entregar pela manhã' where SDA_NUMERO = " + std::to_string(empresa));
  Pagamento(empresa, 9, "102.5");

  // The number selects both the layout set on the screen (7 becomes 0.07) and the schema to
  // validate against, so the two have to change together. The sales are created once and built
  // again for each layout.
  for (int versao : {7, 8}) {
    SCOPED_TRACE(versao);
    tela_->sfeVersaoEnt->SetValue(versao / 100.0);

    // The company's sale was created last, so the consumer's has to be opened before the build.
    Abre(consumidor);
    TCFe& c = Monta();
    const std::string xml = XmlEnviar("CFe-consumidor-000" + std::to_string(versao) + ".xml");
    EXPECT_EQ(ErrosEsquema(xml, versao), "") << xml;
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/ide/numeroCaixa"), "001");  // the sale's store
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/ide/CNPJ"), kCNPJSoftwareHouse);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/emit/CNPJ"), sattest::kCNPJEmitente);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/dest/CPF"), "12345678909");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/dest/xNome"), "MARIA CLIENTE");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/entrega/xLgr"), "Rua das Flores 12");
    EXPECT_EQ(testsupport::XPathCount(xml, "/CFe/infCFe/det"), 3);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[1]/prod/cEAN"), "7891000100103");
    // This item was sold under the code with the wrong digit, so the GTIN comes from the product's
    // bar code.
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[3]/prod/cEAN"), "7891000100103");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[2]/@nItem"), "2");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[2]/prod/CFOP"), "5656");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[2]/prod/obsFiscoDet/@xCampoDet"), "Cod. Produto ANP");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[2]/prod/obsFiscoDet/xTextoDet"), "320102001");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[3]/infAdProd"), "lote 7");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[1]/imposto/ICMS/ICMS00/pICMS"), "18.00");
    // The item's own percentage is 0; the 25.00 comes from its letter '2'.
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[3]/imposto/ICMS/ICMS00/pICMS"), "25.00");
    // PIS and COFINS rates are written as fractions, 0.0065 for 0.65 %, while pICMS is a
    // percentage, 18.00.
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[1]/imposto/PIS/PISAliq/pPIS"), "0.0065");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/det[1]/imposto/COFINS/COFINSAliq/pCOFINS"), "0.0300");
    // The 20 of the payment row plus 5 of change.
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP[1]/vMP"), "25.00");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP[2]/cMP"), "03");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP[2]/cAdmC"), "001");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP[3]/cMP"), "02");
    // The fuel item's estimates: 21.00 at 10 % and 20 %.
    EXPECT_EQ(c.Det.Items(1)->Imposto.vItem12741, C("6.30"));
    EXPECT_EQ(checkout::TotalICMSCFe, C("3.42"));  // 19.00 at 18 %; the item of 0 % at 25 % counts none
    EXPECT_EQ(checkout::TotalBaseCalculoCFe, C("19"));
    EXPECT_EQ(tela_->mLog->Lines().back(), "Venda Gerada");

    Abre(empresa);
    Monta();
    const std::string xmlEmpresa = XmlEnviar("CFe-empresa-000" + std::to_string(versao) + ".xml");
    EXPECT_EQ(ErrosEsquema(xmlEmpresa, versao), "") << xmlEmpresa;
    EXPECT_EQ(XPathText(xmlEmpresa, "/CFe/infCFe/dest/CNPJ"), "11444777000161");
    // The customer's row says PI. Only the buyer registered as 'J' in the table of buyers below
    // gets the state of its row; this one, with no kind, gets CE like the 'F' ones.
    EXPECT_EQ(XPathText(xmlEmpresa, "/CFe/infCFe/entrega/UF"), "CE");
    EXPECT_EQ(XPathText(xmlEmpresa, "/CFe/infCFe/total/DescAcrEntr/vAcresSubtot"), "2.50");
    EXPECT_EQ(XPathText(xmlEmpresa, "/CFe/infCFe/pgto/MP/cMP"), "01");
    EXPECT_EQ(XPathText(xmlEmpresa, "/CFe/infCFe/det/imposto/PIS/PISNT/CST"), "07");
  }
}

// The rate sent and the ICMS recorded come from one rate: the item's own, else its letter's.
TEST_F(MontaCFeTest, TheLetterGivesTheRateSentAndTheItemsPercentageTheIcmsRecorded) {
  // The two results can differ. With percentage 12 and letter 2, the rate sent is 25.00 while the
  // ICMS recorded is 10 x 12 % = 1.20; with 18 and letter I, no rate is sent but 1.80 is recorded.
  // Under regime 1, letter 0 sends no rate for 17 %, yet 5.6 % is still sent as 5.60.
  struct Caso {
    const char* percIcms;
    const char* letra;
    const char* regime;  // the logged store's regime
    const char* pICMS;
    const char* vICMS;
  } casos[] = {
      {"5.6", "0", "2", "5.60", "0.56"}, {"18", "0", "2", "18.00", "1.80"}, {"12", "2", "2", "25.00", "1.20"},
      {"0", "2", "2", "25.00", "0"},      {"0", "A", "2", "5.93", "0"},      {"18", "I", "2", "0", "1.80"},
      {"0", "N", "2", "0", "0"},          {"0", "S", "2", "0", "0"},         {"0", "Z", "2", "0", "0"},
      {"0", "0", "1", "0", "0"},          {"17", "0", "1", "0", "1.70"},     {"7.37", "6", "2", "7.37", "0.74"},
      {"5.6", "0", "1", "5.60", "0.56"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.percIcms) + " " + c.letra + " " + c.regime);
    // This is the regime held for the logged store, a different value from the LOJ_CRT column that
    // Loja changes in the regime test.
    a_->Loj_CRT = c.regime;
    PagaEmDinheiro(Venda({{.total = "10", .percIcms = c.percIcms, .sitTrib = std::string("'") + c.letra + "'"}}));
    const TICMS& icms = Monta().Det.Items(0)->Imposto.ICMS;
    EXPECT_EQ(icms.pICMS, C(c.pICMS));
    EXPECT_EQ(icms.vICMS, C(c.vICMS));
    // With a single item the sale's total equals the item's ICMS. Since the cases run one after
    // another, this also requires each build to start the total from zero: 0.56 followed by 1.80
    // must give 1.80, not 2.36.
    EXPECT_EQ(checkout::TotalICMSCFe, C(c.vICMS));
    // The base follows the item's own percentage, not the rate sent: percentage 0 with letter 2
    // sends 25.00 and adds nothing to the base.
    EXPECT_EQ(checkout::TotalBaseCalculoCFe, C(c.percIcms) > Currency(0) ? Currency(10) : Currency(0));
  }
}

// ICMS rounded by ABNT NBR 5891 on the exact product: a half goes to the even cent.
TEST_F(MontaCFeTest, IcmsIsRoundedToTheEvenCentOnExactHalves) {
  // At the default 18 %, 0.25 gives 0.045, which goes down to 0.04, and 0.75 gives 0.135, which
  // goes up to 0.14; rounding halves always up would turn the first into 0.05. The other two are
  // not halves: 2.5002 and 0.349992 go to the nearest cent.
  struct Caso {
    const char* total;
    const char* vICMS;
  } casos[] = {{"0.25", "0.04"}, {"0.75", "0.14"}, {"13.89", "2.50"}, {"1.9444", "0.35"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.total);
    PagaEmDinheiro(Venda({{.total = c.total}}));
    EXPECT_EQ(Monta().Det.Items(0)->Imposto.ICMS.vICMS, C(c.vICMS));
  }
}

TEST_F(MontaCFeTest, AGtinIsTakenOnlyWithItsRightCheckDigit) {
  // The check digit brings the weighted sum to a multiple of ten. For 789100010010 the digits
  // weighted 1 and 3 alternately add up to 17 + 30 = 47, so the digit is 3 and a code ending in 4
  // is refused. The product code is tried first, then the bar code.
  struct Caso {
    const char* codigo;
    const char* barra;
    const char* cEAN;
  } casos[] = {
      {"7891000100103", "", "7891000100103"},             // EAN-13
      {"7891000100104", "7891000100103", "7891000100103"},  // wrong digit: the bar code
      {"7891000100104", "7891000100100", ""},             // both wrong: none, never corrected
      {"96385074", "", "96385074"},                       // EAN-8
      {"17891000100100", "", "17891000100100"},           // GTIN-14
      {"1001", "7890001000078", "7890001000078"},         // an inner code: the bar code
      {"ABC", "7890001000078", "7890001000078"},          // no digits: the bar code
      {"", "7890001000078", "7890001000078"},
      {"1001", "", ""},
      {"789-1000-100103", "", "7891000100103"},           // digits only
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " / " + c.barra);
    EXPECT_EQ(checkout::GTINDoProdutoCFe(c.codigo, c.barra), c.cEAN);
  }
  Produto("96385075", "PRO_CODIGOBAR='7891000100100'");
  PagaEmDinheiro(Venda({{.produto = "96385075"}}));
  Monta();
  EXPECT_EQ(XPathText(XmlEnviar("CFe-sem-gtin.xml"), "/CFe/infCFe/det/prod/cEAN"), "<none>");
}

TEST_F(MontaCFeTest, TheStoresRegimeChoosesSituationAndRegime) {
  // Regimes 2 and 5 are normal; 1, 3, 4 and an empty one count as Simples Nacional. The item's
  // code has to suit the regime: 0 and 40 are CST codes, while 102, 500 and 900 are CSOSN codes.
  // 500 has no group of its own here and shares ICMSSN102.
  struct Caso {
    const char* crt;
    int icm;
    TdfRegTrib regime;
    const char* grupo;
  } casos[] = {
      {"2", 0, TdfRegTrib::RTRegimeNormal, "ICMS00"},      {"5", 40, TdfRegTrib::RTRegimeNormal, "ICMS40"},
      {"1", 102, TdfRegTrib::RTSimplesNacional, "ICMSSN102"}, {"3", 102, TdfRegTrib::RTSimplesNacional, "ICMSSN102"},
      {"4", 900, TdfRegTrib::RTSimplesNacional, "ICMSSN900"}, {"", 500, TdfRegTrib::RTSimplesNacional, "ICMSSN102"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("LOJ_CRT '") + c.crt + "'");
    // Changed before the build, which reads the regime from the store; each pass overwrites the
    // value of the previous one.
    Loja("LOJ_CRT", c.crt);
    PagaEmDinheiro(Venda({{.icm = c.icm}}));
    EXPECT_EQ(Monta().Emit.cRegTrib, c.regime);
    const std::string xml = XmlEnviar(std::string("CFe-regime-") + c.crt + ".xml");
    EXPECT_EQ(ErrosEsquema(xml, 8), "");
    EXPECT_EQ(testsupport::XPathCount(xml, std::string("/CFe/infCFe/det/imposto/ICMS/") + c.grupo), 1) << xml;
  }
}

TEST_F(MontaCFeTest, EachPaymentLineIsOneMeansWithTheAmountHandedOver) {
  // Change is added by its size whatever its sign: 45 with 5 or with -5 both give 50.00. Several
  // forms share one cMP, and only the card means 03 and 04 carry a cAdmC, which is 002 for form 6
  // and 001 for forms 3 and 4.
  struct Caso {
    int forma;
    const char* valor;
    const char* troco;
    const char* cMP;
    const char* vMP;
    const char* cAdmC;
  } casos[] = {
      {1, "45", "5", "01", "50.00", "<none>"},   {1, "45", "-5", "01", "50.00", "<none>"},
      {1, "45", "", "01", "45.00", "<none>"},    {2, "10", "", "02", "10.00", "<none>"},
      {23, "10", "", "02", "10.00", "<none>"},   {3, "10", "", "03", "10.00", "001"},
      {4, "10", "", "04", "10.00", "001"},       {6, "10", "", "03", "10.00", "002"},
      {5, "10", "", "05", "10.00", "<none>"},    {24, "10", "", "05", "10.00", "<none>"},
      {20, "10", "", "99", "10.00", "<none>"},   {8, "10", "", "10", "10.00", "<none>"},
      {22, "10", "", "11", "10.00", "<none>"},   {25, "10", "", "99", "10.00", "<none>"},
      {9, "10", "", "01", "10.00", "<none>"},  // not among the forms in use
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.forma) + " " + c.valor + " " + c.troco);
    // The item keeps its defaults while 45 or 10 is paid for it, so the build does not require the
    // payments to match the sale's total.
    const int venda = Venda({{}});
    Pagamento(venda, c.forma, c.valor, "", c.troco);
    Monta();
    const std::string xml = XmlEnviar("CFe-pagamento.xml");
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP/cMP"), c.cMP);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP/vMP"), c.vMP);
    EXPECT_EQ(XPathText(xml, "/CFe/infCFe/pgto/MP/cAdmC"), c.cAdmC);
  }
}

TEST_F(MontaCFeTest, BuyerAndDeliveryFollowTheCustomerAndWhatWasTyped) {
  Cliente(41, "'F'", "'98765432100'");
  Cliente(42, "'J'", "'11444777000161'");
  Cliente(43, "'F'");
  // With its street, number and district cleared, customer 43 must still get a complete delivery
  // address, filled from somewhere other than its own row.
  Executa("update CLIENTES set CLI_ENDERECO = NULL, CLI_NUMERO = NULL, CLI_BAIRRO = NULL where CLI_CODIGO = 43");
  // For customer 41, an 'F', typed data replaces the registered document, name and street, while
  // number and district stay. For 42, a 'J', the typed name and address are ignored, and it alone
  // sends the complement. Customer 1 gets a delivery only when an address was typed.
  struct Caso {
    int cliente;
    const char* documento;
    const char* nome;
    const char* endereco;
    const char* dest;  // CNPJCPF|xNome
    const char* entrega;  // xLgr|nro|xCpl|xBairro|xMun|UF, or "" for none
  } casos[] = {
      {1, "", "", "", "|CONSUMIDOR FINAL", ""},
      {1, "12345678909", "Ana", "", "12345678909|Ana", ""},
      {1, "1234567890", "Ana", "", "|Ana", ""},  // ten characters: no document
      {1, "", "", "Travessa B", "|CONSUMIDOR FINAL", "Travessa B|101||Centro|Fortaleza|CE"},
      {41, "", "", "", "98765432100|Cliente-41", "Rua Nova|7||Meireles|Fortaleza|CE"},
      {41, "12345678909", "J. Silva", "Av. Sul, 9", "12345678909|J Silva", "Av Sul 9|7||Meireles|Fortaleza|CE"},
      {43, "", "", "", "|Cliente-43", "Avenida Bezerra de Menezes|1500||São Gerardo|Fortaleza|CE"},
      {42, "", "Outro", "Av. Sul", "11444777000161|Cliente-42", "Rua Nova|7|Casa 2|Meireles|Fortaleza|PI"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.cliente) + " " + c.documento + " " + c.nome + " " + c.endereco);
    const int venda = Venda({{}}, c.cliente);
    Digitado(venda, c.documento, c.nome, c.endereco);
    PagaEmDinheiro(venda);
    TCFe& cfe = Monta();
    EXPECT_EQ(cfe.Dest.CNPJCPF + "|" + cfe.Dest.xNome, c.dest);
    const TEntrega& e = cfe.Entrega;
    // The six fields are joined to compare them at once; when all are empty this leaves the five
    // bars "|||||", which the next check turns into the table's "" for no delivery.
    const std::string entrega = e.xLgr + "|" + e.nro + "|" + e.xCpl + "|" + e.xBairro + "|" + e.xMun + "|" + e.UF;
    EXPECT_EQ(entrega == "|||||" ? std::string() : entrega, c.entrega);
    EXPECT_EQ(ErrosEsquema(XmlEnviar("CFe-destinatario.xml"), 8), "");
  }
}

// Estimates per item truncated to cents and summed; the texts of the additional information.
TEST_F(MontaCFeTest, ApproximateTaxesAndAdditionalInformation) {
  Produto("TRIB1", "PRO_NCM='99999901'");  // the suite's rates: 13.45 %, 7.77 %, 2.05 %
  // No rate is expected for this NCM: the item is accepted and its estimate is zero.
  Produto("SEMNCM", "PRO_NCM='11111111'");
  const int venda = Venda({{.produto = "TRIB1", .total = "10"}, {.produto = "TRIB1", .total = "10.10"},
                           {.produto = "SEMNCM"}});
  // Written before Digitado, whose reopening of the sale also brings in this note.
  Executa("update SAIDAS_APOIO set SDA_OBS = 'sem sacola' where SDA_NUMERO = " + std::to_string(venda));
  Digitado(venda, "12345678909", "ANA", "");
  PagaEmDinheiro(venda);
  TCFe& cfe = Monta();
  EXPECT_EQ(cfe.Det.Items(0)->Imposto.vItem12741, C("2.31"));  // 1.34 + 0.77 + 0.20 (1.345, 0.777, 0.205)
  EXPECT_EQ(cfe.Det.Items(1)->Imposto.vItem12741, C("2.33"));  // 1.35 + 0.78 + 0.20 (1.3585, 0.7848, 0.2071)
  EXPECT_EQ(cfe.Det.Items(2)->Imposto.vItem12741, Currency(0));
  // 2.31 + 2.33. Truncating only once, on the 20.10 of both items at 23.27 %, would give 4.67.
  EXPECT_EQ(cfe.Total.vCFeLei12741, C("4.64"));
  const std::string cr = "\r";
  // The parts are separated by a carriage return and a space. Each tax line sums the truncated
  // values of the items: 1.34 + 1.35 = 2,69 federal, 0.77 + 0.78 = 1,55 state and 0.20 + 0.20 =
  // 0,40 municipal, which together make the 4.64 of the total.
  EXPECT_EQ(cfe.InfAdic.infCpl, "CLIENTE: ANA" + cr + " CPF: 12345678909" + cr + " OBS: sem sacola" + cr +
                                    " Nosso Número: " + std::to_string(venda) + cr + " Tributos Federais: 2,69" + cr +
                                    " Tributos Estaduais: 1,55" + cr + " Tributos Municipais: 0,40" + cr +
                                    " (Conforme Lei Fed. 12.741/2012)");
  const std::string xml = XmlEnviar("CFe-tributos.xml");
  EXPECT_EQ(XPathText(xml, "/CFe/infCFe/total/vCFeLei12741"), "4.64");
  EXPECT_EQ(ErrosEsquema(xml, 8), "");
}

TEST_F(MontaCFeTest, PisAndCofinsTakeTheStoresRatesOnlyForTaxedCodes) {
  // The group and the rate are separate results: code 6 goes to the PISNT group but keeps the
  // store's rate in the object, while 49 and 99 have rate zero.
  struct Caso {
    int codigo;
    const char* grupo;
    const char* pPIS;
  } casos[] = {{1, "PISAliq", "0.0065"}, {2, "PISAliq", "0.0065"}, {6, "PISNT", "0.0065"}, {49, "PISSN", "0"},
               {99, "PISOutr", "0"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    PagaEmDinheiro(Venda({{.total = "200", .pis = c.codigo, .cofins = c.codigo}}));
    TCFe& cfe = Monta();
    EXPECT_EQ(cfe.Det.Items(0)->Imposto.PIS.pPIS, C(c.pPIS));
    // Code 6 counts here too, although its group carries no tax: its totals are 200 x 0.0065 =
    // 1.30 and 200 x 0.03 = 6, as for codes 1 and 2.
    const bool tributado = c.codigo <= 6;
    EXPECT_EQ(cfe.Total.ICMSTot.vPIS, tributado ? C("1.30") : Currency(0));
    EXPECT_EQ(cfe.Total.ICMSTot.vCOFINS, tributado ? C("6") : Currency(0));
    const std::string xml = XmlEnviar("CFe-pis.xml");
    EXPECT_EQ(testsupport::XPathCount(xml, std::string("/CFe/infCFe/det/imposto/PIS/") + c.grupo), 1) << xml;
    EXPECT_EQ(ErrosEsquema(xml, 8), "");
  }
}

TEST_F(MontaCFeTest, ASaleThatCannotMakeACFeIsRefused) {
  // Each refused sale is paid and differs from a good one in a single point, so the message can
  // come only from that point. It names the item's position, its product and the code, padded to
  // two digits (PIS 5 appears as 05).
  PagaEmDinheiro(Venda({{.icm = 45}}));
  EXPECT_RAISES(Monta(), checkout::ECFeVenda, "Item 1 (PRODUTO NF1): situação tributária do ICMS 45 fora da tabela");
  PagaEmDinheiro(Venda({{.pis = 5}}));
  EXPECT_RAISES(Monta(), checkout::ECFeVenda, "Item 1 (PRODUTO NF1): situação tributária do PIS 05 fora da tabela");
  PagaEmDinheiro(Venda({{}}));
  a_->cdsLoja.Open();
  // Emptying the local stores leaves the sale's store 1 with no row to find. This case comes last
  // because the stores stay empty for the rest of the test.
  a_->cdsLoja.EmptyDataSet();
  EXPECT_RAISES(Monta(), checkout::ECFeVenda, "Loja 1 da venda não encontrada");
}

}  // namespace
}  // namespace checkouttest
