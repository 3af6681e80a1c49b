// An edit's text change repaints only its text's area, with its panel copied from a picture kept of
// it: after every change (typed by the program, cleared, scrolled, focus in and out, disabled, read
// only, a mask, a password, a handler that recolours the edit) the screen is compared, pixel by
// pixel, with a drawing of the whole window made afresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/PixelsTela.h"

namespace {

using namespace platform::vcl;
using testsupport::PaintedArea;
using testsupport::PixelDifferences;
using testsupport::ScreenDifferences;

TEST(Campo, AfterEveryChangeOfAnEditTheScreenIsAFreshDrawingOfTheWindow) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 700, 220);
  auto* painel = new TPanel(&form);
  painel->SetBounds(0, 0, 700, 90);
  TFont campo;
  campo.Size = 16;
  campo.Bold = true;
  auto* codigo = new TEdit(&form, painel);
  codigo->SetBounds(12, 30, 420, 36);
  codigo->SetFont(campo);
  auto* quantidade = new TEdit(&form, painel);
  quantidade->SetBounds(448, 30, 160, 36);
  quantidade->SetFont(campo);
  auto* data = new TMaskEdit(&form);
  data->SetBounds(12, 120, 160, 26);
  data->SetEditMask("99/99/9999;_");
  auto* senha = new TEdit(&form);
  senha->SetBounds(200, 120, 160, 26);
  senha->SetPasswordChar('*');
  auto* vermelho = new TEdit(&form);
  vermelho->SetBounds(400, 120, 200, 26);
  // A handler that changes the edit itself: its repaint is not held back.
  vermelho->OnChange = [vermelho](TComponent*) {
    vermelho->SetColor(vermelho->Text().size() > 3 ? clRed : clWindow);
  };
  form.Show();
  codigo->SetFocus();
  QApplication::processEvents();
  PaintedArea pintado;
  codigo->Widget()->installEventFilter(&pintado);
  auto confere = [&](const std::string& passo) {
    pintado.pixels = 0;
    Application->ProcessPaintMessages();
    const long repintado = pintado.pixels;
    EXPECT_EQ(ScreenDifferences(form.Widget()), "") << passo;
    return repintado;
  };
  const long inteiro = codigo->Width() * codigo->Height();
  codigo->SetText("B59596");
  EXPECT_LT(confere("a code typed by the program"), inteiro);
  codigo->Clear();
  EXPECT_LT(confere("cleared"), inteiro);
  codigo->Clear();
  confere("cleared again");
  codigo->SetText("UM CODIGO BEM MAIS LONGO DO QUE O CAMPO CONSEGUE MOSTRAR DE UMA VEZ 1234567890");
  confere("a text longer than the edit");
  codigo->SetText("B1");
  confere("short again");
  quantidade->SetText("12,500");
  confere("the other edit");
  quantidade->SetFocus();
  confere("focus moved");
  codigo->SetText("B76336");
  confere("text of the edit without focus");
  codigo->SetFocus();
  confere("focus back");
  codigo->SetEnabled(false);
  codigo->SetText("B3");
  confere("disabled");
  codigo->SetEnabled(true);
  codigo->SetReadOnly(true);
  codigo->SetText("B44201");
  confere("read only");
  codigo->SetReadOnly(false);
  codigo->SetAlignment(TAlignment::taRightJustify);
  codigo->SetText("B8");
  confere("right aligned");
  data->SetText("27122026");
  confere("a masked edit");
  data->Clear();
  confere("a masked edit cleared");
  senha->SetText("segredo");
  confere("a password");
  vermelho->SetText("abcdef");
  confere("a handler that recolours the edit");
  EXPECT_EQ(vermelho->Color(), clRed);
  vermelho->SetText("ab");
  confere("and back");
  codigo->SetBounds(12, 30, 300, 30);
  codigo->SetText("B99");
  confere("a smaller edit");
}

}  // namespace
