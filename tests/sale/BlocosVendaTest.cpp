// The sale blocks on the demo store's database: a total discount or surcharge spread over the items
// with its rounding remainder, the extra discount applied and undone, the rounding repair, a block the
// database refuses, and the totals trigger itself; rows and headers read back, the headers checked
// against the totals trigger.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/Connection.h"
#include "sale/uGerarProcedimentosBD.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;
using sale::TGerarProcedimentosBD;
using sale::TGerarProcedimentosBDDAO;

Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

class BlocosVendaTest : public TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    venda_ = NovaVenda();
  }

  // An item row of the sale written straight to the table: item number, total (quantity 1), and other
  // columns as "COL = value" SQL.
  int Linha(int item, const char* total, const std::string& extra = "") {
    int numero = std::stoi(Valor("select gen_id(GEN_NUMEROISA, 1) from RDB$DATABASE"));
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
            "NAF_CFOP, ICM_CODIGO, ISA_ITEM, ISA_PERCICMS) values (" +
            std::to_string(venda_) + ", " + std::to_string(numero) + ", 'P" + std::to_string(item) + "', 1, " + total +
            ", " + total + ", " + total + ", 5102, 0, " + std::to_string(item) + ", 18)");
    if (!extra.empty())
      Executa("update ITENS_SDA set " + extra + " where ISA_NUMERO = " + std::to_string(numero));
    return numero;
  }
  Currency Coluna(int linha, const std::string& coluna) {
    return Dinheiro("select " + coluna + " from ITENS_SDA where ISA_NUMERO = " + std::to_string(linha));
  }
  Currency Cabecalho(const std::string& coluna) {
    return Dinheiro("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_));
  }
  std::string Texto(const std::string& coluna) {
    return Valor("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_));
  }
  void Perfil(int perfil, const char* valor) {
    Executa("update or insert into CONFIG_PERFIL_LOJAS (LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL) values (1, " +
            std::to_string(perfil) + ", '" + valor + "') matching (LOJ_CODIGO, PFL_CODIGO)");
  }
  bool Bloco(int tipo, const char* valor = "0", const char* perc = "0") {
    TGerarProcedimentosBD p;
    p.SetIdNumero(venda_);
    p.SetIdProc(tipo);
    p.SetIdLoja1(1);
    p.SetValor(C(valor));
    p.SetPerc(C(perc));
    return TGerarProcedimentosBDDAO::ExecutarSql(p);
  }
  // Every row as text, to compare before and after.
  std::string Linhas() {
    return Valor("select list(ISA_NUMERO || ':' || ISA_QTDE || '/' || ISA_PRECO || '/' || ISA_TOTAL || '/' || "
                 "ISA_DESCONTO || '/' || ISA_PERCDESC || '/' || ISA_ACRESCIMO || '/' || ISA_PERCACRESC || '/' || "
                 "ISA_LIQUIDO, ' ') from (select * from ITENS_SDA where SDA_NUMERO = " +
                 std::to_string(venda_) + " order by ISA_NUMERO)");
  }
  // The header's money columns that the totals trigger keeps: the block must have written the same.
  void ConfereComGatilho() {
    const char* colunas =
        "SDA_TOTAL || '/' || SDA_DESCONTO || '/' || SDA_ACRESCIMO || '/' || SDA_LIQUIDO || '/' || SDA_VRCANC";
    std::string bloco = Texto(colunas);
    Executa("execute procedure ATUALIZA_TOTAIS_SDA(" + std::to_string(venda_) + ")");
    EXPECT_EQ(bloco, Texto(colunas));
  }

  int venda_ = 0;
};

// The spread's rows 10.00, 10.00 and 10.01 beside a promotional row with a discount of its own and a
// cancelled row that comes first by number.
TEST_F(BlocosVendaTest, TotalDiscountSpreadsOverTheRowsAndTheRemainderByProfile) {
  struct Caso {
    const char* perfil;
    const char* primeira;   // discount of the lowest-numbered row of the spread
    const char* cabecalho;  // SDA_DESCONTO
  };
  for (const Caso& c : {Caso{"1", "0.34", "1.50"}, Caso{"2", "0.33", "1.49"}}) {
    SCOPED_TRACE(c.perfil);
    venda_ = NovaVenda();
    Perfil(61, c.perfil);
    int promocional = Linha(1, "5.00", "ISA_PROMOCIONAL = 5, ISA_DESCONTO = 0.50, ISA_LIQUIDO = 4.50");
    int cancelada = Linha(2, "10.00", "ISA_CANCELADO = 'S'");
    int a = Linha(3, "10.00"), b = Linha(4, "10.00"), d = Linha(5, "10.01");
    ASSERT_TRUE(Bloco(sale::pbDescontoTotal, "1.00", "3.3333"));
    EXPECT_EQ(Coluna(a, "ISA_DESCONTO"), C(c.primeira));
    EXPECT_EQ(Coluna(a, "ISA_LIQUIDO"), Currency(10) - C(c.primeira));
    EXPECT_EQ(Coluna(b, "ISA_DESCONTO"), C("0.33"));
    EXPECT_EQ(Coluna(d, "ISA_DESCONTO"), C("0.33"));
    EXPECT_EQ(Coluna(d, "ISA_LIQUIDO"), C("9.68"));
    EXPECT_EQ(Coluna(b, "ISA_PERCDESC"), C("3.3333"));
    EXPECT_EQ(Coluna(promocional, "ISA_DESCONTO"), C("0.50"));
    EXPECT_EQ(Coluna(promocional, "ISA_LIQUIDO"), C("4.50"));
    EXPECT_EQ(Coluna(cancelada, "ISA_DESCONTO"), Currency(0));
    EXPECT_EQ(Coluna(cancelada, "ISA_LIQUIDO"), Currency(10));
    EXPECT_EQ(Cabecalho("SDA_DESCONTO"), C(c.cabecalho));
    EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), C("35.01") - C(c.cabecalho));
    EXPECT_EQ(Cabecalho("SDA_VRTOTALNF"), Cabecalho("SDA_LIQUIDO"));
    EXPECT_EQ(Cabecalho("SDA_PERCDESC"), C("3.3333"));
    // Every row is taxed at 18 %: the base is the net of the rows, the tax 18 % of it.
    EXPECT_EQ(Cabecalho("SDA_VRBASECALC"), Cabecalho("SDA_LIQUIDO"));
    EXPECT_EQ(Cabecalho("SDA_VRICMS"), (Cabecalho("SDA_LIQUIDO") * C("0.18")));
    ConfereComGatilho();
  }
}

// With the remainder on one row, three rows of 10,00 take exactly the amount asked, whether the
// percentage's rounding gave less (the cents added to the first row) or more (taken back from the
// first row that holds them); the header says the same, as the totals trigger would.
TEST_F(BlocosVendaTest, TheRowsSumToExactlyTheAmountAsked) {
  struct Caso {
    const char* valor;
    const char* perc;      // as the discount screen passes it: valor / total x 100, 4 decimals
    const char* linhas[3];  // each row's discount
  } casos[] = {
      {"1.43", "4.7667", {"0.47", "0.48", "0.48"}},     // 4.767 % gives 0.48 a row: 1.44, one cent back
      {"0.01", "0.0333", {"0.01", "0.00", "0.00"}},     // 0.033 % gives nothing: the cent to the first
      {"10.00", "33.3333", {"3.34", "3.33", "3.33"}},   // 33.33 % a row: 9.99, the cent to the first
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    venda_ = NovaVenda();
    Perfil(61, "1");
    const int linhas[] = {Linha(1, "10.00"), Linha(2, "10.00"), Linha(3, "10.00")};
    ASSERT_TRUE(Bloco(sale::pbDescontoTotal, c.valor, c.perc));
    Currency soma;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Coluna(linhas[i], "ISA_DESCONTO"), C(c.linhas[i])) << i;
      EXPECT_EQ(Coluna(linhas[i], "ISA_LIQUIDO"), Currency(10) - C(c.linhas[i])) << i;
      soma += Coluna(linhas[i], "ISA_DESCONTO");
    }
    EXPECT_EQ(soma, C(c.valor));
    EXPECT_EQ(Cabecalho("SDA_DESCONTO"), C(c.valor));
    EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), Currency(30) - C(c.valor));
    ConfereComGatilho();
  }
  // A remainder to take back that no single row holds is left where it falls, never below zero.
  venda_ = NovaVenda();
  Perfil(61, "1");
  const int a = Linha(1, "0.10"), b = Linha(2, "0.10");
  ASSERT_TRUE(Bloco(sale::pbDescontoTotal, "0.00", "50"));
  EXPECT_EQ(Coluna(a, "ISA_DESCONTO"), C("0.05"));
  EXPECT_EQ(Coluna(b, "ISA_DESCONTO"), C("0.05"));

  // The surcharge alike.
  venda_ = NovaVenda();
  Perfil(249, "1");
  const int x = Linha(1, "10.00"), y = Linha(2, "10.00"), z = Linha(3, "10.00");
  ASSERT_TRUE(Bloco(sale::pbAcrescimoTotal, "1.43", "4.7667"));
  EXPECT_EQ(Coluna(x, "ISA_ACRESCIMO"), C("0.47"));
  EXPECT_EQ(Coluna(y, "ISA_ACRESCIMO"), C("0.48"));
  EXPECT_EQ(Coluna(z, "ISA_LIQUIDO"), C("10.48"));
  EXPECT_EQ(Cabecalho("SDA_ACRESCIMO"), C("1.43"));
  EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), C("31.43"));
  ConfereComGatilho();
}

TEST_F(BlocosVendaTest, TotalSurchargeSpreadsOverTheRowsAndSetsTheDocumentValue) {
  Perfil(249, "1");
  Linha(1, "5.00", "ISA_PROMOCIONAL = 5");
  int a = Linha(2, "10.00"), b = Linha(3, "10.00"), d = Linha(4, "10.01");
  int cancelada = Linha(5, "20.00", "ISA_CANCELADO = 'S'");
  ASSERT_TRUE(Bloco(sale::pbAcrescimoTotal, "1.00", "3.3333"));
  EXPECT_EQ(Coluna(a, "ISA_ACRESCIMO"), C("0.34"));
  EXPECT_EQ(Coluna(a, "ISA_LIQUIDO"), C("10.34"));
  EXPECT_EQ(Coluna(b, "ISA_ACRESCIMO"), C("0.33"));
  EXPECT_EQ(Coluna(d, "ISA_LIQUIDO"), C("10.34"));
  EXPECT_EQ(Coluna(d, "ISA_PERCACRESC"), C("3.3333"));
  EXPECT_EQ(Coluna(cancelada, "ISA_ACRESCIMO"), Currency(0));
  EXPECT_EQ(Cabecalho("SDA_ACRESCIMO"), Currency(1));
  EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), C("36.01"));
  EXPECT_EQ(Cabecalho("SDA_VRTOTALNF"), C("36.01"));
  EXPECT_EQ(Cabecalho("SDA_PERCACRESC"), C("3.3333"));
  ConfereComGatilho();
}

TEST_F(BlocosVendaTest, ExtraDiscountAppliedThenUndoneRestoresTheRows) {
  Perfil(61, "1");
  Linha(1, "50.00");
  Linha(2, "100.00");
  int promocional = Linha(3, "8.00", "ISA_PROMOCIONAL = 8, ISA_DESCONTO = 1, ISA_LIQUIDO = 7");
  std::string antes = Linhas();
  ASSERT_TRUE(Bloco(sale::pbDescontoExtra, "5.00", "3.33"));
  EXPECT_EQ(Texto("SDA_EFETUOUDESCONTOEXTRA"), "S");
  // 1.67 + 3.33 is the 5.00 asked: no remainder.
  EXPECT_EQ(Cabecalho("SDA_DESCONTO"), Currency(6));
  EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), Currency(152));
  ConfereComGatilho();

  ASSERT_TRUE(Bloco(sale::pbDesfazerDescontoExtra));
  EXPECT_EQ(Texto("SDA_EFETUOUDESCONTOEXTRA"), "N");
  EXPECT_EQ(Linhas(), antes);
  EXPECT_EQ(Coluna(promocional, "ISA_DESCONTO"), Currency(1));
  EXPECT_EQ(Cabecalho("SDA_DESCONTO"), Currency(1));
  EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), Currency(157));
  EXPECT_EQ(Cabecalho("SDA_PERCDESC"), Currency(0));
  ConfereComGatilho();
}

TEST_F(BlocosVendaTest, AdjustRoundsQuantitiesAndMoneyAndRebuildsTheHeader) {
  int a = Linha(1, "0", "ISA_QTDE = 2, ISA_PRECO = 2.0050, ISA_TOTAL = 4.0100, ISA_LIQUIDO = 4.0100");
  int b = Linha(2, "0",
                "ISA_QTDE = 1.2346, ISA_PRECO = 3.0000, ISA_TOTAL = 3.7038, ISA_DESCONTO = 0.1049, "
                "ISA_ACRESCIMO = 0.0050, ISA_LIQUIDO = 3.6039");
  Linha(3, "7.00", "ISA_CANCELADO = 'S'");
  ASSERT_TRUE(Bloco(sale::pbAjustarValores));
  EXPECT_EQ(Coluna(a, "ISA_PRECO"), C("2.01"));
  EXPECT_EQ(Coluna(a, "ISA_TOTAL"), C("4.02"));
  EXPECT_EQ(Coluna(a, "ISA_LIQUIDO"), C("4.02"));
  EXPECT_EQ(Coluna(b, "ISA_QTDE"), C("1.235"));
  EXPECT_EQ(Coluna(b, "ISA_TOTAL"), C("3.71"));
  EXPECT_EQ(Coluna(b, "ISA_DESCONTO"), C("0.10"));
  EXPECT_EQ(Coluna(b, "ISA_ACRESCIMO"), C("0.01"));
  EXPECT_EQ(Coluna(b, "ISA_LIQUIDO"), C("3.62"));
  EXPECT_EQ(Cabecalho("SDA_TOTAL"), C("7.73"));
  EXPECT_EQ(Cabecalho("SDA_LIQUIDO"), C("7.64"));
  EXPECT_EQ(Cabecalho("SDA_VRTOTALNF"), C("7.64"));
  ConfereComGatilho();
}

TEST_F(BlocosVendaTest, ABlockTheDatabaseRefusesLeavesEveryRowAsItWas) {
  Perfil(61, "1");
  Linha(1, "10.00");
  Linha(2, "20.00");
  // The header statement comes last: the items were already rewritten when it is refused.
  Executa("create exception E_TESTE 'cabecalho recusado'");
  Executa("create trigger T_RECUSA for SAIDAS_APOIO before update as begin "
          "if (new.SDA_PERCDESC = 7.7777) then exception E_TESTE; end");
  std::string linhas = Linhas();
  std::string cabecalho = Texto("SDA_DESCONTO || '/' || SDA_LIQUIDO || '/' || SDA_PERCDESC");
  uf::sMensagemErro.clear();
  std::string caixa;
  RespondeMensagem(&caixa);
  EXPECT_FALSE(Bloco(sale::pbDescontoTotal, "2.33", "7.7777"));
  EXPECT_EQ(caixa.rfind("Transação não efetivada no banco de dados. ", 0), 0u) << caixa;
  EXPECT_NE(caixa.find("cabecalho recusado"), std::string::npos) << caixa;
  EXPECT_EQ(uf::sMensagemErro.rfind("ERRO: ", 0), 0u) << uf::sMensagemErro;
  EXPECT_NE(uf::sMensagemErro.find("cabecalho recusado"), std::string::npos);
  EXPECT_EQ(Linhas(), linhas);
  EXPECT_EQ(Texto("SDA_DESCONTO || '/' || SDA_LIQUIDO || '/' || SDA_PERCDESC"), cabecalho);
  EXPECT_FALSE(con_->sqlCon.InTransaction());

  // A kind this program does not build fails the same way and touches nothing.
  RespondeMensagem(&caixa);
  EXPECT_FALSE(Bloco(7));
  EXPECT_EQ(uf::sMensagemErro, "ERRO: Procedimento de banco não disponível: 7");
  EXPECT_EQ(Linhas(), linhas);
}

TEST_F(BlocosVendaTest, InTheCallersTransactionNothingIsCommittedUntilTheCaller) {
  Perfil(61, "2");
  int a = Linha(1, "10.00");
  auto transacao = con_->sqlCon.StartTransaction();
  TGerarProcedimentosBD p;
  p.SetIdNumero(venda_);
  p.SetIdProc(sale::pbDescontoTotal);
  p.SetIdLoja1(1);
  p.SetValor(Currency(1));
  p.SetPerc(Currency(10));
  ASSERT_TRUE(TGerarProcedimentosBDDAO::ExecutarSql(p, *transacao));
  EXPECT_EQ(Coluna(a, "ISA_DESCONTO"), Currency(1));  // read in the caller's transaction
  transacao->Rollback();
  EXPECT_EQ(Coluna(a, "ISA_DESCONTO"), Currency(0));
}

// The totals trigger: a new item adds its own values, a sale's first item, a change or a removal counts
// the sale; after every step each of the seven totals of every sale is what a count of its items gives,
// missing values and cancelled items included, for a header whose totals were never set and for one
// copied with its totals before its items.
TEST_F(BlocosVendaTest, TheHeaderTotalsFollowEveryItemAddedChangedMovedOrRemoved) {
  const char* totais =
      "SDA_QUANTIDADE || '/' || SDA_TOTAL || '/' || SDA_DESCONTO || '/' || SDA_ACRESCIMO || '/' || SDA_LIQUIDO || "
      "'/' || SDA_PROMOCIONAL || '/' || SDA_VRCANC";
  const int primeira = venda_, segunda = NovaVenda(), copiada = NovaVenda();
  Executa("update SAIDAS_APOIO set SDA_QUANTIDADE = null, SDA_TOTAL = null, SDA_DESCONTO = null, SDA_ACRESCIMO = "
          "null, SDA_LIQUIDO = null, SDA_PROMOCIONAL = null, SDA_VRCANC = null where SDA_NUMERO = " +
          std::to_string(segunda));
  Executa("update SAIDAS_APOIO set SDA_QUANTIDADE = 3, SDA_TOTAL = 18, SDA_LIQUIDO = 18 where SDA_NUMERO = " +
          std::to_string(copiada));
  auto insere = [this](int venda, const std::string& valores) {
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, NAF_CFOP, ICM_CODIGO, ISA_QTDE, ISA_PRECO, "
            "ISA_TOTAL, ISA_DESCONTO, ISA_ACRESCIMO, ISA_LIQUIDO, ISA_PROMOCIONAL, ISA_CANCELADO) values (" +
            std::to_string(venda) + ", gen_id(GEN_NUMEROISA, 1), 'P1', 5102, 0, " + valores + ")");
  };
  struct Passo {
    const char* nome;
    std::function<void()> faz;
  } passos[] = {
      {"the first item of a header never totalled", [&] { insere(segunda, "2, 5, 10, 1, 0.5, 9.5, 0, 'N'"); }},
      {"the first item of a header copied with its totals", [&] { insere(copiada, "1, 10, 10, 0, 0, 10, 0, 'N'"); }},
      {"its second item", [&] { insere(copiada, "2, 4, 8, 0, 0, 8, 0, 'N'"); }},
      {"an item", [&] { insere(primeira, "1.5, 4, 6, 0.25, 0, 5.75, 0, 'N'"); }},
      {"an item with missing values", [&] { insere(primeira, "1, 3, 3, null, null, 3, null, null"); }},
      {"a promotional item", [&] { insere(primeira, "3, 2, 6, 0, 0.3, 6.3, 6, 'N'"); }},
      {"a cancelled item", [&] { insere(primeira, "1, 7.77, 7.77, 0, 0, 7.77, 0, 'S'"); }},
      {"a quantity changed", [&] { Executa("update ITENS_SDA set ISA_QTDE = 4, ISA_TOTAL = 12, ISA_LIQUIDO = 11.75 "
                                           "where SDA_NUMERO = " + std::to_string(primeira) + " and ISA_QTDE = 1.5"); }},
      {"an item cancelled", [&] { Executa("update ITENS_SDA set ISA_CANCELADO = 'S' where SDA_NUMERO = " +
                                          std::to_string(primeira) + " and ISA_PROMOCIONAL = 6"); }},
      {"an item moved to the other sale", [&] { Executa("update ITENS_SDA set SDA_NUMERO = " + std::to_string(segunda) +
                                                        " where SDA_NUMERO = " + std::to_string(primeira) +
                                                        " and ISA_PRECO = 3"); }},
      {"an item removed", [&] { Executa("delete from ITENS_SDA where SDA_NUMERO = " + std::to_string(primeira) +
                                        " and ISA_CANCELADO = 'S' and ISA_PRECO = 7.77"); }},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.nome);
    p.faz();
    for (int venda : {primeira, segunda, copiada}) {
      venda_ = venda;
      // A copied header holds its totals until its first item comes.
      if (Valor("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)) == "0") continue;
      const std::string mantidos = Texto(totais);
      Executa("execute procedure ATUALIZA_TOTAIS_SDA(" + std::to_string(venda) + ")");
      EXPECT_EQ(mantidos, Texto(totais)) << "sale " << venda;
    }
  }
  venda_ = primeira;
  EXPECT_EQ(Texto(totais), "4.0000/12.0000/0.2500/0.0000/11.7500/0.0000/6.3000");
  venda_ = segunda;
  EXPECT_EQ(Texto(totais), "3.0000/13.0000/1.0000/0.5000/12.5000/0.0000/0.0000");
  venda_ = copiada;
  EXPECT_EQ(Texto(totais), "3.0000/18.0000/0.0000/0.0000/18.0000/0.0000/0.0000");
}

}  // namespace
}  // namespace saletest
