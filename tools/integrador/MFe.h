// The Integrador's "MF-e" component: each method answered by the emulated SAT device's core on a
// state folder, the same folder (and lock) the emulator's library works on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/sat-emulator/EmuladorSAT.h"

namespace integrador {

using Parametros = std::vector<std::pair<std::string, std::string>>;

class MFe {
 public:
  explicit MFe(satemulador::Configuracao configuracao) : configuracao_(std::move(configuracao)) {}

  // The method names the component answers.
  static const std::vector<std::string>& Metodos();
  // The device's "|" answer to the method, under the session of the "numeroSessao" parameter;
  // `nula` when the device did the command and gave no answer. A parameter that is no number,
  // or a failure inside the device, gives the device's "Erro desconhecido" answer.
  satemulador::Resposta Executar(const std::string& metodo, const Parametros& parametros) const;

 private:
  satemulador::Configuracao configuracao_;
};

}  // namespace integrador
