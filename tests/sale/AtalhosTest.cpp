// The shortcut help: F1 on the sale screen shows the sale screen's list, the DAV mode its own, any other
// mode nothing; Esc closes it from the list or the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Testing.h"
#include "sale/TfAtalhosGer.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

using namespace platform::vcl;

class AtalhosTest : public TelaTeste {
 protected:
  // Opens the help with F1 or MostraAtalhos and answers it: the entries seen, closed by Esc on the
  // list (or on the screen).
  static std::vector<std::string> Mostra(bool pelaTecla, bool noLista = true) {
    std::vector<std::string> itens;
    test::AnswerNextModal([&itens, noLista](TForm& form) {
      auto& t = dynamic_cast<sale::TfAtalhosGer&>(form);
      EXPECT_EQ(form.Caption(), "Lumivendo-e  Atalhos ");
      EXPECT_EQ(t.lblUsuario->Caption(), "SUPERVISOR");
      itens = t.lbAjuda1->Items();
      // Every entry drawn whole inside the list, the list inside the screen: nothing behind a scroll bar.
      for (int i = 0; i < t.lbAjuda1->Count(); ++i) EXPECT_TRUE(t.lbAjuda1->ItemShown(i))
          << itens[i] << " (" << t.lbAjuda1->Columns() << " columns, " << t.lbAjuda1->Width() << "x"
          << t.lbAjuda1->Height() << ", screen " << MaxBoxWidth() << "x" << MaxBoxHeight() << ")";
      EXPECT_LE(t.lbAjuda1->Left() + t.lbAjuda1->Width(), form.Width());
      EXPECT_LE(t.lbAjuda1->Top() + t.lbAjuda1->Height(), t.btnFechar->Top());
      EXPECT_LE(t.btnFechar->Top() + t.btnFechar->Height(), form.Height());
      if (noLista) t.lbAjuda1->SetFocus();
      test::PressKey(form, VK_ESCAPE);
    });
    if (pelaTecla)
      Tecla(VK_F1);
    else
      sale::MostraAtalhos();
    return itens;
  }
};

TEST_F(AtalhosTest, F1ShowsTheSaleScreensKeysAndCodesInOrderWithoutTheMissingOperation) {
  NovaVenda();
  a_->sTipo = "DAV";
  std::vector<std::string> itens = Mostra(true);
  EXPECT_EQ(a_->sTipo, "VDA");
  ASSERT_EQ(itens.size(), 82u);
  EXPECT_EQ(itens.front(), "Ins - Abrir Cupom Eletrônico");
  EXPECT_EQ(itens[12], std::string(37, '-'));
  EXPECT_EQ(itens.back(), "951* - Atualizar SERVIDOR ( pdv --- > servidor )");
  // The delivery codes and their neighbours, as the operator reads them.
  std::vector<std::string> trecho(itens.begin() + 47, itens.begin() + 59);
  EXPECT_EQ(trecho, (std::vector<std::string>{
                        "54* - Consulta Desconto Extra", "55* - Efetuar Desconto Extra", "56* - Desfazer Desconto Extra",
                        "59* - Inicializar TEF", "60* - TEF-> Adm. Funções Administrativas",
                        "61* - TEF-> CNC - cancela meio de pagamento", "62* - TEF-> GP - Gerenciador Padrão",
                        "63* - TEF-> Cancelar Transações Pendentes", "64* - TEF-> Confirmar Transações Pendentes",
                        "65* - TEF-> Imprimir Transações Pendentes", "66* - Habilitar Vendas/Recebimento no TEF",
                        "67* - Habilitar Vendas/Recebimento no P.O.S."}));
  EXPECT_EQ(itens[46], "44* - Fechar Caixa");
  EXPECT_EQ(itens[60], "70* - Entrega");
  EXPECT_EQ(itens[61], "71* - <<Nosso Número>>Finalizar Entrega");
  for (const std::string& item : itens) EXPECT_NE(item.substr(0, 3), "51*");
  // The sale in hand is untouched.
  EXPECT_TRUE(v_->cdsSaia.Active());
  EXPECT_EQ(test::PendingAnswers(), 0);
}

TEST_F(AtalhosTest, TheDavModeHasItsOwnListAndAnyOtherModeNone) {
  a_->sTipo = "DAV";
  std::vector<std::string> dav = Mostra(false, false);
  ASSERT_EQ(dav.size(), 16u);
  EXPECT_EQ(dav.front(), "Ins - Abrir DAV");
  EXPECT_EQ(dav[7], std::string(40, '-'));
  EXPECT_EQ(dav.back(), "98* - Fechar DAV");
  for (const char* modo : {"vda", "", "PDV"}) {
    a_->sTipo = modo;
    EXPECT_TRUE(Mostra(false).empty()) << modo;
  }
}

// The entries alternate: even ones on the window colour, odd ones on the list's own, black text.
TEST_F(AtalhosTest, TheEntriesAlternateTheirBackground) {
  a_->sTipo = "DAV";
  std::vector<TColor> fundos, textos;
  TColor lista = clDefault;
  test::AnswerNextModal([&](TForm& form) {
    auto& t = dynamic_cast<sale::TfAtalhosGer&>(form);
    lista = t.lbAjuda1->Color();
    for (int i = 0; i < t.lbAjuda1->Count(); ++i) {
      fundos.push_back(t.lbAjuda1->ItemBackground(i));
      textos.push_back(t.lbAjuda1->ItemTextColor(i));
    }
    test::PressKey(form, VK_ESCAPE);
  });
  sale::MostraAtalhos();
  ASSERT_EQ(fundos.size(), 16u);
  EXPECT_NE(lista, clWindow);
  EXPECT_NE(lista, clDefault);
  for (std::size_t i = 0; i < fundos.size(); ++i) {
    EXPECT_EQ(fundos[i], i % 2 == 0 ? clWindow : lista) << i;
    EXPECT_EQ(textos[i], clBlack) << i;
  }
}

}  // namespace
}  // namespace saletest
