// The TEF component's managers: the file exchange and the in-process script.
#pragma once

#include <memory>

#include "platform/devices/TVUDaTEFD.h"

namespace platform::devices {

std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciadorDial(TVUDaTEFD& tef);
std::unique_ptr<TVUDaTEFDGerenciador> NovoGerenciadorRoteiro(TVUDaTEFD& tef);

}  // namespace platform::devices
