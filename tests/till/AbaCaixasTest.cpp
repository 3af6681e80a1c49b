// The "Caixas" tab of the sale screen's search page: the till rows of a period by user and kind, the
// free user's "Individualiza ?" and the restricted user's own rows, nothing while a sale is open, and
// "21*" re-printing the receipt of the row found.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/till/MovimentosTeste.h"
#include "till/AbaCaixas.h"
#include "till/ApoioCaixa.h"

namespace tilltest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

// The receipt is 48 columns wide: D is its rule and B its blank line.
const std::string D(48, '-');
const std::string B(48, ' ');

// The day of the tab's rows, and the day before.
const char* kDia = "'2031-05-20'";
// The inner quotes belong to the value, as in 'D' or 'S' below: the movement's fields are given as
// SQL literals.
const char* kVespera = "'2031-05-19'";

// The rows are inserted once and shared by the tests of the suite. A test that adds rows must date
// them outside 2031-05-20, or the sets expected by the other searches no longer match.
class AbaCaixasTest : public MovimentosTeste {
 protected:
  static void SetUpTestSuite() {
    // This function hides the base one and GoogleTest calls only this one, so the base setup has
    // to be called by hand, before any row is inserted.
    MovimentosTeste::SetUpTestSuite();
    auto mov = [](int usuario, const char* tipo, const char* tipodoc, const char* data = kDia) {
      return Movimento({.usuario = usuario, .data = data, .tipo = tipo, .tipodoc = tipodoc});
    };
    sangria1_ = mov(1, "'D'", "'S'");
    suprimento1_ = mov(1, "'C'", "'E'");
    recebimento1_ = mov(1, "'C'", "'R'");
    venda1_ = mov(1, "'C'", "'V'");
    recarga1_ = mov(1, "'C'", "'F'");
    sangria2_ = mov(2, "'D'", "'S'");
    recebimento2_ = mov(2, "'C'", "'R'");
    venda3_ = mov(3, "'C'", "'V'");
    // Its number isn't kept: no search may return it. A search that ignored the period would bring
    // it as an extra number and fail the comparison.
    mov(1, "'D'", "'S'", kVespera);
  }

  // The tab's search with that typed user, kind (index of the list) and answer to "Individualiza ?"
  // (none: the question must not come); the numbers found.
  std::set<int> Pesquisa(const std::string& codigo, int tipo, std::optional<int> resposta) {
    till::TAbaCaixas& aba = *till::AbaCaixas();
    tela_->edtDeC->SetDate(rtl::EncodeDate(2031, 5, 20));
    tela_->edtAtec->SetDate(rtl::EncodeDate(2031, 5, 20));
    aba.edtCodigo4->SetText(codigo);
    aba.edtTipoMovimento->SetItemIndex(tipo);
    std::string pergunta;
    // Queued before the click because the question opens inside it.
    if (resposta) RespondeDialogo(*resposta, &pergunta);
    aba.btnPesqDataCx->Click();
    if (resposta) {
      EXPECT_EQ(pergunta, "Individualiza ?");
    }
    std::set<int> achados;
    auto& cds = p_->cdsPesqCaix;
    // An inactive dataset means the search opened nothing; the result is empty and the counter
    // label is not checked.
    if (!cds.Active()) return achados;
    for (cds.First(); !cds.Eof(); cds.Next()) achados.insert(cds.FieldByName("CXA_NUMERO").AsInteger());
    // The numbers are kept in a set, so a row listed twice would make the label exceed the size
    // and fail here. The loop also leaves the cursor at the end, so a test that needs a certain
    // row locates it afterwards.
    EXPECT_EQ(aba.dbtQtdeRegCxa->Caption(), std::to_string(achados.size()));
    return achados;
  }

  // Static because SetUpTestSuite runs without a test object; the digit is the user who owns the
  // row.
  static inline int sangria1_, suprimento1_, recebimento1_, venda1_, recarga1_, sangria2_, recebimento2_, venda3_;
};

enum Tipo { RECEBIMENTOS, VENDAS, SANGRIAS, SUPRIMENTOS, RECARGAS, TODOS };

TEST_F(AbaCaixasTest, TheSearchByUserAndKind) {
  struct Caso {
    int usuario;
    const char* livre;  // USU_LIVRE of the login row
    std::string codigo;
    Tipo tipo;
    std::optional<int> resposta;
    std::set<int> esperados;
  };
  // Built inside the test because the row numbers exist only after SetUpTestSuite; at namespace
  // scope they would still be zero.
  const std::set<int> doUsuario1{sangria1_, suprimento1_, recebimento1_, venda1_, recarga1_};
  const std::set<int> doUsuario2{sangria2_, recebimento2_};
  const Caso casos[] = {
      {1, "S", "", TODOS, 6, doUsuario1},
      {1, "S", "", TODOS, 7, {sangria1_, suprimento1_, recebimento1_, venda1_, recarga1_, sangria2_, recebimento2_, venda3_}},
      {1, "S", "2", TODOS, std::nullopt, doUsuario2},
      {1, "S", "", RECEBIMENTOS, 7, {recebimento1_, recebimento2_}},
      {1, "S", "", VENDAS, 7, {venda1_, venda3_}},
      {1, "S", "", SANGRIAS, 7, {sangria1_, sangria2_}},
      {1, "S", "", SUPRIMENTOS, 7, {suprimento1_}},
      {1, "S", "", RECARGAS, 7, {recarga1_}},
      {1, "S", "2", SANGRIAS, std::nullopt, {sangria2_}},
      {1, "S", "X", TODOS, std::nullopt, {}},
      // A user whose USU_LIVRE is set and not "S" sees only the own rows, whatever is typed; an empty
      // USU_LIVRE is free here.
      {2, "N", "", TODOS, std::nullopt, doUsuario2},
      {2, "N", "1", TODOS, std::nullopt, doUsuario2},
      {1, "X", "2", RECEBIMENTOS, std::nullopt, {recebimento1_}},
      {1, "", "2", TODOS, std::nullopt, doUsuario2},
      {1, "", "", TODOS, 6, doUsuario1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("usuário " + std::to_string(c.usuario) + " livre '" + c.livre + "' código '" + c.codigo + "' tipo " +
                 std::to_string(c.tipo));
    Loga(c.usuario);
    // The flag is changed after the login, on the login row itself, so one user can be tried with
    // several values.
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString(c.livre);
    a_->cdsLogin.Post();
    EXPECT_EQ(Pesquisa(c.codigo, c.tipo, c.resposta), c.esperados);
    if (c.esperados.empty()) {
      EXPECT_EQ(Linha(), "Busca sem resultado");
    }
  }
}

// The till listings and the cash-flow screen free any USU_LIVRE but "N" and empty; the search tab holds
// to the own rows any but "S" and empty.
TEST_F(AbaCaixasTest, EachScreenReadsUsuLivreByItsOwnRule) {
  // "S" and "N" give opposite answers in the two functions, but "X" is both free and restricted,
  // and empty is neither. Neither function can therefore be written as the negation of the other.
  struct Caso {
    const char* livre;
    bool livre_, restritoNaPesquisa;
  } casos[] = {{"S", true, false}, {"X", true, true}, {"N", false, true}, {"", false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.livre);
    Loga(2);
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString(c.livre);
    a_->cdsLogin.Post();
    EXPECT_EQ(till::UsuarioLivre(), c.livre_);
    EXPECT_EQ(till::UsuarioRestritoNaPesquisa(), c.restritoNaPesquisa);
  }
}

TEST_F(AbaCaixasTest, TheUserCodeShowsItsNickname) {
  till::TAbaCaixas& aba = *till::AbaCaixas();
  platform::vcl::Word enter = platform::vcl::VK_RETURN;
  aba.edtCodigo4->SetText("2");
  aba.edtCodigo4KeyDown(enter);
  EXPECT_EQ(aba.edtNome4->Text(), "BEATRIZ");
  aba.edtCodigo4->SetText("");
  aba.edtCodigo4KeyDown(enter);
  EXPECT_EQ(aba.edtNome4->Text(), "");
  for (const char* codigo : {"99", "AB"}) {
    // The nickname is filled in beforehand so that finding it empty proves the handler cleared it.
    // "99" is a number with no user and "AB" is no number; both must end in the same message.
    aba.edtNome4->SetText("BEATRIZ");
    aba.edtCodigo4->SetText(codigo);
    aba.edtCodigo4KeyDown(enter);
    EXPECT_EQ(Linha(), "USUÁRIO não cadastrado.");
    EXPECT_EQ(aba.edtCodigo4->Text(), "");
    EXPECT_EQ(aba.edtNome4->Text(), "");
  }
}

TEST_F(AbaCaixasTest, NothingWhileASaleIsOpen) {
  NovaVenda();
  // No answer is queued: with a sale open the search must stop before asking anything.
  EXPECT_EQ(Pesquisa("", TODOS, std::nullopt), std::set<int>{});
  EXPECT_FALSE(p_->cdsPesqCaix.Active());
  // Closing the sale's dataset is enough to free the search again. Answer 6 then limits the
  // withdrawals to user 1's, leaving out sangria2_.
  v_->cdsSaia.Close();
  EXPECT_EQ(Pesquisa("", SANGRIAS, 6), std::set<int>{sangria1_});
  // The search just found a withdrawal, a kind "21*" does re-print, so the empty output comes from
  // the open sale.
  NovaVenda();
  Digita("21*");
  EXPECT_EQ(Impresso(), "");
}

TEST_F(AbaCaixasTest, TheReprintOfEachKindOfRow) {
  // Answer 7 lists everyone's rows, which the Locate of venda3_, a row of user 3, depends on.
  Pesquisa("", TODOS, 7);
  auto& cds = p_->cdsPesqCaix;
  ASSERT_TRUE(cds.Locate("CXA_NUMERO", platform::data::Variant(int64_t{sangria1_})));
  Digita("21*");
  EXPECT_EQ(Linha(), "Reimpressão Concluída.");
  EXPECT_EQ(Papel("reimpressao-sangria"),
            Linhas({D, "   Comprovante de Retirada do Caixa (SANGRIA)   ", D, std::string("Re-Impressão - Data/Hora: ") + kHoje,
                    D, "Loja: 1 - Mercadinho São João", D, "Número: " + std::to_string(sangria1_),
                    "Data/Hora: 20/05/2031/10:20:30", "Usuário: 1 - SUPERVISOR", D, "Ref. SANGRIA",
                    "a Importância supra de 50,00", D, B, "         ASSINATURA_____________________________", B, B, B,
                    B, B, B}) +
                kCorte);
  std::size_t antes = Impresso().size();

  // A supply is re-printed with its own title, sales and top-ups print nothing.
  ASSERT_TRUE(cds.Locate("CXA_NUMERO", platform::data::Variant(int64_t{suprimento1_})));
  Digita("21*");
  EXPECT_NE(Papel("reimpressao-suprimento").find(" Comprovante de Retirada do Caixa (SUPRIMENTO)  \n"), std::string::npos);
  // Taken after the last receipt, since the output only grows: an unchanged size in the loop means
  // that nothing was printed.
  antes = Impresso().size();
  for (int numero : {venda1_, recarga1_, venda3_}) {
    ASSERT_TRUE(cds.Locate("CXA_NUMERO", platform::data::Variant(int64_t{numero})));
    Digita("21*");
    EXPECT_EQ(Impresso().size(), antes);
  }
  // The command is cleared from the code field even when the row has nothing to print.
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

TEST_F(AbaCaixasTest, TheReprintOfAReceiptRowPrintsItsWholeBatch) {
  // A fresh number from the generator keeps the two rows in a batch of their own.
  int lote = std::stoi(Valor("select gen_id(GEN_LOTEREC, 1) from RDB$DATABASE"));
  int primeiro = 0;
  // One batch paid in two forms, 200 in cash and 40 by cheque. The receipt must list both and
  // total 240,00, while the 15 given as devedor comes out as the amount still to pay.
  for (auto [forma, valor] : {std::pair{1, "200"}, {2, "40"}}) {
    int n = Movimento({.usuario = 1, .forma = forma, .data = "'2031-06-02'", .tipo = "'C'", .tipodoc = "'R'",
                       .historico = "'RECEBIMENTO CLIENTE 3'", .valor = valor, .lote = std::to_string(lote),
                       .cliente = "3", .devedor = "15"});
    // Keeps the first row's number: the receipt carries that one even though the cheque's row is
    // current when it is printed.
    if (primeiro == 0) primeiro = n;
  }
  // The search is done by hand because Pesquisa always sets the period to 20 May.
  tela_->edtDeC->SetDate(rtl::EncodeDate(2031, 6, 2));
  tela_->edtAtec->SetDate(rtl::EncodeDate(2031, 6, 2));
  till::TAbaCaixas& aba = *till::AbaCaixas();
  // With a code typed the question doesn't come, so no answer is queued.
  aba.edtCodigo4->SetText("1");
  aba.edtTipoMovimento->SetItemIndex(RECEBIMENTOS);
  aba.btnPesqDataCx->Click();
  // The cheque's row is the current one: the receipt still lists the whole batch.
  ASSERT_TRUE(p_->cdsPesqCaix.Locate("FPG_CODIGO", platform::data::Variant(int64_t{2})));
  Digita("21*");
  EXPECT_EQ(Linha(), "Impressão Concluída.");
  std::string papel = Papel("reimpressao-recebimento");
  EXPECT_NE(papel.find(D + "\nRe-Impressão - Data/Hora: " + kHoje + "\n" + D + "\n"), std::string::npos) << papel;
  EXPECT_NE(papel.find("Número: " + std::to_string(primeiro) + "\n"), std::string::npos) << papel;
  EXPECT_NE(papel.find("DINHEIRO                                  200,00\n"
                       "CHEQUE                                     40,00\n"
                       "a Importancia de 240,00\n"),
            std::string::npos)
      << papel;
  EXPECT_NE(papel.find("a pagar de R$: 15,00\n"), std::string::npos) << papel;
}

}  // namespace
}  // namespace tilltest
