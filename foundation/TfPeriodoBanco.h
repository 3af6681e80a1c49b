// What the import and export screens share: a period of two dates, both today when shown, "&OK"
// running the screen's work and "&Fechar"; the other database of the run and its error texts.
#pragma once

#include <exception>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {

// The terminal's local database file, as the settings name it: sPastaBase + "DADOS\DADOS.FDB".
std::string ArquivoBancoLocal();
// The other database of an import or export, and its password (in memory only): CONEXAO2 when
// CONEXAO1, compared without regard to case, is the local database file; else CONEXAO1.
void OutraBaseDados(std::string& banco, std::string& senha);
// A database error as the operator is told it: the other database's password never shows.
std::string TextoErroBase(const std::exception& e, const std::string& senha);

class TfPeriodoBanco : public platform::vcl::TForm {
 public:
  platform::vcl::TDateTimePicker *edtDe, *edtAte;
  platform::vcl::TButton *btnOk, *btnCancelar;

  void FormShow();
  virtual void btnOkClick() = 0;

 protected:
  // The dates' labels, and the height of the screen.
  TfPeriodoBanco(platform::vcl::TComponent* Owner, const char* de, const char* ate, int altura);
};

}  // namespace foundation
