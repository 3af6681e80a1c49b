// The main screen's registry of operation codes and keys, driven through the product field and the
// form's keys as the operator types them; the till's hooks; keys held back while an operation runs.
#include "foundation/OperacoesPrincipal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Testing.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;

// The main screen shown without a database, as before anyone connects.
class OperacoesPrincipalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uf::ResetProgramVariables();
    principal = std::make_unique<TfPrincipal>(nullptr);
    principal->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    principal.reset();
    uf::ResetProgramVariables();
  }
  // Types the text into the product field and presses Enter.
  void Digita(const std::string& texto) {
    principal->edtCodigoPro->SetFocus();
    principal->edtCodigoPro->SetText("");
    test::TypeText(*principal, texto);
    test::PressKey(*principal, VK_RETURN);
  }

  TdmCon con;
  Tdma a;
  std::unique_ptr<TfPrincipal> principal;
  std::vector<std::string> ran;
};

TEST_F(OperacoesPrincipalTest, CodesPrefixesAndTheItemPath) {
  TOperacoesPrincipal& op = principal->Operacoes;
  op.RegistraCodigo("111*", [this] { ran.push_back("login"); });
  op.RegistraCodigo("13*", [this] { ran.push_back("old 13"); });
  op.RegistraCodigo("13*", [this] { ran.push_back("13"); });
  op.RegistraPrefixo("7*", [this](const std::string& t) { ran.push_back("7* " + t); });
  op.RegistraPrefixo("71*", [this](const std::string& t) { ran.push_back("71* " + t); });
  op.RegistraCodigo("71*", [this] { ran.push_back("71 alone"); });

  // Without an item path (no sale yet) a text that is no code only resets the input; a handler that
  // does not reset it leaves the text in the field.
  struct Caso {
    const char* texto;
    std::vector<std::string> esperado;
  } casos[] = {{"111*", {"login"}}, {"13*", {"13"}},   {"71*123", {"71* 71*123"}}, {"71*", {"71 alone"}},
               {"7*9", {"7* 7*9"}}, {"111", {}},       {"1111*", {}},              {"13* ", {}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    ran.clear();
    Digita(c.texto);
    EXPECT_EQ(ran, c.esperado);
    EXPECT_EQ(principal->edtCodigoPro->Text(), c.esperado.empty() ? "" : c.texto);
  }

  // With the item path registered, what is no code goes there, as typed.
  op.RegistraItem([this](const std::string& t) { ran.push_back("item " + t + " " + uf::sCodigoProduto); });
  ran.clear();
  Digita("7891234567895");
  uf::sModeloLeitor = "SERIAL";
  Digita("78-91");
  EXPECT_EQ(ran, (std::vector<std::string>{"item 7891234567895 7891234567895", "item 78-91 7891"}));

  // Enter on an empty field goes to the quantity.
  ran.clear();
  Digita("");
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(principal->edtQtde->Focused());
  EXPECT_EQ(principal->LbMensagens->Caption(), "Quantidade");
}

TEST_F(OperacoesPrincipalTest, KeysRunInOrderAndMayChangeTheKey) {
  TOperacoesPrincipal& op = principal->Operacoes;
  op.RegistraTecla(VK_F4, [this](Word& Key, TShiftState) {
    ran.push_back("F4");
    principal->edtCodigoPro->SetText("12*");
    Key = VK_RETURN;  // the product field takes it as Enter
  });
  op.RegistraTecla(VK_F4, [this](Word&, TShiftState) { ran.push_back("second F4"); });
  op.RegistraTecla(VK_RETURN, [this](Word&, TShiftState) { ran.push_back("Enter"); });
  op.RegistraCodigo("12*", [this] { ran.push_back("12*"); });
  op.RegistraTecla(VK_F2, [this](Word& Key, TShiftState) {
    ran.push_back("F2");
    Key = 0;
  });
  op.RegistraTecla(VK_F2, [this](Word&, TShiftState) { ran.push_back("F2 after swallowing"); });
  op.RegistraTecla(VK_F8, [this](Word&, TShiftState Shift) { ran.push_back(Shift == ssShift ? "shift F8" : "F8"); });

  principal->edtCodigoPro->SetFocus();
  test::PressKey(*principal, VK_F4);
  EXPECT_EQ(ran, (std::vector<std::string>{"F4", "Enter", "12*"}));
  ran.clear();
  test::PressKey(*principal, VK_F2);
  test::PressKey(*principal, VK_F8, ssShift);
  test::PressKey(*principal, VK_F9);
  EXPECT_EQ(ran, (std::vector<std::string>{"F2", "shift F8"}));
}

TEST_F(OperacoesPrincipalTest, TheTillGoesThroughItsHooks) {
  Digita("33*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Controle de caixa não disponível");
  EXPECT_EQ(principal->edtCodigoPro->Text(), "");
  principal->LbMensagens->SetCaption("");
  Digita("44*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Controle de caixa não disponível");
  EXPECT_FALSE(principal->VerificaCaixa("V"));

  principal->Ganchos.AbreCaixa = [this] { ran.push_back("abre"); };
  principal->Ganchos.FechaCaixa = [this] { ran.push_back("fecha"); };
  principal->Ganchos.VerificaCaixa = [this](const std::string& tipo) {
    ran.push_back("verifica " + tipo);
    return tipo == "V";
  };
  Digita("33*");
  Digita("44*");
  EXPECT_TRUE(principal->VerificaCaixa("V"));
  EXPECT_FALSE(principal->VerificaCaixa("A"));
  EXPECT_EQ(ran, (std::vector<std::string>{"abre", "fecha", "verifica V", "verifica A"}));
}

TEST_F(OperacoesPrincipalTest, NoKeyButEscStartsAnythingWhileAnOperationRuns) {
  TOperacoesPrincipal& op = principal->Operacoes;
  op.RegistraTecla(VK_F6, [this](Word&, TShiftState) { ran.push_back("F6"); });
  op.RegistraTecla(VK_ESCAPE, [this](Word&, TShiftState) { ran.push_back("Esc"); });
  op.RegistraCodigo("50*", [this] {
    ran.push_back("50* starts");
    // The operator presses F6 twice and Esc while the operation writes its progress and waits.
    for (Qt::Key key : {Qt::Key_F6, Qt::Key_Escape, Qt::Key_F6})
      QCoreApplication::postEvent(QApplication::focusWidget(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    principal->Mensagens("Aguarde", "Digite uma nova operação: ");
    principal->EscreveRodape("Enviando...");
    Application->ProcessMessages();  // a wait loop that lets Esc in
    ran.push_back("50* ends");
  });
  Digita("50*");
  Application->ProcessMessages();
  EXPECT_EQ(ran, (std::vector<std::string>{"50* starts", "Esc", "50* ends"}));
  EXPECT_EQ(principal->LbMensagens->Caption(), "Aguarde");
  EXPECT_EQ(principal->sbMensagensRodape->PanelText(1), "Enviando...");
  EXPECT_FALSE(principal->EmOperacao());
  test::PressKey(*principal, VK_F6);
  EXPECT_EQ(ran.back(), "F6");
}

// The status line keeps a long message inside itself, wrapped and in a smaller size when needed, at
// the window's width and at a narrower one; a short message keeps the big size.
TEST_F(OperacoesPrincipalTest, TheStatusLineShowsALongMessageWhole) {
  auto* label = static_cast<QLabel*>(principal->LbMensagens->Widget());
  const auto dentro = [label](const char* quando) {
    SCOPED_TRACE(quando);
    const QRect texto = QFontMetrics(label->font()).boundingRect(
        QRect(0, 0, label->contentsRect().width(), 100000), Qt::TextWordWrap, label->text());
    EXPECT_LE(texto.width(), label->contentsRect().width());
    EXPECT_LE(texto.height(), label->contentsRect().height());
    EXPECT_GE(label->font().pointSize(), 12);
  };
  principal->Avisos("Caixa Livre");
  Application->ProcessMessages();
  EXPECT_EQ(label->font().pointSize(), 26);
  principal->Avisos("Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar");
  Application->ProcessMessages();
  ASSERT_GT(QFontMetrics(QFont(label->font().family(), 26, QFont::Bold)).horizontalAdvance(label->text()),
            label->width());
  EXPECT_TRUE(label->wordWrap());
  dentro("na largura da janela");
  principal->SetWidth(700);
  Application->ProcessMessages();
  dentro("numa janela mais estreita");
  principal->Avisos("Caixa Livre");
  Application->ProcessMessages();
  EXPECT_EQ(label->font().pointSize(), 26);
}

// Before any sale, and after the window changes size, the items and payment grids' columns fill
// the grid (the tab's page gets its size after the window).
TEST_F(OperacoesPrincipalTest, TheEmptyGridsColumnsFillTheirGrid) {
  const auto preenche = [](TDBGrid& grade, const char* quando) {
    SCOPED_TRACE(std::string(grade.Name()) + " " + quando);
    int largura = 0;
    for (const TColumn& c : grade.Columns()) largura += c.Width;
    EXPECT_GT(largura, grade.GridClientWidth() - 40);
    EXPECT_LE(largura, grade.GridClientWidth());
  };
  Application->ProcessMessages();
  for (TDBGrid* grade : {principal->dbgItens, principal->dbgFinanceiro}) preenche(*grade, "ao abrir");
  principal->SetWidth(1200);
  Application->ProcessMessages();
  for (TDBGrid* grade : {principal->dbgItens, principal->dbgFinanceiro}) preenche(*grade, "mais larga");
}

}  // namespace
