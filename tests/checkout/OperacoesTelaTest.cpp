// Operation codes of the sale screen that reach the devices and the authority: the status service
// (10*) against the loopback authority, the calculator (88*).
#include <gtest/gtest.h>

#include <memory>

#include "foundation/TfSh.h"
#include "platform/vcl/ComCtrls.h"
#include "tests/checkout/NFCeTeste.h"

namespace checkouttest {
namespace {

// Types operation codes into the sale screen and checks what comes back on it. The authority's
// reply comes from the scenarios the suite shares, and a callback stands in for the calculator's
// window.
class OperacoesTelaTest : public NFCeTeste {};

TEST_F(OperacoesTelaTest, TheStatusServiceShowsTheAuthoritysReason) {
  struct Caso {
    int cStat;
    const char* motivo;
  } casos[] = {{107, "Servico em Operacao"}, {108, "Servico Paralisado Momentaneamente (curto prazo)"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cStat);
    cenarios_->SetStatus(c.cStat);
    Digita("10*");
    EXPECT_EQ(Linha(), c.motivo);
    EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), std::string("Status: ") + c.motivo);
    EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  }
}

TEST_F(OperacoesTelaTest, TheCalculatorOpensOn88) {
  auto sh = std::make_unique<foundation::TfSh>();
  foundation::fSh = sh.get();
  int aberta = 0;
  sh->VUDaCalculadora1.Tela = [&](platform::devices::TVUDaCalculadora& calculadora) {
    ++aberta;
    EXPECT_EQ(calculadora.Titulo, "Calculadora");
    return false;
  };
  // A quantity waiting in the box does not survive the operation: the 3 typed here is back at 1
  // once the calculator has returned.
  tela_->edtQtde->SetText("3");
  Digita("88*");
  EXPECT_EQ(aberta, 1);
  EXPECT_EQ(tela_->edtQtde->Text(), "1");
  // The global points at a form this test owns, so it is cleared before sh goes out of scope and
  // would leave it dangling.
  foundation::fSh = nullptr;
}

}  // namespace
}  // namespace checkouttest
