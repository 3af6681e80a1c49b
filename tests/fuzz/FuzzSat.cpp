// The SAT library's answers over hostile text: the "|"-separated answer never raises and keeps
// every field it split; the network settings XML is read or refused with the library's own error.
#include <cstdint>
#include <string>

#include "edoc/sat/TRede.h"
#include "edoc/sat/VUDaSATClass.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  edoc::sat::TVUDaSATResposta resposta;
  resposta.SetRetornoStr(texto);
  FUZZ_CHECK(resposta.RetornoStr() == texto);

  edoc::sat::TRede rede;
  try {
    rede.SetXMLString(texto);
  } catch (const platform::rtl::Exception&) {
  }
  return 0;
}
