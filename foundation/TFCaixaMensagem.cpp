// The message box: Enter presses "Ok"; Esc does nothing; no title-bar buttons.
#include "foundation/TFCaixaMensagem.h"

#include <algorithm>

namespace foundation {

using namespace platform::vcl;

TFCaixaMensagem* FCaixaMensagem = nullptr;

TFCaixaMensagem::TFCaixaMensagem(TComponent* Owner) : TForm(Owner) {
  SetName("FCaixaMensagem");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 440, 180);
  SetColor(clWhite);

  // The two pictures share one position, so only one of them should be visible at a time; the
  // information picture is the initial one.
  IInfo = new TImage(this);
  IInfo->SetName("IInfo");
  IInfo->SetBounds(16, 40, 48, 48);
  IInfo->SetStockPicture(TStockPicture::Information);
  IErro = new TImage(this);
  IErro->SetName("IErro");
  IErro->SetBounds(16, 40, 48, 48);
  IErro->SetStockPicture(TStockPicture::Error);
  IErro->Hide();

  LTexto = new TLabel(this);
  LTexto->SetName("LTexto");
  LTexto->SetBounds(76, 12, 348, 110);
  LTexto->SetAlignment(TAlignment::taCenter);
  LTexto->SetLayoutCenter(true);
  LTexto->SetWordWrap(true);
  TFont font;
  font.Size = 11;
  font.Bold = true;
  LTexto->SetFont(font);

  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetCaption("Ok");
  btnOk->SetBounds(180, 136, 80, 30);
  btnOk->SetDefault(true);
  // The button's own modal result closes the box, so no click handler is needed.
  btnOk->SetModalResult(mrOk);
  SetActiveControl(btnOk);
}

void TFCaixaMensagem::AjustaAoTexto() { ArrumaCaixa(*this, *LTexto, {IInfo, IErro}, {btnOk}); }

// Call this after the text and the buttons' visibility are set, since both decide the size. The
// list of buttons must not be empty, because its first element is read even when no button is
// visible.
void ArrumaCaixa(TForm& caixa, TLabel& texto, const std::vector<TImage*>& imagens, const std::vector<TButton*>& botoes) {
  constexpr int kMargem = 16, kTextoEsquerda = 76, kLarguraMinima = 348, kAlturaMinima = 110;
  constexpr int kBotao = 30, kPasso = 100;
  // Starting again from the minimum keeps the bounds of an earlier, longer text out of the new
  // measurement.
  texto.SetBounds(kTextoEsquerda, 12, kLarguraMinima, kAlturaMinima);
  texto.FitToText(kLarguraMinima, MaxBoxWidth() - kTextoEsquerda - kMargem, kAlturaMinima);
  int visiveis = 0;
  for (TButton* b : botoes) visiveis += b->Visible() ? 1 : 0;
  // The wider need wins. With a label of 348 the text needs 76 + 348 + 16 = 440, while three
  // buttons need only 3 * 100 + 32 = 332.
  const int largura = std::max(kTextoEsquerda + texto.Width() + kMargem, visiveis * kPasso + 2 * kMargem);
  // A picture of 48 beside a text of 110 goes to 12 + 31 = 43; one taller than the text stays at
  // 12.
  for (TImage* i : imagens) i->SetTop(12 + std::max(0, (texto.Height() - i->Height()) / 2));
  const int topo = 12 + texto.Height() + 14;
  // Each button has a step of 100, and the unused part of a step is shared between both sides. Two
  // buttons of 90 in a width of 440 start at (440 - 200 + 10) / 2 = 125, so 125 also remains at
  // the right.
  int esquerda = (largura - visiveis * kPasso + (kPasso - botoes.front()->Width())) / 2;
  for (TButton* b : botoes) {
    if (!b->Visible()) continue;
    b->SetBounds(esquerda, topo, b->Width(), kBotao);
    esquerda += kPasso;
  }
  // The box keeps its left and top corner. For the minimum text the height is 136 + 30 + 14 = 180,
  // the same as at construction.
  caixa.SetBounds(caixa.Left(), caixa.Top(), largura, topo + kBotao + 14);
}

}  // namespace foundation
