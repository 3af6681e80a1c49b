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

}  // namespace
}  // namespace saletest
