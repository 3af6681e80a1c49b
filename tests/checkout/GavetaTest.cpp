// The cash drawer on the receipt printer ("FILE:" port, read back as the printer's bytes) and the
// change display of the sale screen.
#include <gtest/gtest.h>

#include "checkout/Gaveta.h"
#include "foundation/uFuncoes.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/support/EscPosDecoder.h"

namespace checkouttest {
namespace {

namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

class GavetaTest : public FechamentoTeste {
 protected:
  int Gavetas() const { return static_cast<int>(testsupport::DecodificarEscPos(Impresso()).gavetas.size()); }
};

TEST_F(GavetaTest, OperationElevenOpensTheDrawerOnlyOnASupervisorsRelease) {
  // Left without a supervisor: refused, the printer gets nothing.
  RespondeSenha("");
  Digita("11*");
  EXPECT_EQ(Linha(), "USUÁRIO sem acesso!");
  EXPECT_EQ(a_->iPerfil, 201);
  EXPECT_EQ(Impresso(), "");
  // A supervisor holding right 201.
  RespondeSenha("1");
  Digita("11*");
  EXPECT_EQ(Linha(), "Gaveta Aberta");
  EXPECT_EQ(Gavetas(), 1);
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

TEST_F(GavetaTest, AutomaticModeTakesTheCallersAnswer) {
  a_->lResposta = false;
  checkout::AcionaGaveta("A");
  EXPECT_EQ(Linha(), "USUÁRIO sem acesso!");
  EXPECT_EQ(Impresso(), "");
  // The end of a sale on a terminal whose drawer opens by itself: two commands in a row.
  a_->lResposta = true;
  checkout::AcionaGaveta("A");
  checkout::AbreGaveta();
  EXPECT_EQ(Gavetas(), 2);
  EXPECT_EQ(Linha(), "Gaveta Aberta");
}

TEST_F(GavetaTest, TheChangeIsShownOnceThenTheBanner) {
  checkout::TrocoVenda = Currency(30);
  checkout::MostraTroco();
  EXPECT_EQ(Linha(), "Efetue o Troco de 30,00");
  EXPECT_EQ(checkout::TrocoVenda, Currency(0));
  checkout::MostraTroco();
  EXPECT_EQ(Linha(), "Lumivendo-e 7.1");
}

}  // namespace
}  // namespace checkouttest
