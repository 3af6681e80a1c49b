// The store's promotion rules on the demo store's database: which rules are valid, which rows each
// counts, the discount of its full groups, and its spread over the sale written with the header's
// promotional total in one transaction.
#include <gtest/gtest.h>

#include <string>

#include "sale/PromocoesVenda.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

class PromocoesVendaTest : public TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    a_->cdsLogin.Open();
    // Sector 9 > line 90 > section 91 > group 92; product S9 in it, X and Y outside.
    Executa("insert into LINHAS (LIN_CODIGO, LIN_DESCRICAO, SET_CODIGO) values (90, 'L', 9)");
    Executa("insert into SECCAO (SEC_CODIGO, SEC_DESCRICAO, LIN_CODIGO) values (91, 'S', 90)");
    Executa("insert into GRUPOSPRO (GRU_CODIGO, GRU_DESCRICAO, SEC_CODIGO) values (92, 'G', 91)");
    Produto("S9", "GRU_CODIGO=92");
    Produto("X");
    Produto("Y");
    Executa("update or insert into CONFIG_PERFIL_LOJAS (LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL) values (1, 61, '1') "
            "matching (LOJ_CODIGO, PFL_CODIGO)");
    venda_ = NovaVenda();
  }

  // A rule valid today for store 1 (unless given otherwise) with one rule item of that scope.
  void Regra(int numero, const std::string& escopo, int compara, const char* tipo, const char* desconto = "0",
             const std::string& validade = "CURRENT_DATE - 1, CURRENT_DATE, 1") {
    Executa("insert into REGRAS_PROMOCOES (RPR_NUMERO, RPR_IDREGRA, RPR_SITUACAO, RPR_INICIOVAL, RPR_FIMVAL, "
            "LOJ_CODIGO) values (" +
            std::to_string(numero) + ", 'R" + std::to_string(numero) + "', 'A', " + validade + ")");
    std::string coluna = escopo.substr(0, escopo.find('='));
    std::string valor = escopo.substr(escopo.find('=') + 1);
    Executa("insert into REGRAS_PROMOCOESITENS (RPR_NUMERO, RPI_ITEM, RPI_DESCONTO, RPI_COMPARA, RPI_TIPODESCONTO, " +
            coluna + ") values (" + std::to_string(numero) + ", 1, " + desconto + ", " + std::to_string(compara) +
            ", '" + tipo + "', " + valor + ")");
  }
  // An item row of the sale: product, unit price (quantity given, total = quantity x price), more columns.
  void Linha(const std::string& produto, const char* preco, const std::string& extra = "", const char* qtde = "1") {
    static int item = 0;
    ++item;
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
            "NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" +
            std::to_string(venda_) + ", gen_id(GEN_NUMEROISA, 1), '" + produto + "', " + qtde + ", " + preco + ", " +
            qtde + " * " + preco + ", " + qtde + " * " + preco + ", 5102, 0, " + std::to_string(item) + ")");
    if (!extra.empty())
      Executa("update ITENS_SDA set " + extra + " where ISA_NUMERO = gen_id(GEN_NUMEROISA, 0)");
  }
  // The sale reopened, its rules loaded and applied.
  void Aplica() {
    uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda_), "SDA_NUMERO", "I");
    if (sale::CarregaRegrasPromocao())
      sale::AplicaPromocoes(venda_);
    else
      sale::TotalDescontoPromocao = -1;
  }
  Currency Cabecalho(const std::string& coluna) {
    return Dinheiro("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_));
  }
  Currency Descontos() {
    return Dinheiro("select coalesce(sum(ISA_DESCONTO), 0) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda_));
  }
  // Seven covered rows and a cancelled covered row cheaper than all of them.
  void SeteLinhas() {
    for (const char* p : {"4.00", "2.50", "9.00", "2.00", "4.00", "5.00"}) Linha("S9", p);
    Linha("S9", "3.00", "", "6");  // six units count as one row
    Linha("S9", "1.00", "ISA_CANCELADO = 'S'");
  }

  int venda_ = 0;
};

TEST_F(PromocoesVendaTest, FullGroupsDiscountTheirCheapestRows) {
  struct Caso {
    const char* tipo;
    const char* desconto;
    const char* total;
  };
  for (const Caso& c : {Caso{"1", "0", "4.50"}, Caso{"2", "10", "0.45"}}) {
    SCOPED_TRACE(c.tipo);
    Executa("delete from REGRAS_PROMOCOESITENS");
    Executa("delete from REGRAS_PROMOCOES");
    venda_ = NovaVenda();
    Regra(1, "SET_CODIGO=9", 3, c.tipo, c.desconto);
    SeteLinhas();
    Aplica();
    EXPECT_EQ(sale::TotalDescontoPromocao, C(c.total));
    // Spread over the sale and recorded on it, and the sale in hand reopened with it.
    EXPECT_EQ(Cabecalho("SDA_TOTALDESCPROMOCIONAL"), C(c.total));
    EXPECT_EQ(Descontos(), C(c.total));
    EXPECT_EQ(Cabecalho("SDA_DESCONTO"), C(c.total));
    EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_TOTALDESCPROMOCIONAL").AsCurrency(), C(c.total));
    EXPECT_FALSE(con_->sqlCon.InTransaction());
  }
}

TEST_F(PromocoesVendaTest, EachScopeMatchesItsOwnLevelOfTheHierarchy) {
  for (const char* escopo : {"LIN_CODIGO=90", "SEC_CODIGO=91", "GRU_CODIGO=92", "PRO_CODIGO='S9'"}) {
    SCOPED_TRACE(escopo);
    Executa("delete from REGRAS_PROMOCOESITENS");
    Executa("delete from REGRAS_PROMOCOES");
    venda_ = NovaVenda();
    Regra(1, escopo, 2, "1");
    Linha("S9", "3.00");
    Linha("S9", "7.00");
    Linha("X", "1.00");
    Aplica();
    EXPECT_EQ(sale::TotalDescontoPromocao, Currency(3));
  }
}

TEST_F(PromocoesVendaTest, FewerRowsThanTheGroupGiveNothing) {
  Regra(1, "PRO_CODIGO='S9'", 3, "1");
  Linha("S9", "3.00");
  Linha("S9", "4.00");
  Aplica();
  EXPECT_EQ(sale::TotalDescontoPromocao, Currency(0));
  EXPECT_EQ(Cabecalho("SDA_TOTALDESCPROMOCIONAL"), Currency(0));
  EXPECT_EQ(Descontos(), Currency(0));
}

TEST_F(PromocoesVendaTest, TwoRulesCountTheirOwnProductsApart) {
  Regra(1, "PRO_CODIGO='X'", 2, "1");
  Regra(2, "PRO_CODIGO='Y'", 2, "1");
  Linha("X", "5.00");
  Linha("X", "6.00");
  Linha("Y", "1.00");
  Aplica();
  // X: one group of two, its cheapest 5.00; Y: one row, no group.
  EXPECT_EQ(sale::TotalDescontoPromocao, Currency(5));
}

TEST_F(PromocoesVendaTest, OnlyRulesValidTodayForTheStoreAreLoaded) {
  Regra(1, "PRO_CODIGO='X'", 1, "1", "0", "CURRENT_DATE - 9, CURRENT_DATE - 1, 1");
  Regra(2, "PRO_CODIGO='X'", 1, "1", "0", "CURRENT_DATE + 1, CURRENT_DATE + 9, 1");
  Regra(3, "PRO_CODIGO='X'", 1, "1", "0", "CURRENT_DATE, CURRENT_DATE, 2");
  Regra(4, "PRO_CODIGO='X'", 1, "1");
  Executa("update REGRAS_PROMOCOES set RPR_SITUACAO = 'I' where RPR_NUMERO = 4");
  Linha("X", "5.00");
  Aplica();
  EXPECT_EQ(sale::TotalDescontoPromocao, Currency(-1));  // nothing loaded
  // A group size of nothing counts nothing; the valid rule beside it still does.
  Regra(5, "PRO_CODIGO='X'", 0, "1", "0", "CURRENT_DATE, CURRENT_DATE, 1");
  Regra(6, "PRO_CODIGO='X'", 1, "2", "10", "CURRENT_DATE, CURRENT_DATE, 1");
  Aplica();
  EXPECT_EQ(sale::TotalDescontoPromocao, C("0.50"));
}

TEST_F(PromocoesVendaTest, ASaleOfPromotionalItemsOnlyIsNotDiscounted) {
  Regra(1, "PRO_CODIGO='X'", 1, "1");
  Linha("X", "5.00", "ISA_PROMOCIONAL = 5");
  Aplica();
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_COMERCIO").AsCurrency(), Currency(0));
  EXPECT_EQ(sale::TotalDescontoPromocao, Currency(5));
  EXPECT_EQ(Cabecalho("SDA_TOTALDESCPROMOCIONAL"), Currency(0));
  EXPECT_EQ(Descontos(), Currency(0));
}

TEST_F(PromocoesVendaTest, TheSpreadAndTheHeadersTotalStandOrFallTogether) {
  Regra(1, "PRO_CODIGO='X'", 2, "1");
  Linha("X", "5.00");
  Linha("X", "6.00");
  // The header's promotional total is refused: the items' discounts go too.
  Executa("create exception E_TESTE 'recusado'");
  Executa("create trigger T_RECUSA for SAIDAS_APOIO before update as begin "
          "if (new.SDA_TOTALDESCPROMOCIONAL > 0) then exception E_TESTE; end");
  Aplica();
  EXPECT_EQ(sale::TotalDescontoPromocao, Currency(5));
  EXPECT_EQ(Descontos(), Currency(0));
  EXPECT_EQ(Cabecalho("SDA_TOTALDESCPROMOCIONAL"), Currency(0));
  EXPECT_FALSE(con_->sqlCon.InTransaction());
  EXPECT_FALSE(foundation::TransacaoAtual);

  // The block refused: the header's total is not written either.
  Executa("drop trigger T_RECUSA");
  Executa("create trigger T_RECUSA for ITENS_SDA before update as begin "
          "if (new.ISA_DESCONTO > 0) then exception E_TESTE; end");
  std::string caixa;
  RespondeMensagem(&caixa);
  Aplica();
  EXPECT_NE(caixa.find("recusado"), std::string::npos) << caixa;
  EXPECT_EQ(Cabecalho("SDA_TOTALDESCPROMOCIONAL"), Currency(0));
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_TOTALDESCPROMOCIONAL").AsCurrency(), Currency(0));
  EXPECT_EQ(v_->cdsSaia.ChangeCount(), 0);
}

}  // namespace
}  // namespace saletest
