/*
 * Writes the tables of dmBin->Principais in one run, with the label and progress bar driven by
 * callbacks from GeraArquivos. The screen cannot be left until podeFechar_ is set, and that
 * happens in the closing step of btnGerarClick, after success and failure alike.
 */
#include "foundation/TfM_Bina01.h"

#include "foundation/TdmBin.h"
#include "foundation/uFuncoes.h"

namespace foundation {

using namespace platform::vcl;

TfM_Bina01::TfM_Bina01(TComponent* Owner) : TForm(Owner) {
  SetName("fM_Bina01");
  SetCaption("Lumivendo-e - Arquivos");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 460, 190);
  SetKeyPreview(true);

  lbTitulo = new TLabel(this);
  lbTitulo->SetName("lbTitulo");
  lbTitulo->SetCaption("Geração de Arquivos Binários...");
  lbTitulo->SetBounds(16, 12, 428, 22);
  lbSalvar = new TLabel(this);
  lbSalvar->SetName("lbSalvar");
  lbSalvar->SetCaption("Salvar o arquivo em:");
  lbSalvar->SetBounds(16, 44, 428, 18);
  lbCaminho = new TLabel(this);
  lbCaminho->SetName("lbCaminho");
  lbCaminho->SetBounds(16, 64, 428, 18);
  pbProgresso = new TProgressBar(this);
  pbProgresso->SetName("pbProgresso");
  pbProgresso->SetBounds(16, 92, 428, 20);
  pbProgresso->SetPosition(0);
  btnGerar = new TButton(this);
  btnGerar->SetName("btnGerar");
  btnGerar->SetCaption("F12 - &Gerar");
  btnGerar->SetBounds(170, 130, 120, 32);
  btnGerar->OnClick = [this](TComponent*) { btnGerarClick(); };

  OnShow = [this](TComponent*) { lbCaminho->SetCaption(uFuncoes::sPastaBase + "DADOS"); };
  OnKeyDown = [this](TComponent*, Word& key, TShiftState) {
    if (key == VK_F12) {
      key = 0;
      btnGerar->Click();
    }
  };
  // No close box and no cancel key: only the button closes the screen.
  OnCloseQuery = [this](TComponent*, bool& canClose) { canClose = podeFechar_; };
}

// Catches nothing: an error passes to btnGerarClick, which has to restore and close the screen.
void TfM_Bina01::GeraArquivo() {
  dmBin->GeraArquivos(
      dmBin->Principais(), uFuncoes::sPastaBase,
      [this](const TdmBin::Tabela& t) { lbCaminho->SetCaption(uFuncoes::sPastaBase + "Dados\\" + t.arquivo); },
      [this] { pbProgresso->StepBy(1); });
}

void TfM_Bina01::btnGerarClick() {
  // Stays disabled until the closing step below, so the button cannot start a second run during
  // the first.
  btnGerar->SetEnabled(false);
  pbProgresso->SetMax(11);
  pbProgresso->SetPosition(0);
  // Shared by both outcomes. podeFechar_ must be set before the form is closed, because
  // OnCloseQuery reads it.
  auto fim = [this] {
    pbProgresso->SetPosition(0);
    btnGerar->SetEnabled(true);
    podeFechar_ = true;
    if (Modal()) SetModalResult(mrOk);
    else Close();
  };
  try {
    GeraArquivo();
  } catch (...) {
    // The screen is released first and the error passed on afterwards; without this call a failure
    // would leave the button disabled and the form impossible to close.
    fim();
    throw;
  }
  uFuncoes::MostraMensagem("Arquivos gerados com sucesso!", 2);
  fim();
}

}  // namespace foundation
