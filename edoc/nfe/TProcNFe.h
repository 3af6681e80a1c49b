// The authorisation protocol of one NF-e (protNFe/infProt), held with its document.
#pragma once

#include <string>

#include "edoc/nfe/NFeTipos.h"

namespace edoc::nfe {

struct TProcNFe {
  std::string PathNFe;
  std::string PathRetConsReciNFe;
  std::string PathRetConsSitNFe;
  TdfTipoAmbiente tpAmb{};
  std::string verAplic;
  std::string chNFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;
  std::string XML_prot;

  void Assign(const TProcNFe& source) {
    if (this != &source) *this = source;
  }
};

}  // namespace edoc::nfe
