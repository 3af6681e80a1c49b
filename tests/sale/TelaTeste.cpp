/*
 * Builds the main screen once per suite on top of the LojaTeste store, gives each test a fresh
 * sale state, and feeds the screen keys and answers. The Responde helpers only queue a handler, so
 * a test calls them before the action that opens the box, in the order the boxes appear. The
 * action then runs those handlers while its modal boxes are open, and TearDown fails the test if
 * one was left waiting.
 */
#include "tests/sale/TelaTeste.h"

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "sale/InstalaVenda.h"
#include "sale/OperacoesVenda.h"
#include "till/core/Caixa.h"

namespace saletest {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

void TelaTeste::SetUpTestSuite() {
  LojaTeste::SetUpTestSuite();
  std::string base = uf::sPastaBase;
  tela_ = new foundation::TfPrincipal(nullptr);
  foundation::fPrincipal = tela_;
  // The folder is saved before the form is built and put back here, so AtribuiArquivos gets the
  // value LojaTeste left, whatever the constructor did to it.
  uf::sPastaBase = base;
  a_->AtribuiArquivos(base);
  // Shown as the program shows it, without its first-show start (settings files, connection).
  tela_->OnShow = nullptr;
  till::core::InstalaCaixa(*tela_);
  sale::InstalaVenda(*tela_);
  tela_->Show();
}

void TelaTeste::TearDownTestSuite() {
  // Cleared before the delete, so the global never points at a destroyed form.
  foundation::fPrincipal = nullptr;
  delete tela_;
  tela_ = nullptr;
  LojaTeste::TearDownTestSuite();
}

void TelaTeste::SetUp() {
  LojaTeste::SetUp();
  sale::ReiniciaEstadoVenda();
  uf::sEstadoCaixa.clear();
  tela_->LimpaEntrada();
  tela_->LbMensagens->SetCaption("");
}

void TelaTeste::TearDown() {
  EXPECT_EQ(test::PendingAnswers(), 0) << "caixas esperadas que não abriram";
  // Dropped even after a failure, or the next test's first box would get this test's answer.
  test::ClearAnswers();
  LojaTeste::TearDown();
}

std::string TelaTeste::Linha() { return tela_->LbMensagens->Caption(); }

void TelaTeste::RespondeMensagem(std::string* texto) {
  test::AnswerNextModal([texto](TForm& form) {
    auto& caixa = dynamic_cast<foundation::TFCaixaMensagem&>(form);
    if (texto != nullptr) *texto = caixa.LTexto->Caption();
    caixa.btnOk->Click();
  });
}

void TelaTeste::RespondeDialogo(int resultado, std::string* texto) {
  test::AnswerNextModal([resultado, texto](TForm& form) {
    auto& caixa = dynamic_cast<foundation::TFCaixaDialogo&>(form);
    if (texto != nullptr) *texto = caixa.LTexto->Caption();
    caixa.SetModalResult(resultado);
  });
}

void TelaTeste::RespondeEntrada(const char* texto) {
  std::string t = texto != nullptr ? texto : "";
  bool cancela = texto == nullptr;
  // Captures a copy of the text, because the handler runs later, when the caller's buffer may be
  // gone.
  test::AnswerNextModal([t, cancela](TForm& form) {
    if (cancela) {
      test::Find<TButton>(form, "Cancel").Click();
      return;
    }
    test::Find<TEdit>(form, "Value").SetText(t);
    test::Find<TButton>(form, "OK").Click();
  });
}

void TelaTeste::RespondeSenha(const std::string& codigo, const std::string& senha, std::vector<std::string>* mensagens) {
  test::AnswerNextModal([codigo, senha, mensagens](TForm& form) {
    EXPECT_TRUE(form.Name() == "fSenha10" || form.Name() == "fSenha2") << form.Name();
    if (codigo.empty()) {
      test::PressKey(form, VK_ESCAPE);
      if (form.ModalResult() == mrNone) test::Find<TButton>(form, "btnFechar").Click();
      return;
    }
    test::Find<TEdit>(form, "edtCodigoUsu").SetFocus();
    test::TypeText(form, codigo);
    test::PressKey(form, VK_RETURN);
    if (mensagens != nullptr) {
      // Queued from inside the handler, before the password is confirmed, because the message box
      // opens during that Enter, nested in this dialog.
      test::AnswerNextModal([mensagens](TForm& caixa) {
        mensagens->push_back(dynamic_cast<foundation::TFCaixaMensagem&>(caixa).LTexto->Caption());
        test::PressKey(caixa, VK_RETURN);
      });
    }
    test::TypeText(form, senha);
    test::PressKey(form, VK_RETURN);
    if (form.ModalResult() == mrNone) test::Find<TButton>(form, "btnFechar").Click();
  });
}

void TelaTeste::Digita(const std::string& texto) {
  tela_->edtCodigoPro->SetText(texto);
  Word enter = VK_RETURN;
  tela_->edtCodigoProKeyDown(enter);
}

void TelaTeste::Tecla(Word tecla, TShiftState shift) {
  if (tela_->edtCodigoPro->CanFocus()) tela_->edtCodigoPro->SetFocus();
  test::PressKey(*tela_, tecla, shift);
}

}  // namespace saletest
