// The user's till: its state from the opening and closing dates of the user's row, the check the
// sale screen and the till operations run before they act, and the two operations that open ("33*")
// and close ("44*") the logged user's till under the server's working date.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace foundation {
class TfPrincipal;
}

namespace till::core {

// The answer of a till check: allowed, or refused with the operator message (empty for an unknown
// kind of check).
struct TChecagemCaixa {
  bool permitido = false;
  std::string mensagem;
};

// The till check on the dates alone. tipo: "A" before opening, "F" before closing, "V" before selling
// or any till operation; any other kind is refused without a message. abertura = USU_DTABERT,
// fechamento = USU_DTFECH (0 when empty), hoje = the business date; only their days count. Dates in
// the messages are in the short date format.
TChecagemCaixa ChecaCaixa(const std::string& tipo, platform::rtl::TDateTime abertura,
                          platform::rtl::TDateTime fechamento, platform::rtl::TDateTime hoje);

// ChecaCaixa on the logged user's row (Tdma.cdsLogin; nobody logged in reads as never opened) and
// dDataServidor. A refusal shows its message on the main screen's operator line with the prompt
// "Digite uma nova operação: " and gives false.
bool VerificaCaixa(const std::string& tipo);

// "33*": after the check "A" and the operator's "Sim" to "Confirma Abertura do Caixa <user, 3 digits>",
// writes USU_DTABERT = dDataServidor, USU_HRABERT = the time of day and an empty USU_DTFECH into the
// user's row on the server (Tdmb.cdsUsua), rewrites "Usuarios.cds" and reopens the login datasets on
// it, then shows "CAIXA aberto com sucesso" and the status "Caixa Livre". A change the server refuses
// is cancelled: the row and the file stay as they were and no success is shown.
void AbreCaixa();
// "44*": the same after the check "F" and "Confirma Fechamento do Caixa <user>", closing the till
// under its own opening date (USU_DTFECH = USU_DTABERT); "CAIXA fechado com sucesso", "Caixa Fechado".
void FechaCaixa();

// Fills the main screen's till hooks: its till check, "33*" and "44*" (the input line reset after
// each), and Tdmr.cdsCaix as what DesfazTransacao("CAIXA") cancels (other kinds keep the hook that
// was there).
void InstalaCaixa(foundation::TfPrincipal& principal);

}  // namespace till::core
