#include "foundation/TfSenhaBase.h"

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
  SetName(nome);
  SetCaption(titulo);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBorderIcons(false);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 360, 220);
  SetKeyPreview(true);
  lbTitulo = new TLabel(this);
  lbTitulo->SetName("lbTitulo");
  lbTitulo->SetCaption("ENTRE COM O LOGIN E SENHA");
  lbTitulo->SetBounds(16, 10, 328, 22);
  edtCodigoUsu = new TEdit(this);
  edtCodigoUsu->SetName("edtCodigoUsu");
  edtCodigoUsu->SetBounds(100, 40, 80, 26);
  edtCodigoUsu->SetPasswordChar('*');
  edtUsuario = new TEdit(this);
  edtUsuario->SetName("edtUsuario");
  edtUsuario->SetBounds(100, 74, 240, 26);
  edtUsuario->SetReadOnly(true);
  edtSenha = new TEdit(this);
  edtSenha->SetName("edtSenha");
  edtSenha->SetBounds(100, 108, 160, 26);
  edtSenha->SetPasswordChar('*');
  edtSenha->SetMaxLength(10);
  btnEntrar = new TButton(this);
  btnEntrar->SetName("btnEntrar");
  btnEntrar->SetCaption("&Entrar");
  btnEntrar->SetBounds(100, 152, 100, 32);
  btnFechar = new TButton(this);
  btnFechar->SetName("btnFechar");
  btnFechar->SetCaption("&Fechar");
  btnFechar->SetBounds(210, 152, 100, 32);

  edtCodigoUsu->OnKeyPress = [](TComponent*, std::string& key) { uf::SomenteDigitos(key); };
  edtSenha->OnKeyPress = [](TComponent*, std::string& key) { key = rtl::AnsiUpperCase(key); };
  edtCodigoUsu->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtUsuario->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoUsuKeyDown(Key); };
  edtSenha->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) {
    if (Key == VK_RETURN) btnEntrar->Click();
  };
  btnEntrar->OnClick = [this](TComponent*) { btnEntrarClick(); };
  btnFechar->OnClick = [this](TComponent*) { btnFecharClick(); };
  OnKeyDown = [](TComponent*, Word& Key, TShiftState Shift) {
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
  };
  OnShow = [this](TComponent*) { FormShow(); };
  OnCloseQuery = [this](TComponent*, bool& CanClose) { CanClose = podeFechar_; };
}

void TfSenhaBase::FormShow() {
  dma->lResposta = false;
  usuarioLocalizado_ = 0;
  edtCodigoUsu->SetFocus();
}

void TfSenhaBase::edtCodigoUsuKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  usuarioLocalizado_ = 0;
  edtUsuario->Clear();
  const std::string codigo = edtCodigoUsu->Text();
  if (codigo.empty()) {
    uf::MostraMensagem("Código a ser buscado não foi digitado!!!", 2);
    edtCodigoUsu->SetFocus();
    return;
  }
  int numero = 0;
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
  if (!uf::SenhaConfere(uf::Codifica("D", dma->cdsUsua.FieldByName("USU_PASS").AsString()), edtSenha->Text())) {
    dma->lResposta = false;
    uf::MostraMensagem("SENHA Incorreta", 2);
    edtSenha->Clear();
    edtSenha->SetFocus();
    return;
  }
  Autoriza(dma->cdsUsua);
  Fecha();
}

void TfSenhaBase::btnFecharClick() {
  dma->lResposta = false;
  Fecha();
}

void TfSenhaBase::Fecha() {
  podeFechar_ = true;
  SetModalResult(dma->lResposta ? mrOk : mrCancel);
}

}  // namespace foundation
