// Small services the till's screens and receipts share: today's date on the main screen's clock,
// dates in the printed form, the stores list on the logged store, the user's freedom in the searches.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace platform::vcl {
class TEdit;
}

namespace till {

// Today on the main screen's clock (TfPrincipal::Relogio, else the machine's).
platform::rtl::TDateTime Hoje();
// A FormatDateTime format with "/" and ":" as separators, whatever the program's settings say.
std::string FormataData(std::string_view formato, platform::rtl::TDateTime data);
// Tdma.cdsLoja on the logged store's row (opened when closed).
void LocalizaLojaLogada();
// The logged user is free to see every user's and store's till rows: USU_LIVRE set and not "N"; "N"
// or empty is restricted to the own rows of the own store.
bool UsuarioLivre();
// The till search tab holds to the own rows a user whose USU_LIVRE is set and not "S".
bool UsuarioRestritoNaPesquisa();
// The integer value of a typed code, 0 when it is not a number.
int CodigoDigitado(const std::string& texto);
// A user code typed in codigo: its nickname in apelido (cleared for an empty code); false, with both
// cleared, when no user has it.
bool MostraApelido(platform::vcl::TEdit& codigo, platform::vcl::TEdit& apelido);

}  // namespace till
