// Reads back the ESC/POS bytes our receipt printer sends (the decoder of tools/papel-virtual, under
// the test helpers' names), the virtual paper left under the artifacts, and zbarimg.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/papel-virtual/EscPosDecoder.h"

namespace testsupport {

using tools::papelvirtual::DecodificarEscPos;
using tools::papelvirtual::TCodigoEscPos;
using tools::papelvirtual::TEscPosDecodificado;
using tools::papelvirtual::TLinhaEscPos;
using tools::papelvirtual::TSegmentoEscPos;

// The virtual paper of a print: decodes the bytes, draws them at 203 dpi, and leaves
// <name>.prn (the bytes), <name>.txt (the transcript) and <name>.png under the suite's artifacts.
struct TPapelImpresso {
  TEscPosDecodificado decodificado;
  std::filesystem::path png;
};
TPapelImpresso ImprimirPapelVirtual(const std::string& bytes, int larguraPontos, const std::string& suite,
                                    const std::string& nome);

// Every symbol zbarimg finds in a picture (its --raw output, one per line). Raises std::runtime_error
// when zbarimg cannot run.
std::vector<std::string> LerCodigosComZbarimg(const std::filesystem::path& imagem);

}  // namespace testsupport
