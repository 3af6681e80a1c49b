// The CF-e readers over hostile text: the sale CF-e, the cancellation CF-e and the CF-e INI form.
// A text is read or refused with the library's own error; a refused XML leaves the model as it was.
#include <cstdint>
#include <string>

#include "edoc/sat/TCFe.h"
#include "edoc/sat/TCFeCanc.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

template <class TDoc>
void LerXml(const std::string& texto) {
  TDoc doc;
  doc.infCFe.ID = "anterior";
  try {
    doc.SetAsXMLString(texto);
  } catch (const platform::rtl::Exception&) {
    FUZZ_CHECK(doc.infCFe.ID == "anterior");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  LerXml<edoc::sat::cfe::TCFe>(texto);
  LerXml<edoc::sat::cfecanc::TCFeCanc>(texto);
  // The INI form takes a text with line breaks as INI text, never as a file name.
  if (texto.find('\n') != std::string::npos) {
    edoc::sat::cfe::TCFe cfe;
    try {
      cfe.LoadFromIni(texto);
    } catch (const platform::rtl::Exception&) {
    }
  }
  return 0;
}
