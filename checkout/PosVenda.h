// The operations of the sale screen that come after a sale: cancelling (02*, 30*), re-printing and
// consulting fiscal documents (03*, 04*, 09*, 12*) and the NFC-e numbering (23*, 78*, 79*), and the
// supervisor's release they share.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace foundation {
class TfPrincipal;
}

namespace checkout {

// The release of right 204 of USU_PERFIS by a supervisor: by fingerprint with textoDigital when the
// terminal's BIOMETRIA is "SIM", else by password after textoSenha with "Informe sua senha: ". A
// refusal: "Operação Cancelada" and the sale page in front; false.
bool LiberaSupervisor(const std::string& textoDigital, const std::string& textoSenha);

// The file the SAT component keeps of a CF-e of the sale in hand (Tdmv.cdsSaia): the sale's in the
// sales folder with its prefix ("AD"), or, with cancelamento, the cancellation's in the cancellations
// folder ("ADC"), below the levels the component's settings give for the sale store's CNPJ (its row of
// the local stores, else the SAT page's CNPJ) and the date; chave is the document's 44 digits.
std::string ArquivoCFe(bool cancelamento, const std::string& chave, platform::rtl::TDateTime data);

// Registers the codes on the main screen: 02*, 03*, 04*, 09*, 12* and 23* (any text beginning with it)
// only when the till of the logged user allows selling, 30*, 78* and 79* directly; each resets the
// input line. Called once by app/ after the NFC-e's.
void InstalaPosVenda(foundation::TfPrincipal& principal);

}  // namespace checkout
