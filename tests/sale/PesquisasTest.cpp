// The look-up screens on the demo store: payment forms by status, customers by name and fantasy name,
// users, typed texts bound as they are; what their OK answers, and their callers (F9, the login).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TfLogin.h"
#include "platform/vcl/Testing.h"
#include "sale/ApoioPesquisas.h"
#include "sale/TfPesquisas.h"
#include "sale/TfPesquisas2.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

using namespace platform::vcl;

// Runs the two look-up screens and their callers against rows added once for the whole suite. A
// test sets sTabela where the caller doesn't, queues a handler for the next modal screen, then
// makes the call that opens it. The handler types, searches and closes from inside that call,
// storing what it saw in the test's locals, and the checks follow once the call returns. Answers
// must therefore be queued before the action that needs them.
class PesquisasTest : public TelaTeste {
 protected:
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    // Statuses S, N and X share the text PRESENTE, so a search for it differs only by the status
    // filter. The X row fits neither single status and shows up only under the third choice.
    Executa("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_SITUACAO) values (20, 'VALE PRESENTE LOJA', 'S')");
    Executa("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_SITUACAO) values (21, 'CARTÃO PRESENTE', 'N')");
    Executa("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_SITUACAO) values (22, 'APRESENTE-SE', 'X')");
    Executa("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_SITUACAO) values (23, 'CREDITO D''AGUA', 'A')");
    // DOURADO is in the fantasy name of customer 30 and in the name of customer 31, so the same
    // text must give a different customer for each search option. Customer 31 also has status I,
    // which does not keep it out of the results.
    Executa("insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_FANTASIA, MUN_CODIGO, CLI_SITUACAO) "
            "values (30, 'PADARIA PAO QUENTE LTDA', 'PAO DOURADO', 2304400, 'A')");
    Executa("insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_FANTASIA, MUN_CODIGO, CLI_SITUACAO) "
            "values (31, 'MARIA D''AJUDA DOURADO', '', 2304400, 'I')");
  }

  // The rows of a look-up grid: the cells of one column.
  static std::vector<std::string> Coluna(TDBGrid& grade, int coluna) {
    std::vector<std::string> r;
    // Cells are kept in grid order, so comparing the result with a list checks the sorting as well
    // as the rows found.
    for (int i = 0; i < grade.RowCount(); ++i) r.push_back(grade.Cell(i, coluna));
    return r;
  }
  // Types into the text field of a look-up and presses Enter, as the operator does.
  static void Busca(TForm& form, TEdit& texto, const std::string& digitado) {
    texto.SetFocus();
    // A second search on the same screen would otherwise be added to the first text: "R" typed
    // after "D'AGUA" would look for "D'AGUAR".
    texto.Clear();
    test::TypeText(form, digitado);
    test::PressKey(form, VK_RETURN);
  }
};

struct CasoForma {
  int situacao;
  std::vector<std::string> codigos;
};

TEST_F(PesquisasTest, PaymentFormsAreFoundByATextInsideTheirDescriptionByStatus) {
  p_->sTabela = "fpga";
  a_->loj_perfil87 = "2";
  // The third choice lists all three rows by description, not by code: APRESENTE-SE (22), CARTÃO
  // PRESENTE (21), VALE PRESENTE LOJA (20).
  for (const CasoForma& caso : {CasoForma{0, {"20"}}, CasoForma{1, {"21"}}, CasoForma{2, {"22", "21", "20"}}}) {
    SCOPED_TRACE(caso.situacao);
    std::vector<std::string> codigos;
    std::string tipo, rodape;
    test::AnswerNextModal([&](TForm& form) {
      auto& t = dynamic_cast<sale::TfPesquisas&>(form);
      EXPECT_EQ(t.plDescricao->Caption(), "FORMAS DE PAG.");
      EXPECT_EQ(t.plRodape->Caption(), "[ F6-Tipo de Busca | F10 - Buscar por | F12 - Texto ]");
      // Whatever type F6 shows, the text is looked for inside the description.
      test::PressKey(form, VK_F6);
      tipo = t.cbTipoBusca->Text();
      t.cbSituacao->SetItemIndex(caso.situacao);
      Busca(form, *t.edtTexto, "presente");
      codigos = Coluna(*t.dbgPesquisas, 0);
      // Read after the search, because the footer then drops its F6 hint and shows the number of
      // records instead.
      rodape = t.plRodape->Caption();
      test::PressKey(form, VK_RETURN);
    });
    int codigo = 0;
    std::string descricao;
    ASSERT_TRUE(sale::TfPesquisas::Pesquisa(codigo, descricao));
    EXPECT_EQ(tipo, "Exata");
    EXPECT_EQ(codigos, caso.codigos);
    // The handler never moves in the grid, so the second Enter accepts the first row listed.
    EXPECT_EQ(std::to_string(codigo), caso.codigos.front());
    EXPECT_EQ(descricao, Valor("select FPG_DESCRICAO from FORMASPAG where FPG_CODIGO = " + caso.codigos.front()));
    EXPECT_EQ(rodape, "[ F10 - Buscar por | F12 - Texto ]  [ No. Registros Encontrados : " +
                          std::to_string(caso.codigos.size()) + " ]");
  }
}

TEST_F(PesquisasTest, PaymentFormsSearchAnApostropheAsItselfAndOkBeforeASearchAnswersFalse) {
  p_->sTabela = "FPGA";
  std::vector<std::string> codigos;
  TColor par = 0;
  test::AnswerNextModal([&](TForm& form) {
    auto& t = dynamic_cast<sale::TfPesquisas&>(form);
    t.cbSituacao->SetItemIndex(2);
    Busca(form, *t.edtTexto, "D'AGUA");
    codigos = Coluna(*t.dbgPesquisas, 0);
    // A text found in several descriptions, since the colour check below needs a second row to
    // draw.
    Busca(form, *t.edtTexto, "R");
    par = t.dbgPesquisas->DrawnCell(1, 1).Brush;
    t.btnCancelar->Click();
  });
  // Values no search here would give. They pass through both the cancelled call and the OK without
  // a search, and must come out of both unchanged.
  int codigo = 7;
  std::string descricao = "antes";
  EXPECT_FALSE(sale::TfPesquisas::Pesquisa(codigo, descricao));
  EXPECT_EQ(codigos, std::vector<std::string>{"23"});
  EXPECT_EQ(par, sale::kCorLinhaParAzul);

  // Enter on the empty text is the OK of a screen that searched nothing.
  std::string aviso;
  test::AnswerNextModal([&](TForm& form) {
    auto& t = dynamic_cast<sale::TfPesquisas&>(form);
    EXPECT_TRUE(t.btnOk->Enabled());
    t.edtTexto->SetFocus();
    test::PressKey(form, VK_RETURN);
  });
  EXPECT_FALSE(sale::TfPesquisas::Pesquisa(codigo, descricao));
  EXPECT_EQ(codigo, 7);
  EXPECT_EQ(descricao, "antes");
}

struct CasoCadastro {
  const char* tabela;
  int opcao;
  const char* texto;
  std::vector<std::string> codigos;  // empty: "Busca sem resultados!!!"
};

TEST_F(PesquisasTest, CustomersAndUsersAreFoundByTheirTextAndTheTableNameIsExact) {
  // Codes are listed in the order the grid must show them. The last two rows differ from the
  // working table names only by a capital or an accent and must find nothing, whereas the payment
  // forms screen accepts both "fpga" and "FPGA".
  for (const CasoCadastro& caso : std::vector<CasoCadastro>{
           {"Clientes", 0, "alencar", {"2"}},
           {"Clientes", 0, "dourado", {"31"}},
           {"Clientes", 1, "dourado", {"30"}},
           {"Clientes", 0, "d'ajuda", {"31"}},
           {"Clientes", 0, "SERTÃO", {"4"}},
           {"Usuários", 1, "i", {"2", "3", "4", "1"}},
           {"clientes", 0, "alencar", {}},
           {"Usuarios", 0, "i", {}}}) {
    SCOPED_TRACE(std::string(caso.tabela) + " " + caso.texto);
    p_->sTabela = caso.tabela;
    std::vector<std::string> codigos;
    std::string aviso, painel;
    bool ok = false;
    test::AnswerNextModal([&](TForm& form) {
      auto& t = dynamic_cast<sale::TfPesquisas2&>(form);
      painel = t.plDescricao->Caption();
      t.cbOpcao->SetItemIndex(caso.opcao);
      // Queued before the search because the message appears while Enter is still being handled.
      if (caso.codigos.empty()) RespondeMensagem(&aviso);
      Busca(form, *t.edtTexto, caso.texto);
      EXPECT_EQ(t.sResposta, "S");
      codigos = Coluna(*t.dbgPesquisas, 0);
      ok = t.btnOk->Enabled();
      if (caso.codigos.empty()) {
        // With no row to choose OK would be refused, so the screen is left by Escape.
        test::PressKey(form, VK_ESCAPE);
      } else {
        test::PressKey(form, VK_RETURN);
      }
    });
    int codigo = -1;
    std::string nome = "antes";
    bool escolheu = sale::TfPesquisas2::Pesquisa(codigo, nome);
    EXPECT_EQ(painel, caso.tabela);
    // OK stays enabled even after an empty result; the refusal comes only when the screen closes.
    EXPECT_TRUE(ok);
    if (caso.codigos.empty()) {
      EXPECT_FALSE(escolheu);
      EXPECT_EQ(aviso, "Busca sem resultados!!!");
      EXPECT_EQ(codigo, -1);
      continue;
    }
    ASSERT_TRUE(escolheu);
    EXPECT_EQ(codigos, caso.codigos);
    EXPECT_EQ(std::to_string(codigo), caso.codigos.front());
    bool clientes = std::string(caso.tabela) == "Clientes";
    // The name returned is CLI_NOME even when the fantasy name was searched: "dourado" with option
    // 1 gives PADARIA PAO QUENTE LTDA, not PAO DOURADO.
    EXPECT_EQ(nome, Valor(clientes ? "select CLI_NOME from CLIENTES where CLI_CODIGO = " + caso.codigos.front()
                                   : "select USU_APELIDO from USUARIOS where USU_CODIGO = " + caso.codigos.front()));
  }
}

TEST_F(PesquisasTest, CustomerSearchRefusesOkWithoutAChosenRow) {
  p_->sTabela = "Clientes";
  // Shown without a modal loop, so the test can call the close check itself and repeat it on the
  // same screen.
  sale::TfPesquisas2 t(nullptr);
  t.Show();
  std::vector<std::string> avisos;
  auto fecha = [&] {
    bool pode = true;
    std::string aviso;
    // Each refusal shows a message box, so its answer has to be waiting before the close check
    // runs.
    RespondeMensagem(&aviso);
    t.FormCloseQuery(pode);
    EXPECT_FALSE(pode);
    avisos.push_back(aviso);
  };
  // Enter on the empty text is OK, refused while nothing was searched.
  t.edtTexto->SetFocus();
  test::PressKey(t, VK_RETURN);
  // The result stays mrOk through the three refusals below, until the test sets mrCancel.
  EXPECT_EQ(t.ModalResult(), mrOk);
  fecha();
  // The refusal names the option selected at that moment, so the message changes from NOME to
  // FANTASIA without a new search.
  t.cbOpcao->SetItemIndex(1);
  fecha();
  // A search that found nothing leaves nothing to choose.
  std::string semResultado;
  RespondeMensagem(&semResultado);
  Busca(t, *t.edtTexto, "NINGUEM COM ESTE NOME");
  fecha();
  EXPECT_EQ(semResultado, "Busca sem resultados!!!");
  EXPECT_EQ(avisos, (std::vector<std::string>{"NOME não Selecionado", "FANTASIA não Selecionado", "FANTASIA não Selecionado"}));
  // Cancelling is never refused.
  t.SetModalResult(mrCancel);
  bool pode = true;
  t.FormCloseQuery(pode);
  EXPECT_TRUE(pode);
}

TEST_F(PesquisasTest, F9ByNamePutsTheChosenCustomerOnThePendingSale) {
  auto escolhe = [](const char* texto) {
    test::AnswerNextModal([texto](TForm& form) {
      auto& t = dynamic_cast<sale::TfPesquisas2&>(form);
      Busca(form, *t.edtTexto, texto);
      test::PressKey(form, VK_RETURN);
    });
  };
  // The sale starts with customer 1, so the customer code in the database shows whether F9 changed
  // it.
  int venda = NovaVenda();
  std::string onde = " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  RespondeEntrada("1");
  escolhe("ALENCAR");
  std::string pergunta;
  // Answer 7 declines and leaves customer 1 on the sale; answer 6 in the next round accepts and
  // writes customer 2.
  RespondeDialogo(7, &pergunta);
  Tecla(VK_F9);
  EXPECT_EQ(pergunta, "Insere Cliente na Venda ?");
  EXPECT_EQ(Valor("select CLI_CODIGO" + onde), "1");
  RespondeEntrada("1");
  escolhe("ALENCAR");
  RespondeDialogo(6);
  Tecla(VK_F9);
  // Read from the database rather than the open dataset, which proves the change was saved.
  EXPECT_EQ(Valor("select CLI_CODIGO" + onde), "2");
  EXPECT_EQ(p_->sTabela, "Clientes");
  // The consumer chosen changes nothing; without a pending sale nothing is asked.
  RespondeEntrada("1");
  escolhe("CONSUMIDOR");
  Tecla(VK_F9);
  EXPECT_EQ(Valor("select CLI_CODIGO" + onde), "2");
  // Closing the dataset is enough for F9 to treat the sale as not pending; its row in the database
  // is not touched.
  v_->cdsSaia.Close();
  RespondeEntrada("1");
  escolhe("ALENCAR");
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "VENDA deve está pendente!");
}

TEST_F(PesquisasTest, TheLoginsUserSearchFillsTheUserCode) {
  foundation::TfLogin login(nullptr);
  login.Show();
  test::AnswerNextModal([](TForm& form) {
    auto& t = dynamic_cast<sale::TfPesquisas2&>(form);
    // The test never sets sTabela, so this caption shows that the login's click picked the users
    // table itself.
    EXPECT_EQ(t.plDescricao->Caption(), "Usuários");
    Busca(form, *t.edtTexto, "CICERO");
    test::PressKey(form, VK_RETURN);
  });
  login.imgPesqUsuaClick();
  EXPECT_EQ(login.edtCodigoUsu->Text(), "3");
  EXPECT_EQ(login.edtUsuario->Text(), "CICERO");
}

}  // namespace
}  // namespace saletest
