// Edits of the sale in hand typed on the sale screen of the demo store: an item deleted after a
// supervisor's release, the sale read again, its customer, observation, rounding repair, salesperson and
// price table, the extra discount and the promotional total shown, and the items grid's colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Testing.h"
#include "sale/EdicoesVenda.h"
#include "sale/TfObsVendas.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// Every test starts with product P1 and a new sale without items, whose number stays in venda_.
// The helpers write to the tables by direct SQL behind the screen's back, so a test calls Reabre
// before it expects the open datasets to hold the change.
class EdicoesVendaTest : public TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    Produto("P1");
    venda_ = NovaVenda();
  }
  // Item rows 1 to n of the sale at 10.00 each, written to the table, the sale reopened.
  void Itens(int n, const std::string& extra = "") {
    // ISA_ITEM counts from 1 within the sale, while ISA_NUMERO comes from a generator. Itens(3)
    // therefore gives items 1, 2 and 3 with a net value of 30.00 in all.
    for (int i = 1; i <= n; ++i)
      Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
              "NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" +
              std::to_string(venda_) + ", gen_id(GEN_NUMEROISA, 1), 'P1', 1, 10, 10, 10, 5102, 0, " + std::to_string(i) +
              ")");
    // The text is the body of a SET clause and reaches every row of the sale: "ISA_CANCELADO =
    // 'S'" cancels all of them, not just the last.
    if (!extra.empty()) Executa("update ITENS_SDA set " + extra + " where SDA_NUMERO = " + std::to_string(venda_));
    Reabre();
  }
  void Reabre() { uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda_), "SDA_NUMERO", "I"); }
  std::string Cabecalho(const std::string& coluna) {
    return Valor("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_));
  }
  // Item numbers read from the table in ascending order, joined by blanks. The rows left after a
  // deletion keep their numbers, so removing item 2 of three gives "1 3".
  std::string Numeros() {
    return Valor("select list(ISA_ITEM, ' ') from (select ISA_ITEM from ITENS_SDA where SDA_NUMERO = " +
                 std::to_string(venda_) + " order by ISA_ITEM)");
  }

  int venda_ = 0;
};

TEST_F(EdicoesVendaTest, AnItemIsDeletedOnlyAfterTheSupervisorsRelease) {
  Itens(3);
  ASSERT_TRUE(v_->cdsItsa.Locate("ISA_ITEM", data::Variant(int64_t{3})));
  // The box proposes the row the grid is on.
  std::string proposto;
  // Queued before Digita, because the box opens while the code is being handled. The proposed text
  // has to be read before SetText replaces it.
  test::AnswerNextModal([&proposto](TForm& form) {
    proposto = test::Find<TEdit>(form, "Value").Text();
    test::Find<TEdit>(form, "Value").SetText("2");
    test::Find<TButton>(form, "OK").Click();
  });
  // The password box comes after the item box, so its answer is queued second. An empty one gives
  // no release, and all three rows must still be there.
  RespondeSenha("");
  Digita("13*");
  EXPECT_EQ(proposto, "3");
  EXPECT_EQ(Linha(), "Operação não confirmada");
  EXPECT_EQ(Numeros(), "1 2 3");

  RespondeEntrada("2");
  RespondeSenha("1");
  Digita("13*");
  EXPECT_EQ(Linha(), "ITEM excluído com sucesso");
  EXPECT_EQ(Numeros(), "1 3");
  // Two items of 10.00 remain. The total is checked in the table and again in the open dataset,
  // since either could be left at 30.
  EXPECT_EQ(Dinheiro("select SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda_)), 20);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_TOTAL").AsInteger(), 20);
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

TEST_F(EdicoesVendaTest, DeletionAnswersBadNumbersAndASubtotalledSale) {
  Itens(2, "ISA_CANCELADO = 'S'");
  struct Caso {
    const char* resposta;
    const char* linha;
  };
  // All four answers are refused at the item box, so no password is queued for them.
  for (const Caso& c : {Caso{nullptr, "Nenhum Item informado"}, Caso{"abc", "ITEM inválido ou Negativo!"},
                        Caso{"-1", "ITEM inválido ou Negativo!"}, Caso{"9", "Item não localizado."}}) {
    SCOPED_TRACE(c.linha);
    RespondeEntrada(c.resposta);
    Digita("13*");
    EXPECT_EQ(Linha(), c.linha);
  }
  // A cancelled row goes too: only its number and the release count.
  RespondeEntrada("1");
  RespondeSenha("1");
  Digita("13*");
  EXPECT_EQ(Numeros(), "2");

  // A payment row is what makes the sale count as subtotalled here. No answer is queued for the
  // next 13*, as the refusal is expected before the item box opens.
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORPAGO) values (" +
          std::to_string(venda_) + ", 1, 1, 1, 10)");
  Reabre();
  Digita("13*");
  EXPECT_EQ(Linha(), "Venda já foi SubTotalizada");
  EXPECT_EQ(Numeros(), "2");
}

TEST_F(EdicoesVendaTest, PriceTableTakesZeroToTwelve) {
  struct Caso {
    const char* resposta;
    const char* linha;
    const char* tabela;
  };
  // The cases share one sale and depend on their order: the three refused answers expect "12"
  // because the second case stored it.
  for (const Caso& c : {Caso{"0", "", "0"}, Caso{"12", "", "12"}, Caso{"13", "Tabela Inválida!", "12"},
                        Caso{"-1", "Tabela Inválida!", "12"}, Caso{"x", "Tabela Inválida!", "12"}}) {
    SCOPED_TRACE(c.resposta);
    // Cleared so that a message left by the previous case cannot satisfy the check of this one.
    tela_->LbMensagens->SetCaption("");
    RespondeEntrada(c.resposta);
    Digita("32*");
    if (*c.linha != 0) {
      EXPECT_EQ(Linha(), c.linha);
    }
    EXPECT_EQ(Cabecalho("SDA_PRECO"), c.tabela);
  }
  // Without an answer the table stays at the last accepted value.
  RespondeEntrada(nullptr);
  Digita("32*");
  EXPECT_EQ(Cabecalho("SDA_PRECO"), "12");
}

TEST_F(EdicoesVendaTest, SalespersonMustBeAnEmployee) {
  // An unknown number and a text that is no number get the same message.
  for (const char* codigo : {"99", "dois"}) {
    RespondeEntrada(codigo);
    Digita("31*");
    EXPECT_EQ(Linha(), "VENDEDOR não Cadastrado!");
  }
  RespondeEntrada("2");
  Digita("31*");
  EXPECT_EQ(Cabecalho("FUN_CODIGO"), "2");
}

TEST_F(EdicoesVendaTest, CustomerIsAskedWhileSellingAndZeroOtherwise) {
  uf::lEmissaoNfce = true;
  RespondeEntrada(nullptr);
  Digita("17*");
  EXPECT_EQ(Linha(), "Nenhum cliente informado");
  RespondeEntrada("2");
  Digita("17*");
  EXPECT_EQ(Cabecalho("CLI_CODIGO"), "2");
  // A CF-e terminal in payment asks nothing: no customer 0.
  uf::lEmissaoNfce = false;
  // The payment state is written to the table, so the sale has to be reopened before 17* can see
  // it. Nothing is queued for the box this time, and customer 2 must survive the refusal.
  Executa("update SAIDAS_APOIO set SDA_SUBTOTALIZOU = 'S' where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("17*");
  EXPECT_EQ(Linha(), "Cliente não cadastrado");
  EXPECT_EQ(Cabecalho("CLI_CODIGO"), "2");
}

TEST_F(EdicoesVendaTest, ObservationIsWrittenInUpperCaseAndEscapeKeepsIt) {
  Itens(1);
  test::AnswerNextModal([](TForm& form) {
    test::Activate(form);
    EXPECT_EQ(form.ActiveControl()->Name(), "edtObs");
    test::TypeText(form, "entregar a tarde");
    test::PressKey(form, VK_RETURN);
  });
  Digita("18*");
  EXPECT_EQ(Cabecalho("SDA_OBS"), "ENTREGAR A TARDE");
  // The second edit types more text and leaves with Escape. The table, the open dataset and its
  // state are all checked, so an edit left pending in memory would be noticed too.
  test::AnswerNextModal([](TForm& form) {
    test::Activate(form);
    test::TypeText(form, " e cedo");
    test::PressKey(form, VK_ESCAPE);
  });
  Digita("18*");
  EXPECT_EQ(Cabecalho("SDA_OBS"), "ENTREGAR A TARDE");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_OBS").AsString(), "ENTREGAR A TARDE");
  EXPECT_EQ(v_->cdsSaia.State(), data::TDataSetState::dsBrowse);
}

TEST_F(EdicoesVendaTest, ReloadAndRepairOfThePendingSale) {
  // The stored total is the exact product, 2 x 2.005 = 4.01. After the repair 4.02 is expected,
  // which is the price rounded to 2.01 first and then multiplied by 2.
  Itens(1, "ISA_PRECO = 2.005, ISA_QTDE = 2, ISA_TOTAL = 4.01, ISA_LIQUIDO = 4.01");
  Executa("update SAIDAS_APOIO set SDA_OBS = 'LIDA' where SDA_NUMERO = " + std::to_string(venda_));
  Digita("14*");
  EXPECT_EQ(Linha(), "Cupom Atualizado com Sucesso");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_OBS").AsString(), "LIDA");
  Digita("29*");
  EXPECT_EQ(Linha(), "Ajuste efetuado com sucesso.");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_TOTAL").AsCurrency(), platform::rtl::Currency::FromDouble(4.02));
  // 29* works on a pending sale only, so the same code is tried again on one with SIT_CODIGO 2.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("29*");
  EXPECT_EQ(Linha(), "CUPOM deve está pendente");
  // With the sale's dataset closed there is no sale in hand for 14* to read again.
  v_->cdsSaia.Close();
  Digita("14*");
  EXPECT_EQ(Linha(), "Nenhum Cupom Selecionado");
}

TEST_F(EdicoesVendaTest, ExtraDiscountAndPromotionalTotalAreShown) {
  Itens(3);
  Digita("54*");
  EXPECT_EQ(Linha(), "Valor do Desconto: 0,00   Valor Líquido: 30,00");
  // The discount is taken from the total of the three items: 30.00 - 2.50 = 27.50.
  Executa("update SAIDAS_APOIO set SDA_DESCONTOEXTRA = 2.5 where SDA_NUMERO = " + std::to_string(venda_));
  Reabre();
  Digita("54*");
  EXPECT_EQ(Linha(), "Valor do Desconto: 2,50   Valor Líquido: 27,50");

  std::string caixa;
  RespondeMensagem(&caixa);
  Digita("77*");
  EXPECT_EQ(Linha(), "Vlr. Promocional: 0,00");
  EXPECT_EQ(caixa, "Valor Promocional: 0,00");
  // Rows of the promotional model "2" count by their net value, a cancelled one does not.
  Executa("update ITENS_SDA set ISA_MODELOPROMOCIONAL = '2', ISA_LIQUIDO = 9.5 where SDA_NUMERO = " +
          std::to_string(venda_) + " and ISA_ITEM <= 2");
  // Items 1 and 2 carry the model and 9.50 each. Item 2 is cancelled and item 3 has no model, so
  // only the 9.50 of item 1 is left.
  Executa("update ITENS_SDA set ISA_CANCELADO = 'S' where SDA_NUMERO = " + std::to_string(venda_) + " and ISA_ITEM = 2");
  Reabre();
  RespondeMensagem(&caixa);
  Digita("77*");
  EXPECT_EQ(Linha(), "Vlr. Promocional: 9,50");
  EXPECT_EQ(caixa, "Valor Promocional: 9,50");
}

TEST_F(EdicoesVendaTest, TheItemsGridShowsCancelledRowsInRedAndTheCurrentOneOnSilver) {
  Itens(3);
  Executa("update ITENS_SDA set ISA_CANCELADO = 'S' where SDA_NUMERO = " + std::to_string(venda_) + " and ISA_ITEM = 3");
  Reabre();
  // Puts the current record on grid row 0. Row 1 is neither current nor cancelled and serves as
  // the control for both colours, while row 2 holds the cancelled item 3.
  v_->cdsItsa.First();
  TDBGrid& grade = *tela_->dbgItens;
  ASSERT_EQ(grade.RowCount(), 3);
  EXPECT_EQ(grade.DrawnCell(0, 0).Brush, clSilver);
  EXPECT_NE(grade.DrawnCell(1, 0).Brush, clSilver);
  EXPECT_EQ(grade.DrawnCell(2, 0).FontColor, clRed);
  EXPECT_NE(grade.DrawnCell(1, 0).FontColor, clRed);
  EXPECT_EQ(grade.Cell(1, 0), "2");
}

}  // namespace
}  // namespace saletest
