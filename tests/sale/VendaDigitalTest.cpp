// Releases of the sale by a supervisor's fingerprint on libfprint's virtual reader: the overdue
// receivables of a customer when a sale is opened for it.
#include <gtest/gtest.h>

#include "foundation/TfCapturaDigital.h"
#include "platform/vcl/Testing.h"
#include "sale/AberturaVenda.h"
#include "sale/Davs.h"
#include "sale/TfAbreCab.h"
#include "tests/sale/DigitalTeste.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

class VendaDigitalTest : public TelaTeste {
 protected:
  // Prepara takes the connection in con_, so the base set-up has to run first. The teardown goes
  // the other way round and releases the reader before the store is taken down.
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    LeitorDigitalTeste::Prepara(con_->sqlCon);
  }
  static void TearDownTestSuite() {
    LeitorDigitalTeste::Libera();
    TelaTeste::TearDownTestSuite();
  }
  static void PoeDedo(unsigned semente) { LeitorDigitalTeste::PoeDedo(semente); }
  static void Identificacao(const std::string& codigo) {
    // Calls the two key handlers directly, the code field's and then the name field's, so the
    // screen needs no focus. An empty code leaves the sale or DAV with the consumer.
    test::AnswerNextModal([codigo](TForm& form) {
      auto& cab = dynamic_cast<sale::TfAbreCab&>(form);
      cab.edtCodigo->SetText(codigo);
      Word enter = VK_RETURN;
      cab.edtCodigoKeyDown(enter);
      cab.edtNomeCliKeyDown(enter);
    });
  }
};

TEST_F(VendaDigitalTest, OverdueReceivablesOfTheCustomerAreReleasedByFingerprint) {
  uf::sBiometria = "SIM";
  a_->loj_diasvencido = 10;  // customer 3's instalment was launched 45 days ago
  int antes = std::stoi(Valor("select coalesce(max(SDA_NUMERO), 0) from SAIDAS_APOIO"));
  Identificacao("3");
  PoeDedo(77);  // nobody's finger
  // The identification answer and the finger are both in place before this call, because
  // TeclaInsert shows its screens and returns only when they are closed.
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Operação não autorizada");
  EXPECT_EQ(std::stoi(Valor("select coalesce(max(SDA_NUMERO), 0) from SAIDAS_APOIO")), antes);
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);

  Identificacao("3");
  PoeDedo(11);  // the supervisor's
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  EXPECT_EQ(Valor("select CLI_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " +
                  Valor("select max(SDA_NUMERO) from SAIDAS_APOIO")),
            "3");
}

TEST_F(VendaDigitalTest, ADiscountAboveTheLimitIsReleasedByTheFingerOfASupervisorWhoseLimitHoldsIt) {
  uf::sBiometria = "SIM";
  a_->loj_perfil61 = "2";
  a_->cdsLogin.Edit();
  // The operator's own limit becomes 5 %, below the 8 % typed later, so the discount can't pass
  // without a release.
  a_->cdsLogin.FieldByName("USU_PERCDESCPDV").SetAsCurrency(5);
  a_->cdsLogin.Post();
  Produto("P1");
  int venda = NovaVenda();
  Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
          "NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" + std::to_string(venda) + ", 1, 'P1', 1, 50, 50, 50, 5102, 0, 1)");
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  auto desconto = [] {
    // Types 8 in the field that has the focus, walks on with Enter until the net total field is
    // active, and confirms there with one more Enter.
    test::AnswerNextModal([](TForm& form) {
      test::Activate(form);
      test::TypeText(form, "8");
      while (form.ActiveControl()->Name() != "edtTotalLiquido") test::PressKey(form, VK_RETURN);
      test::PressKey(form, VK_RETURN);
    });
  };
  std::string onde = " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  // Nobody's finger: refused, nothing written.
  std::string caixa;
  desconto();
  PoeDedo(77);
  RespondeMensagem(&caixa);
  // Three things are consumed here in turn: the discount screen's answer, the finger, and the
  // message box with the result.
  Digita("15*");
  EXPECT_EQ(caixa, "Digital não confere!!!");
  EXPECT_EQ(Dinheiro("select SDA_DESCONTO" + onde), 0);
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);
  // The supervisor's finger, whose limit of 10 % holds the 8 %.
  desconto();
  PoeDedo(11);
  RespondeMensagem(&caixa);
  Digita("15*");
  EXPECT_EQ(caixa, "Desconto efetuado com sucesso.");
  // 8 % of the single item of 50,00 is 4,00.
  EXPECT_EQ(Dinheiro("select SDA_DESCONTO" + onde), 4);
  EXPECT_EQ(Valor("select USU_CODIGO from LOGS where LOG_NOREGISTRO = " + std::to_string(venda)), "1");
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);
}

TEST_F(VendaDigitalTest, TheDavsCustomerEventIsReleasedByFingerprint) {
  uf::sBiometria = "SIM";
  Executa("insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_BLOQUEIO, CLI_LIMITE, CLI_SITUACAO) "
          "values (3902, 'CLIENTE BLOQUEADO', 'S', 0, 'A')");
  sale::TfDavs davs(nullptr);
  // The global points at a local form, so it has to be cleared before this test returns; the last
  // line does that.
  sale::fDavs = &davs;
  davs.Show();
  test::Activate(davs);
  Identificacao("");
  test::PressKey(davs, VK_INSERT);
  ASSERT_TRUE(sale::TfDavs::DavAberto());
  std::string dav = v_->cdsDavs.FieldByName("VEN_NUMERO").AsString();
  // "17*" asks for the customer's code in an input box, so each call needs a RespondeEntrada
  // queued before it.
  auto cliente = [&davs] {
    davs.edtCodigoPro->SetText("17*");
    Word enter = VK_RETURN;
    davs.edtCodigoProKeyDown(enter);
  };
  // Nobody's finger: refused, the DAV keeps the consumer.
  std::string caixa;
  RespondeEntrada("3902");
  PoeDedo(77);
  RespondeMensagem(&caixa);
  cliente();
  EXPECT_EQ(caixa, "Digital não confere");
  EXPECT_EQ(davs.LbMensagens->Caption(), "Operação não autorizada");
  EXPECT_EQ(Valor("select CLI_CODIGO from VENDAS where VEN_NUMERO = " + dav), "1");
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);
  // The supervisor's finger releases the blocked customer.
  RespondeEntrada("3902");
  PoeDedo(11);
  // No message answer is queued this time: a finger that matches shows no box, and an unused
  // answer would fail the test in TearDown.
  cliente();
  EXPECT_EQ(davs.LbMensagens->Caption(), "Operação realizada com sucesso");
  // The change is read from the table, so the check covers the written row and not just the text
  // on the screen.
  EXPECT_EQ(Valor("select CLI_CODIGO from VENDAS where VEN_NUMERO = " + dav), "3902");
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);
  sale::fDavs = nullptr;
}

}  // namespace
}  // namespace saletest
