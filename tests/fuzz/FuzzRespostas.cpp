// The answer readers of the NF-e services over hostile text. The first byte picks the reader, the
// rest is the answer; a reader never raises: it gives true or false, whatever the text holds.
#include <cstdint>
#include <string>

#include "edoc/nfe-services/NFeMensagens.h"
#include "edoc/nfe-services/TRetEventoNFe.h"
#include "edoc/nfe-services/TinutNFe.h"

using namespace edoc::nfe_services;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string texto(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      TRetConsStatServ r("");
      r.Leitor().Arquivo = texto;
      r.LerXml();
      break;
    }
    case 1: {
      TretEnvNFe r;
      r.Leitor().Arquivo = texto;
      r.LerXml();
      break;
    }
    case 2: {
      TRetConsReciDFe r("NFe");
      r.Leitor().Arquivo = texto;
      r.LerXML();
      break;
    }
    case 3: {
      TRetConsSitNFe r;
      r.Leitor().Arquivo = texto;
      r.LerXml();
      break;
    }
    case 4: {
      TRetEventoNFe r;
      r.Leitor.Arquivo = texto;
      r.LerXml();
      break;
    }
    case 5: {
      TRetInutNFe r;
      r.Leitor.Arquivo = texto;
      r.LerXml();
      break;
    }
    default: {
      TinutNFe r;
      r.LerXMLFromString(texto);
      break;
    }
  }
  return 0;
}
