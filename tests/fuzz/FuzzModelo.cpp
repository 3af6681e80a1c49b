// Report templates over hostile text: a template is loaded or refused with "Modelo de relatório
// inválido ..." (the report left as it was); an expression is evaluated or refused with its own error.
#include <cstdint>
#include <string>

#include "platform/report/ModeloRelatorio.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  platform::report::TModeloRelatorio modelo;
  try {
    modelo.CarregarTexto(texto);
  } catch (const platform::rtl::Exception&) {
    FUZZ_CHECK(!modelo.Carregado());
  }
  try {
    platform::report::TModeloRelatorio::ValorExpressao(texto);
  } catch (const platform::rtl::Exception&) {
  }
  return 0;
}
