// The demo store as a run of the program meets it: the supervisor logs in through "111*" and the login
// screen, then opens ("33*"), closes ("44*") and tries to open again the till from the product field.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TFCaixaDialogo.h"
#include "tests/foundation/LojaDemo.h"
#include "till/core/Caixa.h"

namespace {

using namespace platform::vcl;

using DemoCaixaTest = testsupport::LojaDemo;

TEST_F(DemoCaixaTest, TheSupervisorLogsInOpensClosesAndCannotReopenTheSameDay) {
  till::core::InstalaCaixa(*principal);
  auto digita = [this](const std::string& texto) {
    principal->edtCodigoPro->SetText(texto);
    principal->InterpretaOperacao();
  };
  auto responde = [](const std::string& esperado) {
    test::AnswerNextModal([esperado](TForm& form) {
      EXPECT_EQ(static_cast<foundation::TFCaixaDialogo&>(form).LTexto->Caption(), esperado);
      static_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click();
    });
  };
  test::AnswerNextModal([](TForm& form) {
    Digita(form, "1");
    Digita(form, "1234");
  });
  digita("111*");
  ASSERT_TRUE(a.UsuarioLogado());
  EXPECT_EQ(principal->LbMensagens->Caption(), "CAIXA ainda não foi aberto");

  responde("Confirma Abertura do Caixa 001");
  digita("33*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Caixa Livre");
  EXPECT_EQ(principal->edtCodigoPro->Text(), "");
  EXPECT_EQ(Valor("select USU_DTABERT || '|' || coalesce(USU_DTFECH, '-') from USUARIOS where USU_CODIGO = 1"),
            "2027-03-15|-");

  responde("Confirma Fechamento do Caixa 001");
  digita("44*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Caixa Fechado");
  EXPECT_EQ(Valor("select USU_DTABERT || '|' || USU_DTFECH from USUARIOS where USU_CODIGO = 1"),
            "2027-03-15|2027-03-15");

  digita("33*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "CAIXA de 15/03/2027 já foi fechado");
}

}  // namespace
