// What the devices hand over, as hostile text: the TEF manager's answer record (read, or refused
// leaving the record empty; a record read writes back a text that reads back the same), the TEF
// manager's script (read or refused with its own error), and a scale's answer (never raises,
// never a weight that is not a finite number of kg >= 0).
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/devices/TVUDaBAL.h"
#include "platform/devices/TVUDaTEFDArquivo.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace platform::devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);

  TVUDaTEFDArquivo resposta;
  if (resposta.Carrega(texto)) {
    TVUDaTEFDArquivo relido;
    FUZZ_CHECK(relido.Carrega(resposta.Texto()));
    FUZZ_CHECK(relido.Campos() == resposta.Campos());
  } else {
    FUZZ_CHECK(resposta.Vazio());
  }

  try {
    TTEFRoteiro::Le(texto);
  } catch (const ETEFRoteiro&) {
  }

  const double peso = PesoDaResposta(texto);
  FUZZ_CHECK(std::isfinite(peso) && peso >= 0);
  return 0;
}
