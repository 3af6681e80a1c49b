// The message and dialog boxes answered by key and button, as the operator answers them.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Testing.h"

namespace {

using namespace platform::vcl;
using namespace foundation;
using foundation::uFuncoes::MostraDialogo;
using foundation::uFuncoes::MostraMensagem;

TEST(CaixaDialogo, AnswerComesFromTheKeyOrButtonThatCloses) {
  struct Case {
    const char* how;
    int mask;
    int expected;
  } cases[] = {
      {"Enter", 3, 6},       {"Enter", 2, 6},        {"Esc", 3, 2},           {"btnSim", 3, 6},
      {"btnNao", 3, 7},      {"btnFechar", 8, 2},    {"Space on btnNao", 3, 7}, {"Enter on btnNao", 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::string how = c.how;
    test::AnswerNextModal([how](TForm& form) {
      if (how == "Enter") {
        test::PressKey(form, VK_RETURN);
      } else if (how == "Esc") {
        test::PressKey(form, VK_ESCAPE);
      } else if (how == "Space on btnNao") {
        test::Find<TButton>(form, "btnNao").SetFocus();
        test::PressKey(form, VK_SPACE);
      } else if (how == "Enter on btnNao") {
        test::Find<TButton>(form, "btnNao").SetFocus();
        test::PressKey(form, VK_RETURN);
      } else {
        test::Find<TButton>(form, how).Click();
      }
    });
    EXPECT_EQ(MostraDialogo("Confirma?", 3, c.mask, 1), c.expected);
    EXPECT_EQ(FCaixaDialogo->Tag(), c.expected == 6 ? 0 : c.expected == 7 ? 1 : 2);
  }
}

TEST(CaixaDialogo, MaskShowsButtonsAndKindSetsPictureAndCaption) {
  test::AnswerNextModal([](TForm& form) {
    auto& box = static_cast<TFCaixaDialogo&>(form);
    EXPECT_TRUE(box.btnSim->Visible());
    EXPECT_FALSE(box.btnNao->Visible());
    EXPECT_FALSE(box.btnFechar->Visible());
    EXPECT_EQ(box.Caption(), "[ Erro ]");
    EXPECT_TRUE(box.IErro->Visible());
    EXPECT_FALSE(box.IConfirmacao->Visible());
    box.btnSim->Click();
  });
  MostraDialogo("Falhou", 1, 1, 0);
  test::AnswerNextModal([](TForm& form) {
    auto& box = static_cast<TFCaixaDialogo&>(form);
    EXPECT_TRUE(box.btnSim->Visible());
    EXPECT_TRUE(box.btnNao->Visible());
    EXPECT_EQ(box.Caption(), "[ Confirmação ]");
    EXPECT_TRUE(box.IConfirmacao->Visible());
    EXPECT_FALSE(box.IErro->Visible());
    EXPECT_EQ(box.LTexto->Caption(), "Deseja realmente fechar o Lumivendo-e ?");
    box.btnNao->Click();
  });
  EXPECT_EQ(MostraDialogo("Deseja realmente fechar o Lumivendo-e ?", 3, 3, 1), 7);
}

TEST(CaixaMensagem, EscDoesNothingEnterClosesAndKindsKeepTheirPicture) {
  test::AnswerNextModal([](TForm& form) {
    auto& box = static_cast<TFCaixaMensagem&>(form);
    EXPECT_EQ(box.Caption(), "[ Informação ]");
    EXPECT_TRUE(box.IInfo->Visible());
    EXPECT_FALSE(box.IErro->Visible());
    EXPECT_EQ(box.LTexto->Caption(), "linha 1\rlinha 2");
    test::PressKey(form, VK_ESCAPE);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ModalResult(), mrNone);
    test::PressKey(form, VK_RETURN);
  });
  MostraMensagem("linha 1\rlinha 2", 2);

  test::AnswerNextModal([](TForm& form) {
    auto& box = static_cast<TFCaixaMensagem&>(form);
    EXPECT_EQ(box.Caption(), "[ Erro ] ");
    EXPECT_TRUE(box.IErro->Visible());
    EXPECT_FALSE(box.IInfo->Visible());
    box.btnOk->Click();
  });
  MostraMensagem("erro", 1);
  // Another kind keeps the error look of the call before.
  test::AnswerNextModal([](TForm& form) {
    EXPECT_EQ(form.Caption(), "[ Erro ] ");
    test::PressKey(form, VK_RETURN);
  });
  MostraMensagem("outro", 5);
  EXPECT_EQ(test::PendingAnswers(), 0);
}

}  // namespace
