// The SAT component as far as the start of the program uses it: its back-end models. The device
// itself is not available yet.
#pragma once

#include <string>
#include <vector>

namespace edoc::sat {

enum class TVUDaSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };

// The models' names in declaration order, as the configuration list shows them.
inline const std::vector<std::string>& NomesModelosSAT() {
  static const std::vector<std::string> names{"satNenhum", "satDinamico_cdecl", "satDinamico_stdcall",
                                              "mfe_Integrador_XML"};
  return names;
}

}  // namespace edoc::sat
