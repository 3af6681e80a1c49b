// Small services the till's screens and receipts share: today's date on the main screen's clock,
// dates in the printed form, the stores list on the logged store.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace till {

// Today on the main screen's clock (TfPrincipal::Relogio, else the machine's).
platform::rtl::TDateTime Hoje();
// A FormatDateTime format with "/" and ":" as separators, whatever the program's settings say.
std::string FormataData(std::string_view formato, platform::rtl::TDateTime data);
// Tdma.cdsLoja on the logged store's row (opened when closed).
void LocalizaLojaLogada();

}  // namespace till
