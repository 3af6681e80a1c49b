// The NF-e reader over hostile text: a document is read or refused with the reader's own error;
// a refused text leaves the document as it was.
#include <cstdint>
#include <string>

#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/TNFe.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/frame/TLeitor.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  edoc::nfe::TNFe nfe;
  nfe.infNFe.ID = "anterior";
  edoc::nfe::TNFeR leitor(nfe);
  leitor.Leitor().Arquivo.assign(reinterpret_cast<const char*>(data), size);
  try {
    leitor.LerXml();
  } catch (const platform::rtl::Exception&) {
    FUZZ_CHECK(nfe.infNFe.ID == "anterior");
  }
  return 0;
}
