// What the two supervisor release dialogs share: a supervisor's code located in the users file
// (Tdma.cdsUsua), the password checked against that user's row only, and the answer in
// Tdma.lResposta (false until a release is granted).
#pragma once

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::data {
class TDataSet;
}

namespace foundation {

class TfSenhaBase : public platform::vcl::TForm {
 public:
  platform::vcl::TLabel* lbTitulo;
  platform::vcl::TEdit* edtCodigoUsu;  // digits, Backspace and Enter only; shown as "*"
  platform::vcl::TEdit* edtUsuario;    // read-only
  platform::vcl::TEdit* edtSenha;      // upper case, shown as "*", at most 10 characters
  platform::vcl::TButton* btnEntrar;
  platform::vcl::TButton* btnFechar;

  void FormShow();
  // Enter in the code (or the name): locates the supervisor.
  void edtCodigoUsuKeyDown(platform::vcl::Word& Key);
  void btnEntrarClick();
  virtual void btnFecharClick();

 protected:
  TfSenhaBase(platform::vcl::TComponent* Owner, const std::string& nome, const std::string& titulo,
              const std::string& naoCadastrado);
  // With the password verified and cdsUsua on the supervisor: grants or refuses, then the dialog
  // closes.
  virtual void Autoriza(platform::data::TDataSet& supervisor) = 0;
  void Fecha();

 private:
  std::string naoCadastrado_;
  int usuarioLocalizado_ = 0;
  bool podeFechar_ = false;
};

}  // namespace foundation
