/*
 * Runs the code and password steps of a release dialog and leaves the decision itself to the
 * derived class. Enter in the code field locates the user and remembers the number; btnEntrarClick
 * finds that row again, checks the password and calls Autoriza. The answer travels in
 * dma->lResposta, and Fecha converts it to mrOk or mrCancel.
 */
#include "foundation/TfSenhaBase.h"

#include "foundation/CamposLogin.h"
#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

TfSenhaBase::TfSenhaBase(TComponent* Owner, const std::string& nome, const std::string& titulo,
                         const std::string& naoCadastrado)
    : TForm(Owner), naoCadastrado_(naoCadastrado) {
  TCamposLogin c = MontaCamposLogin(*this, nome, titulo);
  lbTitulo = c.lbTitulo;
  edtCodigoUsu = c.edtCodigoUsu;
  edtUsuario = c.edtUsuario;
  edtSenha = c.edtSenha;
  btnEntrar = c.btnEntrar;
  btnFechar = c.btnFechar;
  edtSenha->SetMaxLength(10);
  edtCodigoUsu->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtUsuario->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtSenha->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) btnEntrar->Click();
  };
  btnEntrar->OnClick = [this](TComponent*) { btnEntrarClick(); };
  btnFechar->OnClick = [this](TComponent*) { btnFecharClick(); };
  OnShow = [this](TComponent*) { FormShow(); };
  // Closing is refused until Fecha has set podeFechar_, so the dialog is left through one of its
  // two buttons.
  OnCloseQuery = [this](TComponent*, bool& CanClose) { CanClose = podeFechar_; };
}

void TfSenhaBase::FormShow() {
  dma->lResposta = false;
  usuarioLocalizado_ = 0;
  edtCodigoUsu->SetFocus();
}

void TfSenhaBase::edtCodigoUsuKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  // Forgetting the earlier user before the checks means a failed search cannot leave the previous
  // one in force; 0 stands for none.
  usuarioLocalizado_ = 0;
  edtUsuario->Clear();
  const std::string codigo = edtCodigoUsu->Text();
  if (codigo.empty()) {
    uf::MostraMensagem("Código a ser buscado não foi digitado!!!", 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  int numero = 0;
  // Text that is not a number skips the search and gets the same message as an unknown code.
  if (!rtl::TryStrToInt(codigo, numero) || !dma->cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{numero}))) {
    uf::MostraMensagem(naoCadastrado_, 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  usuarioLocalizado_ = numero;
  edtUsuario->SetText(dma->cdsUsua.FieldByName("USU_APELIDO").AsString());
  edtSenha->SetFocus();
}

void TfSenhaBase::btnEntrarClick() {
  if (edtSenha->Text().empty()) {
    uf::MostraMensagem("SENHA não informada", 2);
    edtSenha->SetFocus();
    return;
  }
  // Only a located supervisor's row is compared with the password.
  if (usuarioLocalizado_ == 0 || !dma->cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{usuarioLocalizado_}))) {
    usuarioLocalizado_ = 0;
    uf::MostraMensagem("Código a ser buscado não foi digitado!!!", 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  // A mismatch keeps the dialog open and the located user remembered, so just the password is
  // typed again.
  if (!uf::SenhaConfere(uf::Codifica("D", dma->cdsUsua.FieldByName("USU_PASS").AsString()), edtSenha->Text())) {
    dma->lResposta = false;
    uf::MostraMensagem("SENHA Incorreta", 2);
    edtSenha->Clear();
    edtSenha->SetFocus();
    return;
  }
  // Autoriza sets lResposta either way, and a refusal closes the dialog too.
  Autoriza(dma->cdsUsua);
  Fecha();
}

void TfSenhaBase::btnFecharClick() {
  dma->lResposta = false;
  Fecha();
}

void TfSenhaBase::Fecha() {
  // Must come before the modal result, since OnCloseQuery reads it when the dialog tries to close.
  podeFechar_ = true;
  SetModalResult(dma->lResposta ? mrOk : mrCancel);
}

}  // namespace foundation
