// The database block that turns a DAV into a pending sale: the items, totals and payment lines it
// writes by the store's profiles and stock, the states it takes, the link that makes one DAV one sale,
// and the loads it refuses or rolls back whole.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/TdmCon.h"
#include "platform/data/Connection.h"
#include "platform/vcl/Testing.h"
#include "sale/uGerarProcedimentosBD.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

Currency C(double v) { return Currency::FromDouble(v); }

struct TItemDav {
  std::string produto;
  double qtde;
  double preco;
  double desconto = 0;
  const char* operacao = "V";
  int loja = 1;
};

class BlocoDavTest : public TelaTeste {
 protected:
  // A profile value of a store.
  static void Perfil(int loja, int pfl, const std::string& valor) {
    Executa("update or insert into CONFIG_PERFIL_LOJAS (LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL, CPL_VALOR) values (" +
            std::to_string(loja) + ", " + std::to_string(pfl) + ", '" + valor + "', " +
            (valor.find_first_not_of("0123456789") == std::string::npos && !valor.empty() ? valor : "NULL") +
            ") matching (LOJ_CODIGO, PFL_CODIGO)");
  }
  // A DAV of the store in the state given, with its items (the database keeps its totals); extra
  // columns of VENDAS as "COL = value" after them.
  static int NovoDav(int loja, int situacao, const char* status, const std::vector<TItemDav>& itens,
                     const std::string& extra = "") {
    int numero = static_cast<int>(con_->sqlCon.GenId("GEN_NUMEROVEN"));
    Executa("insert into VENDAS (VEN_NUMERO, VEN_NUMDAV, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, VEN_DATA, "
            "VEN_STATUS) values (" + std::to_string(numero) + ", " + std::to_string(numero) + ", 1, " +
            std::to_string(situacao) + ", " + std::to_string(loja) + ", 1, current_date, '" + status + "')");
    int n = 0;
    for (const TItemDav& i : itens) {
      ++n;
      std::string total = "cast(" + std::to_string(i.qtde) + " * " + std::to_string(i.preco) + " as numeric(18,2))";
      Executa("insert into ITENSVEN (VEN_NUMERO, IVD_NUMERO, IVD_ITEM, PRO_CODIGO, IVD_QTDE, IVD_PRECO, IVD_TOTAL, "
              "IVD_DESCONTO, IVD_LIQUIDO, IVD_OPERACAO, IVD_TIPO, LOJ_CODIGO, IVD_CANCELADO) values (" +
              std::to_string(numero) + ", gen_id(GEN_NUMEROIVD, 1), " + std::to_string(n) + ", '" + i.produto + "', " +
              std::to_string(i.qtde) + ", " + std::to_string(i.preco) + ", " + total + ", " +
              std::to_string(i.desconto) + ", " + total + " - " + std::to_string(i.desconto) + ", '" + i.operacao +
              "', 'F', " + std::to_string(i.loja) + ", 'N')");
    }
    if (!extra.empty()) Executa("update VENDAS set " + extra + " where VEN_NUMERO = " + std::to_string(numero));
    return numero;
  }
  static sale::TGerarProcedimentosBD Parametros(int dav, int loja = 1) {
    sale::TGerarProcedimentosBD p;
    p.SetIdProc(sale::pbGerarSaidaDav);
    p.SetIdNumero(dav);
    p.SetIdLoja1(loja);
    p.SetIdUsuario(1);
    p.SetIdTerminal(7);
    p.SetEspecieDOCe("9");
    p.SetNumSessao(123456);
    return p;
  }
  // Runs the block; the new sale's number (0 when none; -1 when the block failed).
  static int Carrega(const sale::TGerarProcedimentosBD& p) {
    uf::iRetorno = 0;
    return sale::TGerarProcedimentosBDDAO::ExecutarSql(p) ? uf::iRetorno : -1;
  }
  static int Carrega(int dav, int loja = 1) { return Carrega(Parametros(dav, loja)); }
  static Currency Venda(int sda, const std::string& coluna) {
    return Dinheiro("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(sda));
  }
  static Currency Item(int sda, int item, const std::string& coluna) {
    return Dinheiro("select " + coluna + " from ITENS_SDA where SDA_NUMERO = " + std::to_string(sda) +
                    " and ISA_ITEM = " + std::to_string(item));
  }
  static std::string Texto(const std::string& sql) { return Valor(sql); }
  static int Vendas(int dav) {
    return std::stoi(Valor("select count(*) from SAIDAS_APOIO where VEN_NUMERO = " + std::to_string(dav)));
  }
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    Produto("B39A", "", "PRO_PRECO1=10, PRO_IMPOSTO='2'");
    Produto("B39B", "", "PRO_PRECO1=5");
    Produto("B39N", "PRO_ESTOQUE='N'", "PRO_PRECO1=5");
    Produto("B39F", "", "PRO_EMITEFISCO='N'");
    // A store that sells from its support stock.
    Executa("insert into LOJAS (LOJ_CODIGO, LOJ_NOME, MUN_CODIGO, LOJ_ESTOQUEAPOIO, LOJ_UF) "
            "select 39, 'LOJA APOIO', MUN_CODIGO, 'P', 'CE' from LOJAS where LOJ_CODIGO = 1");
    for (const char* p : {"B39A", "B39B", "B39N"})
      Executa(std::string("insert into ESTOQUE (PRO_CODIGO, LOJ_CODIGO, EST_APOIO, PRO_EMITEFISCO, PRO_PRECO1, ") +
              "PRO_IMPOSTO) values ('" + p + "', 39, " + (std::string(p) == "B39A" ? "3" : "0") + ", 'S', 10, '1')");
  }
  void SetUp() override {
    TelaTeste::SetUp();
    for (int pfl : {357, 118, 103, 227, 104, 214, 181}) Executa("delete from CONFIG_PERFIL_LOJAS where PFL_CODIGO = " + std::to_string(pfl));
  }
};

TEST_F(BlocoDavTest, APrintedDavBecomesAPendingSaleLinkedToIt) {
  int dav = NovoDav(1, 2, "I", {{"B39A", 2, 10}, {"B39B", 3, 5}}, "VEN_OBS = 'ENTREGAR CEDO'");
  int sda = Carrega(dav);
  ASSERT_GT(sda, 0);
  EXPECT_EQ(Texto("select SDA_NUMERO from VENDAS where VEN_NUMERO = " + std::to_string(dav)), std::to_string(sda));
  std::string v = "from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(sda);
  EXPECT_EQ(Texto("select SIT_CODIGO || SDA_OPERACAO || SDA_ESPECIE || SDA_PRAZO " + v), "1D90");
  EXPECT_EQ(Texto("select SDA_NUMEROSESSAO || '/' || TER_CODIGO || '/' || NAF_CFOP || '/' || VEN_NUMERO " + v),
            "123456/7/5102/" + std::to_string(dav));
  // The observation stays without items' additional information.
  EXPECT_EQ(Texto("select SDA_OBS " + v), "ENTREGAR CEDO");
  EXPECT_EQ(Venda(sda, "SDA_TOTAL"), C(35));
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(35));
  EXPECT_EQ(Item(sda, 1, "ISA_QTDE"), C(2));
  EXPECT_EQ(Item(sda, 1, "ISA_PRECO"), C(10));
  EXPECT_EQ(Item(sda, 1, "ISA_PERCICMS"), C(25));
  EXPECT_EQ(Item(sda, 2, "ISA_PERCICMS"), C(18));
  EXPECT_EQ(Texto("select count(*) from ITENS_SDA where ISA_ACRESCIMO is null and SDA_NUMERO = " + std::to_string(sda)), "0");
  EXPECT_EQ(Texto("select NAF_CFOP || '/' || PIS_CODIGO from ITENS_SDA where ISA_ITEM = 1 and SDA_NUMERO = " +
                  std::to_string(sda)),
            "5405/1");

  // One DAV makes one sale: a second load takes nothing, and so does an issued DAV.
  EXPECT_EQ(Carrega(dav), 0);
  EXPECT_EQ(Vendas(dav), 1);
  int emitido = NovoDav(1, 2, "E", {{"B39A", 1, 10}});
  EXPECT_EQ(Carrega(emitido), 0);
  EXPECT_EQ(Vendas(emitido), 0);
}

TEST_F(BlocoDavTest, StatesTheStoreAdmits) {
  struct Caso {
    int situacao;
    const char* perfil118;
    int idSituacao;
    bool carrega;
    int situacaoDepois;
  } casos[] = {
      {1, "", 0, false, 1},  {1, "2", 0, false, 1}, {1, "1", 0, true, 1}, {1, "3", 2, true, 2},
      {4, "3", 0, true, 4},  {4, "2", 0, false, 4}, {3, "3", 0, false, 3}, {2, "2", 2, true, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.situacao) + " / 118 '" + c.perfil118 + "' / IdSituacao " + std::to_string(c.idSituacao));
    Executa("delete from CONFIG_PERFIL_LOJAS where PFL_CODIGO = 118");
    if (*c.perfil118 != 0) Perfil(1, 118, c.perfil118);
    int dav = NovoDav(1, c.situacao, "I", {{"B39A", 1, 10}});
    sale::TGerarProcedimentosBD p = Parametros(dav);
    p.SetIdSituacao(c.idSituacao);
    int sda = Carrega(p);
    EXPECT_EQ(sda > 0, c.carrega);
    EXPECT_EQ(Vendas(dav), c.carrega ? 1 : 0);
    EXPECT_EQ(Texto("select SIT_CODIGO from VENDAS where VEN_NUMERO = " + std::to_string(dav)),
              std::to_string(c.situacaoDepois));
  }
  // A DAV without items of the store counts as pending.
  int outra = NovoDav(1, 2, "I", {{"B39A", 1, 10, 0, "V", 2}});
  EXPECT_EQ(Carrega(outra), 0);
  EXPECT_EQ(Vendas(outra), 0);
}

TEST_F(BlocoDavTest, TheDavsFiguresReachTheSale) {
  // A header discount of 10 % over items without their own; read also for a DAV in state 4.
  Perfil(1, 118, "3");
  int dav = NovoDav(1, 4, "I", {{"B39A", 2, 10}, {"B39B", 4, 5}}, "VEN_TOTALDESC = 4, VEN_TOTALLIQUIDO = 36");
  int sda = Carrega(dav);
  ASSERT_GT(sda, 0);
  EXPECT_EQ(Item(sda, 1, "ISA_PERCDESC"), C(10));
  EXPECT_EQ(Item(sda, 1, "ISA_DESCONTO"), C(2));
  EXPECT_EQ(Item(sda, 2, "ISA_DESCONTO"), C(2));
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(36));
  EXPECT_EQ(Venda(sda, "SDA_PERCDESC"), C(10));

  // An item discount is carried as it is.
  int item = NovoDav(1, 2, "I", {{"B39A", 3, 10, 1.5}});
  sda = Carrega(item);
  EXPECT_EQ(Item(sda, 1, "ISA_DESCONTO"), C(1.5));
  EXPECT_EQ(Item(sda, 1, "ISA_LIQUIDO"), C(28.5));

  // The spread amount grows each price by the item's share (profile 357 other than "N").
  Perfil(1, 357, "S");
  int seg = NovoDav(1, 2, "I", {{"B39A", 1, 60}, {"B39B", 1, 40}}, "VEN_TOTALSEG = 10, VEN_TOTALLIQUIDO = 110");
  sda = Carrega(seg);
  EXPECT_EQ(Item(sda, 1, "ISA_PRECO"), C(66));
  EXPECT_EQ(Item(sda, 2, "ISA_PRECO"), C(44));
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(110));

  // A surcharge percentage goes to the rows as surcharge.
  Executa("delete from CONFIG_PERFIL_LOJAS where PFL_CODIGO = 357");
  int acr = NovoDav(1, 2, "I", {{"B39A", 2, 10}}, "VEN_PERCACRESC = 5");
  sda = Carrega(acr);
  EXPECT_EQ(Item(sda, 1, "ISA_ACRESCIMO"), C(1));
  EXPECT_EQ(Item(sda, 1, "ISA_LIQUIDO"), C(21));
}

TEST_F(BlocoDavTest, TheRoundingDifferenceGoesToOneRowNeverAsANegativeDiscount) {
  // Two rows of the same product at 25.005: the DAV nets 100.02, the sale's prices to cents 100.04.
  int dav = NovoDav(1, 2, "I", {{"B39A", 2, 25.005}, {"B39A", 2, 25.005}});
  int sda = Carrega(dav);
  ASSERT_GT(sda, 0);
  EXPECT_EQ(Item(sda, 1, "ISA_PRECO"), C(25.01));
  EXPECT_EQ(Item(sda, 1, "ISA_DESCONTO"), C(0.02));
  EXPECT_EQ(Item(sda, 2, "ISA_DESCONTO"), C(0));
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(100.02));

  // A DAV worth more than its sale: no negative discount, the difference is a surcharge.
  int mais = NovoDav(1, 2, "I", {{"B39A", 2, 25}}, "VEN_TOTALLIQUIDO = 50.03");
  sda = Carrega(mais);
  EXPECT_EQ(Item(sda, 1, "ISA_DESCONTO"), C(0));
  EXPECT_EQ(Item(sda, 1, "ISA_ACRESCIMO"), C(0.03));
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(50.03));
}

TEST_F(BlocoDavTest, SupportStockCapsTheQuantities) {
  // 5 units with a support stock of 3; none in stock; a product not kept in stock.
  int dav = NovoDav(39, 2, "I", {{"B39A", 5, 10, 0, "V", 39}, {"B39B", 2, 10, 0, "V", 39}, {"B39N", 4, 10, 0, "V", 39}});
  int sda = Carrega(dav, 39);
  ASSERT_GT(sda, 0);
  EXPECT_EQ(Texto("select list(PRO_CODIGO || ':' || cast(ISA_QTDE as integer)) from (select PRO_CODIGO, ISA_QTDE "
                  "from ITENS_SDA where SDA_NUMERO = " + std::to_string(sda) + " order by ISA_ITEM)"),
            "B39A:3,B39N:4");
  EXPECT_EQ(Venda(sda, "SDA_LIQUIDO"), C(70));

  // Nothing in stock: the header goes and the answer is 0.
  int vazio = NovoDav(39, 2, "I", {{"B39B", 2, 10, 0, "V", 39}});
  EXPECT_EQ(Carrega(vazio, 39), 0);
  EXPECT_EQ(Vendas(vazio), 0);
  EXPECT_EQ(Texto("select coalesce(SDA_NUMERO, 0) from VENDAS where VEN_NUMERO = " + std::to_string(vazio)), "0");
}

TEST_F(BlocoDavTest, PaymentLinesAndTheComposedNumber) {
  Perfil(1, 104, "S");
  Perfil(1, 103, "L");
  int dav = NovoDav(1, 2, "I", {{"B39A", 3, 10}},
                    "PP1_CODIGO = 1, FP1_CODIGO = 1, VEN_TOTALPP1 = 20, PP3_CODIGO = 1, FP3_CODIGO = 3, VEN_TOTALPP3 = 10");
  int sda = Carrega(dav);
  ASSERT_GT(sda, 0);
  std::string sequencia = Texto("select gen_id(GEN_NUMEROSDA, 0) from RDB$DATABASE");
  EXPECT_EQ(std::to_string(sda), "107" + std::string(6 - sequencia.size(), '0') + sequencia);
  EXPECT_EQ(Texto("select list(FPG_CODIGO || '=' || cast(FIN_VALORPAGO as numeric(18,2))) from (select FPG_CODIGO, "
                  "FIN_VALORPAGO from FINANCEIROSDA where SDA_NUMERO = " + std::to_string(sda) + " order by FIN_NUMERO)"),
            "1=20.00,3=10.00");

  // A terminal of three digits does not fit the composed number: nothing is written.
  int outro = NovoDav(1, 2, "I", {{"B39A", 1, 10}});
  sale::TGerarProcedimentosBD p = Parametros(outro);
  p.SetIdTerminal(123);
  RespondeMensagem();
  EXPECT_EQ(Carrega(p), -1);
  EXPECT_EQ(Vendas(outro), 0);
  EXPECT_EQ(uf::sMensagemErro.rfind("ERRO: ", 0), 0u);
}

TEST_F(BlocoDavTest, TwoCheckoutsLoadingOneDavMakeOneSale) {
  int dav = NovoDav(1, 2, "I", {{"B39A", 1, 10}});
  // The other checkout's connection runs the block and holds its transaction open for a while.
  foundation::TdmCon outra;
  foundation::TdmCon::ConectaBanco(outra.sqlCon, banco_, "");
  foundation::TdmCon* propria = foundation::dmCon;
  foundation::dmCon = &outra;
  auto transacao = outra.sqlCon.StartTransaction();
  uf::iRetorno = 0;
  ASSERT_TRUE(sale::TGerarProcedimentosBDDAO::ExecutarSql(Parametros(dav), *transacao));
  int primeira = uf::iRetorno;
  foundation::dmCon = propria;
  ASSERT_GT(primeira, 0);
  std::thread confirma([&transacao] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    transacao->Commit();
  });
  // This checkout waits for the DAV's row, then finds it taken.
  platform::vcl::test::AnswerNextModal([](platform::vcl::TForm& form) { form.SetModalResult(platform::vcl::mrOk); });
  int segunda = Carrega(dav);
  confirma.join();
  if (segunda != -1) platform::vcl::test::ClearAnswers();
  EXPECT_LE(segunda, 0);
  EXPECT_EQ(Vendas(dav), 1);
  EXPECT_EQ(Texto("select SDA_NUMERO from VENDAS where VEN_NUMERO = " + std::to_string(dav)), std::to_string(primeira));
}

}  // namespace
}  // namespace saletest
