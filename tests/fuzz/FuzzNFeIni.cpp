// The NF-e and event INI forms over hostile text: read, or refused with the component's own error
// (a failed document stays in the list with what was read until then, as a failed event lot keeps
// the events read before).
#include <cstdint>
#include <string>

#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace edoc::nfe_services;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  // A text without a line break is the name of a file: not outside input here.
  if (texto.find('\n') == std::string::npos) return 0;
  TDUZaZIv componente;
  try {
    componente.NotasFiscais().LoadFromIni(texto);
  } catch (const platform::rtl::Exception&) {
    // The document stays in the list with what was read until the failure.
    FUZZ_CHECK(componente.NotasFiscais().Count() == 1);
  }
  TEventoNFe eventos;
  try {
    eventos.LerFromIni(texto);
  } catch (const platform::rtl::Exception&) {
  }
  return 0;
}
