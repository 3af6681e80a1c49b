// The message and dialog boxes answered by key and button, as the operator answers them.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Testing.h"
#include "tests/support/Artifacts.h"

namespace {

using namespace platform::vcl;
using namespace foundation;
using foundation::uFuncoes::MostraDialogo;
using foundation::uFuncoes::MostraMensagem;

// The expected numbers are the usual dialog results: 6 is yes, 7 is no and 2 is cancel. Enter
// gives 6 even when the mask is 2, which leaves btnSim out, and even when btnNao has the focus;
// only Space presses the focused button. Esc and btnFechar both give 2.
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
    // The box object is still there after the call returns, and its Tag repeats the answer as an
    // index: 6 becomes 0, 7 becomes 1 and 2 stays 2.
    EXPECT_EQ(FCaixaDialogo->Tag(), c.expected == 6 ? 0 : c.expected == 7 ? 1 : 2);
  }
}

// The second argument is the kind, 1 for an error and 3 for a confirmation, and the third is the
// button mask: bit 1 shows btnSim and bit 2 shows btnNao, so 3 shows both. The second call also
// proves that the picture and the hidden button of the first one do not linger in the new look.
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
    // The box must still be visible with no modal result after Esc, so it is the Enter below that
    // ends it. If Esc closed the box, these two checks would fail before the key press hid the
    // difference.
    test::PressKey(form, VK_ESCAPE);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ModalResult(), mrNone);
    test::PressKey(form, VK_RETURN);
  });
  MostraMensagem("linha 1\rlinha 2", 2);

  test::AnswerNextModal([](TForm& form) {
    auto& box = static_cast<TFCaixaMensagem&>(form);
    // The error caption ends in a blank and the information caption does not; the comparison is
    // exact, so the blank counts.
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
  // This call has to come right after the error one, because kind 5 sets no caption of its own and
  // shows whatever the last call left.
  MostraMensagem("outro", 5);
  // An answer still waiting would mean that one of the three boxes did not open, and its checks
  // would have been skipped in silence.
  EXPECT_EQ(test::PendingAnswers(), 0);
}

// Texts the boxes are asked to show: long ones, several lines, a word that cannot be broken.
const std::vector<std::string>& TextosLongos() {
  static const std::vector<std::string> textos = {
      "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:23260511222333000181650010000000"
      "011000000019][nRec:231000012345678] - a autorização não foi concedida pela Secretaria da Fazenda",
      "Banco de dados não encontrado:\r/home/caixa/Quenrivosa/Lumivendo/Banco/LUMIVENDO.FDB\rVerifique o "
      "arquivo Endereco.ini (seção [BD], CONEXAO1) e a conexão com o servidor da loja.",
      "Sem comunicação com a SEFAZ. Deseja emitir a NFC-e em CONTINGÊNCIA OFF-LINE? O documento será enviado "
      "depois, quando a conexão voltar, e o DANFE sai com a mensagem de contingência.",
      "Ok"};
  return textos;
}

// The label's text, wrapped as Qt draws it, lies inside the label; the label, the pictures and the
// buttons inside the box; the buttons below the text.
void ConfereCaixa(TForm& caixa, TLabel& texto, const std::string& nome) {
  // The static cast relies on a TLabel being drawn by a QLabel; the font and width measured are
  // those Qt really uses.
  auto* label = static_cast<QLabel*>(texto.Widget());
  // The height of 100000 leaves the text free to grow downwards, so only the label's width makes
  // it wrap. A word too long for the label gives a rectangle wider than the label and fails the
  // width check; too many lines fail the height check.
  const QRect areaTexto = QFontMetrics(label->font()).boundingRect(
      QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text());
  EXPECT_LE(areaTexto.width(), label->width()) << nome;
  EXPECT_LE(areaTexto.height(), label->height()) << nome;
  const QRect dentro(0, 0, caixa.Width(), caixa.Height());
  for (int i = 0; i < caixa.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(caixa.Components(i));
    // Components that are not controls have no place on the form, and hidden buttons may stay
    // where they were designed, so neither is measured.
    if (c == nullptr || !c->Visible()) continue;
    const QRect r(c->Left(), c->Top(), c->Width(), c->Height());
    EXPECT_TRUE(dentro.contains(r)) << nome << ": " << c->Name();
    if (dynamic_cast<TButton*>(c) != nullptr) {
      // Touching is allowed: a button may start exactly where the label ends, but not one pixel
      // higher.
      EXPECT_GE(c->Top(), texto.Top() + texto.Height()) << nome;
    }
  }
  // The picture is saved under the given name, so callers must pass a different one for each box
  // or an earlier picture is overwritten.
  caixa.Widget()->grab().save(QString::fromStdString((testsupport::ArtifactDir("foundation") / (nome + ".png")).string()));
}

TEST(Caixas, EveryBoxIsSizedToItsTextNothingClipped) {
  int n = 0;
  for (const std::string& texto : TextosLongos()) {
    // The suffix runs from 1 to 4, one for each text, and keeps the three pictures of a text
    // together by number.
    const std::string sufixo = std::to_string(++n);
    test::AnswerNextModal([sufixo](TForm& form) {
      auto& box = static_cast<TFCaixaMensagem&>(form);
      ConfereCaixa(box, *box.LTexto, "caixa-mensagem-" + sufixo);
      box.btnOk->Click();
    });
    MostraMensagem(texto, 2);
    test::AnswerNextModal([sufixo](TForm& form) {
      auto& box = static_cast<TFCaixaDialogo&>(form);
      ConfereCaixa(box, *box.LTexto, "caixa-dialogo-" + sufixo);
      // The comparison is strict, so the two buttons need at least one pixel between them.
      // ConfereCaixa checks the buttons against the box and the text, not against each other.
      EXPECT_LT(box.btnSim->Left() + box.btnSim->Width(), box.btnNao->Left());
      box.btnNao->Click();
    });
    MostraDialogo(texto, 3, 3, 1);
    test::AnswerNextModal([sufixo](TForm& form) {
      // This box is reached through the plain form type, so its label is looked up by the name
      // "Message".
      ConfereCaixa(form, test::Find<TLabel>(form, "Message"), "message-dlg-" + sufixo);
      test::PressKey(form, VK_ESCAPE);
    });
    MessageDlg(texto, TMsgDlgType::mtError, mbOK, "");
  }
  // An input box whose prompt is a menu of lines, as 20* and F12 ask.
  test::AnswerNextModal([](TForm& form) {
    ConfereCaixa(form, test::Find<TLabel>(form, "Prompt"), "input-opcoes");
    // ConfereCaixa holds only buttons below the text, so the edit field's place under the prompt
    // is checked here.
    EXPECT_GE(test::Find<TEdit>(form, "Value").Top(), test::Find<TLabel>(form, "Prompt").Top() +
                                                          test::Find<TLabel>(form, "Prompt").Height());
    test::PressKey(form, VK_ESCAPE);
  });
  std::string valor = "1";
  InputQuery("Listagem", "================================\r1 - Analítica (todas as formas de pagamento)\r"
                         "2 - Sintética (totais por forma)\r3 - Somente Sangrias e Suprimentos\r"
                         "================================\rInforme o Modelo:", valor);
}

}  // namespace
