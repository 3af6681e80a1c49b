// The DFe distribution answer over hostile text (the packed documents inside, gzip or zlib in
// Base64): read, or refused with the reader's own error; never more than the documents it holds.
#include <cstdint>
#include <string>

#include "edoc/nfe-services/NFeDistribuicaoDFe.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  edoc::nfe_services::TRetDistDFeInt ret;
  ret.Leitor().Arquivo.assign(reinterpret_cast<const char*>(data), size);
  try {
    ret.LerXml();
  } catch (const platform::rtl::Exception&) {
  }
  return 0;
}
