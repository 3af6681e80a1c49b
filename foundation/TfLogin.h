// The login screen: the operator's code located in the terminal's users file, the user's store, its
// profile values and the year's interest loaded into Tdma, the password checked against that user's
// row, and the database told the program's login context. Somebody is logged in only once a
// password was verified: Tdma.cdsLogin is then open on that user, and closed otherwise.
#pragma once

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

class TfLogin : public platform::vcl::TForm {
 public:
  explicit TfLogin(platform::vcl::TComponent* Owner);

  platform::vcl::TLabel* lbTitulo;
  platform::vcl::TEdit* edtCodigoUsu;  // digits, Backspace and Enter only; shown as "*"
  platform::vcl::TEdit* edtUsuario;    // read-only: the located user's USU_APELIDO
  platform::vcl::TEdit* edtSenha;      // typed in upper case; shown as "*"
  platform::vcl::TImage* imgPesqUsua;
  platform::vcl::TButton* btnEntrar;
  platform::vcl::TButton* btnFechar;

  // Opens the local datasets (the login one only after a verified password); a file that cannot be
  // read closes the screen and raises through the application's handler.
  void FormShow();
  void edtCodigoUsuEnter();
  void edtSenhaEnter();
  void edtCodigoUsuKeyDown(platform::vcl::Word& Key);
  void edtSenhaKeyDown(platform::vcl::Word& Key);
  void btnEntrarClick();
  void btnFecharClick();
  void imgPesqUsuaClick();

  // Both lines on the pole display (when one is configured).
  static void MensagemDisplay(const std::string& linha1, const std::string& linha2);

 private:
  // The located user's store (refused when missing), profile values and interest into Tdma.
  bool CarregaLoja(int loja);
  void ExecutaContexto();
  // The user whose code was located last; 0 when none (the password is never compared without one).
  int usuarioLocalizado_ = 0;
  bool podeFechar_ = false;
};

}  // namespace foundation
