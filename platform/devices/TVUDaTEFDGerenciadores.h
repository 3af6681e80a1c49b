// The TEF component's managers: the file exchange, VeSPague over TCP and the manager libraries.
#pragma once

#include <memory>

#include "platform/devices/TVUDaTEFD.h"

namespace platform::devices {

// The back-end of a manager as TVUDaTEFD::Meio says; null for a manager with none.
std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciador(TVUDaTEFD& tef, TVUDaTEFDTipo gp);

}  // namespace platform::devices
