// The sessions of a SAT terminal against the emulated device: a new sale never draws a session an
// earlier CF-e of the store's device carries, and an administration command never takes the pending
// sale's session, so that the sale is still issued afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteCFe.h"
#include "foundation/TfPrincipal.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/AberturaVenda.h"
#include "tests/checkout/CFeTeste.h"

namespace checkouttest {
namespace {

namespace uf = foundation::uFuncoes;

class SessaoCFeTest : public CFeTeste {
 protected:
  // The draws a test plays, in turn.
  static std::function<int()> Sorteios(std::vector<int> numeros) {
    auto resto = std::make_shared<std::vector<int>>(std::move(numeros));
    return [resto] {
      int n = resto->front();
      resto->erase(resto->begin());
      return n;
    };
  }
};

TEST_F(SessaoCFeTest, ASessionTheDevicesSalesCarryIsDrawnAgain) {
  // An issued CF-e of session 123456 of device 000004019 (characters 23 to 31 of its key).
  const int venda = Venda({{}});
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2, SDA_NUMEROSESSAO = 123456, SDA_CHAVE = '" + std::string("352612") +
          "11111111000191" + "59" + "000004019" + "000001" + "123456" + "7" + "' where SDA_NUMERO = " +
          std::to_string(venda));
  struct Caso {
    const char* serie;
    int sorteado;
  } casos[] = {
      {"000004019", 654321},  // the same device: drawn again
      {"4019", 654321},       // typed without its zeros, still the same device
      {"000009999", 123456},  // another device's sale does not count
      {"", 123456},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.serie);
    tela_->edtNumMFESAT->SetText(c.serie);
    EXPECT_EQ(sale::NumeroSessaoLivre(Sorteios({123456, 654321})), c.sorteado);
  }
  // Session 0 is no session.
  tela_->edtNumMFESAT->SetText("000004019");
  EXPECT_EQ(sale::NumeroSessaoLivre(Sorteios({0, 123456, 17})), 17);
}

TEST_F(SessaoCFeTest, AnAdministrationCommandLeavesThePendingSalesSessionToIt) {
  PreparaDispositivo();
  const int venda = Venda({{}});
  Executa("update SAIDAS_APOIO set SDA_NUMEROSESSAO = 4321 where SDA_NUMERO = " + std::to_string(venda));
  Pagamento(venda, 1, "10", "", "0");
  uf::iNumeroSessao = 4321;  // as the sale's opening left it
  for (const char* item : {"ConsultarSAT1", "ConsultarStatusOperacional1"}) {
    SCOPED_TRACE(item);
    auto* menu = dynamic_cast<platform::vcl::TMenuItem*>(tela_->FindComponent(item));
    ASSERT_NE(menu, nullptr);
    menu->Click();
    EXPECT_NE(Sat().Resposta().numeroSessao(), 4321);
    EXPECT_EQ(uf::iNumeroSessao, 4321);
  }
  ASSERT_TRUE(checkout::EmiteCFe()) << Sat().RespostaComando();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_NUMEROSESSAO"), "4321");
}

}  // namespace
}  // namespace checkouttest
