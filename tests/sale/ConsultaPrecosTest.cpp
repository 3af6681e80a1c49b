// The price look-up on the demo store: the prices the store's promotion profiles make today, the
// searches by description, code, auxiliary code and reference, the stock colours, and F8 ringing up
// the chosen product on the sale screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "platform/vcl/Testing.h"
#include "sale/TfPesquisas3.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

using namespace platform::vcl;
using sale::TfPesquisas3;

// Tests of the look-up window, run either on an instance shown directly or through the modal call
// that returns the chosen code. The products are written once for the suite, while the profile
// rows change from case to case. A modal screen is answered by a handler armed before the key or
// call that opens it, so arming must come first.
class ConsultaPrecosTest : public TelaTeste {
 protected:
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    // The promotion ends today, so this product also shows that the last day counts. Price 1 can
    // be 10 plain, 7 promotional or 10 - 2 = 8 discounted; price 2 has a NULL discount, so its
    // discounted price stays 20.
    Produto("7001", "PRO_DESCRICAO='DOCE DE LEITE PROMO'",
            "PRO_PRECO1=10, PRO_PRECOP1=7, PRO_DESCONTO1=2, PRO_PRECO2=20, PRO_PRECOP2=15, PRO_DESCONTO2=NULL, "
            "EST_DTINIPROMOCAO=CURRENT_DATE - 1, EST_DTFINPROMOCAO=CURRENT_DATE");
    // Same prices as 7001 but starting tomorrow, so any difference between the two comes from the
    // dates alone.
    Produto("7002", "PRO_DESCRICAO='DOCE DE LEITE FORA'",
            "PRO_PRECO1=10, PRO_PRECOP1=7, PRO_DESCONTO1=2, PRO_PRECO2=20, PRO_PRECOP2=15, PRO_DESCONTO2=NULL, "
            "EST_DTINIPROMOCAO=CURRENT_DATE + 1, EST_DTFINPROMOCAO=CURRENT_DATE + 9");
    // Inactive, with an auxiliary code and a reference of its own so that each of those searches
    // can reach it.
    Produto("7003", "PRO_DESCRICAO='SABAO EM BARRA ANTIGO', PRO_SITUACAO='I', PRO_CODIGOBAR='7899990000017', "
                    "PRO_REF='REF-77'",
            "EST_APOIO=5");
    // Active and sharing the word SABAO with 7003: a search for that word that lists only 7004 has
    // left the inactive product out.
    Produto("7004", "PRO_DESCRICAO='SABAO EM PO ZERADO'", "EST_APOIO=0");
  }
  void TearDown() override {
    // Removes both rows while the base fixture is still up, so that the next test does not start
    // with this one's profiles.
    Perfis(nullptr, nullptr);
    TelaTeste::TearDown();
  }

  // Store 1's profiles 108 and 119 (nullptr: no row).
  static void Perfis(const char* p108, const char* p119) {
    // Deleting first gives a nullptr case a true absence of the row, which is not the same as "N":
    // with 108 "S", a missing 119 gives 7,00 and "N" gives 10,00.
    Executa("delete from CONFIG_PERFIL_LOJAS where LOJ_CODIGO = 1 and PFL_CODIGO in (108, 119)");
    for (auto [pfl, valor] : {std::pair{108, p108}, {119, p119}})
      if (valor != nullptr)
        Executa("insert into CONFIG_PERFIL_LOJAS (LOJ_CODIGO, PFL_CODIGO, CPL_PERFIL) values (1, " +
                std::to_string(pfl) + ", '" + valor + "')");
  }

  // The grid's cells of one column.
  static std::vector<std::string> Coluna(TfPesquisas3& t, int coluna) {
    std::vector<std::string> r;
    for (int i = 0; i < t.dbgPesquisas->RowCount(); ++i) r.push_back(t.dbgPesquisas->Cell(i, coluna));
    return r;
  }
  static void Digita(TForm& form, TEdit& campo, const std::string& texto) {
    // The keys are sent to the form, not to the field, so the field must have the focus before the
    // text is typed.
    campo.SetFocus();
    campo.Clear();
    test::TypeText(form, texto);
    test::PressKey(form, VK_RETURN);
  }
};

struct CasoPreco {
  const char* produto;
  const char* p108;
  const char* p119;
  const char* preco1;
  const char* preco2;
};

// One window serves all the cases, so the prices must follow profiles changed after it was opened,
// at each new search.
TEST_F(ConsultaPrecosTest, PricesFollowProfiles108And119InsideAndOutsideThePromotion) {
  TfPesquisas3 t(nullptr);
  t.Show();
  for (const CasoPreco& caso : std::vector<CasoPreco>{
           // Inside the period: the discount, the plain price, or the promotional price.
           {"7001", "S", "S", "8,00", "20,00"},
           {"7001", "D", "S", "8,00", "20,00"},
           {"7001", "S", "N", "10,00", "20,00"},
           {"7001", "O", "S", "7,00", "15,00"},
           {"7001", "N", "S", "7,00", "15,00"},
           {"7001", "S", nullptr, "7,00", "15,00"},
           {"7001", nullptr, nullptr, "7,00", "15,00"},
           // Outside it: the discount only with 108 "N" and 119 "S".
           {"7002", "N", "S", "8,00", "20,00"},
           {"7002", "N", "N", "10,00", "20,00"},
           {"7002", "S", "S", "10,00", "20,00"},
           {"7002", nullptr, nullptr, "10,00", "20,00"}}) {
    SCOPED_TRACE(std::string(caso.produto) + " " + (caso.p108 ? caso.p108 : "-") + "/" + (caso.p119 ? caso.p119 : "-"));
    Perfis(caso.p108, caso.p119);
    t.Busca(TfPesquisas3::TBusca::Codigo, caso.produto);
    // Fatal on failure, because the checks below read the cells of row 0.
    ASSERT_EQ(t.dbgPesquisas->RowCount(), 1);
    EXPECT_EQ(t.dbgPesquisas->Cell(0, 6), caso.preco1);
    EXPECT_EQ(t.dbgPesquisas->Cell(0, 7), caso.preco2);
    EXPECT_EQ(t.dbtPreco1->Caption(), caso.preco1);
  }
}

TEST_F(ConsultaPrecosTest, AnInactiveProductIsFoundByItsCodesButNotByItsDescription) {
  a_->loj_perfil178 = "1";
  std::vector<std::vector<std::string>> achados;
  std::vector<std::string> avisos;
  // Arms the answer to one warning only, so it is called again before each search expected to find
  // nothing.
  auto aviso = [&avisos] {
    test::AnswerNextModal([&avisos](TForm& caixa) {
      avisos.push_back(dynamic_cast<foundation::TFCaixaMensagem&>(caixa).LTexto->Caption());
      dynamic_cast<foundation::TFCaixaMensagem&>(caixa).btnOk->Click();
    });
  };
  std::string atalhos;
  // The whole session runs inside this handler while Pesquisa waits; the results are kept in the
  // outer variables and compared after the window closes.
  test::AnswerNextModal([&](TForm& form) {
    auto& t = dynamic_cast<TfPesquisas3&>(form);
    atalhos = t.lbAtalhos->Caption();
    aviso();
    Digita(form, *t.edtTexto, "sabao em barra");
    achados.push_back(Coluna(t, 0));
    // The lower-case text finds the upper-case description of 7004.
    Digita(form, *t.edtTexto, "sabao");
    achados.push_back(Coluna(t, 0));
    Digita(form, *t.edtCodigoPro, "7003");
    achados.push_back(Coluna(t, 0));
    EXPECT_EQ(t.edtCodigoPro->Text(), "");
    // The input box opened by the key is answered in advance; the same holds for F9 below.
    RespondeEntrada("7899990000017");
    test::PressKey(form, VK_F8);
    achados.push_back(Coluna(t, 0));
    RespondeEntrada("REF-77");
    test::PressKey(form, VK_F9);
    achados.push_back(Coluna(t, 0));
    // F10: the next type of description search.
    test::PressKey(form, VK_F10);
    test::PressKey(form, VK_F10);
    aviso();
    // The same word that listed 7004 before now finds nothing, which shows that F10 changed how
    // the text is matched.
    Digita(form, *t.edtTexto, "sabao");
    achados.push_back(Coluna(t, 0));
    t.btnCancelar->Click();
  });
  // A starting value that no search gives, so that a cancelled look-up is seen to leave the
  // caller's code untouched.
  std::string codigo = "antes";
  EXPECT_FALSE(TfPesquisas3::Pesquisa(codigo));
  EXPECT_EQ(codigo, "antes");
  EXPECT_EQ(atalhos,
            "  Atalhos: F10-Tipo de Busca: Em qualquer lugar | F8-Cód. Auxiliar | F9-Referência | F11-Código | F12 - Descrição ");
  // In order: the two description searches, the code, the auxiliary code, the reference, and the
  // description after F10. The two empty lists match the two warnings.
  EXPECT_EQ(achados, (std::vector<std::vector<std::string>>{{}, {"7004"}, {"7003"}, {"7003"}, {"7003"}, {}}));
  EXPECT_EQ(avisos, (std::vector<std::string>{"Busca sem resultados!!!", "Busca sem resultados!!!"}));
}

TEST_F(ConsultaPrecosTest, ShortTextsAreRefusedAnd98StarCloses) {
  a_->loj_perfil178 = "2";
  std::string aviso, texto, atalhos;
  std::vector<std::string> inicio;
  test::AnswerNextModal([&](TForm& form) {
    auto& t = dynamic_cast<TfPesquisas3&>(form);
    RespondeMensagem(&aviso);
    // Two letters, one below the minimum; the refusal also empties the field.
    Digita(form, *t.edtTexto, "ar");
    texto = t.edtTexto->Text();
    // From the start of the description, as profile 178 "2" sets.
    Digita(form, *t.edtTexto, "arroz tipo 1 1");
    inicio = Coluna(t, 0);
    atalhos = t.lbAtalhos->Caption();
    // Typed as a search text, this closes the window by itself, so the handler clicks no button.
    Digita(form, *t.edtTexto, "98*");
  });
  std::string codigo;
  EXPECT_FALSE(TfPesquisas3::Pesquisa(codigo));
  EXPECT_EQ(aviso, "Digite no mínimo três letras!!!");
  EXPECT_EQ(texto, "");
  EXPECT_EQ(inicio, (std::vector<std::string>{"1002", "1001"}));
  EXPECT_NE(atalhos.find("Tipo de Busca: Apartir do início |"), std::string::npos);

  // OK before any search answers false.
  test::AnswerNextModal([](TForm& form) { dynamic_cast<TfPesquisas3&>(form).btnOk->Click(); });
  EXPECT_FALSE(TfPesquisas3::Pesquisa(codigo));
}

TEST_F(ConsultaPrecosTest, StockAtOrBelowZeroIsDrawnRedAndTheFirstPriceRed) {
  TfPesquisas3 t(nullptr);
  t.Show();
  // Sets the search type directly, so the result does not depend on profile 178.
  t.iTipoBusca = 0;
  t.edtTexto->SetText("SABAO EM PO");
  t.btnPesqBuscaClick();
  ASSERT_EQ(Coluna(t, 0), std::vector<std::string>{"7004"});
  EXPECT_EQ(t.dbgPesquisas->DrawnCell(0, 8).FontColor, clRed);
  EXPECT_EQ(t.dbgPesquisas->DrawnCell(0, 6).FontColor, clRed);
  t.Busca(TfPesquisas3::TBusca::Codigo, "7003");
  EXPECT_EQ(t.dbgPesquisas->Cell(0, 8), "5,000");
  EXPECT_EQ(t.dbgPesquisas->DrawnCell(0, 8).FontColor, clBlue);
  // Every other row on the light colour.
  t.edtTexto->SetText("ARROZ");
  t.btnPesqBuscaClick();
  ASSERT_GE(t.dbgPesquisas->RowCount(), 2);
  // Makes row 0 the current row, so that row 1 is drawn as an ordinary row and not as the selected
  // one.
  t.dbgPesquisas->DataSet()->First();
  EXPECT_EQ(t.dbgPesquisas->DrawnCell(1, 1).Brush, 0xDCDCBAu);
  EXPECT_NE(t.dbgPesquisas->DrawnCell(0, 1).Brush, 0xDCDCBAu);
}

TEST_F(ConsultaPrecosTest, F8RingsUpTheChosenProductOnThePendingSale) {
  int venda = NovaVenda();
  test::AnswerNextModal([](TForm& form) {
    auto& t = dynamic_cast<TfPesquisas3&>(form);
    Digita(form, *t.edtCodigoPro, "1003");
    // The code field is empty again: Enter is OK on the product found.
    test::PressKey(form, VK_RETURN);
  });
  // Returns after the handler above has closed the look-up, so the item can be counted at once.
  Tecla(VK_F8);
  EXPECT_EQ(p_->sTabela, "Produtos");
  EXPECT_EQ(Valor("select count(*) from ITENS_SDA where PRO_CODIGO = '1003' and SDA_NUMERO = " + std::to_string(venda)),
            "1");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");

  // Without a pending sale the product is not rung up.
  v_->cdsSaia.Close();
  std::string aviso;
  test::AnswerNextModal([](TForm& form) {
    auto& t = dynamic_cast<TfPesquisas3&>(form);
    Digita(form, *t.edtCodigoPro, "1003");
    test::PressKey(form, VK_RETURN);
  });
  // Armed after the look-up's handler because the message appears second; answers are used in the
  // order they were armed.
  RespondeMensagem(&aviso);
  Tecla(VK_F8);
  EXPECT_EQ(aviso, "Nenhum registro selecionado ");
  // Counts the product over every sale, so an item put on some other sale would show as well.
  EXPECT_EQ(Valor("select count(*) from ITENS_SDA where PRO_CODIGO = '1003'"), "1");

  // A user whose right 370 is "N" does not open it.
  Direito(a_->cdsLogin, 1, 370, 'N');
  // No answer is armed here, since the refusal must come on the message line without a window
  // opening.
  Tecla(VK_F8);
  EXPECT_EQ(Linha(), "Usuário sem acesso");
}

}  // namespace
}  // namespace saletest
