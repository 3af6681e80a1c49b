// The store's tax regime code (LOJ_CRT) as the fiscal documents write it. One table serves the
// NFC-e's CRT and the CF-e's regime, so that both documents of a store state the same regime.
#pragma once

#include <string>

#include "edoc/frame/dfConversao.h"

namespace foundation {

// "0", "1" and "4": Simples Nacional; "2" and "5": normal regime; "3": Simples Nacional above the
// revenue limit; any other text: padrao. Blanks around the code are ignored.
edoc::frame::TdfCRT CRTDaLoja(const std::string& crt,
                              edoc::frame::TdfCRT padrao = edoc::frame::TdfCRT::crtRegimeNormal);
// The CF-e knows two regimes: the normal one exactly when the code is one of the normal regime
// above, Simples Nacional otherwise (an unknown code too).
edoc::frame::TdfRegTrib RegTribDaLoja(const std::string& crt);

}  // namespace foundation
