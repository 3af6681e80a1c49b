// The screens of this layer that the libraries below the screens show through a hook of their own:
// a Qt dialog as a modal screen, an error message, the choice of a file to save.
#pragma once

#include <string>

class QDialog;

namespace platform::vcl {

// Shows the dialog as a modal form of this layer (named nome, the dialog filling it, maximised when
// asked), so that test answers and the application's modality apply; the dialog stays the caller's.
// Returns the dialog's result (QDialog::Accepted when it was accepted, else QDialog::Rejected).
int ExecutarDialogoQt(QDialog& dialogo, const std::string& nome, const std::string& caption, bool maximizado);
// The standard message box with the error icon and an OK button.
void MostrarErro(const std::string& texto);
// The save dialog (filter in the "Name|*.ext" form, the first type the default); true with arquivo set.
bool EscolherArquivoSalvar(const std::string& filtro, std::string& arquivo);

// The three above in a hook structure of a lower library (members Executar, Erro, Salvar).
template <class Telas>
Telas TelasQt() {
  Telas t;
  t.Executar = &ExecutarDialogoQt;
  t.Erro = &MostrarErro;
  t.Salvar = &EscolherArquivoSalvar;
  return t;
}

}  // namespace platform::vcl
