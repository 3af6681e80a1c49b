// The till listings' queries over the fixture's movements: which rows a selection lists, in which
// order, and the previous balance it carries.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "platform/rtl/DateUtils.h"
#include "tests/till/ListagensTeste.h"
#include "till/ApoioListagens.h"

namespace tilltest {
namespace {

namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

using SelecaoCaixaTest = ListagensTeste;

// Builds a selection on the server's current day. A store or user of nullopt is left open, and an
// empty direction or kind does not narrow the rows.
till::TSelecaoCaixa Selecao(std::optional<int> loja, std::optional<int> usuario, std::string tipo = "",
                            std::string tipoDoc = "") {
  till::TSelecaoCaixa s;
  // The time of day of the bounds never narrows the days.
  s.De = uf::dDataServidor + 0.9;
  // The start stands at 0.9 of the day and the end at 0.1 of the same day. Compared as full
  // date-times the start would lie after the end and the list would be empty, so the rows expected
  // below also show that whole days are compared.
  s.Ate = uf::dDataServidor + 0.1;
  s.Loja = loja;
  s.Usuario = usuario;
  s.Tipo = std::move(tipo);
  s.TipoDoc = std::move(tipoDoc);
  return s;
}

TEST_F(SelecaoCaixaTest, TheSelectionGivesItsRowsAndThePreviousBalanceOfCashAndChequeBeforeTheStart) {
  struct TCaso {
    const char* nome;
    till::TSelecaoCaixa selecao;
    int linhas;
    int soma, saldo;
  };
  // The figures tie together: entries (9 rows, 337) plus sangrias (2, 30) plus the cancellation
  // (1, 20) give the 12 rows and 387 of the first case, exits counting as positive amounts.
  // Widening to the whole store adds one row of 70; widening to every store adds the other store's
  // row of 80 and its balance, 1180 + 500 = 1680.
  const std::vector<TCaso> casos{
      {"one user of one store", Selecao(1, 2), 12, 387, 180},
      {"every user of the store", Selecao(1, std::nullopt), 13, 457, 1180},
      {"every store", Selecao(std::nullopt, std::nullopt), 14, 537, 1680},
      {"the other store", Selecao(2, 2), 1, 80, 500},
      // Direction and kind narrow the rows, never the previous balance.
      {"entries", Selecao(1, 2, "C"), 9, 337, 180},
      {"sangrias", Selecao(1, 2, "", "S"), 2, 30, 180},
      {"cancellations", Selecao(1, 2, "D", "X"), 1, 20, 180},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    rela_->AbreAnalitico(c.selecao);
    Currency soma;
    int linhas = 0;
    // Lower than the key of the first row, so the check in the loop needs no special case. Equal
    // keys pass, as rows may share form, direction and kind.
    std::tuple<int, std::string, std::string> anterior{0, "", ""};
    for (auto& d = rela_->cdsCaix01; !d.Eof(); d.Next()) {
      ++linhas;
      soma += d.FieldByName("CXA_VALORPAGO").AsCurrency();
      std::tuple<int, std::string, std::string> chave{d.FieldByName("FPG_CODIGO").AsInteger(),
                                                      d.FieldByName("CXA_TIPO").AsString(),
                                                      d.FieldByName("CXA_TIPODOC").AsString()};
      EXPECT_LE(anterior, chave) << "ordered by payment form, direction and kind";
      anterior = chave;
    }
    EXPECT_EQ(linhas, c.linhas);
    EXPECT_EQ(soma, Currency(c.soma));
    EXPECT_EQ(rela_->SaldoAnterior(c.selecao), Currency(c.saldo));
  }
}

TEST_F(SelecaoCaixaTest, TheSyntheticRowsSumEachPaymentFormAndDirection) {
  rela_->AbreSintetico(Selecao(1, 2));
  std::vector<std::string> linhas;
  for (auto& d = rela_->cdsCaix03; !d.Eof(); d.Next())
    linhas.push_back(d.FieldByName("FPG_CODIGO").AsString() + " " + d.FieldByName("FPG_DESCRICAO").AsString() + " " +
                     d.FieldByName("CXA_TIPO").AsString() + " " + d.FieldByName("QTD").AsString() + " " +
                     till::listagem::Dinheiro(d.FieldByName("NTOTAL").AsCurrency()));
  // The movements of the first case above, grouped: 210 + 40 + 60 + 15 + 12 = 337 in entries and
  // 45 + 5 = 50 in exits, over 12 rows.
  EXPECT_EQ(linhas, (std::vector<std::string>{"1 DINHEIRO C 5 210,00", "1 DINHEIRO D 2 45,00", "2 CHEQUE C 1 40,00",
                                              "2 CHEQUE D 1 5,00", "3 CARTÃO DE CRÉDITO C 1 60,00",
                                              "4 CARTÃO DE DÉBITO C 1 15,00", "9 BOLETO ANTIGO C 1 12,00"}));
}

TEST_F(SelecaoCaixaTest, AStartAfterTheEndListsNothingAndProfile35SwitchesThePreviousBalance) {
  till::TSelecaoCaixa s = Selecao(1, 2);
  s.De = uf::dDataServidor;
  s.Ate = uf::dDataServidor - 1;
  rela_->AbreAnalitico(s);
  EXPECT_TRUE(rela_->cdsCaix01.IsEmpty());
  rela_->AbreSintetico(s);
  EXPECT_TRUE(rela_->cdsCaix03.IsEmpty());

  // A leftover value that the calculation must overwrite, here with zero because the store's
  // setting is not "S" until the next step.
  uf::nSaldoAnterior = 99;
  rela_->CalculaSaldoAnterior(Selecao(1, 2));
  EXPECT_EQ(uf::nSaldoAnterior, Currency(0));
  a_->loj_saldoanterior = "S";
  rela_->CalculaSaldoAnterior(Selecao(1, 2));
  EXPECT_EQ(uf::nSaldoAnterior, Currency(180));
  // No movement before the start: zero, not an error.
  s = Selecao(1, 2);
  // The global still holds 180 from the call before, so reading zero shows that it was written
  // again.
  s.De = uf::dDataServidor - 400;
  rela_->CalculaSaldoAnterior(s);
  EXPECT_EQ(uf::nSaldoAnterior, Currency(0));
}

}  // namespace
}  // namespace tilltest
