// The message box: Enter presses "Ok"; Esc does nothing; no title-bar buttons.
#include "foundation/TFCaixaMensagem.h"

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
  btnOk->SetModalResult(mrOk);
  SetActiveControl(btnOk);
}

}  // namespace foundation
