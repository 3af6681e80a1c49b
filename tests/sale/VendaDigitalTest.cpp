// Releases of the sale by a supervisor's fingerprint on libfprint's virtual reader: the overdue
// receivables of a customer when a sale is opened for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/TfCapturaDigital.h"
#include "platform/vcl/Testing.h"
#include "sale/AberturaVenda.h"
#include "sale/TfAbreCab.h"
#include "tests/sale/TelaTeste.h"
#include "tools/fingerprint/Cadastro.h"
#include "tools/fingerprint/DedoSintetico.h"
#include "tools/fingerprint/LeitorVirtual.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using tools::fingerprint::GeraDedo;

class VendaDigitalTest : public TelaTeste {
 protected:
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    leitor_ = new testsupport::TempDir();
    socket_ = (leitor_->Path() / "leitor.sock").string();
    setenv("FP_VIRTUAL_IMAGE", socket_.c_str(), 1);
    // The supervisor (user 1) enrolled by the store.
    tools::fingerprint::CadastraDigital(con_->sqlCon, 1, 1, GeraDedo(11, 320, 400), 320, 400);
  }
  static void TearDownTestSuite() {
    delete leitor_;
    TelaTeste::TearDownTestSuite();
  }

  static bool Espera(const std::function<bool()>& condicao) {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condicao() && std::chrono::steady_clock::now() < limite) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condicao();
  }
  // The capture screen: the finger of seed `semente` placed on the reader, then Ok.
  static void PoeDedo(unsigned semente) {
    test::AnswerNextModal([semente](TForm& form) {
      auto& tela = dynamic_cast<foundation::TfCapturaDigital&>(form);
      ASSERT_TRUE(Espera([] { return std::filesystem::exists(socket_); }));
      std::thread dono([semente] {
        tools::fingerprint::TDedoVirtual dedo(socket_, 10000);
        dedo.Envia(GeraDedo(semente, 320, 400, {6, 10, -8, 42}), 320, 400);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      });
      bool chegou = Espera([&tela] {
        for (const std::string& l : tela.memoLog->Lines())
          if (l.find("Template extraído") != std::string::npos) return true;
        return false;
      });
      dono.join();
      EXPECT_TRUE(chegou);
      test::PressKey(form, VK_RETURN);
    });
  }
  static void Identificacao(const std::string& codigo) {
    test::AnswerNextModal([codigo](TForm& form) {
      auto& cab = dynamic_cast<sale::TfAbreCab&>(form);
      cab.edtCodigo->SetText(codigo);
      Word enter = VK_RETURN;
      cab.edtCodigoKeyDown(enter);
      cab.edtNomeCliKeyDown(enter);
    });
  }

  static inline testsupport::TempDir* leitor_ = nullptr;
  static inline std::string socket_;
};

TEST_F(VendaDigitalTest, OverdueReceivablesOfTheCustomerAreReleasedByFingerprint) {
  uf::sBiometria = "SIM";
  a_->loj_diasvencido = 10;  // customer 3's instalment was launched 45 days ago
  int antes = std::stoi(Valor("select coalesce(max(SDA_NUMERO), 0) from SAIDAS_APOIO"));
  Identificacao("3");
  PoeDedo(77);  // nobody's finger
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
  a_->cdsLogin.FieldByName("USU_PERCDESCPDV").SetAsCurrency(5);
  a_->cdsLogin.Post();
  Produto("P1");
  int venda = NovaVenda();
  Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
          "NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" + std::to_string(venda) + ", 1, 'P1', 1, 50, 50, 50, 5102, 0, 1)");
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  auto desconto = [] {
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
  EXPECT_EQ(Dinheiro("select SDA_DESCONTO" + onde), 4);
  EXPECT_EQ(Valor("select USU_CODIGO from LOGS where LOG_NOREGISTRO = " + std::to_string(venda)), "1");
  EXPECT_EQ(foundation::fCapturaDigital, nullptr);
}

}  // namespace
}  // namespace saletest
