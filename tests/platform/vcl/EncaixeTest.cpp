// A label that keeps its caption inside itself takes, for each caption, the size a label measuring it
// afresh would take: captions shown again, a longer one, the label made narrower and wider again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

using namespace platform::vcl;

// The size and the 26 point bold font are set before FitInside, and the caption comes last, so the
// fit starts from the same state for each label built here.
TLabel* Rotulo(TForm& form, int largura, const std::string& caption) {
  auto* label = new TLabel(&form);
  label->SetBounds(0, 0, largura, 70);
  TFont font;
  font.Size = 26;
  font.Bold = true;
  label->SetFont(font);
  label->FitInside(12);
  label->SetCaption(caption);
  return label;
}

// Read from the Qt widget's font, so the size compared is the one in effect, not the 26 requested
// through TFont.
int Tamanho(TLabel& label) { return label.Widget()->font().pointSize(); }

TEST(Encaixe, EachCaptionTakesTheSizeOfAFreshMeasurement) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 700, 300);
  form.Show();
  TLabel* linha = Rotulo(form, 600, "Seja Bem Vindo(a)");
  const std::string longo = "1,000  X  PRODUTO DE TESTE COM UMA DESCRICAO BEM MAIS LONGA QUE AS OUTRAS DA LOJA";
  int largura = 600;
  // Compares the reused label with one built in a new form of the same size. largura is captured
  // by reference, so it must change together with the bounds of linha; otherwise the two labels
  // would be fitted to different widths.
  auto confere = [&](const std::string& caption) {
    linha->SetCaption(caption);
    QApplication::processEvents();
    TForm outra(nullptr);
    outra.SetBounds(0, 0, 700, 300);
    outra.Show();
    TLabel* nova = Rotulo(outra, largura, caption);
    QApplication::processEvents();
    EXPECT_EQ(Tamanho(*linha), Tamanho(*nova)) << caption << " in " << largura;
    return Tamanho(*linha);
  };
  const int curto = confere("Modo de Venda");
  EXPECT_EQ(curto, 26);
  EXPECT_LT(confere(longo), curto);
  EXPECT_EQ(confere("Modo de Venda"), curto);
  confere(longo);
  largura = 300;
  linha->SetBounds(0, 0, largura, 70);
  QApplication::processEvents();
  const int estreito = confere(longo);
  EXPECT_LE(estreito, 12 + 1);
  confere("Modo de Venda");
  largura = 600;
  linha->SetBounds(0, 0, largura, 70);
  QApplication::processEvents();
  // The size must grow back once there is room, so a fit made at 300 may not stick at 600.
  EXPECT_GT(confere(longo), estreito);
}

}  // namespace
