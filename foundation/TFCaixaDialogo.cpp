// The dialog box: "&Sim" or Enter answers 6, "&Não" 7, "&Fechar" or Esc 2; nothing else closes it.
#include "foundation/TFCaixaDialogo.h"

#include "foundation/TFCaixaMensagem.h"

namespace foundation {

using namespace platform::vcl;

TFCaixaDialogo* FCaixaDialogo = nullptr;

TFCaixaDialogo::TFCaixaDialogo(TComponent* Owner) : TForm(Owner) {
  SetName("FCaixaDialogo");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetPosition(TPosition::poScreenCenter);
  SetKeyPreview(true);
  SetBounds(0, 0, 440, 180);
  SetColor(clWhite);

  // Both pictures take the same place and the question is the one shown at first; a caller that
  // wants the error picture has to show it and hide the other.
  IConfirmacao = new TImage(this);
  IConfirmacao->SetName("IConfirmacao");
  IConfirmacao->SetBounds(16, 40, 48, 48);
  IConfirmacao->SetStockPicture(TStockPicture::Question);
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

  // Buttons start hidden, at a provisional left of 0. The caller shows the ones it needs and then
  // calls ArrumaBotoes, which places only visible buttons.
  auto button = [this](const char* name, const char* caption, int tag) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetFlat(true);
    b->SetBounds(0, 136, 90, 30);
    b->Hide();
    // The tag is captured by value because the handler runs long after this call has returned.
    b->OnClick = [this, tag](TComponent*) { Responde(tag); };
    return b;
  };
  btnFechar = button("btnFechar", "&Fechar", 2);
  btnSim = button("btnSim", "&Sim", 0);
  btnNao = button("btnNao", "&Não", 1);

  // The form sees these keys first, so Enter answers 0 whichever button has the focus.
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_ESCAPE) {
      // The key is cleared so that it does not also reach the focused button.
      Key = 0;
      Responde(2);
    } else if (Key == VK_RETURN) {
      Key = 0;
      Responde(0);
    }
  };
}

// The order of this list is the order on screen from left to right, and its first button's width
// is used to centre the row.
void TFCaixaDialogo::ArrumaBotoes() { ArrumaCaixa(*this, *LTexto, {IConfirmacao, IErro}, {btnSim, btnNao, btnFechar}); }

void TFCaixaDialogo::Responde(int tag) {
  // Tag is set before the modal result, so the answer is already in place when the box closes.
  SetTag(tag);
  SetModalResult(tag == 0 ? mrYes : tag == 1 ? mrNo : mrCancel);
}

}  // namespace foundation
