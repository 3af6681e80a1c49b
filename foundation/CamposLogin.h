// What the login screen and the supervisor dialogs show alike: "ENTRE COM O LOGIN E SENHA", the
// user code (digits only, shown as "*"), the user's name (read-only), the password (typed in upper
// case, shown as "*") and the Entrar and Fechar buttons, on a dialog without close box that
// swallows Alt+F4.
#pragma once

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

struct TCamposLogin {
  platform::vcl::TLabel* lbTitulo;
  platform::vcl::TEdit* edtCodigoUsu;
  platform::vcl::TEdit* edtUsuario;
  platform::vcl::TEdit* edtSenha;
  platform::vcl::TButton* btnEntrar;
  platform::vcl::TButton* btnFechar;
};

// Sets the form's name, caption and frame and makes its fields; the form's key preview is on.
TCamposLogin MontaCamposLogin(platform::vcl::TForm& form, const std::string& nome, const std::string& titulo);

}  // namespace foundation
