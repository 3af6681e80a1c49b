// The total discount and surcharge of the sale screen (15*, 40*) through their screens, the
// supervisor's release of a discount above the operator's limit and its audit line, the extra discount
// (55*, 56*) and the recalculation of the sale (28*), typed as the operator does on the demo store.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TfSenha2.h"
#include "platform/vcl/Testing.h"
#include "sale/DescVenda.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using platform::rtl::Currency;

// Drives the discount and surcharge commands of the sale screen from the typed code to the stored
// rows. Item writes rows straight to the table and reopens cdsSaia; a test then registers the
// answers to the coming windows and calls Digita, which sets the command going. Results are read
// from the tables through Cabecalho and Descontos, and from cdsSaia where the screen's own copy
// matters. Answers must be registered before Digita and in the order in which the windows open,
// and a table changed by SQL needs Reabre before the next command.
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

// The helpers all work on the sale in venda_, so a test that needs a fresh sale assigns a new
// number there and the following calls go to it.
class DescontosTelaTest : public TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    Produto("P1");
    Produto("P2");
    venda_ = NovaVenda();
  }
  // An item row of the sale, written to the table: product, total (quantity 1), more columns.
  void Item(const char* produto, const char* total, const std::string& extra = "") {
    // ISA_ITEM continues from the highest one of the sale, 1 for the first row and 2 for the next,
    // which is the order in which Descontos lists them.
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
            "NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" +
            std::to_string(venda_) + ", gen_id(GEN_NUMEROISA, 1), '" + produto + "', 1, " + total + ", " + total + ", " +
            total + ", 5102, 0, (select coalesce(max(ISA_ITEM), 0) + 1 from ITENS_SDA where SDA_NUMERO = " +
            std::to_string(venda_) + "))");
    // gen_id with a step of 0 reads the generator without advancing it, so it still holds the
    // number just given to the inserted row.
    if (!extra.empty())
      Executa("update ITENS_SDA set " + extra + " where ISA_NUMERO = gen_id(GEN_NUMEROISA, 0)");
    Reabre();
  }
  void Reabre() { uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda_), "SDA_NUMERO", "I"); }
  // Reads the table rather than cdsSaia, so it shows what was really written.
  std::string Cabecalho(const std::string& colunas) {
    return Valor("select " + colunas + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_));
  }
  // The inner select fixes the order of the rows before list joins them, with the four decimals of
  // the column: "8.0000 2.0000".
  std::string Descontos() {
    return Valor("select list(ISA_DESCONTO, ' ') from (select ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = " +
                 std::to_string(venda_) + " order by ISA_ITEM)");
  }
  int Logs() { return std::stoi(Valor("select count(*) from LOGS where LOG_NOREGISTRO = " + std::to_string(venda_))); }
  // Sets the profile in the table and in the copy held in memory, so both agree. Any number other
  // than 61 lands in loj_perfil249; call it with 61 or 249 only.
  void Perfil(int perfil, const char* valor) {
    Executa("update or insert into CONFIG_PERFIL_LOJAS (LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL) values (1, " +
            std::to_string(perfil) + ", '" + valor + "') matching (LOJ_CODIGO, PFL_CODIGO)");
    (perfil == 61 ? a_->loj_perfil61 : a_->loj_perfil249) = valor;
  }
  // The logged operator's own limit, in memory.
  void Limite(const char* percentual) {
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_PERCDESCPDV").SetAsCurrency(C(percentual));
    a_->cdsLogin.Post();
  }
  // Answers the discount or surcharge screen: the value typed into its entry field, then Enter on the
  // net value; Esc afterwards for a screen that stays open.
  static void RespondeAjuste(const std::string& valor, std::string* entrada = nullptr, bool sai = false) {
    // The handler runs later, inside Digita, so it copies valor; the string behind entrada must
    // still exist at that time. Set sai when the entry is going to be refused, as the screen then
    // stays open and needs Esc to end.
    test::AnswerNextModal([valor, entrada, sai](TForm& form) {
      test::Activate(form);
      // The field focused on opening shows which entry, amount or percentage, the profile selects.
      TControl* foco = form.ActiveControl();
      if (entrada != nullptr) *entrada = foco != nullptr ? foco->Name() : "";
      test::TypeText(form, valor);
      // Enter goes from field to field, the read-only one of the other entry included.
      for (int i = 0; i < 3 && form.ActiveControl()->Name() != "edtTotalLiquido"; ++i) test::PressKey(form, VK_RETURN);
      EXPECT_EQ(form.ActiveControl()->Name(), "edtTotalLiquido");
      test::PressKey(form, VK_RETURN);
      if (sai) test::PressKey(form, VK_ESCAPE);
    });
  }

  int venda_ = 0;
};

TEST_F(DescontosTelaTest, ADiscountAboveTheLimitIsReleasedForTheWholePercentageAndLogged) {
  // A rule gives 10 % of P2's 20.00: 2.00, 2 % of the 100.00 the sale sells at normal prices.
  Executa("insert into REGRAS_PROMOCOES values (1, 'R1', 'A', CURRENT_DATE, CURRENT_DATE, 1)");
  Executa("insert into REGRAS_PROMOCOESITENS (RPR_NUMERO, RPI_ITEM, RPI_DESCONTO, RPI_COMPARA, RPI_TIPODESCONTO, "
          "PRO_CODIGO) values (1, 1, 10, 1, '2', 'P2')");
  Perfil(61, "2");
  Loga(2);
  Direito(a_->cdsLogin, 2, 199, 'S');
  Limite("5");
  Item("P1", "80.00");
  Item("P2", "20.00");
  std::string entrada, liberacao;
  // The typed 8 % and the 2 % already given by the rule make 10 %, and that sum is what goes to
  // release against the limit of 5 %.
  RespondeAjuste("8", &entrada);
  RespondeSenha("1");
  RespondeMensagem(&liberacao);
  Digita("15*");
  EXPECT_EQ(entrada, "edtPercDesconto");
  EXPECT_EQ(a_->nDesconto, Currency(10));
  EXPECT_EQ(liberacao, "Desconto efetuado com sucesso.");
  EXPECT_EQ(Cabecalho("SDA_DESCONTO || '/' || SDA_PERCDESC || '/' || SDA_LIQUIDO || '/' || SDA_TOTALDESCPROMOCIONAL"),
            "10.0000/10.0000/90.0000/2.0000");
  // The header's 10 % falls on both rows, 8.00 of 80.00 and 2.00 of 20.00; the 2.00 of the rule is
  // part of the 10.00, not added to it.
  EXPECT_EQ(Descontos(), "8.0000 2.0000");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_DESCONTO").AsCurrency(), Currency(10));
  // USU_CODIGO is the supervisor who released, 1, and USU_CODIGL the logged operator, 2. The
  // description keeps the 8,00 as typed, not the 10 % released.
  EXPECT_EQ(Valor("select USU_CODIGO || '/' || USU_CODIGL || '/' || LOG_DESCRICAO || '/' || LOG_VALOR || '/' || "
                  "LOG_DOC || '/' || LOG_OPERACAO from LOGS where LOG_NOREGISTRO = " +
                  std::to_string(venda_)),
            "1/2/VEN-" + std::to_string(venda_) + " LIB. % DESCONTO: 8,00/100.0000/" + std::to_string(venda_) + "/3");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

TEST_F(DescontosTelaTest, ARefusedReleaseLeavesTheSaleAndTheLogAsTheyWere) {
  Perfil(61, "1");
  Limite("5");
  Item("P1", "80.00");
  // 8.00 of 80.00 is 10 %, twice the limit, so the password window opens.
  RespondeAjuste("8");
  RespondeSenha("");
  Digita("15*");
  EXPECT_EQ(Cabecalho("SDA_DESCONTO || '/' || SDA_PERCDESC || '/' || SDA_LIQUIDO"), "0.0000/0.0000/80.0000");
  EXPECT_EQ(Logs(), 0);
  // The header must be out of edit and back at zero as well: a discount left pending in the data
  // set could still be posted by a later command.
  EXPECT_EQ(v_->cdsSaia.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_DESCONTO").AsCurrency(), Currency(0));
}

TEST_F(DescontosTelaTest, ADiscountWithinTheLimitIsLoggedUnderTheOperator) {
  Perfil(61, "1");
  Item("P1", "80.00");
  Item("P2", "20.01");
  RespondeAjuste("3,33");
  RespondeMensagem();
  Digita("15*");
  // 3.33 of 100.01 is 3.3297 %, 3.330 on each row: 2.66 and 0.67, and no cent left over.
  EXPECT_EQ(Descontos(), "2.6600 0.6700");
  // No password was asked for, so the operator stands in both columns.
  EXPECT_EQ(Valor("select USU_CODIGO || '/' || USU_CODIGL from LOGS where LOG_NOREGISTRO = " + std::to_string(venda_)),
            "1/1");
}

TEST_F(DescontosTelaTest, ADiscountEqualToTheGrossIsRefusedAndTheScreenStays) {
  Perfil(61, "1");
  Item("P1", "80.00");
  std::string caixa;
  // The message box opens while this answer is still pressing Enter, so its own answer is taken
  // inside this one; Esc then closes the screen that stayed.
  RespondeAjuste("80", nullptr, true);
  RespondeMensagem(&caixa);
  Digita("15*");
  EXPECT_EQ(caixa, "Percentual de Desconto Inválido.");
  EXPECT_EQ(Cabecalho("SDA_DESCONTO || '/' || SDA_LIQUIDO"), "0.0000/80.0000");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency(), Currency(80));
}

TEST_F(DescontosTelaTest, DiscountAndSurchargeAreRefusedOnRowsThatCarryTheOther) {
  Item("P1", "80.00", "ISA_ACRESCIMO = 1, ISA_LIQUIDO = 81");
  // No window answer is registered here: the refusal has to show on the screen's line before any
  // dialog opens.
  Digita("15*");
  EXPECT_EQ(Linha(), "Venda possui acréscimos nos itens!");
  Executa("update ITENS_SDA set ISA_ACRESCIMO = 0, ISA_DESCONTO = 1, ISA_LIQUIDO = 79 where SDA_NUMERO = " +
          std::to_string(venda_));
  Reabre();
  Digita("40*");
  EXPECT_EQ(Linha(), "Venda já possui descontos/acréscimos nos itens!");
  // A sale of promotional items only has nothing to discount.
  Executa("update ITENS_SDA set ISA_DESCONTO = 0, ISA_LIQUIDO = 80, ISA_PROMOCIONAL = 80 where SDA_NUMERO = " +
          std::to_string(venda_));
  Reabre();
  Digita("15*");
  EXPECT_EQ(Linha(), "Nenhum valor disponível p/ desconto");
}

TEST_F(DescontosTelaTest, SurchargeByAmountAndByPercentage) {
  struct Caso {
    const char* perfil;
    const char* digitado;
    const char* entrada;
    const char* acrescimos;
  };
  // Under "1" the entry is an amount, 3.00 of 100.00, so each row takes 3 %: 2.40 and 0.60. Under
  // "2" it is the percentage itself, and 10 % gives 8.00 and 2.00.
  for (const Caso& c : {Caso{"1", "3", "edtAcrescimo", "2.4000 0.6000"}, Caso{"2", "10", "edtPercAcrescimo", "8.0000 2.0000"}}) {
    SCOPED_TRACE(c.perfil);
    venda_ = NovaVenda();
    Perfil(249, c.perfil);
    Item("P1", "80.00");
    Item("P2", "20.00");
    std::string entrada, caixa;
    RespondeAjuste(c.digitado, &entrada);
    RespondeMensagem(&caixa);
    Digita("40*");
    EXPECT_EQ(entrada, c.entrada);
    EXPECT_EQ(caixa, "Acréscimo efetuado com sucesso.");
    EXPECT_EQ(Valor("select list(ISA_ACRESCIMO, ' ') from (select ISA_ACRESCIMO from ITENS_SDA where SDA_NUMERO = " +
                    std::to_string(venda_) + " order by ISA_ITEM)"),
              c.acrescimos);
  }
  // A surcharge equal to the gross total is refused.
  venda_ = NovaVenda();
  Perfil(249, "1");
  Item("P1", "80.00");
  std::string caixa;
  RespondeAjuste("80", nullptr, true);
  RespondeMensagem(&caixa);
  Digita("40*");
  EXPECT_EQ(caixa, "Percentual de Acréscimo Inválido.");
  // The refused amount must not reach the header in the table either.
  EXPECT_EQ(Dinheiro("select SDA_ACRESCIMO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_)), Currency(0));
}

TEST_F(DescontosTelaTest, EscapeLeavesTheHeaderAsItWas) {
  Perfil(61, "1");
  Item("P1", "80.00");
  // Enter first takes the focus off the entry field, so Esc has to undo a value already entered
  // and not just an unfinished text.
  test::AnswerNextModal([](TForm& form) {
    test::Activate(form);
    test::TypeText(form, "5");
    test::PressKey(form, VK_RETURN);
    test::PressKey(form, VK_ESCAPE);
  });
  Digita("15*");
  EXPECT_EQ(v_->cdsSaia.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_DESCONTO").AsCurrency(), Currency(0));
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency(), Currency(80));
  EXPECT_EQ(Dinheiro("select SDA_DESCONTO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_)), Currency(0));
}

TEST_F(DescontosTelaTest, ExtraDiscountAppliedOnTheBaseCutToCentsThenUndone) {
  Perfil(61, "1");
  // The sale is worth exactly this minimum, which shows that the limit itself is accepted.
  a_->loj_perfil356 = 150;
  Item("P1", "50.00");
  Item("P2", "100.00");
  Executa("update SAIDAS_APOIO set SDA_DESCONTOEXTRA = 5 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("56*");
  EXPECT_EQ(Linha(), "Venda sem desconto extra");  // not in force yet
  Digita("55*");
  EXPECT_EQ(Linha(), "Desconto Extra efetuado com sucesso.");
  // 5.00 of 150.00 is 3.3333 %, cut to 3.33.
  EXPECT_EQ(Cabecalho("SDA_PERCDESC || '/' || SDA_DESCONTO || '/' || SDA_EFETUOUDESCONTOEXTRA"), "3.3300/5.0000/S");
  // 3.33 % of 50.00 is 1.665, rounded to 1.67, and of 100.00 it is 3.33; together they make the
  // 5.00 of the header.
  EXPECT_EQ(Descontos(), "1.6700 3.3300");
  Digita("13*");
  EXPECT_EQ(Linha(), "Desfazer o desconto extra para prosseguir.");
  // The minimum is lifted so that this step tests only the repetition: applying again must replace
  // the discounts, not add to them.
  a_->loj_perfil356 = 0;
  Digita("55*");  // again: the same discounts
  EXPECT_EQ(Linha(), "Desconto Extra efetuado com sucesso.");
  EXPECT_EQ(Descontos(), "1.6700 3.3300");
  // Undoing answers with the same text as applying, so only the header and the rows checked below
  // tell the two apart.
  Digita("56*");
  EXPECT_EQ(Linha(), "Desconto Extra efetuado com sucesso.");
  EXPECT_EQ(Cabecalho("SDA_PERCDESC || '/' || SDA_DESCONTO || '/' || SDA_LIQUIDO || '/' || SDA_EFETUOUDESCONTOEXTRA"),
            "0.0000/0.0000/150.0000/N");
  EXPECT_EQ(Descontos(), "0.0000 0.0000");
}

// Each step leaves a later obstacle in place, which fixes the order of the checks: pending sale,
// extra discount given, minimum value, discounts on the rows, commercial value. At the first 55*
// the 50.00 is also under the minimum and the row carries a discount, yet the missing extra
// discount is what gets reported.
TEST_F(DescontosTelaTest, ExtraDiscountRefusals) {
  a_->loj_perfil356 = 100;
  Item("P1", "50.00", "ISA_DESCONTO = 1, ISA_LIQUIDO = 49");
  Digita("55*");
  EXPECT_EQ(Linha(), "Venda sem desconto extra");
  Executa("update SAIDAS_APOIO set SDA_DESCONTOEXTRA = 5 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("55*");
  EXPECT_EQ(Linha(), "Venda com valor inferior ao permitido para desconto extra");
  a_->loj_perfil356 = 0;
  // The row's own discount would be lost by applying and undoing the extra one.
  Digita("55*");
  EXPECT_EQ(Linha(), "Venda já possui descontos nos itens!");
  EXPECT_EQ(Descontos(), "1.0000");
  Executa("update ITENS_SDA set ISA_DESCONTO = 0, ISA_LIQUIDO = 50, ISA_PROMOCIONAL = 50 where SDA_NUMERO = " +
          std::to_string(venda_));
  Reabre();
  Digita("55*");
  EXPECT_EQ(Linha(), "Nenhum valor disponível p/ desconto");
  // The row is still wholly promotional, so the answer shows that the sale's situation is checked
  // before its commercial value.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("55*");
  EXPECT_EQ(Linha(), "Venda deve está pendente");
  Digita("56*");
  EXPECT_EQ(Linha(), "Venda deve está pendente");
}

TEST_F(DescontosTelaTest, RecalculationKeepsSurchargesAndLeavesCancelledRowsOutOfTheSums) {
  // Total and net value are wrong on purpose. The right ones are 3 x 2.50 = 7.50 and 7.50 - 0.50 +
  // 0.20 = 7.20, with the row's discount and surcharge kept.
  Item("P1", "0", "ISA_PRECO = 2.50, ISA_QTDE = 3, ISA_TOTAL = 1, ISA_DESCONTO = 0.50, ISA_ACRESCIMO = 0.20, "
                   "ISA_LIQUIDO = 1");
  // The cancelled row is itself recalculated, 2 x 4.00 = 8.00, but the header adds up to 7.50
  // without it.
  Item("P2", "4.00", "ISA_CANCELADO = 'S', ISA_QTDE = 2");
  Digita("28*");
  EXPECT_EQ(Linha(), "Cupom Recalculado");
  EXPECT_EQ(Valor("select list(ISA_TOTAL || '/' || ISA_LIQUIDO, ' ') from (select * from ITENS_SDA where SDA_NUMERO = " +
                  std::to_string(venda_) + " order by ISA_ITEM)"),
            "7.5000/7.2000 8.0000/8.0000");
  EXPECT_EQ(Cabecalho("SDA_TOTAL || '/' || SDA_DESCONTO || '/' || SDA_ACRESCIMO || '/' || SDA_LIQUIDO"),
            "7.5000/0.5000/0.2000/7.2000");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency(), C("7.2"));

  // Nothing is recalculated on a sale that is not pending, nor half of it when a write is refused.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("28*");
  EXPECT_EQ(Linha(), "CUPOM deve está pendente");
  // This has to come before the trigger exists: the header already holds 7.50, and the trigger
  // would refuse this update too.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 1 where SDA_NUMERO = " + std::to_string(venda_));
  // Puts the rows back to a wrong total, so that a recalculation written only in part would show
  // as 7.5000 or 8.0000.
  Executa("update ITENS_SDA set ISA_TOTAL = 1 where SDA_NUMERO = " + std::to_string(venda_));
  Executa("create exception E_TESTE 'recusado'");
  Executa("create trigger T_RECUSA for SAIDAS_APOIO before update as begin "
          "if (new.SDA_TOTAL = 7.5) then exception E_TESTE; end");
  Reabre();
  // Swallows the notice to the operator during the failing write. The hook is global, so it is
  // cleared again right after the command.
  foundation::AvisoOperador = [](const std::string&) {};
  Digita("28*");
  foundation::AvisoOperador = nullptr;
  EXPECT_EQ(Linha(), "Cupom não recalculado");
  // Both rows must still hold 1: the refused header write takes the row updates back with it.
  EXPECT_EQ(Valor("select list(ISA_TOTAL, ' ') from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda_)),
            "1.0000 1.0000");
}

}  // namespace
}  // namespace saletest
