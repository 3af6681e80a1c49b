/*
 * Builds the controls of a login dialog on a form the caller supplies and returns raw pointers to
 * them. The form's frame and key handling are set first, then the controls are made with the form
 * as owner, and the code and password edits get their key filters. No click handler is set on the
 * buttons here, so whoever receives the struct has to attach them.
 */
#include "foundation/CamposLogin.h"

#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;

TCamposLogin MontaCamposLogin(TForm& form, const std::string& nome, const std::string& titulo) {
  form.SetName(nome);
  form.SetCaption(titulo);
  form.SetBorderStyle(TFormBorderStyle::bsDialog);
  form.SetBorderIcons(false);
  form.SetPosition(TPosition::poScreenCenter);
  form.SetBounds(0, 0, 380, 230);
  // The handler below needs key preview: with it the form sees a key before the focused edit or
  // button does.
  form.SetKeyPreview(true);
  form.OnKeyDown = [](TComponent*, Word& Key, TShiftState Shift) {
    // A plain F4 goes on unchanged; only F4 with Alt becomes 0.
    if (Key == VK_F4 && (Shift & ssAlt)) Key = 0;
  };

  // These pointers start without a value, so a field added to the struct must be assigned here
  // before the return.
  TCamposLogin c;
  c.lbTitulo = new TLabel(&form);
  c.lbTitulo->SetName("lbTitulo");
  c.lbTitulo->SetCaption("ENTRE COM O LOGIN E SENHA");
  c.lbTitulo->SetBounds(16, 10, 348, 22);
  // The row captions are not returned. Each sits 4 below the top of its edit: 44 against 40, 80
  // against 76, 116 against 112.
  auto rotulo = [&form](const char* texto, int top) {
    auto* l = new TLabel(&form);
    l->SetCaption(texto);
    l->SetBounds(16, top, 80, 20);
  };
  rotulo("Código", 44);
  rotulo("Usuário", 80);
  rotulo("Senha", 116);
  c.edtCodigoUsu = new TEdit(&form);
  c.edtCodigoUsu->SetName("edtCodigoUsu");
  c.edtCodigoUsu->SetBounds(100, 40, 80, 26);
  c.edtCodigoUsu->SetPasswordChar('*');
  c.edtCodigoUsu->OnKeyPress = [](TComponent*, std::string& key) { uFuncoes::SomenteDigitos(key); };
  c.edtUsuario = new TEdit(&form);
  c.edtUsuario->SetName("edtUsuario");
  c.edtUsuario->SetBounds(100, 76, 260, 26);
  c.edtUsuario->SetReadOnly(true);
  c.edtSenha = new TEdit(&form);
  c.edtSenha->SetName("edtSenha");
  c.edtSenha->SetBounds(100, 112, 160, 26);
  c.edtSenha->SetPasswordChar('*');
  // Passwords are kept in upper case: whatever is typed is compared so.
  c.edtSenha->OnKeyPress = [](TComponent*, std::string& key) { key = platform::rtl::AnsiUpperCase(key); };
  c.btnEntrar = new TButton(&form);
  c.btnEntrar->SetName("btnEntrar");
  c.btnEntrar->SetCaption("&Entrar");
  c.btnEntrar->SetBounds(100, 160, 100, 32);
  c.btnFechar = new TButton(&form);
  c.btnFechar->SetName("btnFechar");
  c.btnFechar->SetCaption("&Fechar");
  c.btnFechar->SetBounds(210, 160, 100, 32);
  return c;
}

}  // namespace foundation
